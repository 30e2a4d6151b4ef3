// Several boxes at once on a system where this program does not start a process per box
// (Windows): the run is refused with a message, and nothing is sent to any box.
#include "app/cli/cli_output.h"
#include "app/cli/exit_codes.h"
#include "app/cli/json_text.h"
#include "app/cli/parallel_run.h"

namespace zelvo::cli {

int RunBoxesInParallel(const CliOptions& options, RunStreams& streams, const std::string&) {
  const std::string cause =
      "several ports at once are not available on this system: give one port per run";
  if (streams.mode == OutputMode::kJson) {
    streams.out << JsonLine()
                       .Add("event", "result")
                       .Add("passed", false)
                       .Add("exit_code", kExitUsage)
                       .Add("cause", cause)
                       .Text()
                << '\n';
  }
  streams.err << "zelvogdb-cli: " << cause << " (" << options.ports.size() << " given)\n";
  return kExitUsage;
}

}  // namespace zelvo::cli
