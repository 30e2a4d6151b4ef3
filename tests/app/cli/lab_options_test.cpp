/*
 * Checks the command-line handling for lab runs: reading the box table, the expected serial
 * number, the history log and the --same-ip flag. It also checks the errors for combinations that
 * cannot be meant. Two further steps are tested: how the options of one box are turned into
 * arguments for that box's child process, and how table rows become per-box options, with a bad
 * serial reported by its line. The last test checks that the help text names these options.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/cli/cli_options.h"
#include "app/cli/lab_run.h"
#include "app/cli/parallel_run.h"

namespace zelvo::cli {
namespace {

using ::testing::HasSubstr;
using Args = std::vector<std::string>;

// Both "--log=value" and "--option value" forms are accepted.
TEST(LabOptions, ReadsTheTableTheExpectedBoxAndTheHistory) {
  CliParseResult r = ParseCliOptions(
      {"transmit", "--boxes", "lab.csv", "--log=h.jsonl", "--mask", "255.255.255.0"});
  ASSERT_EQ(r.outcome, CliParseOutcome::kRun) << r.error;
  EXPECT_EQ(r.options.boxes_file, "lab.csv");
  EXPECT_EQ(r.options.log_file, "h.jsonl");

  r = ParseCliOptions({"update", "--port", "COM1", "--expect-serial", "AB12CD34", "--name", "x"});
  ASSERT_EQ(r.outcome, CliParseOutcome::kRun) << r.error;
  EXPECT_EQ(r.options.expect_serial, "AB12CD34");
  EXPECT_EQ(r.options.box_name, "x");

  r = ParseCliOptions({"history", "--serial", "AB12CD34", "--log", "h.jsonl"});
  ASSERT_EQ(r.outcome, CliParseOutcome::kRun) << r.error;
  EXPECT_EQ(r.options.command, CliCommand::kHistory);
  EXPECT_EQ(r.options.history_serial, "AB12CD34");

  // Without --same-ip, one --ip for two ports is refused, as the next test shows.
  r = ParseCliOptions({"transmit", "--port", "COM1,COM2", "--ip", "10.0.0.1", "--same-ip"});
  ASSERT_EQ(r.outcome, CliParseOutcome::kRun) << r.error;
  EXPECT_TRUE(r.options.same_ip);
}

TEST(LabOptions, RefusesWhatCannotBeMeant) {
  const struct {
    Args args;
    const char* error;
  } cases[] = {
      {{"transmit", "--port", "COM1,COM2", "--ip", "10.0.0.1"},
       "transmit to 2 ports would give every box the same box IP address"},
      {{"info", "--boxes", "lab.csv", "--port", "COM1"}, "--boxes and --port"},
      {{"start", "--boxes", "lab.csv"}, "--boxes works with info, update, erase and transmit"},
      {{"info", "--boxes", "lab.csv", "--expect-serial", "A1"}, "the table's serial column"},
      {{"info", "--boxes="}, "--boxes needs a file name"},
      {{"info", "--port", "COM1,COM2", "--expect-serial", "A1"}, "--expect-serial names one box"},
      {{"info", "--expect-serial", "AB-1"}, "letters and digits"},
      {{"info", "--expect-serial", "12345678901"}, "1 to 10 characters"},
      {{"info", "--same-ip"}, "--same-ip belongs to the transmit command only"},
      {{"info", "--serial", "A1"}, "--serial belongs to the history command only"},
      {{"history", "--port", "COM1"}, "history takes --serial and --log only"},
      {{"history", "--json"}, "history takes --serial and --log only"},
      {{"ports", "--log", "h.jsonl"}, "ports takes --json only"},
      {{"info", "--log="}, "--log needs a file name"},
  };
  // Each case must be an error whose message holds the expected words; args[1] identifies the case
  // in the log.
  for (const auto& c : cases) {
    CliParseResult r = ParseCliOptions(c.args);
    EXPECT_EQ(r.outcome, CliParseOutcome::kError) << c.args[1];
    EXPECT_THAT(r.error, HasSubstr(c.error)) << c.args[1];
  }
}

// The child always gets its port in "--port=" form plus --json. The name with a space stays one
// argument, and parsing the result back must give the same values.
TEST(LabOptions, EachBoxsProcessGetsItsExpectedSerialNumberTheHistoryAndItsName) {
  CliOptions options;
  options.command = CliCommand::kUpdate;
  options.expect_serial = "AB12CD34";
  options.log_file = "h.jsonl";
  options.box_name = "bench 1";
  Args args = ChildArguments(options, "/dev/ttyUSB0");
  EXPECT_EQ(args, (Args{"update", "--port=/dev/ttyUSB0", "--json", "--expect-serial=AB12CD34",
                        "--log=h.jsonl", "--name=bench 1"}));
  CliParseResult back = ParseCliOptions(args);
  ASSERT_EQ(back.outcome, CliParseOutcome::kRun) << back.error;
  EXPECT_EQ(back.options.expect_serial, "AB12CD34");
  EXPECT_EQ(back.options.log_file, "h.jsonl");
  EXPECT_EQ(back.options.box_name, "bench 1");
}

// Empty cells leave a field unset, so the second box has no expected serial. The command-line mask
// and log file reach every box.
TEST(LabOptions, TheTablesRowsBecomeEachBoxsOptionsAndWhatABoxWouldRefuseIsNamedByLine) {
  CliOptions options;
  options.command = CliCommand::kTransmit;
  options.subnet_mask = "255.255.255.0";
  options.log_file = "h.jsonl";
  BoxTableCheck check = CheckBoxTable(ParseBoxTable("port,ip,gateway,serial,name\n"
                                                    "COM1,10.0.0.1,,AB12CD34,one\n"
                                                    "COM2,10.0.0.2,10.0.0.254,,\n"),
                                      {}, {}, true);
  ASSERT_TRUE(check.ok());
  std::vector<std::string> refusals;
  std::vector<CliOptions> boxes = OptionsOfBoxes(options, check, refusals);
  EXPECT_TRUE(refusals.empty());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].ports, Args{"COM1"});
  EXPECT_EQ(boxes[0].box_ip_address, "10.0.0.1");
  EXPECT_EQ(boxes[0].subnet_mask, "255.255.255.0");
  EXPECT_EQ(boxes[0].expect_serial, "AB12CD34");
  EXPECT_EQ(boxes[0].box_name, "one");
  EXPECT_EQ(boxes[1].default_gateway, "10.0.0.254");
  EXPECT_EQ(boxes[1].expect_serial, std::nullopt);
  EXPECT_EQ(boxes[1].log_file, "h.jsonl");

  // The network columns do not reach a box whose command writes no setup record.
  options.command = CliCommand::kUpdate;
  options.subnet_mask.reset();
  boxes = OptionsOfBoxes(options, check, refusals);
  EXPECT_TRUE(refusals.empty()) << refusals.front();
  EXPECT_EQ(boxes[0].box_ip_address, std::nullopt);

  // A serial number the box's process would refuse is refused with the table, by its line.
  check = CheckBoxTable(ParseBoxTable("port,serial\nCOM1,AB12\nCOM2,AB-12\n"), {}, {}, false);
  ASSERT_TRUE(check.ok());
  refusals.clear();
  OptionsOfBoxes(options, check, refusals);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_THAT(refusals[0], HasSubstr("line 3: --expect-serial takes"));
}

// The help must list the lab options, the exit status for a wrong box and the ZELVO_LOG variable.
// HistoryResultWord maps exit statuses to the words a history shows.
TEST(LabOptions, TheHelpNamesTheLabsOptionsItsExitStatusAndTheHistoryCommand) {
  EXPECT_THAT(CliUsage(), HasSubstr("--boxes FILE"));
  EXPECT_THAT(CliUsage(), HasSubstr("--expect-serial SN"));
  EXPECT_THAT(CliUsage(), HasSubstr("5 the box's serial number was not the expected one"));
  EXPECT_THAT(CliUsage(), HasSubstr("ZELVO_LOG"));
  EXPECT_THAT(CommandUsage(CliCommand::kHistory), HasSubstr("zelvogdb-cli history --log"));
  EXPECT_EQ(HistoryResultWord(5), "wrong box");
  EXPECT_EQ(HistoryResultWord(3), "not connected");
}

}  // namespace
}  // namespace zelvo::cli
