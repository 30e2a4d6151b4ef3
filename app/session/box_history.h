#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/session/box_session.h"
#include "app/session/port_target.h"

namespace zelvo {

// One line of the history: one command on one box, as JSON on a line of its own. The field
// "record" marks a line as this program's own.
inline constexpr const char* kHistoryRecordMark = "zelvogdb-history";
inline constexpr const char* kHistoryEnvironment = "ZELVO_LOG";

struct HistoryVersions {
  std::string loader;  // as the dialog shows them: "1.05", "unknown"; empty when not read
  std::string firmware;
  std::string logic;
};

struct HistoryFile {
  std::string path;
  std::string sha256;  // empty when the file could not be read
};

struct HistoryRecord {
  std::string time;  // UTC, ISO 8601 with milliseconds: 2026-12-13T09:15:02.417Z
  std::string host;
  std::string user;
  std::string version;         // the program's
  std::string program;         // "zelvogdb-cli", "zelvogdb-setup"
  std::string command;         // "update"
  std::string port;            // as named
  std::string device;          // what it resolved to
  std::string adapter_serial;  // the USB adapter's serial number, where known
  std::string name;            // the box's name in a table of boxes
  std::string serial_number;   // the box's, empty when it was not reached
  std::string mac_address;
  HistoryVersions before;
  HistoryVersions after;
  HistoryFile firmware_file;
  HistoryFile logic_file;
  bool fast = false;
  bool verify = false;
  std::string result;  // "passed", "failed", "declined", "wrong box", "not connected", "refused"
  int exit_code = 0;
  std::string cause;
  uint32_t duration_ms = 0;
};

// The versions a DeviceIdentity holds, as the dialog shows them.
HistoryVersions VersionsOf(const DeviceIdentity& identity);
// The update files an Update used: those of the parts it wrote, with their SHA-256.
void NoteUpdateFiles(const UpdateOutcome& outcome, const NewestVersions& newest,
                     const std::string& serial_number, HistoryRecord& record);

// `when` as UTC in ISO 8601 with milliseconds.
std::string IsoUtcTime(std::chrono::system_clock::time_point when);

// The record as one JSON line, without its line end. Texts are single-byte: a byte of 0x80 and
// above is written as \u00XX, so the line is plain ASCII.
std::string HistoryLine(const HistoryRecord& record);

struct HistoryReading {
  std::vector<HistoryRecord> records;  // in the order of the file
  std::string error;                   // "line 4: ...", or empty
  bool ok() const { return error.empty(); }
};

// Reads a history file's text. Every line that holds anything must be one of HistoryLine's;
// the first one that is not is named by its number.
HistoryReading ReadHistory(const std::string& text);

// The records as a table, newest first; with `serial_number` only that box's.
std::string FormatHistoryTable(const std::vector<HistoryRecord>& records,
                               const std::string& serial_number);

}  // namespace zelvo
