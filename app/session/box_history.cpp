#include "app/session/box_history.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <numeric>

#include "app/session/sha256.h"
#include "firmware/update_files.h"
#include "loader/device_identity.h"
#include "logic/logic_sequences.h"

namespace zelvo {
namespace {

// A flat JSON object as read: strings decoded, other values as their literal text.
struct Value {
  bool is_string = false;
  std::string text;
};
using Object = std::map<std::string, Value>;

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  std::optional<Object> ReadObject() {
    Object object;
    Blanks();
    if (!Take('{')) return std::nullopt;
    Blanks();
    if (Take('}')) return End(object);
    for (;;) {
      Blanks();
      std::optional<std::string> key = String();
      if (!key) return std::nullopt;
      Blanks();
      if (!Take(':')) return std::nullopt;
      Blanks();
      Value value;
      if (Peek() == '"') {
        std::optional<std::string> text = String();
        if (!text) return std::nullopt;
        value = {true, *text};
      } else {
        size_t start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '-')) {
          ++at_;
        }
        value.text = text_.substr(start, at_ - start);
        if (value.text.empty()) return std::nullopt;
      }
      object[*key] = value;
      Blanks();
      if (Take('}')) return End(object);
      if (!Take(',')) return std::nullopt;
    }
  }

 private:
  std::optional<Object> End(const Object& object) {
    Blanks();
    if (at_ != text_.size()) return std::nullopt;
    return object;
  }
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return std::nullopt;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9') {
              code |= static_cast<unsigned>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
              code |= static_cast<unsigned>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
              code |= static_cast<unsigned>(h - 'A' + 10);
            } else {
              return std::nullopt;
            }
          }
          if (code > 0xFF) return std::nullopt;  // this program writes single bytes only
          out += static_cast<char>(code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  const std::string& text_;
  size_t at_ = 0;
};

std::string Text(const Object& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->second.is_string ? found->second.text : "";
}

class LineBuilder {
 public:
  LineBuilder& Add(const char* key, const std::string& value) {
    Key(key);
    fields_ += Quote(value);
    return *this;
  }
  LineBuilder& Add(const char* key, int64_t value) {
    Key(key);
    fields_ += std::to_string(value);
    return *this;
  }
  LineBuilder& Add(const char* key, bool value) {
    Key(key);
    fields_ += value ? "true" : "false";
    return *this;
  }
  std::string Text() const { return "{" + fields_ + "}"; }

 private:
  void Key(const char* key) {
    if (!fields_.empty()) fields_ += ',';
    fields_ += Quote(key) + ':';
  }
  std::string fields_;
};

// "1.00 > 1.05" when a version changed, else the one version.
std::string VersionCell(const std::string& before, const std::string& after) {
  if (after.empty() || before == after) return before.empty() ? "-" : before;
  if (before.empty()) return after;
  return before + " > " + after;
}

}  // namespace

HistoryVersions VersionsOf(const DeviceIdentity& identity) {
  return {FormatVersion(identity.loader_version), FormatVersion(identity.firmware_version),
          FormatVersion(identity.logic_version)};
}

void NoteUpdateFiles(const UpdateOutcome& outcome, const NewestVersions& newest,
                     const std::string& serial_number, HistoryRecord& record) {
  auto note = [](const std::string& path, HistoryFile& file) {
    file.path = path;
    file.sha256 = Sha256OfFile(path).value_or("");
  };
  if (outcome.firmware_written && newest.firmware != 0) {
    note(UpdateFilePath(kFirmwareStem, newest.firmware), record.firmware_file);
  }
  if (outcome.logic_written && newest.logic != 0) {
    note(UpdateFilePath(LogicFileStem(serial_number), newest.logic), record.logic_file);
  }
}

std::string IsoUtcTime(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  // Civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];  // room for any year the arithmetic gives
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600000),
                static_cast<long long>(rest / 60000 % 60), static_cast<long long>(rest / 1000 % 60),
                static_cast<long long>(rest % 1000));
  return text;
}

std::string HistoryLine(const HistoryRecord& r) {
  return LineBuilder()
      .Add("record", std::string(kHistoryRecordMark))
      .Add("time", r.time)
      .Add("host", r.host)
      .Add("user", r.user)
      .Add("program", r.program)
      .Add("version", r.version)
      .Add("command", r.command)
      .Add("port", r.port)
      .Add("device", r.device)
      .Add("adapter_serial", r.adapter_serial)
      .Add("name", r.name)
      .Add("serial_number", r.serial_number)
      .Add("mac_address", r.mac_address)
      .Add("loader_before", r.before.loader)
      .Add("firmware_before", r.before.firmware)
      .Add("logic_before", r.before.logic)
      .Add("loader_after", r.after.loader)
      .Add("firmware_after", r.after.firmware)
      .Add("logic_after", r.after.logic)
      .Add("firmware_file", r.firmware_file.path)
      .Add("firmware_sha256", r.firmware_file.sha256)
      .Add("logic_file", r.logic_file.path)
      .Add("logic_sha256", r.logic_file.sha256)
      .Add("fast", r.fast)
      .Add("verify", r.verify)
      .Add("result", r.result)
      .Add("exit_code", int64_t{r.exit_code})
      .Add("cause", r.cause)
      .Add("ms", int64_t{r.duration_ms})
      .Text();
}

HistoryReading ReadHistory(const std::string& text) {
  HistoryReading reading;
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::optional<Object> object = Reader(line).ReadObject();
    if (!object || Text(*object, "record") != kHistoryRecordMark) {
      reading.error = "line " + std::to_string(number) + ": not a line of the history (" +
                      (object ? "no \"record\":\"" + std::string(kHistoryRecordMark) + "\""
                              : std::string("not a JSON object")) +
                      ")";
      reading.records.clear();
      return reading;
    }
    const Object& o = *object;
    HistoryRecord r;
    r.time = Text(o, "time");
    r.host = Text(o, "host");
    r.user = Text(o, "user");
    r.program = Text(o, "program");
    r.version = Text(o, "version");
    r.command = Text(o, "command");
    r.port = Text(o, "port");
    r.device = Text(o, "device");
    r.adapter_serial = Text(o, "adapter_serial");
    r.name = Text(o, "name");
    r.serial_number = Text(o, "serial_number");
    r.mac_address = Text(o, "mac_address");
    r.before = {Text(o, "loader_before"), Text(o, "firmware_before"), Text(o, "logic_before")};
    r.after = {Text(o, "loader_after"), Text(o, "firmware_after"), Text(o, "logic_after")};
    r.firmware_file = {Text(o, "firmware_file"), Text(o, "firmware_sha256")};
    r.logic_file = {Text(o, "logic_file"), Text(o, "logic_sha256")};
    auto flag = [&](const char* key) {
      auto found = o.find(key);
      return found != o.end() && !found->second.is_string && found->second.text == "true";
    };
    r.fast = flag("fast");
    r.verify = flag("verify");
    r.result = Text(o, "result");
    auto integer = [&](const char* key) -> int64_t {
      auto found = o.find(key);
      if (found == o.end() || found->second.is_string) return 0;
      try {
        return std::stoll(found->second.text);
      } catch (...) {
        return 0;
      }
    };
    r.exit_code = static_cast<int>(integer("exit_code"));
    r.cause = Text(o, "cause");
    r.duration_ms = static_cast<uint32_t>(integer("ms"));
    reading.records.push_back(std::move(r));
  }
  return reading;
}

std::string FormatHistoryTable(const std::vector<HistoryRecord>& records,
                               const std::string& serial_number) {
  std::vector<size_t> order;
  for (size_t i = records.size(); i-- > 0;) {
    if (serial_number.empty() || records[i].serial_number == serial_number) order.push_back(i);
  }
  // Newest first; lines of one moment keep the file's order, last written first.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return records[a].time > records[b].time; });

  const std::vector<std::string> heading = {"Time (UTC)", "Serial number", "MAC address",
                                            "Command",    "Port",          "Loader",
                                            "Firmware",   "Logic",         "Result"};
  std::vector<std::vector<std::string>> rows = {heading};
  for (size_t i : order) {
    const HistoryRecord& r = records[i];
    std::string time = r.time.substr(0, 19);
    std::replace(time.begin(), time.end(), 'T', ' ');
    std::string result = r.result;
    if (!r.cause.empty() && r.result != "passed") result += ": " + r.cause;
    rows.push_back({time, r.serial_number.empty() ? "-" : r.serial_number,
                    r.mac_address.empty() ? "-" : r.mac_address, r.command,
                    r.name.empty() ? r.port : r.port + " (" + r.name + ")",
                    VersionCell(r.before.loader, r.after.loader),
                    VersionCell(r.before.firmware, r.after.firmware),
                    VersionCell(r.before.logic, r.after.logic), result});
  }
  std::vector<size_t> widths(heading.size(), 0);
  for (const auto& row : rows) {
    for (size_t c = 0; c + 1 < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    out += line + '\n';
  }
  const size_t shown = order.size();
  out += std::to_string(shown) + (shown == 1 ? " entry" : " entries");
  if (!serial_number.empty()) out += " for the box " + serial_number;
  out += ".\n";
  return out;
}

}  // namespace zelvo
