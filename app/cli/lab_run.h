#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/box_run.h"
#include "app/cli/cli_options.h"
#include "app/cli/cli_output.h"
#include "app/session/box_history.h"
#include "app/session/box_session.h"
#include "app/session/box_table.h"

namespace zelvo::cli {

// --log, else $ZELVO_LOG, for the commands that work on boxes and for history.
void TakeLogFileFromEnvironment(CliOptions& options);

// The options of each box of a checked table: the row's values over `options`, its port alone.
// A row whose options this program would refuse is named in `refusals`.
std::vector<CliOptions> OptionsOfBoxes(const CliOptions& options, const BoxTableCheck& check,
                                       std::vector<std::string>& refusals);

// Runs the command on every box of the table --boxes names, after checking the whole table:
// any refusal ends the run before any port is opened (exit 2), each named by its line.
int RunBoxTable(const CliOptions& options, RunStreams& streams, const std::string& program);

// The arguments for the lab options that a box's own process takes (--expect-serial, --log,
// --name), appended to `args`.
void AddLabArguments(const CliOptions& options, std::vector<std::string>& args);

// Why a box whose serial number is `found` is not the one --expect-serial names; empty when it
// is (letter case aside) or none is named.
std::string WrongBoxCause(const CliOptions& options, const std::string& port,
                          const std::string& found);

// One run's line in the history (--log): what the run found out as it went, written when it
// ends. Inactive without a history file.
class BoxRunHistory {
 public:
  explicit BoxRunHistory(const CliOptions& options);
  void Port(const PortTarget& port);
  void Connected(const BoxSession& session);
  void Updated(const UpdateOutcome& outcome, const BoxSession& session);
  // Appends the line for `result`. Returns what went wrong, for a note; the run's outcome stays.
  std::string Write(const BoxResult& result);
  const HistoryRecord& record() const { return record_; }

 private:
  std::string path_;
  const BoxSession* session_ = nullptr;
  HistoryRecord record_;
};

// The word the history keeps for an exit status: "passed", "failed", "refused", ...
std::string HistoryResultWord(int exit_code);

// zelvogdb-cli history: the history file as a table, newest first. Returns the exit status.
int RunHistoryCommand(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zelvo::cli
