// A lab of boxes through the built programs on real ptys: a table of boxes, the expected serial
// number, and the history.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/session/box_history.h"
#include "app/session/json_text.h"
#include "app/session/sha256.h"
#include "tests/app/cli/cli_process.h"
#include "tests/support/sim_process.h"
#include "tools/update_images.h"

namespace zelvo::cli {
namespace {

using testing::CliRun;
using ::testing::ContainsRegex;
using testing::EnvironmentWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunCli;
using zelvo::testing::SimProcess;
using zelvo::testing::StateFlash;

// Flash address of the setup record in a simulated box's state, the one RecordedBoxIp reads.
constexpr uint32_t kSetupRecord = 0x01008000;

// Reads a whole file as bytes; a file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The box IP address in a simulated box's setup record, "" while the record is erased.
std::string RecordedBoxIp(const std::string& state) {
  std::vector<uint8_t> record = StateFlash(state, kSetupRecord, 12);
  if (std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0xFF; })) return "";
  return std::to_string(record[8]) + "." + std::to_string(record[9]) + "." +
         std::to_string(record[10]) + "." + std::to_string(record[11]);
}

// Each test gets a fresh directory under the system's temporary path for the update files, tables,
// logs and each box's state file, and the destructor removes it.
class LabProgramTest : public ::testing::Test {
 protected:
  LabProgramTest() {
    // The name joins the process id with a counter kept across fixtures, so tests run in one
    // process, or in several processes at once, never share a directory.
    static int serial = 0;
    dir_ = (std::filesystem::temp_directory_path() /
            ("zelvo-lab-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial)))
               .string();
    std::filesystem::create_directories(dir_);
  }
  ~LabProgramTest() override {
    // With an error_code, a directory that cannot be removed throws no exception out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The update directory is always the test's own; ZELVO_COM1 and ZELVO_LOG are passed as empty
  // strings unless the caller gives them, as the update test does with ZELVO_LOG.
  std::vector<std::string> Env(std::map<std::string, std::string> more = {}) {
    more["ZELVO_UPDATE_DIR"] = dir_;
    if (more.count("ZELVO_COM1") == 0) more["ZELVO_COM1"] = "";
    if (more.count("ZELVO_LOG") == 0) more["ZELVO_LOG"] = "";
    return EnvironmentWith(more);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string WriteFile(const std::string& name, const std::string& text) {
    // The stream is a temporary closed at the end of this statement, so the text is in the file
    // before its path is returned; an existing file of that name is overwritten, which lets one
    // test reuse lab.csv for each case.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  // A simulated box with serial number `serial` that keeps its flash in a state file of its own.
  struct Box {
    // Held through unique_ptr so a Box can be moved into a vector and assigned anew, as the
    // serial-number test does when it restarts its box.
    std::unique_ptr<SimProcess> sim = std::make_unique<SimProcess>();
    std::string serial;
    std::string pty;
    std::string state;
  };
  Box StartBox(const std::string& serial) {
    Box box;
    box.serial = serial;
    // The state file is named after the serial number alone, so a box started again with the same
    // number gets back the flash it had, while boxes with different numbers never share a file.
    box.state = Path(serial + ".state");
    box.pty = box.sim->Start(ZELVO9_SIM_PATH, {"--serial", serial, "--state", box.state});
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void;
    // a box that failed to start is still returned, with the simulator's error in the message.
    EXPECT_THAT(box.pty, ::testing::StartsWith("/dev/")) << box.sim->error();
    return box;
  }

  std::string dir_;
};

TEST_F(LabProgramTest, EightBoxesGetTheirOwnAddressesAtOnceAndTheHistoryListsThemAll) {
  std::vector<Box> boxes;
  // Serial numbers B1000007 to B8000007: "B", the box's number, "00000" and "7", eight characters
  // each.
  for (int i = 1; i <= 8; ++i) boxes.push_back(StartBox("B" + std::to_string(i) + "00000" + "7"));
  // As a spreadsheet saves it: a byte-order mark, CR LF, quoted cells, blanks, an empty row.
  std::string table = "\xEF\xBB\xBFport,speed,ip,serial,name\r\n";
  for (int i = 0; i < 8; ++i) {
    table += "\"" + boxes[i].pty + "\"," + (i % 2 == 0 ? "115200" : "") + ",10.0.7." +
             std::to_string(i + 1) + " ," + boxes[i].serial + ",bench " + std::to_string(i + 1) +
             "\r\n";
  }
  // The blank row must not stop the run: the checks below still want all eight boxes passed and
  // exit code 0.
  table += ",,,,\r\n";
  const std::string lab = WriteFile("lab.csv", table);
  const std::string log = Path("h.jsonl");

  CliRun run = RunCli(
      {"transmit", "--boxes", lab, "--log", log, "--speed", "57600", "--mask", "255.255.255.0"},
      Env());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("8 of 8 boxes passed.\n"));
  EXPECT_THAT(run.out, Not(HasSubstr("Every box gets the same network values")));

  CliRun history = RunCli({"history", "--log", log}, Env());
  EXPECT_EQ(history.exit_code, 0) << history.err;
  EXPECT_THAT(history.out, HasSubstr("8 entries.\n"));
  for (int i = 0; i < 8; ++i) {
    const std::string& serial = boxes[i].serial;
    // Each box's line must show its serial number, then 0A1B2C and the serial's first six
    // characters (0A1B2CB10000 for B1000007), the command, the port with the row's name in
    // parentheses, loader 1.05 and the result.
    EXPECT_THAT(history.out, ContainsRegex(serial + " +0A1B2C" + serial.substr(0, 6) +
                                           " +transmit +" + boxes[i].pty + " \\(bench " +
                                           std::to_string(i + 1) + "\\) +1\\.05 .* passed\n"))
        << history.out;
  }
  // Filtering by --serial leaves one entry, and the count is worded in the singular.
  CliRun one = RunCli({"history", "--log", log, "--serial", boxes[3].serial}, Env());
  EXPECT_THAT(one.out, HasSubstr("1 entry for the box " + boxes[3].serial + ".\n"));
  // The history names each box's port and device, and the versions it found.
  HistoryReading reading = ReadHistory(ReadAll(log));
  ASSERT_TRUE(reading.ok()) << reading.error;
  ASSERT_EQ(reading.records.size(), 8u);
  for (const HistoryRecord& r : reading.records) {
    // With a table, device and port are recorded as the same path, and each record carries a
    // non-empty host and exit code 0.
    EXPECT_EQ(r.device, r.port);
    EXPECT_EQ(r.before.loader, "1.05");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.host.empty());
  }

  for (int i = 0; i < 8; ++i) {
    // Each box is stopped before its state file is read; its setup record must then hold
    // 10.0.7.(i+1), the row's address without the trailing space.
    boxes[i].sim->Stop();
    EXPECT_EQ(RecordedBoxIp(boxes[i].state), "10.0.7." + std::to_string(i + 1)) << boxes[i].pty;
  }
}

TEST_F(LabProgramTest, ARefusedTableWritesNothingToAnyBox) {
  // Two boxes run while every case below is refused; both state files are checked for an erased
  // setup record at the end.
  Box first = StartBox("C1000001");
  Box second = StartBox("C2000002");
  const struct {
    std::string table;
    std::string refusal;
  } cases[] = {
      {"port,ip\n" + first.pty + ",10.0.0.1\n" + second.pty + ",010.000.000.001\n",
       "line 3: box IP address 010.000.000.001 is line 2's as well"},
      {"port,ip,colour\n" + first.pty + ",10.0.0.1,red\n", "line 1, column 3: unknown column"},
      {"port,ip\n" + first.pty + ",10.0.0.1\n" + second.pty + ",255.255.255.255\n",
       "line 3: ip '255.255.255.255': Invalid IP address!"},
      {"port,ip\n" + first.pty + ",10.0.0.1\n" + first.pty + ",10.0.0.2\n",
       "line 3: port '" + first.pty + "' opens"},
  };
  // The same lab.csv is overwritten for each case, and each run must exit with 2, name its refusal
  // and never print Connecting.
  for (const auto& c : cases) {
    const std::string lab = WriteFile("lab.csv", c.table);
    CliRun run = RunCli({"transmit", "--boxes", lab, "--json"}, Env());
    EXPECT_EQ(run.exit_code, 2) << c.table << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.refusal)) << c.table;
    EXPECT_THAT(run.err, HasSubstr("nothing was sent to any box"));
    EXPECT_THAT(run.out, Not(HasSubstr("Connecting")));
  }
  // Several ports without a table would all answer at one address.
  CliRun same =
      RunCli({"transmit", "--port", first.pty + "," + second.pty, "--ip", "10.0.0.1"}, Env());
  EXPECT_EQ(same.exit_code, 2);
  EXPECT_THAT(same.err, HasSubstr("--same-ip"));

  first.sim->Stop();
  second.sim->Stop();
  // An all-0xFF record reads as "": none of the refused runs wrote setup data to either box.
  EXPECT_EQ(RecordedBoxIp(first.state), "");
  EXPECT_EQ(RecordedBoxIp(second.state), "");
}

TEST_F(LabProgramTest, ABoxWithAnotherSerialNumberIsLeftUntouched) {
  // The history log is written even though this run writes nothing to the box.
  Box box = StartBox("D1000001");
  const std::string log = Path("h.jsonl");
  CliRun wrong = RunCli({"transmit", "--port", box.pty, "--ip", "10.0.0.9", "--expect-serial",
                         "D9999999", "--log", log},
                        Env());
  // A box with another serial number ends with exit code 5; the firmware is still started, but no
  // setup data is written.
  EXPECT_EQ(wrong.exit_code, 5) << wrong.out << wrong.err;
  EXPECT_THAT(wrong.out, HasSubstr("has the serial number D1000001, not the expected D9999999"));
  EXPECT_THAT(wrong.out, Not(HasSubstr("Writing setup data")));
  EXPECT_THAT(wrong.out, HasSubstr("Starting firmware please wait"));
  // The record keeps what was found: the box's real serial number, the result "wrong box" and exit
  // code 5.
  HistoryReading reading = ReadHistory(ReadAll(log));
  ASSERT_TRUE(reading.ok()) << reading.error;
  ASSERT_EQ(reading.records.size(), 1u);
  EXPECT_EQ(reading.records[0].result, "wrong box");
  EXPECT_EQ(reading.records[0].exit_code, 5);
  EXPECT_EQ(reading.records[0].serial_number, "D1000001");

  box.sim->Stop();
  EXPECT_EQ(RecordedBoxIp(box.state), "");

  // The box it is: written as ever, whatever the letter case of the expected number.
  box = StartBox("D1000001");
  CliRun right = RunCli(
      {"transmit", "--port", box.pty, "--ip", "10.0.0.9", "--expect-serial", "d1000001"}, Env());
  EXPECT_EQ(right.exit_code, 0) << right.out << right.err;
  box.sim->Stop();
  EXPECT_EQ(RecordedBoxIp(box.state), "10.0.0.9");
}

TEST_F(LabProgramTest, AnUpdateKeepsItsFilesWithTheirSha256AndTheVersionsBeforeAndAfter) {
  tools::FirmwareImageOptions firmware;
  // Versions 105 and 12 give the files ZV9SWDGD.105 and SWDJED20.012, which the history reports
  // after the update as firmware 1.05 and logic 0.12.
  firmware.version = 105;
  firmware.size = 8 * 1024;
  ASSERT_TRUE(tools::WriteUpdateFile(dir_, tools::UpdateFileName("ZV9SWDGD", 105),
                                     tools::MakeFirmwareImage(firmware)->text));
  ASSERT_TRUE(tools::WriteUpdateFile(dir_, tools::UpdateFileName("SWDJED20", 12),
                                     tools::MakeLogicImage("SWDJED20", 12).text));
  Box box = StartBox("E1000001");
  const std::string log = Path("env.jsonl");
  // The history from the environment.
  CliRun run = RunCli({"update", "--port", box.pty, "--speed", "115200", "--fast", "--verify"},
                      Env({{"ZELVO_LOG", log}}));
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  HistoryReading reading = ReadHistory(ReadAll(log));
  ASSERT_TRUE(reading.ok()) << reading.error;
  ASSERT_EQ(reading.records.size(), 1u);
  const HistoryRecord& r = reading.records[0];
  EXPECT_EQ(r.command, "update");
  // Before the update the firmware version reads "unknown"; --fast and --verify must both be
  // recorded.
  EXPECT_EQ(r.before.firmware, "unknown");
  EXPECT_EQ(r.after.firmware, "1.05");
  EXPECT_EQ(r.after.logic, "0.12");
  EXPECT_TRUE(r.fast);
  EXPECT_TRUE(r.verify);
  EXPECT_EQ(r.result, "passed");
  EXPECT_EQ(r.firmware_file.path, dir_ + "/ZV9SWDGD.105");
  // The record must hold each file's path in the update directory and the SHA-256 that
  // Sha256OfFile computes for that file now.
  EXPECT_EQ(r.firmware_file.sha256, Sha256OfFile(dir_ + "/ZV9SWDGD.105").value_or("?"));
  EXPECT_EQ(r.logic_file.path, dir_ + "/SWDJED20.012");
  EXPECT_EQ(r.logic_file.sha256, Sha256OfFile(dir_ + "/SWDJED20.012").value_or("?"));
  // The time is ISO 8601 in UTC, to the millisecond, ending in Z.
  EXPECT_THAT(r.time, ContainsRegex("^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]{8}\\.[0-9]{3}Z$"));
}

TEST_F(LabProgramTest, AHistoryThatCannotBeWrittenLeavesTheOutcomeAndAForeignOneIsRefused) {
  Box box = StartBox("F1000001");
  // Checked only where /dev/full exists, since writes to it fail for lack of space; the info run
  // must still exit with 0 and report the history error in its output.
  if (std::filesystem::exists("/dev/full")) {
    CliRun full = RunCli({"info", "--port", box.pty, "--log", "/dev/full"}, Env());
    EXPECT_EQ(full.exit_code, 0) << full.out << full.err;
    EXPECT_THAT(full.out, HasSubstr("could not be written (No space left on device)"));
  }
  // A log in a directory that does not exist cannot be opened, and again the command's own exit
  // code 0 stands.
  CliRun missing = RunCli({"info", "--port", box.pty, "--log", Path("no/such/dir/h.jsonl")}, Env());
  EXPECT_EQ(missing.exit_code, 0) << missing.out;
  EXPECT_THAT(missing.out, HasSubstr("could not be written (No such file or directory)"));

  const std::string foreign_text = "port,ip\r\n/dev/ttyUSB0,10.0.0.1\r\n";
  const std::string foreign = WriteFile("lab.csv", foreign_text);
  // A file that is not a history is refused at its first line with exit code 1, and reading it
  // leaves its bytes unchanged.
  CliRun refused = RunCli({"history", "--log", foreign}, Env());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.err, HasSubstr("line 1: not a line of the history"));
  EXPECT_EQ(ReadAll(foreign), foreign_text);

  // With no --log and a ZELVO_LOG that Env sets empty, history is a usage error, exit code 2.
  CliRun nothing = RunCli({"history"}, Env());
  EXPECT_EQ(nothing.exit_code, 2);
  EXPECT_THAT(nothing.err, HasSubstr("give --log FILE or set ZELVO_LOG"));
}

}  // namespace
}  // namespace zelvo::cli
