/*
 * Tests ParseCliOptions and the helpers it uses. They check the outcome, the command and the
 * stored options of good command lines, and for refused ones that the error text contains an
 * expected phrase. Other tests cover IPv4 and mask checks, speed and COM port parsing, the topic
 * of --help, and the usage examples of each command.
 */
#include "app/cli/cli_options.h"

#include <gtest/gtest.h>

namespace zelvo::cli {
namespace {

using Args = std::vector<std::string>;

TEST(CliOptions, ReadsACommandWithItsValuesInBothForms) {
  CliParseResult r =
      ParseCliOptions({"transmit", "--port", "COM3", "--speed=57600", "--ip", "10.0.0.2",
                       "--mask=255.0.0.0", "--gateway", "10.0.0.1", "--config-host", "10.0.0.3",
                       "--config-file=-x.cfg", "--settings", "a.gdb", "--json", "--trace"});
  ASSERT_EQ(r.outcome, CliParseOutcome::kRun) << r.error;
  const CliOptions& o = r.options;
  EXPECT_EQ(o.command, CliCommand::kTransmit);
  EXPECT_EQ(o.ports, Args{"COM3"});
  // 57600 is stored as speed index 3, the same index ParseSpeed gives for it below.
  EXPECT_EQ(o.speed_index, 3);
  EXPECT_EQ(o.box_ip_address, "10.0.0.2");
  EXPECT_EQ(o.subnet_mask, "255.0.0.0");
  EXPECT_EQ(o.default_gateway, "10.0.0.1");
  EXPECT_EQ(o.config_host_ip_address, "10.0.0.3");
  // A value given after '=' is kept even when it begins with '-'.
  EXPECT_EQ(o.config_file_name, "-x.cfg");
  EXPECT_EQ(o.settings_file, "a.gdb");
  EXPECT_TRUE(o.json);
  EXPECT_TRUE(o.trace);
  EXPECT_FALSE(o.yes);
}

TEST(CliOptions, TakesSeveralPortsRepeatedOrAsACommaList) {
  CliParseResult r =
      ParseCliOptions({"update", "--port", "COM1,/dev/ttyUSB0", "--port=com2", "--verify"});
  ASSERT_EQ(r.outcome, CliParseOutcome::kRun) << r.error;
  EXPECT_EQ(r.options.ports, (Args{"COM1", "/dev/ttyUSB0", "com2"}));
  EXPECT_TRUE(r.options.verify);
  EXPECT_FALSE(r.options.fast);
  r = ParseCliOptions({"update", "--fast", "--verify"});
  ASSERT_EQ(r.outcome, CliParseOutcome::kRun) << r.error;
  EXPECT_TRUE(r.options.fast);
}

TEST(CliOptions, ConnectIsInfoUnderItsOwnName) {
  CliParseResult r = ParseCliOptions({"connect", "-y"});
  // -y stands for --yes, which only erase accepts.
  EXPECT_EQ(r.outcome, CliParseOutcome::kError) << "--yes is erase's";
  r = ParseCliOptions({"connect"});
  ASSERT_EQ(r.outcome, CliParseOutcome::kRun);
  // connect parses as kInfo while command_name keeps the word that was typed.
  EXPECT_EQ(r.options.command, CliCommand::kInfo);
  EXPECT_EQ(r.options.command_name, "connect");
}

TEST(CliOptions, RefusesWhatCannotBeRunWithAReason) {
  struct Case {
    Args args;
    std::string error;
  };
  // Each expected error is a phrase looked up inside the full message, so it need not be the whole
  // text. "--speed 5" is refused because only indices 0 to 4 or the listed rates are speeds.
  const Case cases[] = {
      {{}, "no command given"},
      {{"reboot"}, "unknown command 'reboot'"},
      {{"info", "extra"}, "unexpected argument 'extra'"},
      {{"info", "--colour"}, "unknown option '--colour'"},
      {{"info", "--port"}, "--port needs a value"},
      {{"info", "--json=1"}, "--json takes no value"},
      {{"info", "--speed", "4800"}, "--speed takes 9600"},
      {{"info", "--speed", "5"}, "--speed takes 9600"},
      {{"info", "--port", "COM0"}, "unknown port 'COM0'"},
      {{"info", "--port", "COM20"}, "unknown port 'COM20'"},
      {{"info", "--port", "ttyUSB0"}, "unknown port 'ttyUSB0'"},
      {{"info", "--port", "COM1,,COM2"}, "empty port name"},
      {{"info", "--port", "usb:0403"}, "bad USB selector 'usb:0403': too few parts"},
      {{"info", "--port", "COM1,usb:0403:zz"}, "product id 'zz'"},
      {{"info", "--port", "usb:0403:6001:A:B"}, "too many parts"},
      {{"info", "--port", "COM1,com1"}, "port 'com1' is given twice"},
      {{"erase", "--verify"}, "--verify belongs to the update command only"},
      {{"transmit", "--fast"}, "--fast belongs to the update command only"},
      {{"update", "--fast=1"}, "--fast takes no value"},
      {{"update", "--yes"}, "--yes belongs to the erase command only"},
      {{"update", "--ip", "1.2.3.4"}, "--ip belongs to the transmit command only"},
      {{"info", "--config-file="}, "--config-file belongs to the transmit command only"},
      {{"start", "--port", "COM1", "--port", "COM2"}, "start takes one port"},
      {{"info", "--settings="}, "--settings needs a file name"},
  };
  for (const Case& c : cases) {
    CliParseResult r = ParseCliOptions(c.args);
    EXPECT_EQ(r.outcome, CliParseOutcome::kError) << c.error;
    // find returns npos when the phrase is missing, and the whole message is printed so the
    // mismatch can be seen.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

TEST(CliOptions, TransmitNeedsTheBoxIpAndTakesOnlyDottedAddressesNamingTheOption) {
  const Args ip = {"transmit", "--ip", "10.0.0.5"};
  // Builds a transmit command line that already has a valid --ip, with the given extra arguments
  // added after it.
  auto with = [&ip](Args more) {
    Args args = ip;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  struct Case {
    Args args;
    std::string error;  // empty: accepted
  };
  // An empty error means the line must parse. --settings alone passes without --ip.
  const Case cases[] = {
      {{"transmit"}, "transmit needs the box IP address"},
      {{"transmit", "--mask", "255.255.255.0"}, "transmit needs the box IP address"},
      {with({"--gateway", "1.2.3"}),
       "--gateway takes a dotted IPv4 address such as 192.168.1.10, not '1.2.3'"},
      {with({"--config-host", "10.0.0.256"}), "--config-host takes a dotted IPv4 address"},
      {with({"--mask", "255.255.255.2555"}),
       "--mask '255.255.255.2555': Please enter no more than 15 characters."},
      {with({"--gateway=1..2.3"}), "--gateway takes a dotted IPv4 address"},
      {with({"--config-host", "10.0.0.1 "}), "--config-host takes a dotted IPv4 address"},
      {{"transmit", "--ip", ""}, "--ip takes a dotted IPv4 address"},
      {{"transmit", "--ip", "box.local"}, "--ip takes a dotted IPv4 address"},
      {with({}), ""},
      {{"transmit", "--settings", "a.gdb"}, ""},  // the document's box IP address is checked later
      {with({"--mask", "255.0.255.0", "--gateway", "255.255.255.255", "--config-host",
             "01.02.03.004"}),
       ""},
  };
  for (const Case& c : cases) {
    CliParseResult r = ParseCliOptions(c.args);
    if (c.error.empty()) {
      EXPECT_EQ(r.outcome, CliParseOutcome::kRun) << r.error;
    } else {
      EXPECT_EQ(r.outcome, CliParseOutcome::kError) << c.error;
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
  }
}

TEST(CliOptions, DottedAddressesAndContiguousMasks) {
  // Each part may have up to three digits with leading zeros, so "004" is taken and "0001" is not.
  // Empty parts, a fifth part, stray characters and spaces are all refused.
  const std::pair<std::string, bool> addresses[] = {
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"01.02.03.004", true},
      {"192.168.1.10", true},
      {"", false},
      {"...", false},
      {"1..2.3", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1.2.3.4.", false},
      {".1.2.3.4", false},
      {"256.0.0.1", false},
      {"0001.2.3.4", false},
      {" 1.2.3.4", false},
      {"1.2.3.-4", false},
      {"1.2.3.4x", false},
  };
  for (const auto& [text, dotted] : addresses) EXPECT_EQ(IsDottedIpv4Address(text), dotted) << text;

  // A mask is contiguous when its ones run down from the top bit with nothing after the first
  // zero. All zeros and all ones both count. 0x7FFFFFFF starts with a zero and fails.
  const std::pair<uint32_t, bool> masks[] = {
      {0xFFFFFF00, true},  {0xFFFFFFFF, true},  {0x00000000, true},  {0x80000000, true},
      {0xFF00FF00, false}, {0xFFFFFF01, false}, {0x7FFFFFFF, false},
  };
  for (const auto& [mask, contiguous] : masks) {
    EXPECT_EQ(IsContiguousMask(mask), contiguous) << std::hex << mask;
  }
}

TEST(CliOptions, APortOfAnUnknownKindIsRefusedAsSuch) {
  // An unknown kind is refused even when it follows a valid port in a comma list.
  for (const char* port : {"tcp://127.0.0.1:2000", "telnet://lab:23", "COM1,tcp://lab:2000"}) {
    CliParseResult r = ParseCliOptions({"info", "--port", port});
    EXPECT_EQ(r.outcome, CliParseOutcome::kError) << port;
    EXPECT_NE(r.error.find("unknown port kind '"), std::string::npos) << r.error;
  }
}

TEST(CliOptions, HelpNamesItsCommandWhereOneIsGiven) {
  CliParseResult r = ParseCliOptions({"--help"});
  EXPECT_EQ(r.outcome, CliParseOutcome::kHelp);
  // A bare --help has no topic. "erase -h" and "help update" both name their command.
  EXPECT_FALSE(r.help_topic.has_value());
  r = ParseCliOptions({"erase", "-h"});
  EXPECT_EQ(r.outcome, CliParseOutcome::kHelp);
  EXPECT_EQ(r.help_topic, CliCommand::kErase);
  r = ParseCliOptions({"help", "update"});
  EXPECT_EQ(r.outcome, CliParseOutcome::kHelp);
  EXPECT_EQ(r.help_topic, CliCommand::kUpdate);
}

TEST(CliOptions, SpeedsAndPorts) {
  // A speed may be an index 0 to 4 or one of the listed rates, so "0" and "9600" both give 0.
  // Other numbers, empty text, words and a value too long for any integer are refused.
  const std::pair<std::string, std::optional<int>> speeds[] = {
      {"0", 0},
      {"4", 4},
      {"9600", 0},
      {"19200", 1},
      {"38400", 2},
      {"57600", 3},
      {"115200", 4},
      {"5", std::nullopt},
      {"14400", std::nullopt},
      {"", std::nullopt},
      {"fast", std::nullopt},
      {"99999999999999", std::nullopt},
  };
  for (const auto& [text, index] : speeds) EXPECT_EQ(ParseSpeed(text), index) << text;

  const std::pair<std::string, std::optional<int>> ports[] = {
      {"COM1", 0},
      {"com19", 18},
      {"Com7", 6},
      {"COM20", std::nullopt},
      {"COM01", std::nullopt},
      {"COM", std::nullopt},
      {"\\\\.\\COM1", std::nullopt},
      {"/dev/ttyS0", std::nullopt},
  };
  for (const auto& [text, index] : ports) EXPECT_EQ(ComPortIndex(text), index) << text;
  // A path such as "./pty" counts as a device path; a bare name like "ttyUSB0" does not.
  EXPECT_TRUE(IsDevicePath("/dev/ttyUSB0"));
  EXPECT_TRUE(IsDevicePath("./pty"));
  EXPECT_FALSE(IsDevicePath("ttyUSB0"));
}

TEST(CliOptions, EveryCommandsHelpHasItsExample) {
  for (CliCommand c : {CliCommand::kInfo, CliCommand::kUpdate, CliCommand::kErase,
                       CliCommand::kTransmit, CliCommand::kStart}) {
    // Both the command's own help and the general help must show an example of the form
    // "zelvogdb-cli <command> --port".
    std::string example = std::string("zelvogdb-cli ") + CommandName(c) + " --port";
    EXPECT_NE(CommandUsage(c).find(example), std::string::npos) << CommandName(c);
    EXPECT_NE(CliUsage().find(example), std::string::npos) << CommandName(c);
  }
}

}  // namespace
}  // namespace zelvo::cli
