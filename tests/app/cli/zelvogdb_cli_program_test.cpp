// The built zelvogdb-cli program against the built zelvo9-sim program on real ptys, as a user's
// shell or script would run them.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "app/document/settings_document.h"
#include "app/session/json_text.h"
#include "tests/app/cli/cli_process.h"
#include "tests/support/sim_process.h"
#include "tools/update_images.h"
#include "version/version.h"

namespace zelvo::cli {
namespace {

using ::testing::AllOf;
using testing::CliRun;
using ::testing::ContainsRegex;
using testing::EnvironmentWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunCli;
using zelvo::testing::SimProcess;
using zelvo::testing::StateFlash;

// Small update files keep every run short.
constexpr size_t kFirmwareBytes = 8 * 1024;

// A directory of update files for the program (ZELVO_UPDATE_DIR) and the test's other files.
class CliProgramTest : public ::testing::Test {
 protected:
  // Each fixture gets its own directory, named from the process id and a counter kept across
  // fixtures. Tests in one process, or in processes running side by side, therefore never share
  // update files.
  CliProgramTest() {
    static int serial = 0;
    dir_ = (std::filesystem::temp_directory_path() /
            ("zelvo-cli-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial)))
               .string();
    std::filesystem::create_directories(dir_);
  }
  ~CliProgramTest() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing inside the destructor.
    std::filesystem::remove_all(dir_, ignored);
  }

  // Writes firmware 1.05 of kFirmwareBytes, with `extra_line` before its end record.
  void WriteFirmware(const std::string& extra_line = "") {
    tools::FirmwareImageOptions options;
    options.version = 105;
    options.size = kFirmwareBytes;
    std::string text = tools::MakeFirmwareImage(options)->text;
    // rfind finds the last "S7", so the extra records sit among the data, after every record the
    // image already holds.
    if (!extra_line.empty()) text.insert(text.rfind("S7"), extra_line);
    // An ASSERT in a helper returns only from the helper; the calling test goes on running after a
    // failed write.
    ASSERT_TRUE(tools::WriteUpdateFile(dir_, tools::UpdateFileName("ZV9SWDGD", 105), text));
  }
  void WriteLogic() {
    ASSERT_TRUE(tools::WriteUpdateFile(dir_, tools::UpdateFileName("SWDJED20", 12),
                                       tools::MakeLogicImage("SWDJED20", 12).text));
  }
  std::string WriteFile(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The update directory always points at this fixture's directory. COM1 maps to an empty value
  // unless the test gives its own mapping.
  std::vector<std::string> Env(std::map<std::string, std::string> more = {}) {
    more["ZELVO_UPDATE_DIR"] = dir_;
    if (more.count("ZELVO_COM1") == 0) more["ZELVO_COM1"] = "";
    return EnvironmentWith(more);
  }

  // Starts a simulated box; the test stops when it does not come up.
  std::string StartBox(SimProcess& sim, std::vector<std::string> args = {}) {
    std::string path = sim.Start(ZELVO9_SIM_PATH, args);
    // This is an EXPECT, so a box that does not come up is recorded as a failure and the test goes
    // on with the returned path.
    EXPECT_THAT(path, ::testing::StartsWith("/dev/"));
    return path;
  }

  // Every stdout line must be one JSON object. A line that is not is reported and skipped, so the
  // result keeps the order of the lines that parsed.
  static std::vector<JsonObject> JsonLines(const std::string& out) {
    std::vector<JsonObject> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::optional<JsonObject> object = ParseJsonObject(line);
      EXPECT_TRUE(object.has_value()) << "not a JSON object: " << line;
      if (object) objects.push_back(*object);
    }
    return objects;
  }

  std::string dir_;
};

// `out` of the plain lines form without the time in front of each line.
std::string Untimed(const std::string& out) {
  // std::regex's "^" matches only at the start of the text, so the "\n" alternative strips the
  // prefix after each later newline; "$1" puts the newline back. "[  61.0 s] x" becomes "x".
  return std::regex_replace(out, std::regex(R"((^|\n)\[ *[0-9]+\.[0-9] s\] )"), "$1");
}

// An S3 data record of four bytes at `address`, with its checksum.
std::string S3Record(uint32_t address, const std::vector<uint8_t>& data) {
  // The count byte covers the four address bytes, the data and the checksum: three data bytes give
  // 4 + 3 + 1 = 8. The address is written most significant byte first.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(4 + data.size() + 1),
                                static_cast<uint8_t>(address >> 24),
                                static_cast<uint8_t>(address >> 16),
                                static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string line = "S3";
  // Room for two hex digits and the terminating null.
  char hex[3];
  for (uint8_t b : bytes) {
    sum += b;
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  // The checksum is the ones' complement of the low byte of the sum of every byte before it. A sum
  // of 0x1F3 gives ~0x1F3 & 0xFF = 0x0C.
  std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
  return line + hex + "\n";
}

TEST_F(CliProgramTest, InfoShowsTheBoxInPlainLinesWhenStdoutIsNoTerminal) {
  SimProcess sim;
  std::string pty = StartBox(sim, {"--serial", "ABCD1234"});
  WriteFirmware();
  // With no terminal given, the program's stdout is not a terminal, so output comes as plain timed
  // lines.
  CliRun run = RunCli({"info", "--port", pty, "--speed", "115200"}, Env());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // Connect reports its first attempt, with the speed given by --speed, as a line of its own after
  // the plain status.
  EXPECT_THAT(Untimed(run.out), HasSubstr("Connecting to ZELVO Loader ...\n"
                                          "Connecting to ZELVO Loader ... attempt 1 of 10 at "
                                          "115200 baud\n"));
  EXPECT_THAT(Untimed(run.out), ContainsRegex("baud\nConnecting to ZELVO Loader passed!\n"));
  // Each line carries its time.
  EXPECT_THAT(run.out,
              ContainsRegex("^\\[   0\\.[0-9] s\\] Connecting to ZELVO Loader \\.\\.\\.\n"));
  EXPECT_THAT(run.out, ContainsRegex("\n\\[ +[0-9]+\\.[0-9] s\\] info on "));
  EXPECT_THAT(Untimed(run.out), HasSubstr("Serial number:  ABCD1234\n"));
  EXPECT_THAT(Untimed(run.out), HasSubstr("MAC address:    0A1B2CABCD12\n"));
  EXPECT_THAT(Untimed(run.out), HasSubstr("Firmware:       unknown (newest 1.05)\n"));
  EXPECT_THAT(Untimed(run.out), HasSubstr("Starting firmware please wait....\n"));
  EXPECT_THAT(Untimed(run.out), HasSubstr("info on " + pty + " passed."));
  // Plain output holds no carriage return, so no line is redrawn.
  EXPECT_THAT(run.out, Not(HasSubstr("\r"))) << "no redrawing outside a terminal";
}

// Run after run against one box, as the README's demo goes: each run leaves the port free for
// the next. Root passes a port left exclusive, so this shows only as another user: the
// "nonroot" part of run-tests.sh runs it so.
TEST_F(CliProgramTest, InfoTwiceInARowAgainstOneBoxPassesBothTimes) {
  SimProcess sim;
  std::string pty = StartBox(sim, {"--serial", "ABCD1234"});
  // The second run fails if the first left the port locked or the box in another state.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    CliRun info = RunCli({"info", "--port", pty}, Env());
    EXPECT_EQ(info.exit_code, 0) << info.out << info.err;
    EXPECT_THAT(info.out, HasSubstr("Serial number:  ABCD1234\n"));
    EXPECT_THAT(info.out, HasSubstr("info on " + pty + " passed."));
  }
}

TEST_F(CliProgramTest, TheReadmeUpdateThroughCom1WritesBothFilesAndVerifies) {
  SimProcess sim;
  std::string pty = StartBox(sim);
  WriteFirmware();
  WriteLogic();
  // COM1 reaches the pty only through the ZELVO_COM1 mapping in the environment.
  CliRun run = RunCli({"update", "--port", "COM1", "--speed", "115200", "--verify"},
                      Env({{"ZELVO_COM1", pty}}));
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("Firmware: Programming Flash ... passed!\n"));
  EXPECT_THAT(run.out, HasSubstr("Updating firmware and logic passed!\n"));
  // The identity read after the update: the box now holds the files' versions.
  EXPECT_THAT(run.out, HasSubstr("Firmware:       1.05 (newest 1.05)\n"));
  EXPECT_THAT(run.out, HasSubstr("Logic:          0.12 (newest 0.12)\n"));
  EXPECT_THAT(run.out, HasSubstr("Verifying firmware ... passed!\n"));
  EXPECT_THAT(run.out, HasSubstr("update on COM1 passed."));
}

TEST_F(CliProgramTest, FastUpdateLeavesTheBoxAsTheStandardUpdateDoesAndVerifies) {
  // The same firmware file into two fresh boxes on the paced line, one each way; the boxes'
  // saved states (flash, fuses, signature, identity) must come out the same.
  WriteFirmware(S3Record(0x01060001, {1, 2, 3}) + S3Record(0x01060008, {4, 5, 6, 7}));
  // Both runs use the same update file, and each box keeps its state in its own file. Two records,
  // one of three bytes at an odd address, are added to it.
  std::string states[2];
  for (int fast = 0; fast < 2; ++fast) {
    const std::string state = dir_ + (fast ? "/fast.state" : "/standard.state");
    {
      SimProcess sim;
      std::string pty = StartBox(sim, {"--state", state, "--pace", "--rate", "115200"});
      std::vector<std::string> args = {"update", "--port", pty, "--speed", "115200", "--verify"};
      if (fast) args.push_back("--fast");
      CliRun run = RunCli(args, Env());
      EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
      EXPECT_THAT(run.out, HasSubstr("Firmware: Programming Flash ... passed!\n"));
      EXPECT_THAT(run.out, HasSubstr("Verifying firmware ... passed!\n"));
      EXPECT_THAT(run.out, HasSubstr("Firmware:       1.05 (newest 1.05)\n"));
    }
    std::ifstream in(state, std::ios::binary);
    states[fast] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_FALSE(states[0].empty());
  // Comparing as a bool reports only the message on a mismatch, not two whole state files.
  EXPECT_TRUE(states[0] == states[1]) << "the fast update left another flash";
}

TEST_F(CliProgramTest, FastUpdateOnALoaderThatDoesNotTakeLargeBlocksSaysSoAndPasses) {
  // A loader that refuses large blocks, and one that answers 0 but keeps only 256 bytes of
  // them (its flash is read back whole by --verify).
  for (const char* fault : {"--max-transfer", "--keep-block-bytes"}) {
    SCOPED_TRACE(fault);
    // Only the loader that keeps 256 bytes of each block also runs --verify. It answers success,
    // so only reading the flash back shows whether record by record programming wrote everything.
    const bool verify = std::string(fault) == "--keep-block-bytes";
    SimProcess sim;
    // Each fault flag takes the block size 256 as its value.
    std::string pty = StartBox(sim, {fault, "256"});
    WriteFirmware();
    std::vector<std::string> args = {"update", "--port", pty, "--fast"};
    if (verify) args.push_back("--verify");
    CliRun run = RunCli(args, Env());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    // The fallback to record by record is announced before the erase starts.
    EXPECT_THAT(Untimed(run.out),
                HasSubstr("Firmware: The loader does not take large blocks, programming "
                          "record by record ...\nFirmware: Erasing Flash ...\n"));
    EXPECT_THAT(Untimed(run.out), HasSubstr("Updating firmware and logic passed!"));
    if (verify) {
      EXPECT_THAT(Untimed(run.out), HasSubstr("Verifying firmware ... passed!"));
    }
  }
}

TEST_F(CliProgramTest, AFailingFlashEraseFailsTheUpdateWithTheDialogsTexts) {
  SimProcess sim;
  // The simulator fails the erase at this address, and the update ends with exit status 1 and the
  // dialog's three texts in order.
  std::string pty = StartBox(sim, {"--erase-fail", "0x01080000"});
  WriteFirmware();
  CliRun run = RunCli({"update", "--port", pty}, Env());
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_THAT(Untimed(run.out), HasSubstr("Firmware: Erasing Flash ... failed!\n"
                                          "zelvoGDB Setup: Firmware update failed!\n"
                                          "Updating firmware and logic failed!\n"));
  EXPECT_THAT(Untimed(run.out),
              HasSubstr("update on " + pty +
                        " failed (exit status 1): Updating firmware and logic failed!"));
}

TEST_F(CliProgramTest, APortThatDoesNotExistCannotConnectAndSaysSo) {
  CliRun run = RunCli({"info", "--port", dir_ + "/no-such-tty"}, Env());
  // A port that cannot be opened gives exit status 3, the connect failure.
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_THAT(Untimed(run.out), HasSubstr("zelvoGDB Setup: Cannot connect to ZELVO loader!\n"
                                          "Connecting to ZELVO loader failed!\n"));
  EXPECT_THAT(Untimed(run.out), HasSubstr("the port does not exist"));
  EXPECT_THAT(Untimed(run.out), Not(HasSubstr("Starting firmware")))
      << "a failed Connect ends the run";
}

TEST_F(CliProgramTest, APortHeldByAnotherProgramIsNamedAsSuch) {
  SimProcess sim;
  std::string pty = StartBox(sim);
  // Another descriptor holds an exclusive, non-blocking flock on the pty for the whole run and
  // releases it afterwards. The program must name this holder rather than report a missing port.
  int holder = open(pty.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  CliRun run = RunCli({"info", "--port", pty}, Env());
  close(holder);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_THAT(run.out, HasSubstr("in use by another program"));
}

TEST_F(CliProgramTest, EraseWithYesErasesAndWithoutATerminalAnswersNo) {
  SimProcess sim;
  std::string pty = StartBox(sim);
  // Without --yes and with no terminal on stdin, the question is answered No. Exit status 4 tells
  // a declined erase from a failure.
  CliRun declined = RunCli({"erase", "--port", pty}, Env());
  EXPECT_EQ(declined.exit_code, 4) << "a declined erase has a status of its own";
  EXPECT_THAT(Untimed(declined.out),
              HasSubstr("zelvoGDB Setup: Erase Flash and EPLD? No (no terminal"));
  EXPECT_THAT(Untimed(declined.out), Not(HasSubstr("Erasing Flash and EPLD ...")));
  EXPECT_THAT(Untimed(declined.out), HasSubstr("nothing was erased"));
  // Two ports, one of them missing: the declined answer still gives 4, and the run ends with one
  // sentence for all boxes.
  CliRun declined_all = RunCli({"erase", "--port", pty + "," + dir_ + "/missing"}, Env());
  EXPECT_EQ(declined_all.exit_code, 4) << declined_all.out << declined_all.err;
  EXPECT_THAT(Untimed(declined_all.out),
              HasSubstr("Nothing was erased: the question was answered No."));

  CliRun erased = RunCli({"erase", "--port", pty, "--yes"}, Env());
  EXPECT_EQ(erased.exit_code, 0) << erased.out;
  EXPECT_THAT(Untimed(erased.out), HasSubstr("Erasing Flash and EPLD ...\n"));
  EXPECT_THAT(Untimed(erased.out), HasSubstr("Erasing all flash sectors ...\n"
                                             "Erasing Flash and EPLD passed!\n"));
}

TEST_F(CliProgramTest, TransmitWritesTheSettingsDocumentsValuesWithTheOptionsOnTop) {
  // The document holds a full set of network values. The run then overrides only the box address
  // with --ip.
  SettingsDocument document;
  document.box_ip_address = "10.1.1.1";
  document.config_host_ip_address = "10.1.1.2";
  document.config_file_name = "box.cfg";
  document.subnet_mask = "255.255.0.0";
  document.default_gateway = "10.1.1.254";
  std::string settings = dir_ + "/box.gdb";
  ASSERT_TRUE(SaveDocumentFile(document, settings).ok);
  std::string state = dir_ + "/box.state";
  SimProcess sim;
  std::string pty = StartBox(sim, {"--state", state});

  CliRun run = RunCli(
      {"transmit", "--port", pty, "--settings", settings, "--ip", "10.1.1.9", "--json"}, Env());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  std::vector<JsonObject> events = JsonLines(run.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(JsonString(events.back(), "event"), "result");
  EXPECT_EQ(JsonString(events.back(), "status"), "Writing setup data passed");
  EXPECT_TRUE(JsonTrue(events.back(), "passed"));

  // An address refused by the dialog's check gives exit status 2 before any Connect is shown.
  CliRun refused = RunCli({"transmit", "--port", pty, "--ip", "255.255.255.255"}, Env());
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_THAT(refused.out, HasSubstr("zelvoGDB Setup: Invalid IP address!\n"));
  EXPECT_THAT(refused.out, Not(HasSubstr("Connecting to ZELVO Loader ...")));

  sim.Stop();  // the box saves its state on the way out
  std::vector<uint8_t> record = StateFlash(state, 0x01008000, 32);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 8, record.begin() + 32),
            (std::vector<uint8_t>{10, 1, 1, 9, 255, 255, 0,   0,   10,  1,   1,   254,
                                  10, 1, 1, 2, 'b', 'o', 'x', '.', 'c', 'f', 'g', 0}));
}

TEST_F(CliProgramTest, RefusalsNameWhatTheyAreAboutAndSendNothing) {
  SimProcess sim;
  std::string pty = StartBox(sim);
  // Five bytes that do not form a valid settings document.
  std::string damaged = WriteFile("damaged.gdb", std::string("\x01\x00\x00\x00\x05", 5));
  SettingsDocument fresh;
  std::string new_document = dir_ + "/new.gdb";
  ASSERT_TRUE(SaveDocumentFile(fresh, new_document).ok);
  struct Case {
    std::vector<std::string> args;  // the port is added where none is given
    std::string text;               // on stdout or stderr
  };
  // Each case must end with exit status 2 and its text, before the box reads a single byte.
  const Case cases[] = {
      {{"transmit"}, "transmit needs the box IP address"},
      {{"transmit", "--ip", "10.0.0.5", "--gateway", "1.2.3"},
       "--gateway takes a dotted IPv4 address such as 192.168.1.10, not '1.2.3'"},
      {{"transmit", "--ip", "10.0.0.5", "--config-host", "10.0.0.256"},
       "--config-host takes a dotted IPv4 address"},
      {{"transmit", "--ip", "10.0.0.5", "--mask", "255.255.255.2555"},
       "--mask '255.255.255.2555': Please enter no more than 15 characters."},
      {{"transmit", "--ip", "255.255.255.255"}, "zelvoGDB Setup: Invalid IP address!"},
      {{"transmit", "--settings", new_document},
       "transmit needs the box IP address: " + new_document + " holds none; give --ip"},
      {{"transmit", "--ip", "10.0.0.5", "--settings", damaged},
       "--settings " + damaged + ": Unexpected file format."},
      {{"info", "--port", "tcp://127.0.0.1:2000"}, "unknown port kind 'tcp://'"},
      {{"info", "--port", "COM2", "--port", pty},
       "port '" + pty + "' is given twice: 'COM2' and '" + pty + "' both open " + pty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> args = c.args;
    // A case that names its own port keeps it; the others get the simulator's pty.
    if (std::find(args.begin(), args.end(), "--port") == args.end()) {
      args.insert(args.end(), {"--port", pty});
    }
    // With --trace each written frame appears on stderr with " ms  -> ", which the last check
    // looks for.
    args.push_back("--trace");
    uint64_t read_before = 0, read_after = 0, written = 0;
    // The box's read counter must be the same before and after the run. The written counter is
    // filled but not compared.
    ASSERT_TRUE(sim.ReadIoCounters(read_before, written));
    // COM2 maps to the same pty, so the case that gives both names sees two names open one device.
    CliRun run = RunCli(args, Env({{"ZELVO_COM2", pty}}));
    ASSERT_TRUE(sim.ReadIoCounters(read_after, written));
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_THAT(run.out + run.err, HasSubstr(c.text));
    EXPECT_EQ(read_after, read_before) << "the box heard something";
    EXPECT_THAT(run.err, Not(HasSubstr(" ms  -> "))) << "something was written";
  }
}

TEST_F(CliProgramTest, AMaskThatIsNotContiguousIsWrittenWithAWarning) {
  std::string state = dir_ + "/box.state";
  SimProcess sim;
  std::string pty = StartBox(sim, {"--state", state});
  // A mask whose ones are not all leading is accepted with a warning and written as given.
  CliRun run =
      RunCli({"transmit", "--port", pty, "--ip", "10.0.0.5", "--mask", "255.0.255.0"}, Env());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("Warning: the subnet mask 255.0.255.0 is not contiguous"));
  EXPECT_THAT(run.out, HasSubstr("Writing setup data passed\n"));
  sim.Stop();
  std::vector<uint8_t> record = StateFlash(state, 0x01008000, 16);
  // Bytes 8 to 15 of the record hold the address and then the mask, byte by byte.
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 8, record.end()),
            (std::vector<uint8_t>{10, 0, 0, 5, 255, 0, 255, 0}));
}

// No two lines in a row of `out` alike.
bool NoLineTwiceInARow(const std::string& out) {
  std::istringstream lines(out);
  std::string previous;
  // previous takes each line in the loop step, and empty lines may repeat.
  for (std::string line; std::getline(lines, line); previous = line) {
    if (!line.empty() && line == previous) return false;
  }
  return true;
}

TEST_F(CliProgramTest, APortLostInTheMiddleOfACommandIsNamedOnceWithWhereItStood) {
  // The box hangs up as a pulled adapter does after its n-th request: Connect takes three.
  struct Case {
    std::vector<std::string> args;
    const char* requests;
    std::string where;  // a regular expression
  };
  // Connect uses three requests, so with 20 the update is cut off while programming and with 5 the
  // transmit is cut off while writing setup data. The where part is a regular expression, so its
  // dots and brackets are escaped.
  const Case cases[] = {
      {{"update"}, "20", "at \"Firmware: Programming Flash \\.\\.\\. \\( [0-9]+% \\)\""},
      {{"transmit", "--ip", "10.0.0.5"}, "5", "at \"Writing setup data \\.\\.\\.\\.\""},
  };
  WriteFirmware();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    SimProcess sim;
    std::string pty = StartBox(sim, {"--exit-after-requests", c.requests});
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--port", pty});
    CliRun run = RunCli(args, Env());
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    // The cause names the lost port and, in quotes, the last status shown before it was lost.
    EXPECT_THAT(run.out, ContainsRegex(" failed \\(exit status 1\\): the port " + pty +
                                       " was lost " + c.where));
    EXPECT_TRUE(NoLineTwiceInARow(run.out)) << run.out;
    EXPECT_THAT(run.out, Not(HasSubstr("Starting firmware"))) << "no box is left to start";
  }
}

TEST_F(CliProgramTest, AnUpdateFileThatCannotBeUsedIsNamedWithTheReason) {
  // The name WriteFirmware gives the firmware file, so each case makes that one file unusable in
  // its own way.
  const std::string file = dir_ + "/ZV9SWDGD.105";
  struct Case {
    std::function<void()> make;
    std::string cause;
  };
  const Case cases[] = {
      {[&] { std::filesystem::create_symlink(dir_ + "/gone", file); },
       "cannot open the firmware update file " + file + ": No such file or directory"},
      {[&] { std::filesystem::create_directory(file); },
       "cannot read the firmware update file " + file + ": Is a directory"},
      {[&] { WriteFirmware("S3not-a-record\n"); },
       "the firmware update file " + file + " holds a line that is not an S-record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    // The previous case may have left a file, a symlink or a directory at the path, and remove_all
    // clears each of them.
    std::filesystem::remove_all(file);
    c.make();
    SimProcess sim;
    std::string pty = StartBox(sim);
    CliRun run = RunCli({"update", "--port", pty, "--json"}, Env());
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    std::vector<JsonObject> events = JsonLines(run.out);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(JsonString(events.back(), "cause"), c.cause);
  }
}

TEST_F(CliProgramTest, InfoWithoutUpdateFilesSaysWhereItLooked) {
  SimProcess sim;
  std::string pty = StartBox(sim);
  CliRun run = RunCli({"info", "--port", pty}, Env());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // The note names both file patterns and the directory with a trailing slash.
  const std::string looked = "update files (ZV9SWDGD.nnn, SWDJED20.nnn) found in " + dir_ + "/";
  EXPECT_THAT(run.out, HasSubstr("Update:         no " + looked + "\n"));
  EXPECT_THAT(run.out, Not(HasSubstr("Update:         needed")));

  CliRun json = RunCli({"info", "--port", pty, "--json"}, Env());
  EXPECT_EQ(json.exit_code, 0) << json.out << json.err;
  bool noted = false;
  for (const JsonObject& e : JsonLines(json.out)) {
    // The JSON form of the same note begins with a capital "No".
    noted = noted || (JsonString(e, "event") == "note" && JsonString(e, "text") == "No " + looked);
  }
  EXPECT_TRUE(noted) << json.out;
}

TEST_F(CliProgramTest, StartTracesEveryFrameBothWaysOnStderr) {
  SimProcess sim;
  std::string pty = StartBox(sim);
  CliRun run = RunCli({"start", "--port", pty, "--trace"}, Env());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("Starting firmware please wait....\n"));
  // The wake-up bytes, a ping and its answer, and the StartFirmware request ('q') and reply.
  // Each named by its command.
  EXPECT_THAT(run.err, ContainsRegex("\\s+[0-9]+ ms  -> wake-up: DB DE\n"));
  EXPECT_THAT(run.err, ContainsRegex("ms  <- Ping: 00 01 01\n"));
  // The two-hex-digit fields accept any byte value, so only the fixed bytes and the command name
  // are checked.
  EXPECT_THAT(run.err,
              ContainsRegex("ms  -> StartFirmware: 10 02 [0-9A-F]{2} 01 71 10 03 [0-9A-F]{2}\n"));
  EXPECT_THAT(run.err, ContainsRegex("ms  <- StartFirmware: [0-9A-F]{2} 01 71\n"));
  // Trace lines go to stderr only, and stdout holds none.
  EXPECT_THAT(run.out, Not(HasSubstr(" ms  ")));
}

TEST_F(CliProgramTest, JsonGivesOneObjectPerStatusMessageAndResult) {
  SimProcess sim;
  std::string pty = StartBox(sim, {"--serial", "9876543210"});
  CliRun run = RunCli({"connect", "--port", pty, "--json"}, Env());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  std::vector<JsonObject> events = JsonLines(run.out);
  std::vector<std::string> statuses;
  for (const JsonObject& e : events) {
    EXPECT_EQ(JsonString(e, "port"), pty);
    if (JsonString(e, "event") == "status") statuses.push_back(JsonString(e, "text"));
  }
  // The first status event has empty text, and the statuses arrive in this order.
  EXPECT_EQ(statuses, (std::vector<std::string>{"", "Connecting to ZELVO Loader ...",
                                                "Connecting to ZELVO Loader passed!",
                                                "Starting firmware please wait...."}));
  auto identity = std::find_if(events.begin(), events.end(), [](const JsonObject& e) {
    return JsonString(e, "event") == "identity";
  });
  ASSERT_NE(identity, events.end());
  EXPECT_EQ(JsonString(*identity, "serial_number"), "9876543210");
  EXPECT_EQ(JsonString(*identity, "mac_address"), "0A1B2C987654");
  EXPECT_EQ(JsonString(events.back(), "event"), "result");
  EXPECT_EQ(JsonString(events.back(), "command"), "connect");
  EXPECT_EQ(JsonInteger(events.back(), "exit_code", -1), 0);

  CliRun failed = RunCli({"info", "--port", dir_ + "/none", "--json"}, Env());
  std::vector<JsonObject> failure = JsonLines(failed.out);
  ASSERT_FALSE(failure.empty());
  auto message = std::find_if(failure.begin(), failure.end(), [](const JsonObject& e) {
    return JsonString(e, "event") == "message";
  });
  ASSERT_NE(message, failure.end());
  EXPECT_EQ(JsonString(*message, "caption"), "zelvoGDB Setup");
  EXPECT_EQ(JsonString(*message, "text"), "Cannot connect to ZELVO loader!");
  EXPECT_EQ(JsonInteger(failure.back(), "exit_code", -1), 3);
  EXPECT_THAT(JsonString(failure.back(), "cause"), HasSubstr("does not exist"));
  // Even a failed run's result carries the program version.
  EXPECT_EQ(JsonString(failure.back(), "version"), ProgramVersion());

  // Also the result of arguments that are not understood.
  CliRun usage = RunCli({"info", "--no-such-option", "--json"}, Env());
  std::vector<JsonObject> refused = JsonLines(usage.out);
  // Arguments that do not parse still produce exactly one JSON line, the result.
  ASSERT_EQ(refused.size(), 1u) << usage.out;
  EXPECT_EQ(JsonString(refused[0], "event"), "result");
  EXPECT_EQ(JsonString(refused[0], "version"), ProgramVersion());
}

// No adapter here has these ids: a USB selector, given as the port or as what a COM port is
// mapped to, then opens nothing and says which adapters there are; a malformed one is a bad
// option. Either way nothing is sent, and the result says why.
TEST_F(CliProgramTest, AUsbSelectorThatMatchesNoAdapterOpensNothing) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string cause;
  };
  // COM3 maps to a selector that names a third field. The first case's cause ends in ": ",
  // followed by the adapters that are present. The third selector gives one id only and counts as
  // a bad option.
  const Case cases[] = {
      {{"info", "--port", "usb:fffe:fffd", "--json"},
       2,
       "no USB serial adapter matches usb:fffe:fffd: "},
      {{"update", "--port", "COM3", "--json"},
       2,
       "COM3 is mapped to usb:fffe:fffd:X1, but no USB serial adapter matches usb:fffe:fffd:X1"},
      {{"info", "--port", "usb:fffe", "--json"}, 2, "bad USB selector 'usb:fffe'"},
  };
  for (const Case& c : cases) {
    // Every case runs with the same COM3 mapping.
    CliRun run = RunCli(c.args, Env({{"ZELVO_COM3", "usb:fffe:fffd:X1"}}));
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    std::vector<JsonObject> events = JsonLines(run.out);
    ASSERT_FALSE(events.empty()) << run.err;
    EXPECT_EQ(JsonString(events.back(), "event"), "result");
    // The cause may appear in the JSON result or on stderr, so both are searched together.
    EXPECT_THAT(JsonString(events.back(), "cause") + run.err, HasSubstr(c.cause));
    for (const JsonObject& e : events) {
      EXPECT_NE(JsonString(e, "text"), "Connecting to ZELVO Loader ...") << "nothing is opened";
    }
  }
}

TEST_F(CliProgramTest, ALoaderThatAnsweredIsNotCalledSilent) {
  // The loader answers the handshake, then an identity reply that begins with 'D'.
  SimProcess sim;
  // The simulator answers the handshake, then sends an identity reply that begins with the letter
  // given here.
  std::string pty = StartBox(sim, {"--identity-letter", "D"});
  CliRun run = RunCli({"info", "--port", pty}, Env());
  EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("identity reply was not understood"));
  EXPECT_THAT(run.out, Not(HasSubstr("no ZELVO9 loader answered")));
}

TEST_F(CliProgramTest, VerifyFindsAByteThatTheFlashCouldNotTake) {
  // The box's flash holds 00 at 0x01010000, outside the sectors the update erases; programming
  // stores old AND new, so the record of 5A bytes there reads back as 00.
  std::string state = WriteFile("box.state", "zelvo9-sim-state 1\nflash 01010000 00\nend\n");
  SimProcess sim;
  // The state file written above gives the box its flash before any update.
  std::string pty = StartBox(sim, {"--state", state});
  // The update itself passes, but --verify reads the address back and the run ends with exit
  // status 1.
  WriteFirmware(S3Record(0x01010000, {0x5A, 0x5A, 0x5A, 0x5A}));
  CliRun run = RunCli({"update", "--port", pty, "--verify"}, Env());
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("Updating firmware and logic passed!\n"));
  EXPECT_THAT(run.out, HasSubstr("Verifying firmware ... failed!\n"));
  EXPECT_THAT(run.out,
              HasSubstr("the flash differs at 0x01010000: the file has 5A, the box reads 00"));
}

TEST_F(CliProgramTest, TwoBoxesAreUpdatedInParallelWithASummary) {
  SimProcess first;
  SimProcess second;
  std::string a = StartBox(first, {"--serial", "AAAA0001"});
  std::string b = StartBox(second, {"--serial", "BBBB0002"});
  WriteFirmware();
  // Ports joined by a comma run in parallel, and a summary table follows their output.
  CliRun run = RunCli({"update", "--port", a + "," + b, "--speed", "115200"}, Env());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // Both boxes were being connected before either had finished its update.
  size_t last_start = std::max(run.out.find(a + ": Connecting to ZELVO Loader ..."),
                               run.out.find(b + ": Connecting to ZELVO Loader ..."));
  size_t first_end = std::min(run.out.find(a + ": Updating firmware and logic passed!"),
                              run.out.find(b + ": Updating firmware and logic passed!"));
  // If every box started before the first one finished, the latest start comes before the earliest
  // end.
  ASSERT_NE(last_start, std::string::npos) << run.out;
  ASSERT_NE(first_end, std::string::npos) << run.out;
  EXPECT_LT(last_start, first_end);
  EXPECT_THAT(run.out, ContainsRegex("Port +Serial number +Result +Time\n"));
  EXPECT_THAT(run.out, ContainsRegex(a + " +AAAA0001 +passed +[0-9]+\\.[0-9] s\n"));
  EXPECT_THAT(run.out, ContainsRegex(b + " +BBBB0002 +passed +[0-9]+\\.[0-9] s\n"));
  EXPECT_THAT(run.out, HasSubstr("2 of 2 boxes passed.\n"));
}

TEST_F(CliProgramTest, ABoxThatCannotBeReachedFailsTheParallelRun) {
  SimProcess sim;
  std::string good = StartBox(sim);
  std::string missing = dir_ + "/missing";
  CliRun run = RunCli({"info", "--port", good, "--port", missing, "--json"}, Env());
  EXPECT_EQ(run.exit_code, 3) << run.out;
  std::vector<JsonObject> events = JsonLines(run.out);
  std::map<std::string, int64_t> exit_by_port;
  for (const JsonObject& e : events) {
    if (JsonString(e, "event") == "result") {
      exit_by_port[JsonString(e, "port")] = JsonInteger(e, "exit_code", -1);
    }
  }
  EXPECT_EQ(exit_by_port, (std::map<std::string, int64_t>{{good, 0}, {missing, 3}}));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(JsonString(events.back(), "event"), "summary");
  EXPECT_EQ(JsonInteger(events.back(), "passed", -1), 1);
  EXPECT_EQ(JsonInteger(events.back(), "exit_code", -1), 3);
}

TEST_F(CliProgramTest, OnATerminalTheStatusLineIsRedrawnInPlace) {
  SimProcess sim;
  std::string pty = StartBox(sim);
  // A pseudo-terminal pair: the program draws on the slave side, and the test reads what it drew
  // from the master.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // The slave descriptor is passed as the terminal the program writes its output to.
  CliRun run = RunCli({"info", "--port", pty}, Env(), -1, terminal);
  close(terminal);
  std::string screen;
  char buffer[4096];
  ssize_t n = 0;
  // Output waits in the master's buffer after the run. Non-blocking reads end the loop when the
  // buffer is empty instead of waiting for more.
  fcntl(master, F_SETFL, O_NONBLOCK);
  while ((n = read(master, buffer, sizeof buffer)) > 0) screen.append(buffer, n);
  close(master);
  EXPECT_EQ(run.exit_code, 0);
  // Connect shows its attempt and the speed it tries, in place, until it has connected.
  EXPECT_THAT(screen,
              HasSubstr("\r\033[KConnecting to ZELVO Loader ...\r\033[K"
                        "Connecting to ZELVO Loader ... attempt 1 of 10 at 9600 baud\r\033[K"
                        "Connecting to ZELVO Loader passed!"));
}

TEST_F(CliProgramTest, CtrlCWhileProgrammingStopsSaysHowTheBoxIsLeftAndFreesThePort) {
  SimProcess sim;
  // A slow loader, so that the interrupt comes while the flash is being programmed.
  std::string pty = StartBox(sim, {"--processing-ms", "40"});
  // The update file is needed so the interrupt can arrive during programming.
  WriteFirmware();
  const auto started = std::chrono::steady_clock::now();
  // The last argument sends SIGINT once the output shows that text.
  CliRun run =
      RunCli({"update", "--port", pty}, Env(), -1, -1, {"Firmware: Programming Flash ...", SIGINT});
  const auto took = std::chrono::steady_clock::now() - started;
  // An interrupted run exits with 130, and the result line says how the box is left.
  EXPECT_EQ(run.exit_code, 130) << run.out << run.err;
  const std::string out = Untimed(run.out);
  EXPECT_THAT(out, HasSubstr("update on " + pty +
                             " failed (exit status 130): interrupted while programming the "
                             "firmware: the box has no valid firmware; run update again"));
  EXPECT_THAT(out, Not(HasSubstr("Starting firmware"))) << "nothing more is sent";
  EXPECT_THAT(out, Not(HasSubstr("Updating firmware and logic passed!")));
  // The whole update would take half a minute at this pace; it stops at once.
  EXPECT_LT(took, std::chrono::seconds(15));

  // The link was closed: the port opens again, and the box says what the result line said.
  CliRun info = RunCli({"info", "--port", pty}, Env());
  // The port opens again, so the lock was released, and the firmware shows as unknown, as the
  // result line said.
  EXPECT_EQ(info.exit_code, 0) << info.out << info.err;
  EXPECT_THAT(Untimed(info.out), HasSubstr("Firmware:       unknown (newest 1.05)\n"));
}

TEST_F(CliProgramTest, AStopRequestToSeveralBoxesStillListsEveryBox) {
  SimProcess slow;
  SimProcess quick;
  std::string slow_pty = StartBox(slow, {"--processing-ms", "40"});
  // The quick box runs at 115200 and finishes first.
  std::string quick_pty = StartBox(quick, {"--rate", "115200"});
  WriteFirmware();
  // SIGTERM to the front end alone (no terminal sends it to the boxes' processes): it passes
  // the request on, and every box, the one that passed included, is in the summary.
  CliRun run = RunCli({"update", "--port", slow_pty + "," + quick_pty, "--speed", "115200"}, Env(),
                      -1, -1, {quick_pty + ": passed", SIGTERM});
  // SIGTERM is sent once the quick box's line shows it passed. The slow box is stopped, the
  // combined status is 130, and both boxes still appear in the table.
  EXPECT_EQ(run.exit_code, 130) << run.out << run.err;
  const std::string out = Untimed(run.out);
  EXPECT_THAT(out, ContainsRegex(quick_pty + " +12345678 +passed"));
  EXPECT_THAT(out, HasSubstr("1 of 2 boxes passed."));
  EXPECT_THAT(out, HasSubstr("interrupted while"));
  // The slow box's row holds either a serial number or "-".
  EXPECT_THAT(out, ContainsRegex("\n" + slow_pty + " +[-0-9]+ +failed"));
}

// A terminal of `columns` for a run: what the program draws on it is read while it runs.
class TerminalOfWidth {
 public:
  // Sets the window size on the slave side, with the given columns and 24 rows, then starts a
  // thread that reads the master while the program runs, so the program's writes never wait on a
  // full buffer. If the pair cannot be opened, terminal_ stays -1 and no thread runs.
  explicit TerminalOfWidth(int columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    ioctl(terminal_, TIOCSWINSZ, &size);
    reader_ = std::thread([this] {
      char buffer[4096];
      // Reading ends when read returns 0 or an error, which happens once the slave side is closed.
      for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) screen_.append(buffer, n);
    });
  }
  // Screen joins the reader, so the thread is never destroyed while still joinable.
  ~TerminalOfWidth() { Screen(); }
  int terminal() const { return terminal_; }
  // Everything drawn, once the program has ended: the reader stops when the terminal closes.
  const std::string& Screen() {
    // Closing the slave side ends the reader. Each descriptor is then set to -1 and the join is
    // guarded, so a second call only returns the text.
    if (terminal_ >= 0) close(terminal_);
    terminal_ = -1;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
    return screen_;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
  std::thread reader_;
  std::string screen_;
};

// Each line that `screen` redraws in place ("\r\033[K" and its text up to the next carriage
// return or line end), without the cursor movements around it.
std::vector<std::string> Redraws(const std::string& screen) {
  std::vector<std::string> lines;
  const std::string start = "\r\033[K";
  // Each search starts one past the last match, so every "\r\033[K" starts one piece.
  for (size_t at = screen.find(start); at != std::string::npos; at = screen.find(start, at + 1)) {
    size_t from = at + start.size();
    size_t end = screen.find_first_of("\r\n", from);
    // When no carriage return or newline follows, npos makes substr take the rest of the screen.
    std::string line = screen.substr(from, end == std::string::npos ? end : end - from);
    // Cursor movements such as "\033[2A" or "\033[K" inside a piece are removed, so only the
    // visible text is measured.
    lines.push_back(std::regex_replace(line, std::regex("\033\\[[0-9]*[A-Z]"), ""));
  }
  return lines;
}

TEST_F(CliProgramTest, At60ColumnsEveryRedrawFitsWithItsBarWholeAndTheSlowLinkGetsAHint) {
  SimProcess sim;
  std::string pty = StartBox(sim, {"--processing-ms", "10"});
  WriteFirmware();
  TerminalOfWidth terminal(60);
  CliRun run = RunCli({"update", "--port", pty}, Env(), -1, terminal.terminal());
  const std::string& screen = terminal.Screen();
  EXPECT_EQ(run.exit_code, 0) << screen;
  size_t bars = 0;
  for (const std::string& piece : Redraws(screen)) {
    // Every redrawn line stays under 60 characters, so it never reaches the last column of the
    // terminal.
    EXPECT_LT(piece.size(), 60u) << piece;
    if (piece.find(" [") != std::string::npos) {
      ++bars;
      // A bar must keep its closing bracket, followed by a space or by the end of the line.
      EXPECT_THAT(piece, ContainsRegex("\\[[#.]+\\]( |$)")) << "a bar that lost its end: " << piece;
    }
  }
  // At 10 ms per request the update redraws its bar often, so more than ten bars show that
  // progress was drawn at this width.
  EXPECT_GT(bars, 10u) << screen;
  // A run at the default 9600 baud suggests the faster speed. The terminal turns each "\n" into
  // "\r\n", so the wrapped result line is matched with "\r\n".
  EXPECT_THAT(screen, HasSubstr("Hint: the link runs at 9600 baud: --speed 115200 is faster."));
  // The result line breaks between words, not where the terminal would cut it.
  EXPECT_THAT(screen, ContainsRegex("update on /dev/pts/[0-9]+ passed\\. Time [0-9]+\\.[0-9] s\\. "
                                    "The box now has\r\nfirmware 1\\.05 and logic unknown\\.\r\n"));
}

TEST_F(CliProgramTest, EraseOnSeveralBoxesConnectsNamesEachBoxThenAsksOnceAndShowsTheAnswer) {
  SimProcess first;
  SimProcess second;
  std::string first_pty = StartBox(first, {"--rate", "115200", "--serial", "AAAA1111"});
  std::string second_pty = StartBox(second, {"--rate", "115200", "--serial", "BBBB2222"});
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int keyboard = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(keyboard, 0);
  // The answer is written before the run, so it is already waiting on the program's stdin when the
  // question comes.
  ASSERT_EQ(write(master, "y\n", 2), 2);
  // The keyboard pty is passed as stdin, so the program takes the question as asked of a user.
  CliRun run = RunCli({"erase", "--port", first_pty + "," + second_pty, "--speed", "115200"}, Env(),
                      keyboard);
  close(keyboard);
  close(master);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string out = Untimed(run.out);
  EXPECT_THAT(out, HasSubstr(first_pty + ": zelvoGDB Setup: Erase Flash and EPLD? yes\n"));
  EXPECT_THAT(out, HasSubstr(second_pty + ": zelvoGDB Setup: Erase Flash and EPLD? yes\n"));
  EXPECT_THAT(out, Not(HasSubstr("(--yes)"))) << "the user answered, not --yes";
  // Both boxes connected and named before the one question; erasing only after it.
  // The ports are padded to one width: /dev/pts/9 and /dev/pts/10 may come together.
  const std::regex named_pattern("Erasing 2 of 2 boxes:\n  " + first_pty +
                                 " *  serial number AAAA1111\n  " + second_pty +
                                 " *  serial number BBBB2222\n");
  std::smatch named_match;
  // position(0) is where the list of named boxes begins in the untimed output.
  const size_t named = std::regex_search(out, named_match, named_pattern)
                           ? static_cast<size_t>(named_match.position(0))
                           : std::string::npos;
  const size_t asked = out.find("Erase Flash and EPLD? [y/N] ");
  const size_t erasing = out.find("Erasing Flash and EPLD ...");
  ASSERT_NE(named, std::string::npos) << out;
  ASSERT_NE(asked, std::string::npos) << out;
  EXPECT_LT(named, asked);
  EXPECT_LT(asked, erasing);
  // A second search from just after the first question finds none.
  EXPECT_EQ(out.find("Erase Flash and EPLD? [y/N] ", asked + 1), std::string::npos) << "asked once";
}

TEST_F(CliProgramTest, BadOptionsExitWithTwoAndHelpShowsAnExamplePerCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Each case is a usage error: exit status 2 and the given text on stderr.
  const Case cases[] = {
      {{}, "no command given"},
      {{"flash"}, "unknown command 'flash'"},
      {{"info", "--speed", "4800"}, "--speed takes"},
      {{"info", "--port", "COM20"}, "unknown port 'COM20'"},
      {{"info", "--verify"}, "--verify belongs to the update command only"},
      {{"start", "--port", "COM1,COM2"}, "start takes one port"},
  };
  for (const Case& c : cases) {
    CliRun run = RunCli(c.args, Env());
    EXPECT_EQ(run.exit_code, 2) << c.error;
    EXPECT_THAT(run.err, HasSubstr(c.error));
  }
  CliRun help = RunCli({"--help"}, Env());
  EXPECT_EQ(help.exit_code, 0);
  // The general help holds an example command line for each of these commands.
  for (const char* example :
       {"zelvogdb-cli info --port", "zelvogdb-cli update --port", "zelvogdb-cli erase --port",
        "zelvogdb-cli transmit --port", "zelvogdb-cli start --port"}) {
    EXPECT_THAT(help.out, HasSubstr(example));
  }
  // The erase command's own help shows the question and an example with --yes.
  CliRun erase_help = RunCli({"erase", "--help"}, Env());
  EXPECT_EQ(erase_help.exit_code, 0);
  EXPECT_THAT(erase_help.out, AllOf(HasSubstr("Erase Flash and EPLD? [y/N]"),
                                    HasSubstr("zelvogdb-cli erase --port /dev/ttyUSB0 --yes")));
}

TEST_F(CliProgramTest, PortsListsTheDevicesAndTheMappingAsJsonLines) {
  CliRun run = RunCli({"ports", "--json"},
                      Env({{"ZELVO_COM7", "rfc2217+tls://127.0.0.1:3001?ca=/etc/zelvo/lab.pem"}}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  bool mapping_seen = false;
  for (const JsonObject& object : JsonLines(run.out)) {
    const std::string event = JsonString(object, "event");
    // ports emits only these three kinds of event.
    EXPECT_TRUE(event == "port" || event == "mapping" || event == "hint") << event;
    if (event == "port") {
      EXPECT_THAT(JsonString(object, "path"), ::testing::StartsWith("/dev/"));
    }
    if (event == "mapping" && JsonString(object, "com") == "COM7") {
      mapping_seen = true;
      EXPECT_TRUE(JsonTrue(object, "network"));
    }
  }
  EXPECT_TRUE(mapping_seen) << run.out;

  // A mapped pty is there, though no list of serial ports names it.
  SimProcess sim;
  std::string pty = StartBox(sim);
  // A mapped pty counts as present even though no device list names it.
  CliRun mapped = RunCli({"ports"}, Env({{"ZELVO_COM1", pty}}));
  EXPECT_EQ(mapped.exit_code, 0) << mapped.err;
  EXPECT_THAT(mapped.out, HasSubstr("COM1 is mapped to " + pty + " (present"));
  EXPECT_THAT(mapped.out, Not(HasSubstr("not present")));
  // A mapping to a path that does not exist is listed as not present.
  CliRun gone = RunCli({"ports"}, Env({{"ZELVO_COM1", dir_ + "/no-such-tty"}}));
  EXPECT_THAT(gone.out, HasSubstr("COM1 is mapped to " + dir_ + "/no-such-tty (not present)"));

  // ports refuses --port with exit status 2.
  CliRun wrong = RunCli({"ports", "--port", "COM1"}, Env());
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_THAT(wrong.err, HasSubstr("ports takes --json only"));
}

TEST_F(CliProgramTest, DoctorPassesWhenNothingBlocksAConnectAndLeavesTheBoxAlone) {
  WriteFirmware();
  SimProcess sim;
  std::string pty = StartBox(sim);
  // doctor checks the COM1 mapping and the update files, and passes.
  CliRun json = RunCli({"doctor", "--json"}, Env({{"ZELVO_COM1", pty}}));
  EXPECT_EQ(json.exit_code, 0) << json.out << json.err;
  bool port_checked = false;
  bool firmware_found = false;
  std::vector<JsonObject> objects = JsonLines(json.out);
  for (const JsonObject& object : objects) {
    if (JsonString(object, "check") == "COM1") {
      port_checked = true;
      EXPECT_EQ(JsonString(object, "verdict"), "ok") << JsonString(object, "detail");
    }
    // The check names the update file, its version and the directory it was found in.
    if (JsonString(object, "check") == "firmware update") {
      firmware_found =
          JsonString(object, "detail") == "ZV9SWDGD.105 (version 1.05) in " + dir_ + "/";
    }
  }
  EXPECT_TRUE(port_checked && firmware_found) << json.out;
  ASSERT_FALSE(objects.empty());
  EXPECT_TRUE(JsonTrue(objects.back(), "passed"));
  // The box heard nothing: it still answers a Connect at once.
  CliRun info = RunCli({"info", "--port", pty}, Env());
  // The box answers a Connect at once, so doctor sent nothing to it.
  EXPECT_EQ(info.exit_code, 0) << info.out << info.err;

  // A mapped path that does not exist blocks a Connect and gives exit status 1.
  CliRun missing = RunCli({"doctor"}, Env({{"ZELVO_COM1", dir_ + "/ttyUSB7"}}));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_THAT(missing.out, ContainsRegex("blocking +COM1 +" + dir_ +
                                         "/ttyUSB7 \\(from ZELVO_COM1\\) is not present"));
  EXPECT_THAT(missing.out, HasSubstr("1 check blocks a Connect"));

  // doctor refuses --speed with exit status 2.
  CliRun wrong = RunCli({"doctor", "--speed", "9600"}, Env());
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_THAT(wrong.err, HasSubstr("doctor takes --port and --json only"));
}

}  // namespace
}  // namespace zelvo::cli
