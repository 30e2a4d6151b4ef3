/*
 * Builds the argument words for one child run on one port. The child always gets JSON output, plus
 * whichever of the speed, settings file, network values and the --yes, --verify and --trace flags
 * were given.
 */
#include "app/cli/parallel_run.h"

namespace zelvo::cli {

std::vector<std::string> ChildArguments(const CliOptions& options, const std::string& port) {
  // The command goes by its canonical name, so a run typed as "connect" reaches the child as
  // "info".
  std::vector<std::string> args = {CommandName(options.command), "--port=" + port, "--json"};
  if (options.speed_index) args.push_back("--speed=" + std::to_string(*options.speed_index));
  if (!options.settings_file.empty()) args.push_back("--settings=" + options.settings_file);
  // The "=" form keeps a value that begins with '-' a value.
  if (options.box_ip_address) args.push_back("--ip=" + *options.box_ip_address);
  if (options.subnet_mask) args.push_back("--mask=" + *options.subnet_mask);
  if (options.default_gateway) args.push_back("--gateway=" + *options.default_gateway);
  if (options.config_host_ip_address) {
    args.push_back("--config-host=" + *options.config_host_ip_address);
  }
  if (options.config_file_name) args.push_back("--config-file=" + *options.config_file_name);
  if (options.yes) args.push_back("--yes");
  if (options.verify) args.push_back("--verify");
  if (options.trace) args.push_back("--trace");
  return args;
}

}  // namespace zelvo::cli
