#include "app/cli/parallel_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/cli/answer_file.h"
#include "app/cli/exit_codes.h"
#include "app/cli/lab_run.h"
#include "app/cli/progress_board.h"
#include "app/cli/summary_table.h"
#include "app/cli/terminal_question.h"
#include "app/session/json_text.h"
#include "link/serial_channel.h"
#include "platform/system/child_processes.h"
#include "platform/ui/dialog_feedback.h"

namespace zelvo::cli {
namespace {

using Clock = std::chrono::steady_clock;

using platform::ChildProcesses;

// One box's process and what has come from it so far.
struct Child {
  std::string port;
  int open_streams = 0;    // its stdout and stderr, until each has ended
  std::string pending[2];  // the part of a line that has no line end yet
  BoxResult result;
  bool have_result = false;
  Clock::time_point started;
  ChildProcesses::Ending ending;
  std::string spawn_error;
  bool identified = false;  // its identity has come: connected, serial number known
};

uint32_t MillisecondsSince(Clock::time_point start) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Follows the children's output and shows it.
class Follower {
 public:
  Follower(RunStreams& streams, std::vector<Child>& children)
      : streams_(streams),
        children_(children),
        board_(streams.out, streams.mode == OutputMode::kTerminal, Ports(children), streams.columns,
               streams.rows, streams.elapsed_ms) {}

  // The Erase question was asked here, for all the boxes, and answered so: a child's question,
  // which its --yes answers, is shown with this answer alone.
  void AnsweredHere(const std::string& answer) { answered_here_ = answer; }

  // Draws the block again below what was written meanwhile (a question and its answer).
  void Restart() {
    if (streams_.mode != OutputMode::kJson) board_.Restart();
  }

  void Begin() {
    if (streams_.mode != OutputMode::kJson) board_.Begin();
  }

  void StdoutLine(size_t box, const std::string& line) {
    std::optional<JsonObject> event = ParseJsonObject(line);
    if (streams_.mode == OutputMode::kJson) {
      if (event) {
        streams_.out << line << '\n';
      } else {
        streams_.out << JsonLine()
                            .Add("event", "note")
                            .Add("port", children_[box].port)
                            .Add("text", line)
                            .Text()
                     << '\n';
      }
      streams_.out.flush();
    }
    if (!event) {
      if (streams_.mode != OutputMode::kJson) board_.Line(box, line);
      return;
    }
    const std::string kind = JsonString(*event, "event");
    const std::string text = JsonString(*event, "text");
    if (kind == "result") {
      BoxResult& r = children_[box].result;
      r.passed = JsonTrue(*event, "passed");
      r.exit_code = static_cast<int>(JsonInteger(*event, "exit_code", kExitFailed));
      r.status = JsonString(*event, "status");
      r.cause = JsonString(*event, "cause");
      r.serial_number = JsonString(*event, "serial_number", r.serial_number);
      children_[box].have_result = true;
      return;
    }
    if (kind == "identity") {
      children_[box].result.serial_number = JsonString(*event, "serial_number");
      children_[box].identified = true;
      return;
    }
    if (streams_.mode == OutputMode::kJson) return;
    if (kind == "status") {
      board_.Status(box, text);
    } else if (kind == "message") {
      board_.Line(box, MessageLine(JsonString(*event, "caption"), text));
    } else if (kind == "question") {
      const std::string answer = !answered_here_.empty() ? answered_here_
                                                         : JsonString(*event, "answer") + " (" +
                                                               JsonString(*event, "by") + ")";
      board_.Line(box, MessageLine(JsonString(*event, "caption"), text) + " " + answer);
    } else if (kind == "connecting") {
      board_.Status(box, ConnectingText(static_cast<int>(JsonInteger(*event, "attempt", 0)),
                                        static_cast<int>(JsonInteger(*event, "attempts", 0)),
                                        static_cast<uint32_t>(JsonInteger(*event, "baud", 0))));
    } else if (kind == "note") {
      board_.Line(box, text);
    }
  }

  void StderrLine(size_t box, const std::string& line) {
    streams_.err << children_[box].port << ": " << line << '\n';
    streams_.err.flush();
  }

  void Finished(size_t box) {
    if (streams_.mode != OutputMode::kJson) {
      const BoxResult& r = children_[box].result;
      board_.Done(box, r.passed, ResultCell(r));
    }
  }

 private:
  static std::vector<std::string> Ports(const std::vector<Child>& children) {
    std::vector<std::string> ports;
    for (const Child& c : children) ports.push_back(c.port);
    return ports;
  }

  RunStreams& streams_;
  std::vector<Child>& children_;
  ProgressBoard board_;
  std::string answered_here_;
};

// Takes the complete lines out of `pending` after `count` new bytes.
template <class OnLine>
void TakeLines(std::string& pending, const char* bytes, size_t count, OnLine on_line) {
  pending.append(bytes, count);
  size_t start = 0;
  for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    // A line may end in CR LF (a child on Windows writes its text so).
    size_t stop = end > start && pending[end - 1] == '\r' ? end - 1 : end;
    on_line(pending.substr(start, stop - start));
  }
  pending.erase(0, start);
}

// A child that ended without telling its result.
void FillMissingResult(Child& child) {
  if (child.have_result) return;
  BoxResult& r = child.result;
  r.passed = false;
  r.exit_code = kExitFailed;
  if (!child.spawn_error.empty()) {
    r.cause = child.spawn_error;
  } else if (child.ending.exited) {
    int status = child.ending.code;
    if (status != kExitPassed) r.exit_code = status;
    r.cause = "the run ended without a result (exit status " + std::to_string(status) + ")";
  } else if (child.ending.signal != 0 && StopRequested() && !child.identified) {
    r.exit_code = kExitInterrupted;
    r.cause = "interrupted before the box was connected: the box is unchanged";
  } else if (child.ending.signal != 0 && StopRequested()) {
    r.exit_code = kExitInterrupted;
    r.cause = "ended by signal " + std::to_string(child.ending.signal) +
              " after the interrupt, in the middle of the command: the box's state is unknown";
  } else if (child.ending.signal != 0) {
    r.cause = "the run was ended by signal " + std::to_string(child.ending.signal);
  } else {
    r.cause = "the run ended without a result";
  }
}

// Every box has connected (its identity came) or ended: the question can be asked.
bool AllReady(const std::vector<Child>& children) {
  for (const Child& c : children) {
    if (!c.identified && !c.have_result && c.open_streams > 0) return false;
  }
  return true;
}

// Erase on several boxes: names each box by its serial number, then asks once for all of them.
// The answer is written for the boxes' processes, which wait for it; true for Yes.
bool AskOnceForAll(const std::vector<Child>& children, RunStreams& streams, CliOutput& own,
                   const std::string& answer_path) {
  size_t connected = 0;
  size_t width = 0;
  for (const Child& c : children) width = std::max(width, c.port.size());
  std::string list;
  for (const Child& c : children) {
    list += "\n  " + c.port + std::string(width - c.port.size(), ' ') + "  ";
    if (c.identified) {
      ++connected;
      list += "serial number " + c.result.serial_number;
    } else {
      list += "not connected";
    }
  }
  bool yes = false;
  if (connected > 0) {
    own.Note("Erasing " + std::to_string(connected) + " of " + std::to_string(children.size()) +
             (children.size() == 1 ? " box:" : " boxes:") + list);
    TerminalQuestion question(false, streams.stdin_is_terminal, streams.in,
                              streams.mode == OutputMode::kJson ? streams.err : streams.out);
    const std::string text = "Erase Flash and EPLD?";
    QuestionReply reply = question.Ask(text);
    if (!reply.asked_on_terminal || streams.mode == OutputMode::kJson) {
      own.Question(text, platform::kApplicationTitle, reply.answer, reply.how);
    }
    yes = reply.answer == platform::MessageAnswer::kYes;
  }
  // A box waits for the file until its deadline: when it cannot be written, say so.
  if (!WriteAnswerFile(answer_path, yes)) {
    streams.err << "zelvogdb-cli: cannot write " << answer_path << ": the boxes take No\n";
    return false;
  }
  return yes;
}

// Removes the answer file when the run ends.
struct AnswerFileRemover {
  std::string path;
  ~AnswerFileRemover() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path + ".part", ignored);
  }
};

}  // namespace

std::vector<std::string> ChildArguments(const CliOptions& options, const std::string& port) {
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
  if (!options.answer_file.empty()) args.push_back("--answer-file=" + options.answer_file);
  if (options.verify) args.push_back("--verify");
  if (options.fast) args.push_back("--fast");
  if (options.trace) args.push_back("--trace");
  AddLabArguments(options, args);
  return args;
}

int RunBoxesInParallel(const CliOptions& options, RunStreams& streams, const std::string& program,
                       const std::vector<CliOptions>& per_box) {
  CliOutput own(streams.out, streams.mode, "", streams.elapsed_ms, streams.columns);
  CliOptions child_options = options;

  // Two names of one device (COM2 mapped to /dev/pts/3, and /dev/pts/3) would have two
  // processes on one box: refused before anything is opened.
  if (std::string twice = SamePortTwice(options.ports, streams.com_ports); !twice.empty()) {
    if (streams.mode == OutputMode::kJson) {
      streams.out << JsonLine()
                         .Add("event", "result")
                         .Add("passed", false)
                         .Add("exit_code", kExitUsage)
                         .Add("cause", twice)
                         .Text()
                  << '\n';
    }
    streams.err << "zelvogdb-cli: " << twice << "\n";
    return kExitUsage;
  }

  // Erase without --yes: every box connects first and names its serial number; then the
  // question is asked once, below, and its answer reaches the boxes through a file.
  const bool ask_here = options.command == CliCommand::kErase && !options.yes;
  AnswerFileRemover answer_file;
  if (ask_here) {
    answer_file.path = NewAnswerFilePath();
    child_options.answer_file = answer_file.path;
  }
  bool asked = false;
  bool declined = false;
  if (options.command == CliCommand::kTransmit && per_box.empty()) {
    own.Note("Every box gets the same network values, its box IP address included.");
  }

  std::vector<Child> children(options.ports.size());
  for (size_t i = 0; i < children.size(); ++i) {
    children[i].port = options.ports[i];
    children[i].result.port = options.ports[i];
    children[i].result.command =
        options.command_name.empty() ? CommandName(options.command) : options.command_name;
  }
  Follower follower(streams, children);
  follower.Begin();
  ChildProcesses processes;
  // Ctrl-C reaches the children from the terminal; a stop request for this process alone
  // (SIGTERM, or a kill of this process) is passed on to them. Each says how its box is left.
  processes.WhenInterrupted([] { return StopRequested(); });
  std::vector<size_t> box_of;  // the box of each started process
  for (size_t box = 0; box < children.size(); ++box) {
    Child& child = children[box];
    child.started = Clock::now();
    CliOptions box_options = per_box.empty() ? child_options : per_box[box];
    box_options.yes = child_options.yes;
    box_options.answer_file = child_options.answer_file;
    long number =
        processes.Start(program, ChildArguments(box_options, child.port), child.spawn_error);
    if (number < 0) {
      FillMissingResult(child);
      continue;
    }
    box_of.push_back(box);
    child.open_streams = 2;
  }

  // The Erase question, once every box has connected or ended.
  auto ask_when_ready = [&] {
    if (!ask_here || asked || !AllReady(children)) return;
    asked = true;
    declined = !AskOnceForAll(children, streams, own, answer_file.path);
    follower.AnsweredHere(declined ? "no" : "yes");
    follower.Restart();
  };
  ChildProcesses::Output output;
  while (processes.Next(output)) {
    const size_t box = box_of[output.child];
    Child& child = children[box];
    const int s = output.stream;
    auto on_line = [&, box, s](const std::string& line) {
      if (s == ChildProcesses::kStdout) {
        follower.StdoutLine(box, line);
      } else {
        follower.StderrLine(box, line);
      }
    };
    if (!output.ended) {
      TakeLines(child.pending[s], output.bytes.data(), output.bytes.size(), on_line);
      ask_when_ready();
      continue;
    }
    // The end of this stream: a last line without its line end still counts.
    if (!child.pending[s].empty()) on_line(child.pending[s]);
    child.pending[s].clear();
    if (--child.open_streams == 0) {
      child.ending = processes.Wait(output.child);
      child.result.elapsed_ms = MillisecondsSince(child.started);
      FillMissingResult(child);
      follower.Finished(box);
    }
    ask_when_ready();
  }

  std::vector<BoxResult> results;
  for (Child& child : children) {
    FillMissingResult(child);
    results.push_back(child.result);
  }
  int exit_code = StopRequested() ? kExitInterrupted : CombinedExitCode(results);
  if (declined && exit_code != kExitInterrupted) {
    own.Note("Nothing was erased: the question was answered No.");
    exit_code = kExitDeclined;
  }
  if (streams.mode == OutputMode::kJson) {
    int passed = 0;
    for (const BoxResult& r : results) passed += r.passed ? 1 : 0;
    streams.out << JsonLine()
                       .Add("event", "summary")
                       .Add("ms", streams.elapsed_ms ? streams.elapsed_ms() : 0u)
                       .Add("boxes", static_cast<int>(results.size()))
                       .Add("passed", passed)
                       .Add("exit_code", exit_code)
                       .Text()
                << '\n';
  } else {
    streams.out << '\n' << FormatSummaryTable(results);
  }
  streams.out.flush();
  return exit_code;
}

}  // namespace zelvo::cli
