#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>

#include "app/cli/cli_options.h"
#include "app/cli/cli_output.h"
#include "platform/serial/port_names.h"

namespace zelvo::cli {

// Where one run reads and writes, and what it knows of its terminal.
struct RunStreams {
  std::ostream& out;  // status texts, messages, identity, result (or their JSON lines)
  std::ostream& err;  // --trace, and problems with the options' files
  std::istream& in;   // answers to questions
  OutputMode mode = OutputMode::kLines;
  int columns = 0;                       // the terminal's width, 0 when unknown
  bool stdin_is_terminal = false;        // questions can be asked
  std::function<uint32_t()> elapsed_ms;  // time since the program started
  platform::ComPortMap com_ports;        // what COM1 to COM19 open (the profile's mapping)
  int rows = 0;                          // the terminal's height, 0 when unknown
};

// Runs one command on one box (the options' first port, or the settings document's COM port)
// through the box session (app/session/box_session.h), with the dialog's texts on a
// TerminalDialogWindow:
//   1. the values are the settings document's, overridden by the options'; the port is resolved
//      once, through `streams.com_ports` for a COM name, and reported as it was named;
//   2. transmit's network values are checked as the dialog checks them (exit 2 when refused,
//      nothing sent);
//   3. Connect; when it fails, nothing more is done (exit 3);
//   4. the command: info shows the identity; update runs Update (and --verify reads the firmware
//      back); erase runs Erase (its question answered by the terminal or --yes); transmit writes
//      the setup record; start runs nothing more;
//   5. leaving: the box's firmware is started and the link closed, as the dialog's OK and Cancel
//      do.
// Every decision is made on the session's outcomes, never on a text. Returns the exit status
// (exit_codes.h).
int RunBox(const CliOptions& options, RunStreams& streams);

}  // namespace zelvo::cli
