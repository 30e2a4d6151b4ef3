/*
 * Turns the lab options into runs. A box table is read, checked as a whole and expanded into one
 * set of options per box, which then runs on a single box here or goes to the parallel runner.
 * BoxRunHistory builds one record across a run as Port, Connected and Updated are called, and
 * Write appends that record at the end; each of these methods returns at once when no history path
 * is set. The history command reads the file back, checks it and prints it as a table.
 */
#include "app/cli/lab_run.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/cli/exit_codes.h"
#include "app/cli/parallel_run.h"
#include "app/session/history_file.h"
#include "app/session/json_text.h"
#include "version/version.h"

namespace zelvo::cli {
namespace {

// A history larger than this is not read whole.
constexpr size_t kHistoryMaxBytes = 256u * 1024 * 1024;

bool IsBoxCommand(CliCommand command) {
  return command == CliCommand::kInfo || command == CliCommand::kUpdate ||
         command == CliCommand::kErase || command == CliCommand::kTransmit;
}

// Reads at most `limit` bytes of a file; false with the reason when it cannot be read or is
// larger.
bool ReadWholeFile(const std::string& path, size_t limit, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return false;
  }
  text.clear();
  char chunk[65536];
  // A short last read fails but still has gcount above zero, so the tail is appended; the loop
  // ends only on a read of zero bytes. For example, a 100 KiB file gives a 64 KiB chunk, then 36
  // KiB with the read failing, then 0.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    // The size is checked after each chunk, so no more than limit plus one 64 KiB chunk is held
    // before refusing.
    if (text.size() > limit) {
      // The division rounds down: kHistoryMaxBytes shows as 262144 KiB.
      error = "is larger than " + std::to_string(limit / 1024) + " KiB";
      return false;
    }
  }
  // Reaching the end sets eof and fail but not bad, so only a real read error lands here.
  if (in.bad()) {
    error = "cannot be read to its end";
    return false;
  }
  return true;
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative char values
  // other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void RefuseTable(const std::string& file, const std::vector<std::string>& refusals,
                 RunStreams& streams) {
  std::string cause;
  for (const std::string& refusal : refusals) {
    streams.err << "zelvogdb-cli: --boxes " << file << ": " << refusal << '\n';
    // All refusals go into one cause for the JSON result, for example "a" and "b" become "a; b".
    cause += (cause.empty() ? "" : "; ") + refusal;
  }
  streams.err << "zelvogdb-cli: the table was refused; nothing was sent to any box\n";
  // Text always goes to err; JSON mode also puts one failed result event on out.
  if (streams.mode == OutputMode::kJson) {
    streams.out << JsonLine()
                       .Add("event", "result")
                       .Add("passed", false)
                       .Add("exit_code", kExitUsage)
                       .Add("cause", "--boxes " + file + ": " + cause)
                       .Text()
                << '\n';
  }
}

}  // namespace

void TakeLogFileFromEnvironment(CliOptions& options) {
  // An explicit --log wins over the environment, and commands not listed here never take it.
  if (!options.log_file.empty()) return;
  if (!IsBoxCommand(options.command) && options.command != CliCommand::kStart &&
      options.command != CliCommand::kHistory) {
    return;
  }
  if (const char* path = std::getenv(kHistoryEnvironment); path != nullptr) {
    options.log_file = path;
  }
}

std::vector<CliOptions> OptionsOfBoxes(const CliOptions& options, const BoxTableCheck& check,
                                       std::vector<std::string>& refusals) {
  std::vector<CliOptions> boxes;
  for (const BoxPlan& plan : check.boxes) {
    // Each box starts from a copy of the shared options; clearing boxes_file and keeping only the
    // row's port makes it describe one box.
    CliOptions box = options;
    box.boxes_file.clear();
    box.ports = {plan.port};
    // A row's cell replaces the option only when it holds a value, so an empty cell keeps the
    // command-line value.
    auto take = [](const auto& cell, auto& option) {
      if (cell) option = cell;
    };
    take(plan.values.speed_index, box.speed_index);
    // Unlike the cells above, this is replaced unconditionally, so the row alone decides the
    // expected serial.
    box.expect_serial = plan.values.serial;
    box.box_name = plan.name;
    if (options.command == CliCommand::kTransmit) {
      take(plan.values.box_ip_address, box.box_ip_address);
      take(plan.values.subnet_mask, box.subnet_mask);
      take(plan.values.default_gateway, box.default_gateway);
      take(plan.values.config_host_ip_address, box.config_host_ip_address);
      take(plan.values.config_file_name, box.config_file_name);
    } else {
      box.box_ip_address.reset();
      box.subnet_mask.reset();
      box.default_gateway.reset();
      box.config_host_ip_address.reset();
      box.config_file_name.reset();
    }
    // What the box's own process would refuse is refused here, before any box is reached.
    CliParseResult parsed = ParseCliOptions(ChildArguments(box, plan.port));
    if (parsed.outcome != CliParseOutcome::kRun) {
      refusals.push_back("line " + std::to_string(plan.line) + ": " + parsed.error);
    }
    boxes.push_back(std::move(box));
  }
  return boxes;
}

int RunBoxTable(const CliOptions& options, RunStreams& streams, const std::string& program) {
  std::string text;
  std::string error;
  if (!ReadWholeFile(options.boxes_file, kBoxTableMaxBytes, text, error)) {
    RefuseTable(options.boxes_file, {"the file " + error}, streams);
    return kExitUsage;
  }
  BoxDefaults defaults;
  defaults.speed_index = options.speed_index;
  defaults.box_ip_address = options.box_ip_address;
  defaults.subnet_mask = options.subnet_mask;
  defaults.default_gateway = options.default_gateway;
  defaults.config_host_ip_address = options.config_host_ip_address;
  defaults.config_file_name = options.config_file_name;
  BoxTableCheck check = CheckBoxTable(ParseBoxTable(text), defaults, streams.com_ports,
                                      options.command == CliCommand::kTransmit);
  std::vector<std::string> refusals = check.refusals;
  std::vector<CliOptions> boxes;
  // Rows are turned into options only when the table check passed; both kinds of refusal then end
  // in the same place with kExitUsage, before any port is opened.
  if (refusals.empty()) boxes = OptionsOfBoxes(options, check, refusals);
  if (!refusals.empty()) {
    RefuseTable(options.boxes_file, refusals, streams);
    return kExitUsage;
  }
  // A single box runs in this process, with no child.
  if (boxes.size() == 1) return RunBox(boxes.front(), streams);
  CliOptions all = options;
  all.boxes_file.clear();
  all.ports.clear();
  // The ports keep the table's row order, matching the order of boxes, which RunBoxesInParallel
  // pairs by position.
  for (const BoxPlan& plan : check.boxes) all.ports.push_back(plan.port);
  return RunBoxesInParallel(all, streams, program, boxes);
}

void AddLabArguments(const CliOptions& options, std::vector<std::string>& args) {
  if (options.expect_serial) args.push_back("--expect-serial=" + *options.expect_serial);
  if (!options.log_file.empty()) args.push_back("--log=" + options.log_file);
  if (!options.box_name.empty()) args.push_back("--name=" + options.box_name);
}

std::string WrongBoxCause(const CliOptions& options, const std::string& port,
                          const std::string& found) {
  // Both sides are uppercased, so an expected "ab12" matches a found "AB12"; with no expected
  // serial the cause is empty.
  if (!options.expect_serial || Upper(*options.expect_serial) == Upper(found)) return "";
  return "the box on " + port + " has the serial number " + (found.empty() ? "(none)" : found) +
         ", not the expected " + *options.expect_serial +
         ": nothing was written to it, and it was left as Cancel leaves it";
}

BoxRunHistory::BoxRunHistory(const CliOptions& options) : path_(options.log_file) {
  // An empty path makes the whole object inactive: each method checks it first.
  if (path_.empty()) return;
  record_.time = IsoUtcTime(std::chrono::system_clock::now());
  record_.program = "zelvogdb-cli";
  record_.version = ProgramVersion();
  record_.command =
      options.command_name.empty() ? CommandName(options.command) : options.command_name;
  // This is only the first --port; Port replaces it once the target is known.
  if (!options.ports.empty()) record_.port = options.ports.front();
  record_.name = options.box_name;
  record_.fast = options.fast;
  record_.verify = options.verify;
}

void BoxRunHistory::Port(const PortTarget& port) {
  if (path_.empty()) return;
  record_.port = port.named;
  record_.device = port.device;
  record_.adapter_serial = AdapterSerialOf(port.device);
}

void BoxRunHistory::Connected(const BoxSession& session) {
  if (path_.empty()) return;
  // The session is kept by address and read again in Write, so it must still exist when Write is
  // called.
  session_ = &session;
  record_.serial_number = session.identity().serial_number;
  record_.mac_address = session.mac_address();
  record_.before = VersionsOf(session.identity());
}

void BoxRunHistory::Updated(const UpdateOutcome& outcome, const BoxSession& session) {
  if (path_.empty()) return;
  NoteUpdateFiles(outcome, session.newest(), session.identity().serial_number, record_);
}

std::string BoxRunHistory::Write(const BoxResult& result) {
  if (path_.empty()) return "";
  // Without a Connected call, the record keeps its default after versions.
  if (session_ != nullptr) record_.after = VersionsOf(session_->identity());
  record_.exit_code = result.exit_code;
  record_.result = HistoryResultWord(result.exit_code);
  record_.cause = result.cause;
  record_.duration_ms = result.elapsed_ms;
  // A failed append gives a note only; the exit code in the record and the run's result stay
  // unchanged.
  if (std::string failed = AppendToHistory(path_, record_); !failed.empty()) {
    return "The history " + path_ + " could not be written (" + failed +
           "); the command's result stands as it is.";
  }
  return "";
}

std::string HistoryResultWord(int exit_code) {
  switch (exit_code) {
    case kExitPassed:
      return "passed";
    case kExitUsage:
      return "refused";
    case kExitCannotConnect:
      return "not connected";
    case kExitDeclined:
      return "declined";
    case kExitWrongBox:
      return "wrong box";
    // Any code not listed, kExitInterrupted for instance, is recorded as "failed".
    default:
      return "failed";
  }
}

int RunHistoryCommand(const CliOptions& options, std::ostream& out, std::ostream& err) {
  // A missing file name is a usage error, while a file that cannot be read or parsed below gives
  // kExitFailed.
  if (options.log_file.empty()) {
    err << "zelvogdb-cli: history needs the history file: give --log FILE or set "
        << kHistoryEnvironment << "\n";
    return kExitUsage;
  }
  std::string text;
  std::string error;
  if (!ReadWholeFile(options.log_file, kHistoryMaxBytes, text, error)) {
    err << "zelvogdb-cli: the history " << options.log_file << " " << error << "\n";
    return kExitFailed;
  }
  HistoryReading reading = ReadHistory(text);
  // The file is only read here, and it is left unchanged even when it does not parse.
  if (!reading.ok()) {
    err << "zelvogdb-cli: " << options.log_file << ": " << reading.error
        << "; it is no history of this program and was left as it is\n";
    return kExitFailed;
  }
  out << FormatHistoryTable(reading.records, options.history_serial);
  return kExitPassed;
}

}  // namespace zelvo::cli
