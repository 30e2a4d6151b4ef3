#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/port_names.h"

namespace zelvo::cli {

// The subcommands: each runs the Update/Setup dialog's command of the same name; "ports"
// lists the serial devices present and the COM mapping instead, "doctor" checks what a Connect
// needs without sending anything, "history" shows the history file.
enum class CliCommand { kInfo, kUpdate, kErase, kTransmit, kStart, kPorts, kDoctor, kHistory };

// The command line of zelvogdb-cli. Values not given stay unset and come from the settings
// document (--settings) or, without one, from a new document.
struct CliOptions {
  CliCommand command = CliCommand::kInfo;
  std::string command_name;        // as typed ("connect" for the alias of info)
  std::vector<std::string> ports;  // COM names ("COM1"), device paths or network ports, in order
  std::optional<int> speed_index;  // 0 = 9600 ... 4 = 115200
  std::string settings_file;       // a ".gdb" settings document, or empty
  std::optional<std::string> box_ip_address;
  std::optional<std::string> subnet_mask;
  std::optional<std::string> default_gateway;
  std::optional<std::string> config_host_ip_address;
  std::optional<std::string> config_file_name;
  bool yes = false;        // erase: answer the question with Yes
  bool verify = false;     // update: read the programmed records back and compare
  bool fast = false;       // update: program the firmware in blocks of up to 1488 bytes
  bool json = false;       // one JSON object per line on stdout
  bool trace = false;      // every write and received frame on stderr
  std::string boxes_file;  // a table of boxes (CSV), one row per box
  std::optional<std::string> expect_serial;  // the serial number the box must have
  std::string log_file;                      // the history file to append to, or empty
  std::string box_name;                      // the box's name in the history
  std::string history_serial;                // history: only this box's entries
  bool same_ip = false;  // transmit to several ports: every box gets the same box IP address
  // erase, for one box of several: the front end asks once for all and writes the answer into
  // this file (answer_file.h); not for users, so not in the help.
  std::string answer_file;
};

enum class CliParseOutcome { kRun, kHelp, kError };

struct CliParseResult {
  CliParseOutcome outcome = CliParseOutcome::kError;
  CliOptions options;
  std::string error;                     // kError: what is wrong, for the user
  std::optional<CliCommand> help_topic;  // kHelp: the command asked about, if any
};

// Reads the arguments after the program name: the command first (or --help), then options,
// each value either as the next argument or after '=' ("--speed 115200", "--speed=115200").
// "zelvogdb-cli help [command]" and "<command> --help" ask for help.
CliParseResult ParseCliOptions(const std::vector<std::string>& args);

// The speed index of a rate (9600, 19200, 38400, 57600, 115200) or of an index 0 to 4.
std::optional<int> ParseSpeed(const std::string& text);
// The port index (0 to 18) of "COM1" to "COM19", any letter case; nullopt for anything else.
std::optional<int> ComPortIndex(const std::string& text);
// True for what the port option takes as a device path or network port rather than a COM name.
bool IsDevicePath(const std::string& text);

// True for four dot-separated groups of one to three digits, each 0 to 255 ("10.0.0.1").
bool IsDottedIpv4Address(const std::string& text);
// True for a subnet mask whose one bits all stand before its zero bits (255.255.255.0).
bool IsContiguousMask(uint32_t mask);
// The refusal of a port list in which two entries open the same device (COM2 mapped to
// /dev/pts/3, and /dev/pts/3), each resolved through `mapping`; empty when there is none.
std::string SamePortTwice(const std::vector<std::string>& ports,
                          const platform::ComPortMap& mapping);

// The name a command is known by ("info", "update", ...).
const char* CommandName(CliCommand command);

// The --help texts: the whole program's, and one command's with its example.
std::string CliUsage();
std::string CommandUsage(CliCommand command);

}  // namespace zelvo::cli
