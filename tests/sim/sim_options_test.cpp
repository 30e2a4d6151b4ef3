/*
 * Tests that the simulator's command-line parser turns argument lists into SimOptions values, that
 * ApplySimOptions carries those values onto a Box, and that unusable input gives an error while
 * --help gives the help outcome. Every parse goes through the local Parse helper, which also
 * checks how errors are reported. Each case starts from a freshly built SimOptions, so nothing
 * carries over between parses.
 */
#include "sim/sim_options.h"

#include <gtest/gtest.h>

namespace zelvo::sim {
namespace {

// Wraps ParseSimOptions and expects an error message to be filled in exactly when the outcome is
// kError, so every test below also checks that rule; on a mismatch the message is printed.
ParseOutcome Parse(std::vector<std::string> args, SimOptions& options) {
  std::string error;
  ParseOutcome outcome = ParseSimOptions(args, options, error);
  EXPECT_EQ(outcome == ParseOutcome::kError, !error.empty()) << error;
  return outcome;
}

// Mixes the "--name value" and "--name=value" forms (--processing-ms=5) and bare switches such as
// --pace and --no-final-ping in one argument list.
TEST(SimOptions, ReadsValuesAndSwitches) {
  SimOptions o;
  ASSERT_EQ(Parse({"--rate",
                   "19200",
                   "--pace",
                   "--processing-ms=5",
                   "--processing-us-per-byte",
                   "12",
                   "--max-transfer",
                   "256",
                   "--keep-block-bytes",
                   "512",
                   "--state",
                   "box.txt",
                   "--serial",
                   "123456789C",
                   "--loader-version",
                   "0x0105",
                   "--device-type",
                   "18",
                   "--refuse-rate",
                   "115200",
                   "--refuse-rate",
                   "57600",
                   "--confirm-rate",
                   "38400",
                   "--no-final-ping",
                   "--setspeed-reply-len",
                   "8",
                   "--drop-replies",
                   "2:g",
                   "--corrupt-check",
                   "1",
                   "--erase-fail",
                   "0x01080000",
                   "--program-fail-at",
                   "0x01040010",
                   "--bad-erased-row",
                   "7",
                   "--identity-letter",
                   "D",
                   "--loader-checks-r",
                   "3",
                   "--random-drop",
                   "0.25",
                   "--random-seed",
                   "9",
                   "--exit-after-requests",
                   "40",
                   "--reply-header",
                   "echo-some"},
                  o),
            ParseOutcome::kRun);
  EXPECT_EQ(o.rate, 19200u);
  EXPECT_TRUE(o.pace);
  EXPECT_EQ(o.processing_ms, 5u);
  EXPECT_EQ(o.processing_us_per_byte, 12u);
  EXPECT_EQ(o.faults.max_transfer_bytes, 256);
  EXPECT_EQ(o.faults.keeps_block_bytes, 512);
  EXPECT_EQ(o.state_file, "box.txt");
  EXPECT_EQ(o.serial, "123456789C");
  // The loader version is accepted in hex, so "0x0105" reads as 0x0105.
  EXPECT_EQ(o.loader_version, 0x0105);
  EXPECT_EQ(o.device_type, 18);
  // --refuse-rate was given twice, 115200 then 57600; both are kept, and as a set they compare
  // equal whatever order they were given in.
  EXPECT_EQ(o.faults.refused_rates, (std::set<uint32_t>{57600, 115200}));
  EXPECT_EQ(o.faults.confirm_rate, 38400u);
  EXPECT_TRUE(o.faults.no_final_ping);
  EXPECT_EQ(o.faults.setspeed_reply_length, 8);
  EXPECT_EQ(o.faults.drop_replies.count, 2);
  EXPECT_EQ(o.faults.drop_replies.opcode, 'g');
  EXPECT_EQ(o.faults.corrupt_check.count, 1);
  // Given as a bare count ("1"), --corrupt-check leaves the opcode at 0, whereas "2:g" for
  // --drop-replies sets both count and opcode.
  EXPECT_EQ(o.faults.corrupt_check.opcode, 0);
  EXPECT_EQ(o.faults.failing_erase_sectors, (std::set<uint32_t>{0x01080000}));
  EXPECT_EQ(o.faults.failing_program_at, 0x01040010u);
  EXPECT_EQ(o.faults.bad_erased_image_row, 7);
  EXPECT_EQ(o.faults.identity_letter, 'D');
  EXPECT_EQ(o.faults.loader_checks_in_setting, 3);
  ASSERT_TRUE(o.random.has_value());
  EXPECT_DOUBLE_EQ(o.random->drop, 0.25);
  EXPECT_EQ(o.random->seed, 9u);
  EXPECT_EQ(o.exit_after_requests, 40);
  EXPECT_EQ(o.faults.reply_header, ReplyHeader::kEchoSome);

  // The parsed options are applied to a fresh Box and read back through its accessors; the last
  // check ties the default per-byte processing time to Box's own constant.
  Box box;
  ApplySimOptions(o, box);
  EXPECT_EQ(box.listen_rate(), 19200u);
  EXPECT_EQ(box.serial(), "123456789C");
  EXPECT_EQ(box.logic().device_type(), 18);
  EXPECT_EQ(box.faults().confirm_rate, 38400u);
  EXPECT_EQ(box.processing_us_per_byte(), 12u);
  EXPECT_EQ(SimOptions().processing_us_per_byte, Box::kDefaultProcessingUsPerByte);
}

TEST(SimOptions, ReadsEveryReplyHeaderBehaviour) {
  struct Case {
    const char* text;
    ReplyHeader header;
    uint8_t bits;
  };
  // Without a ":hex" suffix the header bits take a default, 0xD0 for most behaviours and 0x10 for
  // fixed-on-failure; a suffix such as constant:50 sets the bits to 0x50.
  const Case cases[] = {{"echo", ReplyHeader::kEcho, 0xD0},
                        {"zero", ReplyHeader::kZero, 0xD0},
                        {"echo-some", ReplyHeader::kEchoSome, 0xD0},
                        {"counter", ReplyHeader::kCounter, 0xD0},
                        {"random", ReplyHeader::kRandom, 0xD0},
                        {"constant:D0", ReplyHeader::kConstant, 0xD0},
                        {"constant:50", ReplyHeader::kConstant, 0x50},
                        {"fixed-on-failure", ReplyHeader::kFixedOnFailure, 0x10},
                        {"fixed-on-failure:90", ReplyHeader::kFixedOnFailure, 0x90}};
  for (const Case& c : cases) {
    SimOptions o;
    ASSERT_EQ(Parse({"--reply-header", c.text}, o), ParseOutcome::kRun) << c.text;
    EXPECT_EQ(o.faults.reply_header, c.header) << c.text;
    EXPECT_EQ(o.faults.reply_header_bits, c.bits) << c.text;
  }
}

TEST(SimOptions, RefusesWhatItCannotUse) {
  // Each list must fail on its own: a missing value, a non-number, zero or a negative, an
  // out-of-range number, an empty state path, a value given to a switch (--pace=yes), a malformed
  // or unexpected suffix, or an unknown option.
  const std::vector<std::vector<std::string>> bad = {
      {"--rate"},
      {"--rate", "fast"},
      {"--rate", "0"},
      {"--rate", "-9600"},
      {"--serial", "123"},
      {"--loader-version", "65536"},
      {"--pace=yes"},
      {"--drop-replies", "2:"},
      {"--random-drop", "1.5"},
      {"--frobnicate"},
      {"--setspeed-reply-len", "1"},
      {"--state", ""},
      {"--reply-header", "sometimes"},
      {"--reply-header", "constant"},
      {"--reply-header", "constant:D1"},
      {"--reply-header", "constant:D"},
      {"--reply-header", "constant:XY"},
      {"--reply-header", "fixed-on-failure:"},
      {"--reply-header", "random:10"},
      {"--max-transfer", "0"},
      {"--keep-block-bytes", "0"},
      {"--processing-us-per-byte", "-1"},
  };
  for (const auto& args : bad) {
    SimOptions o;
    // The first argument labels the failing case in the test output.
    EXPECT_EQ(Parse(args, o), ParseOutcome::kError) << args[0];
  }
  SimOptions o;
  // --help still gives kHelp when it comes after options that parse without error.
  EXPECT_EQ(Parse({"--rate", "9600", "--help"}, o), ParseOutcome::kHelp);
  // The usage text must mention each of these options by name.
  for (const char* option : {"--rate", "--state", "--silent", "--no-final-ping", "--pace",
                             "--exit-after-requests", "--setspeed-reply-len"}) {
    EXPECT_NE(SimUsage().find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace zelvo::sim
