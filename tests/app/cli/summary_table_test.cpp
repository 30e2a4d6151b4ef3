/*
 * Tests the pieces that run one command on several boxes at once. FormatSummaryTable lays out one
 * row per box and CombinedExitCode folds the boxes' exit statuses into one. ProgressBoard draws
 * progress either in place on a terminal, using cursor movements, or as plain lines.
 * ChildArguments builds the command line that each child process gets. Box builds the BoxResult
 * values shared by the table and exit-status tests. The ProgressBoard tests empty the stream
 * between calls, so each expectation sees only what one call wrote.
 */
#include "app/cli/summary_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/cli/parallel_run.h"
#include "app/cli/progress_board.h"

namespace zelvo::cli {
namespace {

// Builds a BoxResult for an "update" run with passed set exactly when exit_code is 0, so a test
// gives only the code. Serial, cause and time default to empty and zero.
BoxResult Box(std::string port, int exit_code, std::string serial = "", std::string cause = "",
              uint32_t ms = 0) {
  BoxResult r;
  r.command = "update";
  r.port = std::move(port);
  r.exit_code = exit_code;
  r.passed = exit_code == 0;
  r.serial_number = std::move(serial);
  r.cause = std::move(cause);
  r.elapsed_ms = ms;
  return r;
}

// Each column is padded to its widest entry plus two spaces, an empty serial shows as "-" and a
// short cause is written inline after "failed: ". Times are in tenths of a second: 4250 ms shows
// as 4.2 s and 120 ms as 0.1 s.
TEST(CliSummaryTable, OneAlignedRowPerBoxAndACount) {
  std::string table = FormatSummaryTable(
      {Box("/dev/ttyUSB0", 0, "12345678", "", 4250), Box("COM2", 3, "", "no such port", 120)});
  EXPECT_EQ(table,
            "Port          Serial number  Result                Time\n"
            "/dev/ttyUSB0  12345678       passed                4.2 s\n"
            "COM2          -              failed: no such port  0.1 s\n"
            "1 of 2 boxes passed.\n");
}

// Both long causes here are longer than "failed: no such port", the widest inline result, which
// keeps the Result column 20 characters wide.
TEST(CliSummaryTable, ALongCauseIsToldOnceBelowTheTableSoThatRowsStayNarrow) {
  const std::string refused =
      "cannot connect to the loader: no answer at any speed (is the box switched on?)";
  const std::string interrupted =
      "interrupted while programming the firmware: the box has no valid firmware; run update "
      "again";
  std::string table = FormatSummaryTable({Box("rfc2217+tls://lab-pc:3001", 3, "", refused, 38200),
                                          Box("/dev/ttyUSB1", 0, "12345678", "", 4250),
                                          Box("/dev/ttyUSB2", 130, "12345679", interrupted, 2100),
                                          Box("/dev/ttyUSB3", 3, "", refused, 38100),
                                          Box("/dev/ttyUSB4", 3, "", "no such port", 100)});
  // Each long cause gets a number in the order it first appears. The port on the fourth box reuses
  // cause 1 rather than taking a new number. The notes follow the count line, one per cause, while
  // the short "no such port" stays in its row.
  EXPECT_EQ(table,
            "Port                       Serial number  Result                Time\n"
            "rfc2217+tls://lab-pc:3001  -              failed, cause 1       38.2 s\n"
            "/dev/ttyUSB1               12345678       passed                4.2 s\n"
            "/dev/ttyUSB2               12345679       failed, cause 2       2.1 s\n"
            "/dev/ttyUSB3               -              failed, cause 1       38.1 s\n"
            "/dev/ttyUSB4               -              failed: no such port  0.1 s\n"
            "1 of 5 boxes passed.\n"
            "Cause 1: " +
                refused +
                "\n"
                "Cause 2: " +
                interrupted + "\n");
}

// The cases read as a rule: passing boxes (0) do not count, one nonzero code shared by every
// failure is kept ({1, 0, 1} gives 1, {2, 2} gives 2), and failures with differing codes give 1
// ({2, 3} and {3, 1}).
TEST(CliSummaryTable, TheCombinedExitStatusIsTheCommonFailureOrOne) {
  struct Case {
    std::vector<int> codes;
    int combined;
  };
  const Case cases[] = {
      {{0, 0}, 0}, {{0, 3}, 3}, {{3, 3}, 3}, {{1, 0, 1}, 1}, {{3, 1}, 1}, {{2, 2}, 2}, {{2, 3}, 1},
  };
  for (const Case& c : cases) {
    std::vector<BoxResult> results;
    // The size before each push names the ports p0, p1, ..., so no two results share a port.
    for (int code : c.codes) results.push_back(Box("p" + std::to_string(results.size()), code));
    EXPECT_EQ(CombinedExitCode(results), c.combined) << ::testing::PrintToString(c.codes);
  }
}

TEST(CliProgressBoard, OnATerminalEachBoxRewritesItsOwnLineAndMessagesGoAbove) {
  std::ostringstream out;
  ProgressBoard board(out, true, {"COM1", "/dev/pts/7"});
  board.Begin();
  // Begin writes one line per port, each cleared with "\r\033[K" and padded to the widest port
  // plus two spaces. "/dev/pts/7" is 10 characters, so "COM1" is followed by 8 spaces.
  EXPECT_EQ(out.str(), "\r\033[KCOM1        \n\r\033[K/dev/pts/7  \n");
  out.str("");
  board.Status(0, "Connecting to ZELVO Loader ...");
  // The cursor rests on the line below the board. Box 0's line is two lines up, so Status moves up
  // two, clears and rewrites that line, then moves down two and returns to the first column.
  EXPECT_EQ(out.str(), "\033[2A\r\033[KCOM1        Connecting to ZELVO Loader ...\033[2B\r");
  out.str("");
  board.Line(1, "zelvoGDB Setup: Cannot connect to ZELVO loader!");
  // A message goes above the board: it overwrites the board's top line with "port: text" and
  // clears the rest. Then every box line is redrawn below with its last status, so the board moves
  // down one line and the message scrolls off with the output.
  EXPECT_EQ(out.str(),
            "\033[2A\r\033[K/dev/pts/7: zelvoGDB Setup: Cannot connect to ZELVO loader!\033[K\n"
            "\r\033[KCOM1        Connecting to ZELVO Loader ...\n"
            "\r\033[K/dev/pts/7  \n");
}

TEST(CliProgressBoard, ManyBoxesOnAShortTerminalShareOneLineThatCountsThem) {
  std::ostringstream out;
  std::vector<std::string> ports;
  for (int i = 0; i < 64; ++i) ports.push_back("/dev/ttyUSB" + std::to_string(i));
  uint32_t ms = 0;
  // 80 columns by 24 rows cannot hold 64 lines, so the board collapses into one count line. The
  // lambda is the clock, in milliseconds.
  ProgressBoard board(out, true, ports, 80, 24, [&ms] { return ms; });
  board.Begin();
  EXPECT_EQ(out.str(), "\r\033[K64 boxes: 64 running, 0 passed, 0 failed\n");
  out.str("");
  board.Status(7, "Firmware: Programming Flash ... ( 37% )");
  // The box's status follows the counts after a semicolon. The whole line is cut at 79 characters,
  // one less than the width, so it never reaches the last column.
  EXPECT_EQ(out.str(),
            "\033[1A\r\033[K64 boxes: 64 running, 0 passed, 0 failed; /dev/ttyUSB7: Firmware: "
            "Programming F\033[1B\r")
      << "cut to 79 columns";
  out.str("");
  // Done moves a box out of running into passed or failed. The line then shows 62 running, 1
  // passed, 1 failed, followed by the text of the box that changed last.
  board.Done(3, true, "passed");
  board.Done(4, false, "failed: the port does not exist");
  const std::string drawn = out.str();
  // Each Done call redraws the line, so only the last redraw, from the last cursor-up on, is
  // compared.
  EXPECT_EQ(drawn.substr(drawn.rfind("\033[1A")),
            "\033[1A\r\033[K64 boxes: 62 running, 1 passed, 1 failed; /dev/ttyUSB4: failed: the "
            "port does n\033[1B\r");
  out.str("");
  board.Line(4, "zelvoGDB Setup: Cannot connect to ZELVO loader!");
  // On the collapsed board a message also goes above it, and the count line is redrawn below with
  // the text it last held, still cut at 79 characters.
  EXPECT_EQ(out.str(),
            "\033[1A\r\033[K/dev/ttyUSB4: zelvoGDB Setup: Cannot connect to ZELVO loader!\033[K\n"
            "\r\033[K64 boxes: 62 running, 1 passed, 1 failed; /dev/ttyUSB4: failed: the port does "
            "n\n");

  // A terminal tall enough keeps a line per box.
  std::ostringstream tall;
  // With 70 rows all 64 box lines fit, so Begin writes one line per box.
  ProgressBoard roomy(tall, true, ports, 80, 70);
  roomy.Begin();
  const std::string block = tall.str();
  EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 64);
}

TEST(CliProgressBoard, PlainLinesCarryTheirTimeAndARepeatShowsOnce) {
  std::ostringstream out;
  uint32_t ms = 1250;
  // The false argument makes this board not a terminal board, so each text becomes its own line.
  // The clock's milliseconds are shown in tenths of a second in a right-aligned bracket: 1250
  // becomes "   1.2 s" and 61000 becomes "  61.0 s".
  ProgressBoard board(out, false, {"COM1", "COM2"}, 0, 0, [&ms] { return ms; });
  board.Status(0, "Firmware: Programming Flash ... ( 3% )");
  board.Status(1, "Firmware: Programming Flash ... ( 3% )");
  // This repeats box 0's last status, so nothing is printed. The same text from box 1 above was
  // printed because the repeat is judged per box.
  board.Status(0, "Firmware: Programming Flash ... ( 3% )");
  ms = 61000;
  // Line is printed even when the status has not changed, with the clock read at the time of the
  // call.
  board.Line(0, "a note");
  EXPECT_EQ(out.str(),
            "[   1.2 s] COM1: Firmware: Programming Flash ... ( 3% )\n"
            "[   1.2 s] COM2: Firmware: Programming Flash ... ( 3% )\n"
            "[  61.0 s] COM1: a note\n");
}

TEST(CliProgressBoard, OtherwiseEveryTextIsALineNamingItsPort) {
  std::ostringstream out;
  ProgressBoard board(out, false, {"COM1", "COM2"});
  board.Begin();
  board.Status(1, "");
  board.Status(1, "Writing setup data ....");
  board.Line(0, "zelvoGDB Setup: Transfer failed!");
  board.Status(5, "no such box");
  // With no clock given there is no time prefix. Begin prints nothing outside a terminal, an empty
  // status prints nothing, and index 5 on a board of two ports is ignored.
  EXPECT_EQ(out.str(), "COM2: Writing setup data ....\nCOM1: zelvoGDB Setup: Transfer failed!\n");
}

TEST(CliParallelRun, EachChildGetsOnePortAndTheSameValuesAsJson) {
  CliOptions options;
  options.command = CliCommand::kTransmit;
  options.ports = {"COM1", "/dev/ttyUSB3"};
  options.speed_index = 4;
  options.settings_file = "lab.gdb";
  options.box_ip_address = "10.0.0.5";
  options.config_file_name = "-odd.cfg";
  options.trace = true;
  // The command name comes first, then the child's one port, then "--json", then each set option
  // as one "--name=value" argument. Joining the name and value lets "-odd.cfg" read back as the
  // value, as the parse below checks.
  EXPECT_EQ(ChildArguments(options, "/dev/ttyUSB3"),
            (std::vector<std::string>{"transmit", "--port=/dev/ttyUSB3", "--json", "--speed=4",
                                      "--settings=lab.gdb", "--ip=10.0.0.5",
                                      "--config-file=-odd.cfg", "--trace"}));
  // What the child is given reads back as the parent's options for its one port.
  CliParseResult child = ParseCliOptions(ChildArguments(options, "COM1"));
  // The child's arguments must parse to a run, not to an error or to help. On failure the parser's
  // error text is printed.
  ASSERT_EQ(child.outcome, CliParseOutcome::kRun) << child.error;
  EXPECT_EQ(child.options.ports, std::vector<std::string>{"COM1"});
  EXPECT_EQ(child.options.config_file_name, "-odd.cfg");
  EXPECT_TRUE(child.options.json);
}

}  // namespace
}  // namespace zelvo::cli
