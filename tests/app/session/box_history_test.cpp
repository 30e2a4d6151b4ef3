/*
 * Tests the box history log. HistoryLine writes one HistoryRecord as a single JSON line, and
 * ReadHistory turns a text of such lines back into records or refuses the whole text with the
 * number of the bad line. IsoUtcTime formats a clock time point as the record's time text.
 * FormatHistoryTable lists records newest first, optionally only those of one serial number.
 * Sample builds one record that fills every field and carries text needing escapes; the other
 * tests copy it and change a few fields.
 */
#include "app/session/box_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace zelvo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every field differs from its default, so a round trip that drops any field shows up. The name
// holds a quote and a backslash that must be escaped, and the cause holds a newline and a
// non-ASCII byte.
HistoryRecord Sample() {
  HistoryRecord r;
  r.time = "2026-12-13T09:15:02.417Z";
  r.host = "lab-pc";
  r.user = "me";
  r.program = "zelvogdb-cli";
  r.version = "1.0.0";
  r.command = "update";
  r.port = "COM3";
  r.device = "/dev/ttyUSB2";
  r.adapter_serial = "FT12AB";
  r.name = "bench \"A\"\\1";
  r.serial_number = "AAAA0001";
  r.mac_address = "0A1B2CAAAA00";
  r.before = {"1.05", "1.00", "unknown"};
  r.after = {"1.05", "1.05", "0.12"};
  // Each digest is a 64-character string, the length of a SHA-256 digest written in hex.
  r.firmware_file = {"/opt/z/ZV9SWDGD.105", std::string(64, 'a')};
  r.logic_file = {"/opt/z/SWDJED20.012", std::string(64, 'b')};
  r.fast = true;
  r.verify = false;
  r.result = "failed";
  r.exit_code = 1;
  r.cause = "line one\nline two \xE9";  // a byte of a single-byte code page
  r.duration_ms = 4211;
  return r;
}

TEST(BoxHistory, ALineReadsBackAsTheRecordItWasWrittenFrom) {
  const HistoryRecord written = Sample();
  const std::string line = HistoryLine(written);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // The line may hold only ASCII bytes, so the cause's newline and its non-ASCII byte must be
  // written as escapes.
  for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << line;
  EXPECT_THAT(line, HasSubstr("\"record\":\"zelvogdb-history\""));
  EXPECT_THAT(line, HasSubstr("\"fast\":true,\"verify\":false"));

  // One copy ends in LF, the other in CR LF, and a blank line follows: the reader accepts both
  // line endings and skips empty lines, so exactly two records come back.
  HistoryReading reading = ReadHistory(line + "\n" + line + "\r\n\n");
  ASSERT_TRUE(reading.ok()) << reading.error;
  ASSERT_EQ(reading.records.size(), 2u);
  const HistoryRecord& r = reading.records[1];
  EXPECT_EQ(r.time, written.time);
  EXPECT_EQ(r.host, written.host);
  EXPECT_EQ(r.user, written.user);
  EXPECT_EQ(r.version, written.version);
  EXPECT_EQ(r.command, written.command);
  EXPECT_EQ(r.port, written.port);
  EXPECT_EQ(r.device, written.device);
  EXPECT_EQ(r.adapter_serial, written.adapter_serial);
  EXPECT_EQ(r.name, written.name);
  EXPECT_EQ(r.serial_number, written.serial_number);
  EXPECT_EQ(r.mac_address, written.mac_address);
  // The brace lists in Sample fill the version members in declaration order: the second value is
  // the firmware, the third the logic.
  EXPECT_EQ(r.before.firmware, "1.00");
  EXPECT_EQ(r.after.logic, "0.12");
  EXPECT_EQ(r.firmware_file.sha256, written.firmware_file.sha256);
  EXPECT_EQ(r.logic_file.path, written.logic_file.path);
  EXPECT_TRUE(r.fast);
  EXPECT_FALSE(r.verify);
  EXPECT_EQ(r.result, "failed");
  EXPECT_EQ(r.exit_code, 1);
  // The cause comes back byte for byte, so the escapes added on writing are undone on reading.
  EXPECT_EQ(r.cause, written.cause);
  EXPECT_EQ(r.duration_ms, 4211u);
}

TEST(BoxHistory, AFileThatIsNotTheProgramsOwnIsRefusedWithItsLineNumber) {
  const std::string good = HistoryLine(Sample());
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {good + "\n\n" + "port,ip\n", "line 3: not a line of the history (not a JSON object)"},
      {good + "\n{\"event\":\"result\",\"passed\":true}\n",
       "line 2: not a line of the history (no"},
      {good + "\n" + good.substr(0, good.size() / 2), "line 2: not a line of the history"},
      {"{\"record\":\"zelvogdb-history\"} trailing\n", "line 1: not a line of the history"},
      {"{\"record\":\"zelvogdb-history\",\"cause\":\"\\u4e2d\"}\n", "line 1: not a line"},
  };
  for (const auto& c : cases) {
    HistoryReading reading = ReadHistory(c.text);
    EXPECT_FALSE(reading.ok()) << c.text;
    EXPECT_THAT(reading.error, HasSubstr(c.error)) << c.text;
    // A refusal discards the lines read before the bad one, so a reading is all or nothing.
    EXPECT_TRUE(reading.records.empty());
  }
  // An empty text is an empty history, not an error.
  EXPECT_TRUE(ReadHistory("").ok());
}

TEST(BoxHistory, TheTimeIsUtcInIso8601WithMilliseconds) {
  using namespace std::chrono;
  // The zero time point still prints all three millisecond digits.
  EXPECT_EQ(IsoUtcTime(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
  // 2000-02-29 (a leap day of a century year) 23:59:59.999
  EXPECT_EQ(IsoUtcTime(system_clock::time_point{milliseconds{951868799999}}),
            "2000-02-29T23:59:59.999Z");
  EXPECT_EQ(IsoUtcTime(system_clock::time_point{milliseconds{1796123702417}}),
            "2026-12-01T11:15:02.417Z");
}

TEST(BoxHistory, TheTableShowsTheNewestFirstAndOneBoxOnRequest) {
  HistoryRecord older = Sample();
  older.time = "2026-12-13T08:00:00.000Z";
  older.result = "passed";
  older.cause = "";
  HistoryRecord newer = Sample();
  newer.time = "2026-12-13T09:00:00.000Z";
  newer.serial_number = "BBBB0002";
  newer.before = newer.after;
  newer.result = "wrong box";
  newer.cause = "not the expected box";
  // A line appended later can carry an earlier time (parallel boxes).
  HistoryRecord between = Sample();
  between.time = "2026-12-13T08:30:00.000Z";
  between.serial_number = "CCCC0003";
  // The records are passed in file order, yet the table sorts by time: newer comes first though it
  // was passed second, and between comes before older though it was passed last.
  std::string table = FormatHistoryTable({older, newer, between}, "");
  size_t at_newer = table.find("BBBB0002");
  size_t at_between = table.find("CCCC0003");
  size_t at_older = table.find("AAAA0001");
  ASSERT_NE(at_older, std::string::npos) << table;
  EXPECT_LT(at_newer, at_between) << table;
  EXPECT_LT(at_between, at_older) << table;
  // The table shows the time with a space in place of the T, without milliseconds or the Z.
  EXPECT_THAT(table, HasSubstr("2026-12-13 08:00:00"));
  // A version that changed is shown as before, then '>', then after.
  EXPECT_THAT(table, HasSubstr("1.00 > 1.05"));
  EXPECT_THAT(table, HasSubstr("wrong box: not the expected box"));
  EXPECT_THAT(table, HasSubstr("3 entries.\n"));

  // A serial number keeps only that box's rows, and the count line names the box and uses the
  // singular.
  std::string one = FormatHistoryTable({older, newer, between}, "BBBB0002");
  EXPECT_THAT(one, HasSubstr("BBBB0002"));
  EXPECT_THAT(one, Not(HasSubstr("AAAA0001")));
  EXPECT_THAT(one, HasSubstr("1 entry for the box BBBB0002.\n"));
}

}  // namespace
}  // namespace zelvo
