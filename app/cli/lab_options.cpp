/*
 * Parses and checks the lab-related command-line options. TakeLabOption stores one option's value
 * after checking it, and CheckLabOptions rejects combinations once all options are known. Both
 * return an empty string on success and an error message otherwise.
 */
#include "app/cli/lab_options.h"

#include <cctype>

#include "loader/device_identity.h"

namespace zelvo::cli {
namespace {

bool IsBoxCommand(CliCommand command) {
  return command == CliCommand::kInfo || command == CliCommand::kUpdate ||
         command == CliCommand::kErase || command == CliCommand::kTransmit;
}

// A serial number as the box gives it: at most 10 characters, letters and digits.
std::string CheckSerialNumber(const std::string& name, const std::string& value) {
  // The length limit is checked before the characters, so an over-long or empty value gets the
  // length message even when it also contains other characters.
  if (value.empty() || value.size() > 10) {
    return name + " takes a box's serial number of 1 to 10 characters, not '" + value + "'";
  }
  for (unsigned char c : value) {
    // The char goes through unsigned char, so bytes above 127 are passed to isalnum as valid
    // values.
    if (std::isalnum(c) == 0) {
      return name + " takes a box's serial number (letters and digits), not '" + value + "'";
    }
  }
  return "";
}

}  // namespace

// A name not among these leaves `options` untouched and returns no error. --name accepts any
// value, including an empty one.
std::string TakeLabOption(const std::string& name, const std::string& value, CliOptions& options) {
  if (name == "--boxes") {
    if (value.empty()) return "--boxes needs a file name";
    options.boxes_file = value;
  } else if (name == "--expect-serial") {
    if (std::string error = CheckSerialNumber(name, value); !error.empty()) return error;
    options.expect_serial = value;
  } else if (name == "--log") {
    if (value.empty()) return "--log needs a file name";
    options.log_file = value;
  } else if (name == "--name") {
    options.box_name = value;
  } else if (name == "--serial") {
    if (std::string error = CheckSerialNumber(name, value); !error.empty()) return error;
    options.history_serial = value;
  }
  return "";
}

// The checks run in a fixed order and the first failure is the message returned. history is
// handled first and allows only its own two options, and --serial is then refused for every other
// command.
std::string CheckLabOptions(const CliOptions& options) {
  const CliCommand command = options.command;
  if (command == CliCommand::kHistory) {
    if (!options.ports.empty() || options.speed_index || !options.settings_file.empty() ||
        options.trace || options.json || !options.boxes_file.empty() || options.expect_serial ||
        !options.box_name.empty() || options.same_ip) {
      return "history takes --serial and --log only";
    }
    return "";
  }
  if (!options.history_serial.empty()) return "--serial belongs to the history command only";
  // ports refuses the lab options here; --serial was already refused above.
  if (command == CliCommand::kPorts) {
    if (!options.boxes_file.empty() || options.expect_serial || !options.log_file.empty() ||
        !options.box_name.empty() || options.same_ip) {
      return "ports takes --json only";
    }
    return "";
  }
  // A --boxes table supplies both the ports and the expected serial numbers, so --port or
  // --expect-serial alongside it would conflict.
  if (!options.boxes_file.empty()) {
    if (!IsBoxCommand(command)) {
      return "--boxes works with info, update, erase and transmit";
    }
    if (!options.ports.empty()) {
      return "--boxes and --port: the table names the ports; give one or the other";
    }
    if (options.expect_serial) {
      return "--boxes and --expect-serial: the table's serial column names each box's";
    }
  }
  if (options.same_ip && command != CliCommand::kTransmit) {
    return "--same-ip belongs to the transmit command only";
  }
  // Several boxes at one address cannot all be reached there afterwards.
  if (command == CliCommand::kTransmit && options.ports.size() > 1 && !options.same_ip) {
    // The count is in the message, e.g. "transmit to 2 ports would give every box the same box IP
    // address …".
    return "transmit to " + std::to_string(options.ports.size()) +
           " ports would give every box the same box IP address: give each box its own in a "
           "table (--boxes), or say --same-ip";
  }
  if (options.expect_serial && options.ports.size() > 1) {
    return "--expect-serial names one box: give each port's in a table (--boxes)";
  }
  return "";
}

// The raw string is returned as written, including its final newline.
std::string HistoryUsage() {
  return R"(Usage: zelvogdb-cli history [--serial SN] [--log FILE]

Shows the history that --log (or ZELVO_LOG) keeps, as a table, the newest entry first:
the time (UTC), the box's serial number and MAC address, the command, the port, the
loader, firmware and logic versions (before > after where they changed) and the result.
A file that is not such a history is refused with the number of its first other line,
and left as it is.

  --serial SN   only the entries of the box with this serial number
  --log FILE    the history file (default: $ZELVO_LOG)

Example:
  zelvogdb-cli history --log lab.jsonl --serial AAAA0001
)";
}

}  // namespace zelvo::cli
