// zelvogdb-cli: the Update/Setup dialog's commands in a terminal, for machines without a
// display, remote shells and scripts. See docs/cli.md.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/box_run.h"
#include "app/cli/cli_options.h"
#include "app/cli/doctor.h"
#include "app/cli/exit_codes.h"
#include "app/cli/lab_run.h"
#include "app/cli/parallel_run.h"
#include "app/cli/port_listing.h"
#include "app/session/json_text.h"
#include "app/session/port_target.h"
#include "link/serial_channel.h"
#include "platform/files/exe_dir.h"
#include "platform/files/profile_file.h"
#include "platform/serial/port_names.h"
#include "platform/system/interrupt.h"
#include "platform/system/terminal.h"
#include "version/version.h"

int main(int argc, char** argv) {
  using namespace zelvo::cli;
  using zelvo::JsonLine;
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << zelvo::VersionLine("zelvogdb-cli");
    return kExitPassed;
  }

  CliParseResult parsed = ParseCliOptions(args);
  // The same port mapping as the window program's: section "Ports" of its profile file.
  zelvo::platform::ProfileFile profile(zelvo::platform::DefaultProfilePath("zelvogdb-setup"));
  profile.Load();
  const zelvo::platform::ComPortMap com_ports = zelvo::ComPortMapFromProfile(profile);
  if (parsed.outcome == CliParseOutcome::kHelp) {
    std::cout << (parsed.help_topic ? CommandUsage(*parsed.help_topic) : CliUsage());
    // Rather than guess which port is meant, say that a lone adapter waits to be mapped.
    if (std::string hint = LoneAdapterHint(CurrentPortListing(com_ports)); !hint.empty()) {
      std::cout << '\n' << hint << '\n';
    }
    return kExitPassed;
  }
  if (parsed.outcome == CliParseOutcome::kError) {
    if (std::find(args.begin(), args.end(), "--json") != args.end()) {
      std::cout << JsonLine()
                       .Add("event", "result")
                       .Add("passed", false)
                       .Add("exit_code", kExitUsage)
                       .Add("cause", parsed.error)
                       .Add("version", zelvo::ProgramVersion())
                       .Text()
                << '\n';
    }
    std::cerr << "zelvogdb-cli: " << parsed.error << "\nTry 'zelvogdb-cli --help'.\n";
    return kExitUsage;
  }
  CliOptions& options = parsed.options;
  TakeLogFileFromEnvironment(options);
  if (options.command == CliCommand::kHistory) {
    return RunHistoryCommand(options, std::cout, std::cerr);
  }

  if (options.command == CliCommand::kPorts) {
    PortListing listing = CurrentPortListing(com_ports);
    std::cout << (options.json ? PortJson(listing) : PortTable(listing));
    return kExitPassed;
  }
  if (options.command == CliCommand::kDoctor) {
    std::vector<DoctorCheck> checks =
        RunDoctorChecks(CurrentDoctorSetting(profile.path(), options.ports));
    std::cout << (options.json ? DoctorJson(checks, zelvo::ProgramVersion()) : DoctorText(checks));
    return DoctorExitStatus(checks);
  }

  // Ctrl-C stops a command cleanly: the link stops writing and waiting, and the run says where
  // it stood and how the box is left (exit status 130).
  zelvo::platform::InstallInterruptHandler();
  zelvo::SetStopCheck([] { return zelvo::platform::InterruptRequested(); });

  OutputMode mode = OutputMode::kLines;
  if (options.json) {
    mode = OutputMode::kJson;
  } else if (zelvo::platform::IsTerminal(zelvo::platform::StandardStream::kOutput) &&
             !options.trace) {
    // With --trace the trace lines on stderr would break into a line that is redrawn.
    mode = OutputMode::kTerminal;
  }
  RunStreams streams{
      std::cout,
      std::cerr,
      std::cin,
      mode,
      mode == OutputMode::kTerminal ? zelvo::platform::TerminalColumns() : 0,
      zelvo::platform::IsTerminal(zelvo::platform::StandardStream::kInput),
      [started] {
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count());
      },
      com_ports};

  if (mode == OutputMode::kTerminal) streams.rows = zelvo::platform::TerminalRows();

  if (options.ports.size() > 1 || !options.boxes_file.empty()) {
    std::string program = zelvo::platform::ExecutablePath();
    if (program.empty()) {
      std::cerr << "zelvogdb-cli: cannot find its own executable to run one process per box\n";
      return kExitFailed;
    }
    if (!options.boxes_file.empty()) return RunBoxTable(options, streams, program);
    return RunBoxesInParallel(options, streams, program);
  }
  return RunBox(options, streams);
}
