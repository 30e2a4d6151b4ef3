/*
 * Turns one command on one box into a history record and back: HistoryLine writes a record as one
 * JSON line, ReadHistory parses a file's text into records, and FormatHistoryTable lays records
 * out as an aligned text table. VersionsOf and NoteUpdateFiles fill a record's version and file
 * fields from a session's identity and update outcome. IsoUtcTime gives the fixed-width time text
 * that the table later sorts as a plain string. ReadHistory's keys must stay in step with
 * HistoryLine's.
 */
#include "app/session/box_history.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <numeric>

#include "app/session/json_text.h"
#include "app/session/sha256.h"
#include "firmware/update_files.h"
#include "loader/device_identity.h"
#include "logic/logic_sequences.h"

namespace zelvo {
namespace {

// "1.00 > 1.05" when a version changed, else the one version.
std::string VersionCell(const std::string& before, const std::string& after) {
  // An empty `after` means nothing was read afterwards, so `before` stands, and both empty give
  // "-". For example, ("1.00", "1.05") gives "1.00 > 1.05", ("", "1.05") gives "1.05", and
  // ("1.00", "1.00") gives "1.00".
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
  // An unreadable file still gets its path, but its hash is left empty.
  auto note = [](const std::string& path, HistoryFile& file) {
    file.path = path;
    file.sha256 = Sha256OfFile(path).value_or("");
  };
  // A part is noted only when Update wrote it and a newest file exists (version not 0). The path
  // is rebuilt from the stem and that version, and the logic stem depends on the box's serial
  // number.
  if (outcome.firmware_written && newest.firmware != 0) {
    note(UpdateFilePath(kFirmwareStem, newest.firmware), record.firmware_file);
  }
  if (outcome.logic_written && newest.logic != 0) {
    note(UpdateFilePath(LogicFileStem(serial_number), newest.logic), record.logic_file);
  }
}

std::string IsoUtcTime(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Splits the milliseconds since the epoch into whole days and the milliseconds within the day.
  const int64_t ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  // Division truncates toward zero, so times before 1970 give a negative remainder. For example,
  // ms = -1 gives days 0 and rest -1, which becomes days -1 and rest 86399999, that is
  // 1969-12-31T23:59:59.999Z.
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  // Civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
  const int64_t z = days + 719468;
  // Counts days from a March-based year, so the leap day falls last, in blocks of 400 years, with
  // floor division for negative z. Trace for days 0: z 719468, era 4, doe 135080, yoe 369, doy
  // 306, mp 10, day 1, month 1, year 1970.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];  // room for any year the arithmetic gives
  // Every field has a fixed width, so for four-digit years these strings sort as text in time
  // order, which FormatHistoryTable relies on.
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600000),
                static_cast<long long>(rest / 60000 % 60), static_cast<long long>(rest / 1000 % 60),
                static_cast<long long>(rest % 1000));
  return text;
}

std::string HistoryLine(const HistoryRecord& r) {
  // The "record" mark goes first. Each key here must match the key ReadHistory looks up.
  return JsonLine()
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
  // A final line without '\n' is still read, and a trailing '\n' adds no empty line. `number`
  // counts blank lines as well, so error numbers match the file's lines.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // Lines holding only spaces, tabs or CR (as in CRLF files) are skipped.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::optional<JsonObject> object = ParseJsonObject(line, /*bytes_only=*/true);
    if (!object || JsonString(*object, "record") != kHistoryRecordMark) {
      reading.error = "line " + std::to_string(number) + ": not a line of the history (" +
                      (object ? "no \"record\":\"" + std::string(kHistoryRecordMark) + "\""
                              : std::string("not a JSON object")) +
                      ")";
      reading.records.clear();
      return reading;
    }
    const JsonObject& o = *object;
    HistoryRecord r;
    r.time = JsonString(o, "time");
    r.host = JsonString(o, "host");
    r.user = JsonString(o, "user");
    r.program = JsonString(o, "program");
    r.version = JsonString(o, "version");
    r.command = JsonString(o, "command");
    r.port = JsonString(o, "port");
    r.device = JsonString(o, "device");
    r.adapter_serial = JsonString(o, "adapter_serial");
    r.name = JsonString(o, "name");
    r.serial_number = JsonString(o, "serial_number");
    r.mac_address = JsonString(o, "mac_address");
    r.before = {JsonString(o, "loader_before"), JsonString(o, "firmware_before"),
                JsonString(o, "logic_before")};
    r.after = {JsonString(o, "loader_after"), JsonString(o, "firmware_after"),
               JsonString(o, "logic_after")};
    r.firmware_file = {JsonString(o, "firmware_file"), JsonString(o, "firmware_sha256")};
    r.logic_file = {JsonString(o, "logic_file"), JsonString(o, "logic_sha256")};
    r.fast = JsonTrue(o, "fast");
    r.verify = JsonTrue(o, "verify");
    r.result = JsonString(o, "result");
    r.exit_code = static_cast<int>(JsonInteger(o, "exit_code"));
    r.cause = JsonString(o, "cause");
    r.duration_ms = static_cast<uint32_t>(JsonInteger(o, "ms"));
    reading.records.push_back(std::move(r));
  }
  return reading;
}

std::string FormatHistoryTable(const std::vector<HistoryRecord>& records,
                               const std::string& serial_number) {
  std::vector<size_t> order;
  // Walks from the last record to the first and keeps every record when `serial_number` is empty.
  // The descending stable sort below then puts later-written lines first among equal times.
  for (size_t i = records.size(); i-- > 0;) {
    if (serial_number.empty() || records[i].serial_number == serial_number) order.push_back(i);
  }
  // Newest first; lines of one moment keep the file's order, last written first.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return records[a].time > records[b].time; });

  // The heading is the first row, so it counts toward the column widths.
  const std::vector<std::string> heading = {"Time (UTC)", "Serial number", "MAC address",
                                            "Command",    "Port",          "Loader",
                                            "Firmware",   "Logic",         "Result"};
  std::vector<std::vector<std::string>> rows = {heading};
  for (size_t i : order) {
    const HistoryRecord& r = records[i];
    // Keeps date and time to the second, dropping milliseconds and "Z", and shows the 'T' as a
    // space.
    std::string time = r.time.substr(0, 19);
    std::replace(time.begin(), time.end(), 'T', ' ');
    std::string result = r.result;
    // A cause is added only to results other than "passed", for example "failed: " followed by the
    // cause.
    if (!r.cause.empty() && r.result != "passed") result += ": " + r.cause;
    rows.push_back({time, r.serial_number.empty() ? "-" : r.serial_number,
                    r.mac_address.empty() ? "-" : r.mac_address, r.command,
                    r.name.empty() ? r.port : r.port + " (" + r.name + ")",
                    VersionCell(r.before.loader, r.after.loader),
                    VersionCell(r.before.firmware, r.after.firmware),
                    VersionCell(r.before.logic, r.after.logic), result});
  }
  // Widths are measured for every column but the last. The last column is never padded, so lines
  // carry no trailing spaces.
  std::vector<size_t> widths(heading.size(), 0);
  for (const auto& row : rows) {
    for (size_t c = 0; c + 1 < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Pads each cell to its column's width plus two spaces of gap.
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    out += line + '\n';
  }
  // The count excludes the heading row. One record reads "1 entry", any other count reads "N
  // entries".
  const size_t shown = order.size();
  out += std::to_string(shown) + (shown == 1 ? " entry" : " entries");
  if (!serial_number.empty()) out += " for the box " + serial_number;
  out += ".\n";
  return out;
}

}  // namespace zelvo
