/*
 * CliOutput turns the events of one box's run into terminal redraws, timed lines, or one JSON
 * object per line on a single stream, and the free functions here build the texts it writes.
 * Status first drops a repeat of the last text, records progress and feeds the step clock, then
 * writes in the chosen form. In the terminal form a redrawn status line stays open (line_open_),
 * and every other kind of output calls EndLine first so that it starts on a fresh line. In the
 * lines form, WriteLine drops any line equal to the one just before it, across all event kinds.
 */
#include "app/cli/cli_output.h"

#include <cstdio>
#include <utility>

#include "app/session/json_text.h"
#include "version/version.h"

namespace zelvo::cli {
namespace {

// The size check comes first so that the subtraction in compare cannot wrap around for a tail
// longer than the text.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Only kExclamation has a name of its own; any other icon is written as "none".
const char* IconName(platform::MessageIcon icon) {
  return icon == platform::MessageIcon::kExclamation ? "exclamation" : "none";
}

const char* AnswerName(platform::MessageAnswer answer) {
  switch (answer) {
    case platform::MessageAnswer::kYes:
      return "yes";
    case platform::MessageAnswer::kNo:
      return "no";
    case platform::MessageAnswer::kOk:
      return "ok";
  }
  // Reached only for a value outside the three enumerators; it gives an empty answer field.
  return "";
}

}  // namespace

bool EndsAStep(const std::string& text) {
  return EndsWith(text, "passed") || EndsWith(text, "passed!") || EndsWith(text, "failed!");
}

// For "... ( 37% )", the digits are those between the last "( " and the closing "% )", here "37".
// They must be one to three plain digits, so a space or sign among them gives nullopt.
std::optional<int> ProgressPercent(const std::string& text) {
  if (!EndsWith(text, "% )")) return std::nullopt;
  size_t open = text.rfind("( ");
  if (open == std::string::npos) return std::nullopt;
  std::string digits = text.substr(open + 2, text.size() - 3 - (open + 2));
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  int percent = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    percent = percent * 10 + (c - '0');
  }
  return percent;
}

std::string WithProgressBar(const std::string& text, int width) {
  std::optional<int> percent = ProgressPercent(text);
  if (!percent || width <= 0) return text;
  // Percentages above 100 count as 100. For example, 37% at width 20 gives 37*20/100 = 7 '#' and
  // 13 '.'.
  int filled = (*percent > 100 ? 100 : *percent) * width / 100;
  return text + "  [" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(width - filled), '.') + "]";
}

std::string RedrawnLine(const std::string& text, int columns) {
  std::string shown = text;
  // With 0 or 1 columns nothing is cut; with 80 the text keeps at most 79 characters.
  if (columns > 1 && shown.size() > static_cast<size_t>(columns - 1)) {
    shown.resize(static_cast<size_t>(columns - 1));
  }
  return "\r\033[K" + shown;
}

// Words are split at single spaces, so two spaces in a row give an empty word. A word starts a new
// line when a space and the word would pass the width. With columns 11 (width 10), "update on COM1
// passed." becomes "update on", "COM1" and "passed." on three lines.
std::string WordWrapped(const std::string& text, int columns) {
  if (columns <= 1) return text;
  const size_t width = static_cast<size_t>(columns - 1);
  std::string wrapped;
  size_t line_length = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    const std::string word =
        text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    if (line_length > 0 && line_length + 1 + word.size() > width) {
      wrapped += '\n';
      line_length = 0;
    } else if (line_length > 0 || !wrapped.empty()) {
      wrapped += ' ';
      ++line_length;
    }
    wrapped += word;
    line_length += word.size();
  }
  return wrapped;
}

std::string MessageLine(const std::string& caption, const std::string& text) {
  return caption + ": " + text;
}

// Tenths are cut off, not rounded: 12399 ms gives "12.3 s", and 999 ms gives "0.9 s".
std::string SecondsText(uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u s", static_cast<unsigned>(ms / 1000),
                static_cast<unsigned>(ms % 1000 / 100));
  return text;
}

std::string LineTime(uint32_t ms) {
  char text[32];
  // The seconds are padded to four places, so 12345 ms gives "[  12.3 s] ".
  std::snprintf(text, sizeof text, "[%4u.%u s] ", static_cast<unsigned>(ms / 1000),
                static_cast<unsigned>(ms % 1000 / 100));
  return text;
}

std::string SlowLinkHint() {
  return "Hint: the link runs at 9600 baud: --speed 115200 is faster.";
}

std::string ConnectingText(int attempt, int attempts, uint32_t rate) {
  return "Connecting to ZELVO Loader ... attempt " + std::to_string(attempt) + " of " +
         std::to_string(attempts) + " at " + std::to_string(rate) + " baud";
}

std::string ResultLine(const BoxResult& result) {
  std::string line = result.command + " on " + result.port;
  // A time of 0 counts as unknown, so no time appears in the line.
  const std::string time = result.elapsed_ms > 0 ? SecondsText(result.elapsed_ms) : "";
  if (result.passed) {
    line += " passed.";
    if (!time.empty()) line += " Time " + time + ".";
    if (!result.versions.empty()) line += " The box now has " + result.versions + ".";
    return line;
  }
  // The cause is preferred over the status text. A failure with neither ends in "." after the exit
  // status.
  std::string detail = !result.cause.empty()    ? result.cause
                       : !result.status.empty() ? result.status
                                                : "";
  line += " failed (exit status " + std::to_string(result.exit_code) + ")";
  line = detail.empty() ? line + "." : line + ": " + detail;
  return time.empty() ? line : line + " (after " + time + ")";
}

// An empty elapsed_ms leaves JSON events at "ms":0 and lines without time stamps; columns 0 turns
// off cutting and wrapping.
CliOutput::CliOutput(std::ostream& out, OutputMode mode, std::string port,
                     std::function<uint32_t()> elapsed_ms, int columns)
    : out_(out),
      mode_(mode),
      port_(std::move(port)),
      elapsed_ms_(std::move(elapsed_ms)),
      columns_(columns) {}

void CliOutput::Write(const std::string& text) {
  // Each piece is flushed at once so that redraws and JSON lines reach a pipe without waiting.
  out_ << text;
  out_.flush();
}

void CliOutput::WriteEvent(const std::string& kind, const JsonLine& fields) {
  // Event leaves its object open, and the fields' text has its opening brace dropped, so the
  // fields' closing brace closes the whole object.
  Write(Event(kind) + "," + fields.Text().substr(1) + "\n");
}

std::string CliOutput::Event(const std::string& kind) const {
  // The start of an event object, without its closing brace.
  JsonLine line;
  line.Add("event", kind).Add("port", port_).Add("ms", elapsed_ms_ ? elapsed_ms_() : 0u);
  std::string text = line.Text();
  // Removes the closing brace of the object so that more fields can follow.
  text.pop_back();
  return text;
}

void CliOutput::WriteLine(const std::string& text) {
  // Only the line just before counts as a repeat, whichever method wrote it.
  if (text == last_line_) return;
  last_line_ = text;
  Write((elapsed_ms_ ? LineTime(elapsed_ms_()) : "") + text + "\n");
}

void CliOutput::Connecting(int attempt, int attempts, uint32_t rate) {
  const std::string text = ConnectingText(attempt, attempts, rate);
  switch (mode_) {
    case OutputMode::kTerminal:
      Write(RedrawnLine(text, columns_));
      // Left open so that the next status redraw replaces this attempt in place.
      line_open_ = true;
      break;
    case OutputMode::kLines:
      WriteLine(text);
      break;
    case OutputMode::kJson: {
      JsonLine fields;
      fields.Add("attempt", attempt).Add("attempts", attempts).Add("baud", rate);
      WriteEvent("connecting", fields);
      break;
    }
  }
}

void CliOutput::EndLine() {
  if (!line_open_) return;
  line_open_ = false;
  Write("\n");
}

void CliOutput::Status(const std::string& text) {
  // A step that sets its final text again (the firmware update's "... failed!", then the same
  // from the command) shows it once.
  if (status_shown_ && text == last_status_) return;
  // last_status_ starts empty, so without this flag a first empty text would be taken for a repeat
  // and dropped.
  status_shown_ = true;
  last_status_ = text;
  // Empty texts and step ends never replace the last progress, so it still says where a command
  // broke off.
  if (!text.empty() && !EndsAStep(text)) last_progress_ = text;
  // The clock sees each new text in every mode, before the form is chosen.
  step_clock_.Observe(text, Now());
  switch (mode_) {
    case OutputMode::kTerminal:
      if (text.empty()) {
        // An empty line needs no line of its own: the next output starts where it stands.
        if (line_open_) Write(RedrawnLine("", columns_));
        line_open_ = false;
      } else if (EndsAStep(text)) {
        // The newline keeps the step's end on screen when the next status redraws.
        Write(RedrawnLine(text, columns_) + "\n");
        line_open_ = false;
      } else {
        // The line comes from FittedProgressLine with the step clock's times and what it reports
        // as left, fitted to columns_.
        Write("\r\033[K" +
              FittedProgressLine("", text, step_clock_.Times(), columns_, step_clock_.Left()));
        line_open_ = true;
      }
      break;
    case OutputMode::kLines:
      // The dialog empties its status line when it opens: no line for that.
      if (!text.empty()) WriteLine(text);
      break;
    case OutputMode::kJson:
      Write(Event("status") + ",\"text\":" + JsonQuote(text) + "}\n");
      break;
  }
}

void CliOutput::Message(const std::string& text, const std::string& caption,
                        platform::MessageIcon icon) {
  // The JSON form never opens a redrawn line, so it needs no EndLine.
  if (mode_ == OutputMode::kJson) {
    Write(Event("message") + ",\"caption\":" + JsonQuote(caption) + ",\"text\":" + JsonQuote(text) +
          ",\"icon\":\"" + IconName(icon) + "\"}\n");
    return;
  }
  EndLine();
  if (mode_ == OutputMode::kLines) return WriteLine(MessageLine(caption, text));
  Write(MessageLine(caption, text) + "\n");
}

void CliOutput::Question(const std::string& text, const std::string& caption,
                         platform::MessageAnswer answer, const std::string& how) {
  if (mode_ == OutputMode::kJson) {
    Write(Event("question") + ",\"caption\":" + JsonQuote(caption) +
          ",\"text\":" + JsonQuote(text) + ",\"answer\":\"" + AnswerName(answer) +
          "\",\"by\":" + JsonQuote(how) + "}\n");
    return;
  }
  EndLine();
  // Any answer but kYes, kOk included, is written as "No".
  std::string line = MessageLine(caption, text) + " " +
                     (answer == platform::MessageAnswer::kYes ? "Yes" : "No") +
                     (how.empty() ? "" : " (" + how + ")");
  if (mode_ == OutputMode::kLines) return WriteLine(line);
  Write(line + "\n");
}

void CliOutput::Note(const std::string& text) {
  if (mode_ == OutputMode::kJson) {
    Write(Event("note") + ",\"text\":" + JsonQuote(text) + "}\n");
    return;
  }
  EndLine();
  if (mode_ == OutputMode::kLines) return WriteLine(text);
  Write(text + "\n");
}

void CliOutput::Identity(const IdentityView& identity) {
  if (mode_ == OutputMode::kJson) {
    JsonLine line;
    line.Add("serial_number", identity.serial_number)
        .Add("mac_address", identity.mac_address)
        .Add("loader_version", identity.loader_version)
        .Add("firmware_current", identity.firmware_current)
        .Add("firmware_newest", identity.firmware_newest)
        .Add("logic_current", identity.logic_current)
        .Add("logic_newest", identity.logic_newest)
        .Add("update_needed", identity.update_needed);
    WriteEvent("identity", line);
    return;
  }
  EndLine();
  // In the lines form only the first of these lines carries a time stamp, and the block bypasses
  // WriteLine, so it is never dropped as a repeat.
  Write((mode_ == OutputMode::kLines && elapsed_ms_ ? LineTime(elapsed_ms_()) : "") +
        "Serial number:  " + identity.serial_number + "\n" + "MAC address:    " +
        identity.mac_address + "\n" + "Loader:         " + identity.loader_version + "\n" +
        "Firmware:       " + identity.firmware_current + " (newest " + identity.firmware_newest +
        ")\n" + "Logic:          " + identity.logic_current + " (newest " + identity.logic_newest +
        ")\n" + "Update:         " +
        (!identity.no_update_files.empty() ? "no " + identity.no_update_files
                                           : (identity.update_needed ? "needed" : "not needed")) +
        "\n");
}

void CliOutput::Result(const BoxResult& result) {
  if (mode_ == OutputMode::kJson) {
    JsonLine line;
    // The port comes from Event (this output's port_), not from result.port, and the versions left
    // on the box are not among the fields.
    line.Add("command", result.command)
        .Add("passed", result.passed)
        .Add("exit_code", result.exit_code)
        .Add("status", result.status)
        .Add("cause", result.cause)
        .Add("serial_number", result.serial_number)
        .Add("elapsed_ms", result.elapsed_ms)
        .Add("version", ProgramVersion());
    WriteEvent("result", line);
    return;
  }
  EndLine();
  if (mode_ == OutputMode::kLines) return WriteLine(ResultLine(result));
  // Only the terminal form wraps the result at spaces; the lines form writes it as one line.
  Write(WordWrapped(ResultLine(result), columns_) + "\n");
}

}  // namespace zelvo::cli
