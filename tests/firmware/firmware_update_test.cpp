#include "firmware/firmware_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "firmware/flash_block_joiner.h"
#include "firmware/update_files.h"
#include "link/request_exchange.h"
#include "link/serial_channel.h"
#include "loader/loader_commands.h"
#include "platform/files/text_file.h"
#include "platform/serial/inprocess_serial_line.h"
#include "platform/serial/port_names.h"
#include "platform/system/tick_clock.h"
#include "platform/ui/recording_feedback.h"
#include "sim/box.h"
#include "tests/firmware/scratch_directory.h"
#include "tests/firmware/srecord_text.h"
#include "tools/update_images.h"

namespace zelvo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::S3;
using testing::ScratchDirectory;
using Bytes = std::vector<uint8_t>;

constexpr const char* kErasingText = "Firmware: Erasing Flash ...";
constexpr const char* kEraseFailedText = "Firmware: Erasing Flash ... failed!";
constexpr const char* kProgrammingText = "Firmware: Programming Flash ...";
constexpr const char* kFailedText = "Firmware: Programming Flash ... failed!";
constexpr const char* kPassedText = "Firmware: Programming Flash ... passed!";

std::string Progress(unsigned percent) {
  return "Firmware: Programming Flash ... ( " + std::to_string(percent) + "% )";
}

// One ProgramFlash request as the box received it.
struct Programmed {
  uint32_t address;
  Bytes data;
  bool operator==(const Programmed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Programmed& p) {
  out << std::hex << "0x" << p.address << ":";
  for (uint8_t b : p.data) out << " " << int(b);
  return out << std::dec;
}

const Programmed kMarker = {0x01040000, {0xAA, 0x55, 0x55, 0xAA}};

// The simulated box on COM1 at 115200 baud, connected, on a virtual clock; the program's
// directory is a scratch directory for the update files.
class FirmwareUpdateTest : public ::testing::Test {
 protected:
  FirmwareUpdateTest() : ticks_(clock_), line_(box_) {
    line_.Register(platform::DevicePathForPortName("\\\\.\\COM1"));
    ResetLastProgressPercentForTesting();
  }
  ~FirmwareUpdateTest() override {
    CloseLink();
    SerialChannel::ClosePort();
    ResetLastProgressPercentForTesting();
  }

  void SetUp() override {
    ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
    ASSERT_EQ(SerialChannel::SetRate(115200), 0);
    box_.set_listen_rate(115200);
    ResetExchange();
    SerialChannel::SetOpenFlag(1);
    line_.ClearLog();
  }

  void WriteFirmware(uint16_t version, const std::string& content) {
    dir_.Write(UpdateFileName(version), content);
  }
  static std::string UpdateFileName(uint16_t version) {
    return tools::UpdateFileName(kFirmwareStem, version);
  }

  std::vector<uint32_t> Erases() const {
    std::vector<uint32_t> sectors;
    for (const sim::LoggedRequest& r : box_.requests()) {
      if (r.opcode == 'g') sectors.push_back(Be32(r.payload, 0));
    }
    return sectors;
  }
  std::vector<Programmed> Programs() const {
    std::vector<Programmed> programs;
    for (const sim::LoggedRequest& r : box_.requests()) {
      if (r.opcode != 'h') continue;
      uint16_t count = static_cast<uint16_t>(r.payload[4] << 8 | r.payload[5]);
      EXPECT_EQ(r.payload.size(), 6u + count);
      programs.push_back({Be32(r.payload, 0), Bytes(r.payload.begin() + 6, r.payload.end())});
    }
    return programs;
  }
  static uint32_t Be32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
  }
  std::vector<std::string> Texts() const { return status_.StatusTexts(); }

  platform::VirtualClock clock_{1000};
  platform::ScopedTickSource ticks_;
  sim::Box box_;
  platform::InProcessSerialLine line_;
  ScratchDirectory dir_;
  platform::RecordingFeedback status_;
};

TEST_F(FirmwareUpdateTest, GeneratedImageIsProgrammedInFileOrderAndTheMarkerLast) {
  tools::FirmwareImageOptions options;
  options.version = 105;
  auto image = tools::MakeFirmwareImage(options);
  ASSERT_TRUE(image);
  WriteFirmware(105, image->text);
  ASSERT_EQ(box_.firmware_raw_version(), 0);

  ASSERT_EQ(UpdateFirmware(105, status_), 0);

  EXPECT_THAT(Erases(), ElementsAreArray(FirmwareSectors));
  std::vector<Programmed> programs = Programs();
  ASSERT_EQ(programs.size(), image->data.size() / 32 + 1);
  for (size_t i = 0; i + 1 < programs.size(); ++i) {
    ASSERT_EQ(programs[i].address, 0x01040004u + 32 * i) << i;
  }
  EXPECT_EQ(programs.back(), kMarker);
  // Every erase comes before the first program.
  EXPECT_EQ(box_.requests()[3].opcode, 'h');
  EXPECT_EQ(box_.flash().Read(0x01040004, image->data.size()), image->data);
  EXPECT_EQ(box_.firmware_raw_version(), 0x3000 + 105);

  std::vector<std::string> expected = {kErasingText, kProgrammingText};
  for (unsigned percent = 1; percent <= 100; ++percent) expected.push_back(Progress(percent));
  expected.push_back(kPassedText);
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(LastProgressPercent(), 100);
}

TEST_F(FirmwareUpdateTest, CrLfFileProgramsExactlyWhatTheLfFileDoes) {
  tools::FirmwareImageOptions options;
  options.version = 3;
  options.size = 4000;
  options.record_bytes = 20;
  WriteFirmware(3, tools::MakeFirmwareImage(options)->text);
  options.crlf = true;
  WriteFirmware(4, tools::MakeFirmwareImage(options)->text);

  ASSERT_EQ(UpdateFirmware(3, status_), 0);
  std::vector<Programmed> fromLf = Programs();
  box_.ClearRequests();
  ASSERT_EQ(UpdateFirmware(4, status_), 0);
  EXPECT_EQ(Programs(), fromLf);
  EXPECT_EQ(status_.status(), kPassedText);
}

TEST_F(FirmwareUpdateTest, EmptyFileErasesAndProgramsTheMarkerOnly) {
  WriteFirmware(1, "");
  EXPECT_EQ(UpdateFirmware(1, status_), 0);
  EXPECT_THAT(Erases(), ElementsAreArray(FirmwareSectors));
  EXPECT_THAT(Programs(), ElementsAre(kMarker));
  EXPECT_THAT(Texts(), ElementsAre(kErasingText, kProgrammingText, kPassedText));
}

TEST_F(FirmwareUpdateTest, RecordsWithoutDataAreSkippedButShowProgress) {
  WriteFirmware(2, "S0030000FC\nS9030000FC\n");  // 11 of 22 bytes after the first line
  EXPECT_EQ(UpdateFirmware(2, status_), 0);
  EXPECT_THAT(Programs(), ElementsAre(kMarker));
  EXPECT_THAT(Texts(), ElementsAre(kErasingText, kProgrammingText, Progress(50), Progress(100),
                                   kPassedText));
}

TEST_F(FirmwareUpdateTest, RecordsArePaddedWithFfToWholeWords) {
  struct Case {
    size_t data_bytes;
    size_t programmed;
  };
  const Case cases[] = {{16, 16}, {15, 16}, {13, 16}, {3, 4}, {1, 4}, {120, 120}, {117, 120}};
  for (const Case& c : cases) {
    box_.ClearRequests();
    Bytes data(c.data_bytes);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x10 + i);
    WriteFirmware(9, S3(0x01050000, data));
    ASSERT_EQ(UpdateFirmware(9, status_), 0) << c.data_bytes;
    Bytes expected = data;
    expected.resize(c.programmed, 0xFF);
    EXPECT_THAT(Programs(), ElementsAre(Programmed{0x01050000, expected}, kMarker)) << c.data_bytes;
  }
}

TEST_F(FirmwareUpdateTest, ThreeBytesAtTheSectorStartAreProgrammedWithOnePadByte) {
  WriteFirmware(9, "S3080104000012345656\n");
  ASSERT_EQ(UpdateFirmware(9, status_), 0);
  EXPECT_THAT(Programs(), ElementsAre(Programmed{0x01040000, {0x12, 0x34, 0x56, 0xFF}}, kMarker));
}

// Lines the update stops at: after the record before them, without the record after them and
// without the marker.
TEST_F(FirmwareUpdateTest, UnusableLineStopsTheUpdateBeforeTheMarker) {
  const std::string before = S3(0x01040004, {0x30, 0x07, 1, 2});
  const std::string after = S3(0x01040008, {3, 4, 5, 6});
  std::string binary;
  for (int i = 0; i < 256; ++i) {
    char byte = static_cast<char>((i * 37) & 0xFF);  // every byte value, shuffled
    if (byte != '\x1A' && byte != '\n') binary += byte;
  }
  binary += '\n';
  std::string lastLineUnended = after.substr(0, after.size() - 1);
  const std::string badLines[] = {
      "\n",                                        // blank line
      after.substr(0, after.size() - 1) + " \n",   // trailing blank
      after.substr(0, after.size() - 1) + "\t\n",  // trailing tab
      "S3" + std::string(300, 'F') + "\n",         // longer than one read
      std::string(100000, 'S') + "\n",             // very long
      std::string("S3\0\0\0\0\0\0\0\0\n", 11),     // NUL bytes
      binary,                                      // binary junk
      "\r\r\n",                                    // a lone carriage return stays
      "S107100001020304DF\n",                      // wrong checksum
  };
  for (const std::string& bad : badLines) {
    box_.ClearRequests();
    status_.Clear();
    WriteFirmware(9, before + bad + after);
    EXPECT_EQ(UpdateFirmware(9, status_), kUpdateFileUnusable) << bad.substr(0, 40);
    EXPECT_THAT(Erases(), ElementsAreArray(FirmwareSectors));
    EXPECT_THAT(Programs(), ElementsAre(Programmed{0x01040004, {0x30, 0x07, 1, 2}}));
    EXPECT_EQ(status_.status(), kFailedText);
    EXPECT_EQ(box_.firmware_raw_version(), 0);
  }

  box_.ClearRequests();
  WriteFirmware(9, before + lastLineUnended);  // the last line lacks its line feed
  EXPECT_EQ(UpdateFirmware(9, status_), kUpdateFileUnusable);
  EXPECT_THAT(Programs(), ElementsAre(Programmed{0x01040004, {0x30, 0x07, 1, 2}}));
  EXPECT_EQ(status_.status(), kFailedText);
}

TEST_F(FirmwareUpdateTest, ByteOneAEndsTheFileAsInTextMode) {
  const std::string record = S3(0x01040004, {0x30, 0x07, 1, 2});
  WriteFirmware(9, record + "\x1A" + "garbage that is never read\n");
  EXPECT_EQ(UpdateFirmware(9, status_), 0);
  EXPECT_THAT(Programs(), ElementsAre(Programmed{0x01040004, {0x30, 0x07, 1, 2}}, kMarker));
}

TEST_F(FirmwareUpdateTest, FailingSecondEraseStopsBeforeTheThirdAndBeforeProgramming) {
  box_.faults().failing_erase_sectors = {0x01080000};
  WriteFirmware(9, S3(0x01040004, {1, 2, 3, 4}));
  EXPECT_EQ(UpdateFirmware(9, status_), kEraseFailed);
  EXPECT_THAT(Erases(), ElementsAre(0x01040000u, 0x01080000u));
  EXPECT_THAT(Programs(), IsEmpty());
  EXPECT_THAT(Texts(), ElementsAre(kErasingText, kEraseFailedText));
}

TEST_F(FirmwareUpdateTest, FailingRecordProgramStopsTheUpdate) {
  box_.faults().failing_programs = 1;
  WriteFirmware(9, S3(0x01040004, {1, 2, 3, 4}) + S3(0x01040008, {5, 6, 7, 8}));
  EXPECT_EQ(UpdateFirmware(9, status_), kProgramFailed);
  EXPECT_EQ(Programs().size(), 1u);
  // Failed at once, then the progress of that line, then failed again.
  EXPECT_THAT(Texts(),
              ElementsAre(kErasingText, kProgrammingText, kFailedText, Progress(50), kFailedText));
}

TEST_F(FirmwareUpdateTest, FailingMarkerProgramFailsTheUpdate) {
  box_.faults().failing_program_at = 0x01040000;
  WriteFirmware(9, S3(0x01040004, {1, 2, 3, 4}));
  EXPECT_EQ(UpdateFirmware(9, status_), kProgramFailed);
  EXPECT_THAT(Programs(), ElementsAre(Programmed{0x01040004, {1, 2, 3, 4}}, kMarker));
  EXPECT_EQ(status_.status(), kFailedText);
  EXPECT_EQ(box_.firmware_raw_version(), 0);
}

TEST_F(FirmwareUpdateTest, LinkFailureDuringProgrammingIsReturned) {
  box_.faults().stop_after_requests = 4;  // three erases and one record
  WriteFirmware(9, S3(0x01040004, {1, 2, 3, 4}) + S3(0x01040008, {5, 6, 7, 8}));
  EXPECT_EQ(UpdateFirmware(9, status_), kNoValidReply);
  EXPECT_EQ(status_.status(), kFailedText);
}

TEST_F(FirmwareUpdateTest, VersionWithoutFileSetsNoTextAndSendsNothing) {
  WriteFirmware(0, S3(0x01040004, {1, 2, 3, 4}));
  WriteFirmware(256, S3(0x01040004, {1, 2, 3, 4}));  // written as "ZV9SWDGD.256"
  for (uint16_t version : {0, 256, 9}) {
    EXPECT_EQ(UpdateFirmware(version, status_), kUpdateFileUnusable) << version;
  }
  EXPECT_THAT(Texts(), IsEmpty());
  EXPECT_THAT(line_.writes(), IsEmpty());
}

TEST_F(FirmwareUpdateTest, SecondUpdateInARunShowsZeroPercentAtOnce) {
  tools::FirmwareImageOptions options;
  options.size = 32 * 200;  // 200 records: every line is below a hundredth of the file
  WriteFirmware(5, tools::MakeFirmwareImage(options)->text);
  ASSERT_EQ(UpdateFirmware(5, status_), 0);
  ASSERT_EQ(LastProgressPercent(), 100);
  status_.Clear();

  ASSERT_EQ(UpdateFirmware(5, status_), 0);
  std::vector<std::string> texts = Texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[2], Progress(0));
  EXPECT_EQ(texts[3], Progress(1));
}

TEST_F(FirmwareUpdateTest, ReadErrorPassesToTheCallerAndClosesTheFile) {
  // Reading a process's memory file from offset 0 fails with an input/output error.
  std::error_code linked;
  std::filesystem::create_symlink("/proc/self/mem", dir_.path() / UpdateFileName(8), linked);
  if (linked) GTEST_SKIP() << "no file here whose reading fails: " << linked.message();
  platform::TextFile probe;
  std::string line;
  if (!probe.Open(UpdateFilePath(kFirmwareStem, 8))) GTEST_SKIP() << "cannot open the file";
  try {
    probe.ReadString(line, 255);
    GTEST_SKIP() << "reading the file does not fail here";
  } catch (const platform::FileException&) {
  }
  probe.Close();

  auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  auto before = openFiles();
  EXPECT_THROW(UpdateFirmware(8, status_), platform::FileException);
  EXPECT_EQ(openFiles(), before);
  EXPECT_EQ(status_.status(), kProgrammingText);
}

TEST(ShowProgressPercentTest, ShowsOnlyANewPercentage) {
  ResetLastProgressPercentForTesting();
  platform::RecordingFeedback status;
  const std::string format = "Firmware: Programming Flash ... ( %u%% )";
  ShowProgressPercent(1000, 5, format, status);  // 0 %: as last shown
  ShowProgressPercent(1000, 430, format, status);
  ShowProgressPercent(1000, 439, format, status);  // still 43
  ShowProgressPercent(1000, 440, format, status);
  ShowProgressPercent(3, 1, format, status);  // 33.3 -> 33
  ShowProgressPercent(1000, 1000, format, status);
  EXPECT_THAT(status.StatusTexts(),
              ElementsAre(Progress(43), Progress(44), Progress(33), Progress(100)));
  EXPECT_EQ(LastProgressPercent(), 100);
  ResetLastProgressPercentForTesting();
  EXPECT_EQ(LastProgressPercent(), 0);
}

TEST(ShowProgressPercentTest, FormatTakesOnlyItsPercentage) {
  ResetLastProgressPercentForTesting();
  platform::RecordingFeedback status;
  ShowProgressPercent(4, 1, "%s %d %u%% %", status);
  ShowProgressPercent(0, 0, "[%u]", status);      // an empty file counts as complete
  ShowProgressPercent(100, 70000, "%u", status);  // 70000 as 16 bits
  EXPECT_THAT(status.StatusTexts(), ElementsAre("%s %d 25% %", "[100]", "4464"));
  ResetLastProgressPercentForTesting();
}

// ---- The update in blocks ----

// The same file through both ways of programming, each on a freshly cleared box.
class BlockUpdateTest : public FirmwareUpdateTest {
 protected:
  struct Outcome {
    int code = 0;
    std::vector<std::string> texts;
    Bytes flash;
    std::vector<Programmed> programs;
  };

  Outcome Run(uint16_t version, FirmwareWriteMode mode) {
    box_.flash().Clear();
    box_.ClearRequests();
    status_.Clear();
    ResetLastProgressPercentForTesting();
    Outcome outcome;
    outcome.code = UpdateFirmware(version, status_, mode);
    outcome.texts = Texts();
    outcome.flash = box_.flash().contents();
    outcome.programs = Programs();
    return outcome;
  }
  Outcome RecordByRecord(uint16_t version) {
    return Run(version, FirmwareWriteMode::kRecordByRecord);
  }
  Outcome InBlocks(uint16_t version) { return Run(version, FirmwareWriteMode::kBlocks); }

  static bool HasMarker(const Outcome& o) {
    return o.flash[kFirmwareMarkerAddress - sim::FlashMemory::kBase] == 0xAA;
  }
  static long Failures(const Outcome& o) {
    return std::count(o.texts.begin(), o.texts.end(), kFailedText);
  }
};

// `count` data bytes from `first` on, every one different from its neighbours.
Bytes Data(size_t count, uint8_t first) {
  Bytes data(count);
  for (size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(first + 7 * i);
  return data;
}

// Records in every layout the joining has to get right, in one file: runs, gaps, jumps back,
// overlaps (the box keeps old AND new), data under a short record's padding, a record across a
// 16 KiB boundary, runs longer than one block, S1-S3 headers and end records.
std::string IrregularFile() {
  std::string text = "S00600004844521B\n";
  text += S3(0x01040010, Data(32, 1));
  text += S3(0x01040030, Data(30, 2));  // padded to 32
  text += S3(0x0104004E, Data(4, 3));   // its first two bytes under that padding
  text += S3(0x01040100, Data(16, 4));  // a gap
  text += S3(0x010400F0, Data(16, 5));  // back, and right before the previous one
  text += S3(0x01040108, Data(16, 6));  // over the second half of 0x01040100
  text += S3(0x01043FD0, Data(32, 7));
  text += S3(0x01043FF0, Data(32, 8));  // across 0x01044000
  text += S3(0x01044010, Data(32, 9));
  for (uint32_t i = 0; i < 40; ++i) text += S3(0x01050000 + 120 * i, Data(120, uint8_t(i)));
  text += S3(0x01050000 + 120 * 40, Data(1, 10));
  text += S3(0x01060000, Data(3, 11));
  text += S3(0x01060003, Data(3, 12));  // under the padding of the one before
  for (uint32_t i = 0; i < 60; ++i) text += S3(0x01080000 + 32 * i, Data(32, uint8_t(3 * i)));
  text += S3(0x0107FFF0, Data(16, 13));  // back, right before the sector start
  return text + "S70500000000FA\n";
}

TEST_F(BlockUpdateTest, LeavesTheFlashOfTheRecordByRecordUpdateInFewerRequests) {
  tools::FirmwareImageOptions options;
  options.version = 1;
  options.size = 64 * 1024;
  WriteFirmware(1, tools::MakeFirmwareImage(options)->text);
  options.version = 2;
  options.size = 20000;
  options.record_bytes = 120;
  WriteFirmware(2, tools::MakeFirmwareImage(options)->text);
  options.version = 3;
  options.size = 3000;
  options.record_bytes = 16;
  options.record_type = '2';
  options.address = 0x00F00000;  // S2 records: below the flash, so the box refuses them
  WriteFirmware(3, tools::MakeFirmwareImage(options)->text);
  WriteFirmware(4, IrregularFile());

  for (uint16_t version : {1, 2, 4}) {
    const Outcome expected = RecordByRecord(version);
    const Outcome actual = InBlocks(version);
    ASSERT_EQ(expected.code, 0) << version;
    EXPECT_EQ(actual.code, 0) << version;
    EXPECT_TRUE(actual.flash == expected.flash) << version;
    EXPECT_TRUE(HasMarker(actual)) << version;
    EXPECT_EQ(actual.texts, expected.texts) << version;
    EXPECT_EQ(actual.programs.back(), kMarker) << version;
    EXPECT_LT(actual.programs.size() * 4, expected.programs.size()) << version;
    for (const Programmed& p : actual.programs) {
      EXPECT_LE(p.data.size(), kMaxProgramBlockBytes);
      EXPECT_EQ(p.data.size() % 4, 0u);
    }
  }
  // 64 KiB in records of 32 from 0x01040004: in each 16 KiB, 511 records in blocks of 46 (12
  // blocks) and the record across its end alone; then the marker.
  EXPECT_EQ(InBlocks(1).programs.size(), 4u * 13 + 1);

  // A box that refuses the records refuses the first block in the same way.
  const Outcome expected = RecordByRecord(3);
  const Outcome actual = InBlocks(3);
  EXPECT_EQ(expected.code, kProgramFailed);
  EXPECT_EQ(actual.code, kProgramFailed);
  EXPECT_EQ(actual.texts.back(), kFailedText);
  EXPECT_TRUE(actual.flash == expected.flash);
}

TEST_F(BlockUpdateTest, AFailingBlockInTheMiddleFailsAsAFailingRecordDoes) {
  tools::FirmwareImageOptions options;
  options.version = 5;
  options.size = 16 * 1024;
  const tools::FirmwareImage image = *tools::MakeFirmwareImage(options);
  WriteFirmware(5, image.text);
  box_.faults().failing_program_at = 0x01042010;

  const Outcome expected = RecordByRecord(5);
  box_.faults().failing_program_at = 0x01042010;
  const Outcome actual = InBlocks(5);
  EXPECT_EQ(expected.code, kProgramFailed);
  EXPECT_EQ(actual.code, kProgramFailed);
  for (const Outcome* o : {&expected, &actual}) {
    // Failed at once and again at the end; never passed; no marker.
    EXPECT_EQ(o->texts.back(), kFailedText);
    EXPECT_EQ(Failures(*o), 2);
    EXPECT_EQ(std::count(o->texts.begin(), o->texts.end(), kPassedText), 0);
    EXPECT_FALSE(HasMarker(*o));
  }
  // Everything before the failing block is in flash, nothing from it on.
  const Programmed& failed = actual.programs.back();
  EXPECT_LE(failed.address, 0x01042010u);
  EXPECT_GT(failed.address + failed.data.size(), 0x01042010u);
  const size_t before = failed.address - image.address;
  const size_t base = image.address - sim::FlashMemory::kBase;
  EXPECT_TRUE(
      std::equal(image.data.begin(), image.data.begin() + before, actual.flash.begin() + base));
  EXPECT_TRUE(std::all_of(actual.flash.begin() + base + before, actual.flash.end(),
                          [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(BlockUpdateTest, BadFilesFailAtTheSameLineWithTheSameTextsAndFlash) {
  std::string run;
  for (uint32_t i = 0; i < 10; ++i) run += S3(0x01040004 + 32 * i, Data(32, uint8_t(i)));
  const std::string after = S3(0x01040004 + 320, Data(32, 99));
  const std::string badLines[] = {
      "\n",                                       // blank line
      after.substr(0, after.size() - 1) + " \n",  // trailing blank
      "S3" + std::string(300, 'F') + "\n",        // longer than one read
      std::string("S3\0\0\0\0\0\0\0\0\n", 11),    // NUL bytes
      "\r\r\n",                                   // a lone carriage return stays
      "S107100001020304DF\n",                     // wrong checksum
      after.substr(0, after.size() - 1),          // the last line lacks its line feed
  };
  for (const std::string& bad : badLines) {
    WriteFirmware(6, run + bad + after);
    const Outcome expected = RecordByRecord(6);
    const Outcome actual = InBlocks(6);
    EXPECT_EQ(expected.code, kUpdateFileUnusable);
    EXPECT_EQ(actual.code, kUpdateFileUnusable);
    EXPECT_EQ(actual.texts, expected.texts) << bad.substr(0, 40);
    EXPECT_TRUE(actual.flash == expected.flash) << bad.substr(0, 40);
    EXPECT_FALSE(HasMarker(actual));
    // The run before the bad line went in one block.
    EXPECT_THAT(actual.programs,
                ElementsAre(Programmed{0x01040004, Bytes(expected.flash.begin() + 0x40004,
                                                         expected.flash.begin() + 0x40004 + 320)}));
  }

  // The records held back fail as they are programmed before the stop: the box's code, not the
  // file's, as record by record.
  WriteFirmware(6, run + "\n");
  box_.faults().failing_program_at = 0x01040004 + 100;
  const Outcome expected = RecordByRecord(6);
  box_.faults().failing_program_at = 0x01040004 + 100;
  const Outcome actual = InBlocks(6);
  EXPECT_EQ(expected.code, kProgramFailed);
  EXPECT_EQ(actual.code, kProgramFailed);
  EXPECT_EQ(actual.texts.back(), kFailedText);
  EXPECT_EQ(Failures(actual), 2);
  EXPECT_FALSE(HasMarker(actual));
}

// What the box was asked, in order: an opcode and an address each.
std::vector<std::pair<uint8_t, uint32_t>> Asked(const sim::Box& box) {
  std::vector<std::pair<uint8_t, uint32_t>> asked;
  for (const sim::LoggedRequest& r : box.requests()) {
    uint32_t address = r.payload.size() >= 4
                           ? uint32_t{r.payload[0]} << 24 | uint32_t{r.payload[1]} << 16 |
                                 uint32_t{r.payload[2]} << 8 | r.payload[3]
                           : 0;
    asked.emplace_back(r.opcode, address);
  }
  return asked;
}

TEST_F(BlockUpdateTest, ALoaderThatDoesNotTakeLargeBlocksGetsTheFileRecordByRecordAfterOneCheck) {
  constexpr const char* kNotTakenText =
      "Firmware: The loader does not take large blocks, programming record by record ...";
  tools::FirmwareImageOptions options;
  options.version = 7;
  options.size = 4096;
  WriteFirmware(7, tools::MakeFirmwareImage(options)->text);
  const Outcome standard = RecordByRecord(7);
  const auto standard_asked = Asked(box_);
  ASSERT_EQ(standard.code, 0);

  struct Case {
    const char* what;
    void (*set)(sim::Faults&);
    bool read_back;  // the block was taken, so it is read back
  };
  const Case cases[] = {
      {"refuses blocks over 256 bytes", [](sim::Faults& f) { f.max_transfer_bytes = 256; }, false},
      {"answers 0 but keeps 256 bytes", [](sim::Faults& f) { f.keeps_block_bytes = 256; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box_.faults() = {};
    c.set(box_.faults());
    const Outcome actual = InBlocks(7);
    EXPECT_EQ(actual.code, 0);
    EXPECT_TRUE(actual.flash == standard.flash);
    EXPECT_EQ(box_.firmware_raw_version(), 0x3007);
    // Erased, the one block, its read-back when it was taken, then nothing but the standard
    // update from its erase on.
    auto expected_asked = decltype(standard_asked){
        {'g', 0x01040000}, {'g', 0x01080000}, {'g', 0x010C0000}, {'h', 0x01040004}};
    if (c.read_back) expected_asked.push_back({'e', 0x01040004});
    expected_asked.insert(expected_asked.end(), standard_asked.begin(), standard_asked.end());
    EXPECT_EQ(Asked(box_), expected_asked);
    EXPECT_GT(actual.programs[0].data.size(), 256u);
    // Said once, with no failure, and followed by the standard update's own texts.
    ASSERT_EQ(std::count(actual.texts.begin(), actual.texts.end(), kNotTakenText), 1);
    EXPECT_EQ(Failures(actual), 0);
    const auto said = std::find(actual.texts.begin(), actual.texts.end(), kNotTakenText);
    EXPECT_EQ(std::vector<std::string>(said + 1, actual.texts.end()), standard.texts);
  }

  // A loader that takes the block reads it back once, and nothing else is added.
  box_.faults() = {};
  InBlocks(7);
  const auto asked = Asked(box_);
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](auto& a) { return a.first == 'e'; }), 1);
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](auto& a) { return a.first == 'g'; }), 3);
  EXPECT_EQ(asked[4], std::make_pair(uint8_t{'e'}, uint32_t{0x01040004}));
}

TEST_F(BlockUpdateTest, AFailingBlockShowsTheTextsOfRecordByRecordFailingAtItsFirstRecord) {
  tools::FirmwareImageOptions options;
  options.version = 8;
  options.size = 64 * 1024;
  WriteFirmware(8, tools::MakeFirmwareImage(options)->text);
  // Each block of the file fails in turn at its first byte: the second, one in the middle and
  // the last (before the marker).
  const std::vector<Programmed> blocks = InBlocks(8).programs;
  ASSERT_GT(blocks.size(), 20u);
  for (size_t index : {size_t{1}, blocks.size() / 2, blocks.size() - 2}) {
    const uint32_t failing = blocks[index].address;
    SCOPED_TRACE(failing);
    box_.faults().failing_program_at = failing;
    const Outcome expected = RecordByRecord(8);
    box_.faults().failing_program_at = failing;
    const Outcome actual = InBlocks(8);
    ASSERT_EQ(actual.programs.size(), index + 1);
    EXPECT_EQ(expected.code, kProgramFailed);
    EXPECT_EQ(actual.code, kProgramFailed);
    EXPECT_EQ(actual.texts, expected.texts);
    EXPECT_TRUE(actual.flash == expected.flash);
  }
}

class EraseAllFlashTest : public FirmwareUpdateTest {};

TEST_F(EraseAllFlashTest, ErasesEverySectorInOrder) {
  box_.flash().Store(0x01008000, Bytes{1, 2, 3}.data(), 3);
  EXPECT_EQ(EraseAllFlash(), 0);
  EXPECT_THAT(Erases(), ElementsAreArray(AllFlashSectors));
  EXPECT_EQ(box_.flash().At(0x01008000), 0xFF);
  EXPECT_THAT(Texts(), IsEmpty());
}

TEST_F(EraseAllFlashTest, StopsAtTheFirstFailingSector) {
  box_.faults().failing_erase_sectors = {0x01010000};
  EXPECT_EQ(EraseAllFlash(), kEraseFailed);
  EXPECT_THAT(Erases(), ElementsAre(0x01008000u, 0x0100C000u, 0x01010000u));
}

TEST(EraseAllFlashWithoutLinkTest, ReportsTheExchangesCode) {
  CloseLink();
  EXPECT_EQ(EraseAllFlash(), kNotConnected);
}

}  // namespace
}  // namespace zelvo
