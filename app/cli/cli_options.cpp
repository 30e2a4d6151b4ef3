/*
 * Turns the command-line words into CliOptions, or into a help request or an error text.
 * ParseCliOptions reads the words in one pass: a bare word is the command (or a leading "help"),
 * and each option is looked up in the flag and value tables. A value follows '=' or is the next
 * word, and each value is checked as it is taken. Checks that need the whole line run after the
 * pass: options that belong to one command, lab options, and transmit's need of an IP address.
 * Beside it stand helpers that compare ports, check IPv4 addresses and masks and find two names
 * for one device, and the fixed usage texts.
 */
#include "app/cli/cli_options.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <utility>

#include "app/cli/lab_options.h"
#include "app/session/box_session.h"
#include "app/session/box_table.h"
#include "app/session/usb_port_selector.h"
#include "link/serial_channel.h"
#include "platform/serial/network_port_name.h"
#include "platform/serial/port_names.h"
#include "platform/ui/data_exchange.h"

namespace zelvo::cli {
namespace {

// One spelling of a command; several spellings may lead to the same CliCommand.
struct CommandEntry {
  const char* name;
  CliCommand command;
};

// "connect" is a second spelling of info; CommandName maps kInfo back to "info" only.
constexpr CommandEntry kCommands[] = {
    {"info", CliCommand::kInfo},         {"connect", CliCommand::kInfo},
    {"update", CliCommand::kUpdate},     {"erase", CliCommand::kErase},
    {"transmit", CliCommand::kTransmit}, {"start", CliCommand::kStart},
    {"ports", CliCommand::kPorts},       {"doctor", CliCommand::kDoctor},
    {"history", CliCommand::kHistory},
};

// Exact, case-sensitive match, so "Info" is an unknown command.
std::optional<CliCommand> FindCommand(const std::string& name) {
  for (const CommandEntry& entry : kCommands) {
    if (name == entry.name) return entry.command;
  }
  return std::nullopt;
}

// The form a port is compared by, so that "com1" and "COM1" count as one port.
std::string PortKey(const std::string& port) {
  // A COM name is rebuilt from its zero-based index (index 0 gives "COM1"), so spellings that
  // ComPortIndex reads as the same number compare equal; any other port compares as written.
  std::optional<int> index = ComPortIndex(port);
  return index ? "COM" + std::to_string(*index + 1) : port;
}

// Options that take a value, after '=' or as the next word; those not handled in ParseCliOptions
// itself go to TakeLabOption.
const char* const kValueOptions[] = {
    "--port",        "--speed", "--settings",      "--ip",  "--mask", "--gateway", "--config-host",
    "--config-file", "--boxes", "--expect-serial", "--log", "--name", "--serial",  "--answer-file"};
// Options that take no value; giving one with '=' is an error.
const char* const kFlagOptions[] = {"--yes",   "--verify", "--fast",   "--json",
                                    "--trace", "--help",   "--same-ip"};

// True when `name` equals any entry; serves both tables above.
bool IsOneOf(const std::string& name, const auto& names) {
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

// The caller returns this at once, so only the first problem found is reported.
CliParseResult Error(std::string text) {
  CliParseResult result;
  result.outcome = CliParseOutcome::kError;
  result.error = std::move(text);
  return result;
}

// Adds the ports of one --port value (a single port or a comma list).
std::string AddPorts(const std::string& value, std::vector<std::string>& ports) {
  // Returns an empty text when every port was taken, else the first problem; ports before the bad
  // one stay appended. Example: "COM1,/dev/ttyUSB0" adds two ports, while "COM1," adds COM1 and
  // then fails on the empty name after the comma.
  size_t start = 0;
  for (;;) {
    size_t comma = value.find(',', start);
    std::string port =
        value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (port.empty()) return "--port has an empty port name in '" + value + "'";
    // The order matters: network names and USB selectors are tested before the generic "://"
    // refusal and before the device-path test, which accepts any '/'.
    if (platform::HasNetworkScheme(port)) {
      std::string malformed;
      if (!platform::ParseNetworkPortName(port, &malformed)) return "bad network port " + malformed;
    } else if (IsUsbPortSelector(port)) {
      std::string malformed;
      if (!ParseUsbPortSelector(port, &malformed)) return "bad USB selector " + malformed;
    } else if (size_t scheme = port.find("://"); scheme != std::string::npos) {
      return "unknown port kind '" + port.substr(0, scheme + 3) + "' in '" + port +
             "': network ports are rfc2217://HOST:PORT or rfc2217+tls://HOST:PORT";
    } else if (!ComPortIndex(port) && !IsDevicePath(port)) {
      return "unknown port '" + port +
             "': give COM1 to COM19, a device path such as /dev/ttyUSB0, a network port "
             "such as rfc2217://host:2000, or a USB adapter as usb:VID:PID[:SERIAL]";
    }
    // Only the names are compared here; two different names for one device are what SamePortTwice
    // looks for.
    for (const std::string& known : ports) {
      if (PortKey(known) == PortKey(port)) return "port '" + port + "' is given twice";
    }
    ports.push_back(port);
    // No comma left means this was the last piece.
    if (comma == std::string::npos) return "";
    start = comma + 1;
  }
}

// The value of an address option: at most as many characters as the dialog's field takes, and
// a dotted IPv4 address (four groups of one to three digits, each at most 255). The dialog
// lets any text through to the box as FF FF FF FF; from a command line that is always a typo.
std::string CheckAddressOption(const std::string& name, const std::string& value) {
  // The length is tested first, so an overlong value gets the dialog's too-many-characters text
  // and not the format text.
  if (value.size() > kAddressChars) {
    return name + " '" + value + "': " + platform::ui::TooManyCharactersText(kAddressChars);
  }
  if (!IsDottedIpv4Address(value)) {
    return name + " takes a dotted IPv4 address such as 192.168.1.10, not '" + value + "'";
  }
  return "";
}

}  // namespace

bool IsDottedIpv4Address(const std::string& text) {
  int groups = 0;
  size_t at = 0;
  for (;;) {
    size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
    // With at most three digits, std::stoi cannot overflow, and the digit scan means it never sees
    // a non-digit.
    if (end == at || end - at > 3 || std::stoi(text.substr(at, end - at)) > 255) return false;
    ++groups;
    if (end == text.size()) return groups == 4;
    // After a group only a '.' may follow, and only while fewer than four groups have been read.
    if (text[end] != '.' || groups == 4) return false;
    at = end + 1;
  }
}

bool IsContiguousMask(uint32_t mask) {
  const uint32_t host = ~mask;
  return (host & (host + 1)) == 0;
}

// Resolves each port through the COM mapping and returns a text for the first one that opens the
// same device as an earlier one, naming both; an empty text means no clash. Ports that do not
// resolve are skipped.
std::string SamePortTwice(const std::vector<std::string>& ports,
                          const platform::ComPortMap& mapping) {
  std::vector<std::pair<std::string, std::string>> devices;  // as named, what it opens
  for (const std::string& port : ports) {
    std::optional<PortTarget> target = ResolvePort(port, mapping);
    if (!target) continue;  // refused on its own when its run starts
    for (const auto& [named, device] : devices) {
      if (device == target->device) {
        return "port '" + port + "' is given twice: '" + named + "' and '" + port + "' both open " +
               device;
      }
    }
    devices.emplace_back(port, target->device);
  }
  return "";
}

// Delegates to the speed table's text lookup; std::nullopt means the text names no speed.
std::optional<int> ParseSpeed(const std::string& text) {
  return SpeedIndexOfText(text);
}

std::optional<int> ComPortIndex(const std::string& text) {
  // A user names the port as the dialog lists it; "\\.\COMn" is the link's own name.
  if (text.rfind("\\\\.\\", 0) == 0) return std::nullopt;
  std::optional<int> number = platform::ComNumber(text);
  if (!number) return std::nullopt;
  // Port numbers count from 1 and indices from 0, so COM1 gives index 0.
  return *number - 1;
}

// Any text holding a '/' counts; AddPorts has already taken the network and USB forms and refused
// other "://" forms before asking this.
bool IsDevicePath(const std::string& text) {
  return text.find('/') != std::string::npos;
}

// Gives each command its first spelling in kCommands; the empty text is reached only for a value
// outside the enum.
const char* CommandName(CliCommand command) {
  switch (command) {
    case CliCommand::kInfo:
      return "info";
    case CliCommand::kUpdate:
      return "update";
    case CliCommand::kErase:
      return "erase";
    case CliCommand::kTransmit:
      return "transmit";
    case CliCommand::kStart:
      return "start";
    case CliCommand::kPorts:
      return "ports";
    case CliCommand::kDoctor:
      return "doctor";
    case CliCommand::kHistory:
      return "history";
  }
  return "";
}

// Stops at the first error met while reading. Help is answered before the whole-line checks, so
// "ports --help --port COM1" shows help and not an error.
CliParseResult ParseCliOptions(const std::vector<std::string>& args) {
  CliOptions options;
  bool have_command = false;
  bool help = false;
  bool help_command = false;  // "zelvogdb-cli help [command]"

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A word shorter than two characters or not starting with '-' is a bare word, so a lone "-" is
    // read as a command and fails as unknown.
    if (arg.size() < 2 || arg[0] != '-') {
      // "help" counts only as the very first word: "help info" asks for info's help, while "info
      // help" fails as an unexpected argument.
      if (!have_command && !help_command && arg == "help" && i == 0) {
        help_command = true;
        help = true;
        continue;
      }
      if (have_command) return Error("unexpected argument '" + arg + "'");
      std::optional<CliCommand> command = FindCommand(arg);
      if (!command) return Error("unknown command '" + arg + "'");
      options.command = *command;
      options.command_name = arg;
      have_command = true;
      continue;
    }

    std::string name = arg;
    std::optional<std::string> value;
    // Only "--" options split at the first '='; "--config-file=a=b" gets the value "a=b", while
    // "-y=1" stays one name and is unknown.
    if (size_t equals = arg.find('='); equals != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    // The short forms are renamed after the split, so "-h" and "-y" then follow the long forms'
    // rules.
    if (name == "-h") name = "--help";
    if (name == "-y") name = "--yes";

    if (IsOneOf(name, kFlagOptions)) {
      // "--yes=" carries an empty value, which still counts as a value and is refused.
      if (value) return Error(name + " takes no value");
      if (name == "--help") help = true;
      if (name == "--yes") options.yes = true;
      if (name == "--verify") options.verify = true;
      if (name == "--fast") options.fast = true;
      if (name == "--json") options.json = true;
      if (name == "--trace") options.trace = true;
      if (name == "--same-ip") options.same_ip = true;
      continue;
    }
    if (!IsOneOf(name, kValueOptions)) return Error("unknown option '" + name + "'");
    if (!value) {
      // A value option as the last word fails. Otherwise the next word is taken even when it
      // starts with '-', so "--port --json" reads "--json" as a port name, which AddPorts refuses.
      if (i + 1 >= args.size()) return Error(name + " needs a value");
      value = args[++i];
    }

    if (name == "--port") {
      // Repeated --port options add to one list, and the duplicate test spans all of them.
      if (std::string error = AddPorts(*value, options.ports); !error.empty()) return Error(error);
    } else if (name == "--speed") {
      // A later --speed overwrites an earlier one.
      options.speed_index = ParseSpeed(*value);
      if (!options.speed_index) {
        return Error(
            "--speed takes 9600, 19200, 38400, 57600 or 115200, or an index 0 to 4, not '" +
            *value + "'");
      }
    } else if (name == "--settings") {
      // An empty settings file name is refused, while an empty --config-file value is accepted.
      if (value->empty()) return Error("--settings needs a file name");
      options.settings_file = *value;
    } else if (name == "--ip" || name == "--mask" || name == "--gateway" ||
               name == "--config-host") {
      // Each address is checked before it is stored; a repeated option keeps the last valid value.
      if (std::string error = CheckAddressOption(name, *value); !error.empty()) {
        return Error(error);
      }
      if (name == "--ip") options.box_ip_address = *value;
      if (name == "--mask") options.subnet_mask = *value;
      if (name == "--gateway") options.default_gateway = *value;
      if (name == "--config-host") options.config_host_ip_address = *value;
    } else if (name == "--config-file") {
      options.config_file_name = *value;
    } else if (name == "--answer-file") {
      options.answer_file = *value;
    } else if (std::string error = TakeLabOption(name, *value, options); !error.empty()) {
      return Error(error);
    }
  }

  if (help) {
    CliParseResult result;
    result.outcome = CliParseOutcome::kHelp;
    if (have_command) result.help_topic = options.command;
    return result;
  }
  // Without help, a line with options but no command is an error.
  if (!have_command) return Error("no command given");
  // These per-command checks run in this order, and only the first one that fails is reported.
  if (options.yes && options.command != CliCommand::kErase) {
    return Error("--yes belongs to the erase command only");
  }
  if (!options.answer_file.empty() && options.command != CliCommand::kErase) {
    return Error("--answer-file belongs to the erase command only");
  }
  if (options.verify && options.command != CliCommand::kUpdate) {
    return Error("--verify belongs to the update command only");
  }
  if (options.fast && options.command != CliCommand::kUpdate) {
    return Error("--fast belongs to the update command only");
  }
  // Every network option belongs to transmit alone, whatever its value.
  if (options.command != CliCommand::kTransmit) {
    const std::pair<const char*, bool> network_options[] = {
        {"--ip", options.box_ip_address.has_value()},
        {"--mask", options.subnet_mask.has_value()},
        {"--gateway", options.default_gateway.has_value()},
        {"--config-host", options.config_host_ip_address.has_value()},
        {"--config-file", options.config_file_name.has_value()},
    };
    for (const auto& [name, given] : network_options) {
      if (given) return Error(std::string(name) + " belongs to the transmit command only");
    }
  }
  // A transmit with a settings file or a boxes table passes here without --ip; RunBox refuses it
  // later if the document holds no address or 0.0.0.0.
  if (std::string error = CheckLabOptions(options); !error.empty()) return Error(error);
  if (options.command == CliCommand::kTransmit && !options.box_ip_address &&
      options.settings_file.empty() && options.boxes_file.empty()) {
    return Error(
        "transmit needs the box IP address: give --ip, or --settings with a document that holds "
        "one");
  }
  // Flags such as --yes or --verify were already refused above for ports, so only the options left
  // are tested here.
  if (options.command == CliCommand::kPorts && (!options.ports.empty() || options.speed_index ||
                                                !options.settings_file.empty() || options.trace)) {
    return Error("ports takes --json only");
  }
  if (options.command == CliCommand::kDoctor &&
      (options.speed_index || !options.settings_file.empty() || options.trace)) {
    return Error("doctor takes --port and --json only");
  }
  // Several ports suit the other box commands; start is limited to one.
  if (options.ports.size() > 1 && options.command == CliCommand::kStart) {
    return Error("start takes one port; several ports work with info, update, erase and transmit");
  }
  CliParseResult result;
  result.outcome = CliParseOutcome::kRun;
  result.options = std::move(options);
  return result;
}

// The full help text, returned unchanged on every call.
std::string CliUsage() {
  return R"(Usage: zelvogdb-cli <command> [options]

Maintains a ZELVO9 box over its serial line from a terminal: the commands of the
"ZELVO9 Update/Setup" dialog, with the dialog's texts. Every command connects first, as
the dialog's Connect does, and starts the box's firmware when it leaves.

Commands:
  info        connect and show the serial number, MAC address and the current and
              newest versions (alias: connect)
  update      write the newest firmware and logic update files into the box
  erase       erase the box's flash and its logic device (EPLD)
  transmit    write the network setup record into the box and read it back
  start       connect, then start the box's firmware and close the link
  ports       list the serial devices present (device, stable name, USB ids,
              serial number, description) and the COM port mapped to each
  doctor      check what a Connect needs, each with a verdict and what to do:
              version, profile and mapping, ports, update files, display
  history     show the history that --log keeps, newest first

Options:
  --port PORT           COM1 to COM19, a device path such as /dev/ttyUSB0, or a
                        serial port on another machine: rfc2217://HOST:PORT, or
                        rfc2217+tls://HOST:PORT[?ca=FILE] (an RFC 2217 server such as
                        ser2net), or a USB adapter by its identity: usb:VID:PID or
                        usb:VID:PID:SERIAL (ids in hex, as "ports" shows them; exactly one
                        adapter must match); info, update, erase and transmit take several
                        (repeated, or a comma list) and work on all those boxes at once
  --speed SPEED         9600, 19200, 38400, 57600 or 115200 baud, or its index 0 to 4
                        (port and speed default to the settings document's, without
                        one to those of a new document: COM1 at 9600 baud)
  --settings FILE       take port, speed and network values from a ".gdb" document;
                        options given as well take precedence
  --ip ADDRESS          box IP address
  --mask ADDRESS        subnet mask
  --gateway ADDRESS     default gateway
  --config-host ADDRESS configuration host IP address
  --config-file NAME    configuration file name
  -y, --yes             erase: answer "Erase Flash and EPLD?" with Yes
  --verify              update: read the programmed firmware back and compare it
  --fast                update: program the firmware in blocks of up to 1488 bytes,
                        not one request per record (for a loader that takes them)
  --json                one JSON object per line: status texts, messages, result
  --trace               every write and received frame on the line, in hex with the
                        milliseconds since start, on stderr
  --boxes FILE          info, update, erase, transmit: a table of boxes (CSV with a
                        header row; columns port, speed, serial, ip, mask, gateway,
                        config_host, config_file, name), one row per box, all at once;
                        options given as well fill the cells a row leaves empty
  --expect-serial SN    after Connect, write nothing to a box with another serial
                        number and leave as Cancel does (exit status 5)
  --same-ip             transmit to several ports: give every box the same box IP
                        address (refused without it)
  --log FILE            append one JSON line per box and command to this history
                        (default: $ZELVO_LOG); "zelvogdb-cli history" shows it
  --name NAME           the box's name in the history
  -h, --help            this text; "zelvogdb-cli <command> --help" for one command
  --version             the program's version (alone: "zelvogdb-cli --version")

Examples:
  zelvogdb-cli info --port COM1 --speed 115200
  zelvogdb-cli update --port COM1 --speed 115200 --verify
  zelvogdb-cli erase --port /dev/ttyUSB0 --yes
  zelvogdb-cli transmit --port COM1 --ip 192.168.1.10 --mask 255.255.255.0 \
      --gateway 192.168.1.254 --config-host 192.168.1.1 --config-file zelvo.cfg
  zelvogdb-cli start --port COM1
  zelvogdb-cli update --port /dev/ttyUSB0,/dev/ttyUSB1 --speed 115200
  zelvogdb-cli update --port rfc2217+tls://lab-pc:3001 --speed 115200
  zelvogdb-cli transmit --boxes lab.csv --log lab.jsonl
  zelvogdb-cli ports
  zelvogdb-cli doctor

Exit status: 0 the command passed, 1 it failed, 2 bad options or values (nothing was
sent), 3 the box could not be connected, 4 the Erase question was answered No (nothing
was erased), 5 the box's serial number was not the expected one (nothing was written),
130 stopped by Ctrl-C (the result says what state the box is left in).

Environment: ZELVO_COMn (e.g. ZELVO_COM1=/dev/ttyUSB0) maps a COM name to a device or
a network port, else the profile's [Ports] section does, otherwise COMn is
/dev/ttyS(n-1) ("zelvogdb-cli ports" shows the mapping and the adapters attached);
ZELVO_UPDATE_DIR, when set, is the one place for the update files (otherwise: beside the
program, and on Linux also <prefix>/share/zelvogdb/updates and
$XDG_DATA_HOME/zelvogdb/updates; "zelvogdb-cli doctor" shows what it finds where);
ZELVO_LOG is the history file when --log is not given.
)";
}

// Each command's own help. History's text comes from HistoryUsage, and a value outside the enum
// falls back to the full usage.
std::string CommandUsage(CliCommand command) {
  switch (command) {
    case CliCommand::kInfo:
      return R"(Usage: zelvogdb-cli info [--port PORT]... [--speed SPEED] [--settings FILE]

Connects as the dialog's Connect does and shows the serial number, the MAC address and
the loader, firmware and logic versions: the box's current ones and the newest update
files'. Leaves as Cancel does: the box's firmware is started, the link closed.
Passes with "Connecting to ZELVO Loader passed!". Alias: connect.

Example:
  zelvogdb-cli info --port COM1 --speed 115200
)";
    case CliCommand::kUpdate:
      return R"(Usage: zelvogdb-cli update [--port PORT]... [--speed SPEED] [--settings FILE] [--verify]
                       [--fast]

Connects, then runs the dialog's Update: writes the newest firmware update file
(ZV9SWDGD.nnn) and logic update file (SWDJED20.nnn or SWDJED21.nnn) into the box where
they differ from what it holds, and reads its versions again. Leaves as OK does.
Passes with "Updating firmware and logic passed!".

  --verify   afterwards, read every record of the firmware file back from the box's
             flash and compare; the first difference is reported by its address and
             fails the command; it reads in blocks of up to 1491 bytes
  --fast     program the firmware in blocks of up to 1488 bytes, each holding records
             that follow one another in the file and in flash, instead of one request
             per record: the same flash in about a fortieth of the requests, in about
             half the time. Only for a box whose loader takes requests that large; an
             older loader fails the update, which then works without --fast

Example:
  zelvogdb-cli update --port COM1 --speed 115200 --verify
  zelvogdb-cli update --port COM1 --speed 115200 --fast --verify
)";
    case CliCommand::kErase:
      return R"(Usage: zelvogdb-cli erase [--port PORT]... [--speed SPEED] [--settings FILE] [--yes]

Connects, asks "Erase Flash and EPLD? [y/N]" and, after Yes, runs the dialog's Erase:
the logic device and every flash sector, the network setup record's included. Without
a terminal to ask on and without --yes the answer is No: nothing is erased and the
exit status is 4. Leaves as OK does. Passes with "Erasing Flash and EPLD passed!".

Example:
  zelvogdb-cli erase --port /dev/ttyUSB0 --yes
)";
    case CliCommand::kTransmit:
      return R"(Usage: zelvogdb-cli transmit [--port PORT]... [--speed SPEED] [--settings FILE]
                         [--ip A] [--mask A] [--gateway A] [--config-host A] [--config-file NAME]

Connects, then runs the dialog's Transmit: writes the network setup record (MAC
address, box IP address, subnet mask, default gateway, configuration host IP address,
configuration file name) and reads it back. The values come from the options, else
from the settings document. The box IP address is needed: --ip, or a settings document
that holds one. Each address given must be a dotted IPv4 address (192.168.1.10); a
subnet mask that is not contiguous (255.0.255.0) is written, with a warning. Leaves as
OK does. Passes with "Writing setup data passed".

Several ports would all get the same values, the box IP address included: that takes
--same-ip. To give each box its own, name them in a table with --boxes FILE (a CSV
file with the columns port, ip, mask, gateway, config_host, config_file, ...).

Example:
  zelvogdb-cli transmit --port COM1 --ip 192.168.1.10 --mask 255.255.255.0 \
      --gateway 192.168.1.254 --config-host 192.168.1.1 --config-file zelvo.cfg
  zelvogdb-cli transmit --boxes lab.csv --mask 255.255.255.0 --log lab.jsonl
)";
    case CliCommand::kPorts:
      return R"(Usage: zelvogdb-cli ports [--json]

Lists the serial devices present: the device path, its stable name under
/dev/serial/by-id where there is one, the USB vendor and product ids, the serial
number and the description, and which of COM1 to COM19 is mapped to it. COM names
mapped to anything else (a serial port on the network, a device that is not there)
follow. When nothing is mapped and exactly one USB serial adapter is attached, it says
so and how to map it: COM1 still opens /dev/ttyS0 until then.

  --json   one JSON object per device ("event":"port"), per other mapping
           ("event":"mapping") and for that hint ("event":"hint")

Example:
  zelvogdb-cli ports
)";
    case CliCommand::kDoctor:
      return R"(Usage: zelvogdb-cli doctor [--port PORT]... [--json]

Checks what a Connect needs, before you ask for help, and says for each check "ok",
"warning" or "blocking" with what was found and what to do: the program's version;
the profile file and its [Ports] mapping; each port a Connect would use (every mapped
COM port, each --port, else COM1): present, free or held by another program, or no
permission (with the groups you are in); a network port: resolved and connected to
within 3 seconds; the serial devices present; the update files found, their versions
and where; the display the window program needs. Nothing is written to a box or a
port: a device is opened and closed again, a network port connected to and closed.
Exit status 0 when nothing blocks a Connect, 1 otherwise.

  --json   one JSON object per check ("event":"check") and a result line

Example:
  zelvogdb-cli doctor
  zelvogdb-cli doctor --port /dev/ttyUSB0 --json
)";
    case CliCommand::kStart:
      return R"(Usage: zelvogdb-cli start [--port PORT] [--speed SPEED] [--settings FILE]

Connects, then leaves as the dialog's OK does: starts the box's firmware and closes
the link. Passes when the box connected and acknowledged the start.

Example:
  zelvogdb-cli start --port COM1
)";
    case CliCommand::kHistory:
      return HistoryUsage();
  }
  return CliUsage();
}

}  // namespace zelvo::cli
