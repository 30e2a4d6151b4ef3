/*
 * Tests CliOutput's three output modes and its free formatting helpers by writing into a string
 * stream, with port "COM1" and a clock that always reads 42 ms. In terminal mode a status line is
 * redrawn in place with a carriage return and erase-line, gains a progress bar, and is kept with a
 * newline once a step ends. Lines mode writes each text on its own line behind an elapsed time.
 * JSON mode writes one object per event. The remaining tests cover word wrapping, percentages,
 * result lines and the formatting of serial trace lines.
 */
#include "app/cli/cli_output.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/trace_line_format.h"
#include "app/session/json_text.h"
#include "version/version.h"

namespace zelvo::cli {
namespace {

using platform::MessageAnswer;
using platform::MessageIcon;

class CliOutputTest : public ::testing::Test {
 protected:
  // Each output gets its own CliOutput on the shared stream. The clock lambda reads ms_ at every
  // call, so a test could move time by assigning ms_. The default of 0 columns is passed through
  // as the width; WordWrapped treats 0 as no width known.
  CliOutput Make(OutputMode mode, int columns = 0) {
    return CliOutput(
        out_, mode, "COM1", [this] { return ms_; }, columns);
  }
  std::ostringstream out_;
  // The clock never advances, so every elapsed time in lines mode reads 0.0 s while JSON events
  // carry the raw 42.
  uint32_t ms_ = 42;
};

// An empty status writes nothing here. A 50% status gets a 20-cell bar of 10 '#' and 10 '.'. A
// text ending in "passed!" is closed with a newline so the next redraw cannot erase it. The
// Message first ends the open status line, then writes "caption: text".
TEST_F(CliOutputTest, OnATerminalTheStatusLineRedrawsAndAFinishedStepStays) {
  CliOutput output = Make(OutputMode::kTerminal);
  output.Status("");
  output.Status("Firmware: Erasing Flash ...");
  output.Status("Firmware: Programming Flash ... ( 50% )");
  output.Status("Firmware: Programming Flash ... passed!");
  output.Status("Starting firmware please wait....");
  output.Message("Firmware update failed!", "zelvoGDB Setup", MessageIcon::kNone);
  EXPECT_EQ(out_.str(),
            "\r\033[KFirmware: Erasing Flash ..."
            "\r\033[KFirmware: Programming Flash ... ( 50% )  [##########..........]"
            "\r\033[KFirmware: Programming Flash ... passed!\n"
            "\r\033[KStarting firmware please wait....\n"
            "zelvoGDB Setup: Firmware update failed!\n");
}

// With 11 columns the line is cut to 10 characters, "Connecting". One column stays free so the
// terminal never wraps, and a later "\r\033[K" still erases the whole line.
TEST_F(CliOutputTest, OnATerminalALineNeverWrapsSoItsRedrawReplacesIt) {
  CliOutput output = Make(OutputMode::kTerminal, 11);
  output.Status("Connecting to ZELVO Loader ...");
  EXPECT_EQ(out_.str(), "\r\033[KConnecting");
}

// Each printed line is at most 29 characters for 30 columns. The 45700 ms become "45.7 s", and the
// last field follows "The box now has".
TEST_F(CliOutputTest, OnANarrowTerminalTheResultLineBreaksBetweenWords) {
  CliOutput output = Make(OutputMode::kTerminal, 30);
  // These are positional fields. The JSON test shows that the fourth is the exit code, the sixth
  // the cause and the eighth the elapsed milliseconds.
  BoxResult r{"update", "/dev/pts/3", true, 0, "", "", "", 45700, "firmware 1.05 and logic 0.12"};
  output.Result(r);
  EXPECT_EQ(out_.str(),
            "update on /dev/pts/3 passed.\n"
            "Time 45.7 s. The box now has\n"
            "firmware 1.05 and logic 0.12.\n");
}

TEST(CliOutputFormat, WordWrappingKeepsEveryWordWhole) {
  struct Case {
    std::string text;
    int columns;
    std::string wrapped;
  };
  // A line holds at most columns minus one characters: 13 characters fit in 14 columns but not in
  // 13. A word longer than that is never split; it takes a line of its own.
  const Case cases[] = {
      {"one two three", 0, "one two three"},                  // no width known
      {"one two three", 14, "one two three"},                 // fits exactly in 13
      {"one two three", 13, "one two\nthree"},                // one column short
      {"a verylongwordhere b", 6, "a\nverylongwordhere\nb"},  // a long word keeps its own line
      {"", 10, ""},
  };
  // The streamed text and width name the failing case, since all cases share one EXPECT.
  for (const Case& c : cases) {
    EXPECT_EQ(WordWrapped(c.text, c.columns), c.wrapped) << c.text << " at " << c.columns;
  }
}

// An empty status is dropped. A question is written as caption, text, the answer word and, in
// parentheses, what gave that answer.
TEST_F(CliOutputTest, PlainLinesAreOneLinePerText) {
  CliOutput output = Make(OutputMode::kLines);
  output.Status("");
  output.Status("Erasing Flash and EPLD ...");
  output.Status("Erasing Flash and EPLD passed!");
  output.Question("Erase Flash and EPLD?", "zelvoGDB Setup", MessageAnswer::kYes, "--yes");
  output.Note("a note");
  EXPECT_EQ(out_.str(),
            "[   0.0 s] Erasing Flash and EPLD ...\n"
            "[   0.0 s] Erasing Flash and EPLD passed!\n"
            "[   0.0 s] zelvoGDB Setup: Erase Flash and EPLD? Yes (--yes)\n"
            "[   0.0 s] a note\n");
}

// The same check runs in all three modes. last_progress keeps the last status that carried a
// percentage, not the later "failed!" texts.
TEST_F(CliOutputTest, AStatusSetTwiceInARowShowsOnceAndTheLastProgressIsKept) {
  for (OutputMode mode : {OutputMode::kLines, OutputMode::kTerminal, OutputMode::kJson}) {
    // The shared stream is emptied so each mode is checked on its own output.
    out_.str("");
    CliOutput output = Make(mode);
    output.Status("");
    output.Status("Firmware: Programming Flash ... ( 37% )");
    output.Status("Firmware: Programming Flash ... failed!");
    output.Status("Firmware: Programming Flash ... failed!");
    output.Message("Firmware update failed!", "zelvoGDB Setup", MessageIcon::kNone);
    output.Status("Updating firmware and logic failed!");
    const std::string text = out_.str();
    // The duplicate must appear once: after the first hit, a second search from first + 1 must
    // find nothing.
    size_t first = text.find("Programming Flash ... failed!");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Programming Flash ... failed!", first + 1), std::string::npos) << text;
    EXPECT_EQ(output.last_progress(), "Firmware: Programming Flash ... ( 37% )");
  }
  // A text that comes back after a different one is written again; only an immediate repeat is
  // dropped.
  out_.str("");
  CliOutput output = Make(OutputMode::kLines);
  output.Status("Connecting to ZELVO Loader ...");
  output.Status("Connecting to ZELVO Loader passed!");
  output.Status("Connecting to ZELVO Loader ...");
  EXPECT_EQ(out_.str(),
            "[   0.0 s] Connecting to ZELVO Loader ...\n"
            "[   0.0 s] Connecting to ZELVO Loader passed!\n"
            "[   0.0 s] Connecting to ZELVO Loader ...\n")
      << "only a repeat in a row is dropped";
}

// Every line must parse alone as a JSON object carrying the port and the clock's ms. This is
// unlike lines mode, where the empty status counts as an event.
TEST_F(CliOutputTest, JsonHasOneObjectPerEventWithPortAndTime) {
  CliOutput output = Make(OutputMode::kJson);
  output.Status("");
  output.Message("Transfer failed!", "Error", MessageIcon::kExclamation);
  output.Question("Erase Flash and EPLD?", "zelvoGDB Setup", MessageAnswer::kNo, "nobody");
  IdentityView identity{"12345678", "0A1B2C123456", "1.05", "1.04", "1.05",
                        "unknown",  "0.12",         true,   ""};
  output.Identity(identity);
  BoxResult result{"update", "COM1",     false, 1, "Updating firmware and logic failed!",
                   "why",    "12345678", 900,   ""};
  output.Result(result);

  // The output is split at newlines, one event per line.
  std::istringstream lines(out_.str());
  std::vector<JsonObject> events;
  for (std::string line; std::getline(lines, line);) {
    std::optional<JsonObject> event = ParseJsonObject(line);
    ASSERT_TRUE(event.has_value()) << line;
    EXPECT_EQ(JsonString(*event, "port"), "COM1");
    EXPECT_EQ(JsonInteger(*event, "ms"), 42);
    events.push_back(*event);
  }
  // Five calls give five objects, so the empty status at the start is written here.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(JsonString(events[0], "event"), "status");
  EXPECT_EQ(JsonString(events[0], "text"), "");
  EXPECT_EQ(JsonString(events[1], "caption"), "Error");
  EXPECT_EQ(JsonString(events[1], "icon"), "exclamation");
  EXPECT_EQ(JsonString(events[2], "answer"), "no");
  EXPECT_EQ(JsonString(events[3], "logic_current"), "unknown");
  EXPECT_TRUE(JsonTrue(events[3], "update_needed"));
  EXPECT_EQ(JsonString(events[4], "event"), "result");
  EXPECT_EQ(JsonInteger(events[4], "exit_code"), 1);
  EXPECT_EQ(JsonString(events[4], "cause"), "why");
  EXPECT_EQ(JsonInteger(events[4], "elapsed_ms"), 900);
  // Which build wrote the result, for logs gathered from many machines.
  EXPECT_EQ(JsonString(events[4], "version"), ProgramVersion());
  EXPECT_NE(ProgramVersion(), std::string());
}

// ProgressPercent reads the number in "( n% )" and gives nullopt without digits or without the
// opening "(". WithProgressBar puts two spaces and a bar of the given cells after the text. With 4
// cells, 100% fills all four and 0% none. A text with no percentage is returned unchanged.
TEST(CliOutputFormat, PercentagesAndBars) {
  EXPECT_EQ(ProgressPercent("Logic: Programming ... ( 7% )"), 7);
  EXPECT_EQ(ProgressPercent("Firmware: Programming Flash ... ( 100% )"), 100);
  EXPECT_EQ(ProgressPercent("Firmware: Programming Flash ..."), std::nullopt);
  EXPECT_EQ(ProgressPercent("( x% )"), std::nullopt);
  EXPECT_EQ(ProgressPercent("% )"), std::nullopt);
  EXPECT_EQ(WithProgressBar("( 100% )", 4), "( 100% )  [####]");
  EXPECT_EQ(WithProgressBar("( 0% )", 4), "( 0% )  [....]");
  EXPECT_EQ(WithProgressBar("no percentage", 4), "no percentage");
  EXPECT_TRUE(EndsAStep("Writing setup data passed"));
  EXPECT_TRUE(EndsAStep("Connecting to ZELVO loader failed!"));
  EXPECT_FALSE(EndsAStep("Writing setup data ...."));
}

// A failure names the cause when one is set, otherwise the status text. A pass shows neither, nor
// the exit status.
TEST(CliOutputFormat, TheResultLineNamesTheCauseBeforeTheStatusText) {
  BoxResult r{"info", "COM2", false, 3, "Connecting to ZELVO loader failed!", "", "", 0, ""};
  EXPECT_EQ(ResultLine(r),
            "info on COM2 failed (exit status 3): Connecting to ZELVO loader failed!");
  r.cause = "the port does not exist";
  EXPECT_EQ(ResultLine(r), "info on COM2 failed (exit status 3): the port does not exist");
  r.passed = true;
  EXPECT_EQ(ResultLine(r), "info on COM2 passed.");
}

// The time column is the event's ms minus the start (1012 - 1000 = 12), right-aligned in 7
// characters. "->" marks a write and "<-" a received frame. A failed receive shows its code in
// place of bytes.
TEST(CliTraceLineFormat, BothDirectionsInHexWithTheTimeSinceStart) {
  LineTraceEvent write{LineTraceEvent::Kind::kWrite, 1012, {0x10, 0x02, 0xDB}, 0};
  LineTraceEvent frame{LineTraceEvent::Kind::kFrameReceived, 1250, {0x00, 0x01, 0x01}, 0};
  LineTraceEvent failed{LineTraceEvent::Kind::kReceiveFailed, 1500, {}, -1002};
  EXPECT_EQ(FormatTraceLine(write, 1000), "     12 ms  -> 10 02 DB");
  EXPECT_EQ(FormatTraceLine(frame, 1000), "    250 ms  <- Ping: 00 01 01");
  EXPECT_EQ(FormatTraceLine(failed, 1000), "    500 ms  <- receive failed (-1002)");
  // Across the wrap of the 32-bit tick counter.
  LineTraceEvent wrapped{LineTraceEvent::Kind::kWrite, 5, {0xDE}, 0};
  // With 32-bit subtraction, 5 - 0xFFFFFFFB wraps to 10.
  EXPECT_EQ(FormatTraceLine(wrapped, 0xFFFFFFFBu), "     10 ms  -> DE");
}

// A write or received frame whose bytes carry a known command gets that name and a colon before
// the hex. Anything else shows the hex alone.
TEST(CliTraceLineFormat, NamesTheCommandOfEachWriteAndReplyBesideItsBytes) {
  using Kind = LineTraceEvent::Kind;
  struct Case {
    Kind kind;
    std::vector<uint8_t> bytes;
    const char* line;
  };
  const Case cases[] = {
      {Kind::kWrite, {0xDB, 0xDE}, "      0 ms  -> wake-up: DB DE"},
      {Kind::kWrite,
       {0x10, 0x02, 0x00, 0x01, 0x01, 0x10, 0x03, 0x00},
       "      0 ms  -> Ping: 10 02 00 01 01 10 03 00"},
      {Kind::kFrameReceived, {0x00, 0x01, 0x01}, "      0 ms  <- Ping: 00 01 01"},
      {Kind::kWrite,
       {0x10, 0x02, 0x00, 0x05, 0x03, 0x00, 0x01, 0xC2, 0x00, 0x10, 0x03, 0xC5},
       "      0 ms  -> SetSpeed: 10 02 00 05 03 00 01 C2 00 10 03 C5"},
      // EraseFlashSector(0x01040000): 'g' after the header.
      {Kind::kWrite,
       {0x10, 0x02, 0x90, 0x05, 0x67, 0x01, 0x04, 0x00, 0x00, 0x10, 0x03, 0xF7},
       "      0 ms  -> EraseFlashSector: 10 02 90 05 67 01 04 00 00 10 03 F7"},
      {Kind::kFrameReceived,
       {0x90, 0x02, 0x67, 0x00},
       "      0 ms  <- EraseFlashSector: 90 02 67 00"},
      // A header byte that is DLE goes doubled on the line: the opcode follows it.
      {Kind::kWrite,
       {0x10, 0x02, 0x10, 0x10, 0x01, 0x71, 0x10, 0x03, 0x60},
       "      0 ms  -> StartFirmware: 10 02 10 10 01 71 10 03 60"},
      {Kind::kFrameReceived,
       {0x10, 0x79, 0x68, 0x00, 0x00, 0x00, 0x00},
       "      0 ms  <- ProgramFlash: 10 79 68 00 00 00 00"},
      {Kind::kFrameReceived, {0x00, 0x01, 0x64}, "      0 ms  <- ReadIdentity: 00 01 64"},
      // No name where the bytes show none: no frame, a frame cut short, an unknown opcode.
      {Kind::kWrite, {0x10, 0x02, 0xDB}, "      0 ms  -> 10 02 DB"},
      {Kind::kWrite, {0x55, 0x00, 0x67}, "      0 ms  -> 55 00 67"},
      {Kind::kWrite, {0x10, 0x02, 0x00, 0x10, 0x03}, "      0 ms  -> 10 02 00 10 03"},
      {Kind::kFrameReceived, {0x00, 0x01, 0x7A}, "      0 ms  <- 00 01 7A"},
  };
  // Time and start are both 0, so every expected line reads "0 ms".
  for (const Case& c : cases) {
    LineTraceEvent event{c.kind, 0, c.bytes, 0};
    EXPECT_EQ(FormatTraceLine(event, 0), c.line);
  }
}

}  // namespace
}  // namespace zelvo::cli
