/*
 * Tests the logic-device update and erase sequences against the simulated box, along with the
 * helpers that build the signature text and choose the JEDEC file stem. The sequence fixture makes
 * a temporary directory act as the program's own, and each test writes its JEDEC files there. It
 * also preloads the box with a fuse map that differs from PatternFuseMap at character 7 of every
 * row, so BoxHolds can tell an untouched device from a freshly programmed one. Each test checks
 * the requests the box received and their order, the messages shown, what the device holds
 * afterward, and that the wait cursor returns to the command's level.
 */
#include "logic/logic_sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/ues_bit_string.h"
#include "platform/files/exe_dir.h"
#include "platform/files/text_file.h"
#include "tests/logic/jedec_test_file.h"
#include "tests/logic/logic_box_fixture.h"

namespace zelvo {
namespace {

using testing::JedecText;
using testing::LogicBoxTest;
using testing::PatternFuseMap;
using testing::TempDir;
using Strings = std::vector<std::string>;

constexpr const char* kCommFailed = "Communication with ZELVO failed!";
constexpr const char* kUnknownDevice = "Logic: Unknown ispLSI device type!";

TEST(LogicUesTextTest, SignsWithTheThreeDigitVersion) {
  EXPECT_EQ(LogicUesText(12), "B6001E>012");
  EXPECT_EQ(LogicUesText(1), "B6001E>001");
  EXPECT_EQ(LogicUesText(255), "B6001E>255");
  EXPECT_EQ(LogicUesText(0), "B6001E>000");
  // A version above 255 is not printed as given: 256 gives "000", the same as 0.
  EXPECT_EQ(LogicUesText(256), "B6001E>000");
}

TEST(LogicFileStemTest, TenCharacterSerialEndingInCSelectsTheOtherStem) {
  const std::pair<std::string, std::string> cases[] = {
      {"123456789C", "SWDJED21"}, {"ABCDEFGHIC", "SWDJED21"},  {"123456789D", "SWDJED20"},
      {"123456789c", "SWDJED20"}, {"12345678", "SWDJED20"},    {"1234567C", "SWDJED20"},
      {"12345678C", "SWDJED20"},  {"1234567890C", "SWDJED20"}, {"C", "SWDJED20"},
      {"", "SWDJED20"},           {"C123456789", "SWDJED20"},
  };
  // Only exactly ten characters ending in an uppercase 'C' select SWDJED21. A lowercase 'c',
  // lengths of 8, 9 or 11, and a leading 'C' all stay with SWDJED20.
  for (const auto& [serial, stem] : cases) EXPECT_EQ(LogicFileStem(serial), stem) << serial;
}

// The box on the line, and an update directory taken as the program's own.
class LogicSequencesTest : public LogicBoxTest {
 protected:
  LogicSequencesTest() {
    // JEDEC files are then looked up in dir_; the destructor resets this to an empty path.
    platform::SetExecutableDirectoryForTesting(dir_.path());
    // The box as it comes: a device programmed with an older fuse map.
    old_map_ = PatternFuseMap();
    // Flipping one character in every row makes each row differ from the pattern.
    for (std::string& row : old_map_.rows) row[7] = row[7] == '0' ? '1' : '0';
    StoreInBox(old_map_);
  }
  ~LogicSequencesTest() override { platform::SetExecutableDirectoryForTesting(""); }

  // The requests of a full update: access on, device check, erase, every row programmed, the
  // signature written, every row read back, the signature read, access off.
  static Strings FullUpdateRequests() {
    Strings requests = {"i1", "j", "p"};
    // "l<row>" is the programming request of every row from 0 to kFuseRowCount - 1.
    for (int row = 0; row < kFuseRowCount; ++row) requests.push_back("l" + std::to_string(row));
    requests.push_back("n");
    for (int row = 0; row < kFuseRowCount; ++row) requests.push_back("k" + std::to_string(row));
    requests.push_back("m");
    requests.push_back("i0");
    return requests;
  }

  TempDir dir_;
  FuseMap old_map_;
};

TEST_F(LogicSequencesTest, UpdateProgramsVerifiesAndSignsTheDevice) {
  const FuseMap map = PatternFuseMap();
  dir_.Write("SWDJED20.012", JedecText(map));
  // Version 12 picks the ".012" file and the "B6001E>012" signature; an eight-character serial
  // picks the SWDJED20 stem.
  EXPECT_TRUE(LogicUpdateSequence(12, "12345678", feedback_));
  EXPECT_EQ(Requests(), FullUpdateRequests());
  EXPECT_TRUE(BoxHolds(map));
  EXPECT_EQ(box_.logic().signature(), UesBitString("B6001E>012"));
  EXPECT_FALSE(box_.logic().access());
  EXPECT_TRUE(feedback_.MessageTexts().empty());
  // The last status shows verifying at 99%, and no status ever reaches 100%.
  EXPECT_EQ(feedback_.status(), "Logic: Verifying ... ( 99% )");
  const Strings statuses = feedback_.StatusTexts();
  EXPECT_EQ(statuses.front(), "Logic: Reading JEDEC File ...");
  for (const std::string& text : statuses) EXPECT_EQ(text.find("100%"), std::string::npos);
  ExpectCursorBalanced();
}

TEST_F(LogicSequencesTest, BoxWithSerialEndingInCGetsTheOtherFile) {
  FuseMap other = PatternFuseMap();
  for (std::string& row : other.rows) row[0] = row[0] == '0' ? '1' : '0';
  dir_.Write("SWDJED20.012", JedecText(PatternFuseMap()));
  dir_.Write("SWDJED21.012", JedecText(other));
  EXPECT_TRUE(LogicUpdateSequence(12, "123456789C", feedback_));
  EXPECT_TRUE(BoxHolds(other));
  EXPECT_EQ(box_.logic().signature(), UesBitString("B6001E>012"));
  ExpectCursorBalanced();
}

TEST_F(LogicSequencesTest, MissingFileOfTheOtherStemTouchesNothing) {
  dir_.Write("SWDJED20.012", JedecText(PatternFuseMap()));
  // The serial selects SWDJED21.012, which is missing; the existing SWDJED20.012 is not used
  // instead.
  EXPECT_FALSE(LogicUpdateSequence(12, "123456789C", feedback_));
  EXPECT_EQ(feedback_.MessageTexts(), Strings{"Logic: Cannot open JEDEC file!"});
  EXPECT_EQ(Requests(), Strings{"i0"});  // access off all the same; nothing erased
  EXPECT_TRUE(BoxHolds(old_map_));
  EXPECT_EQ(feedback_.status(), "Logic: Reading JEDEC File ...");
  ExpectCursorBalanced();
}

TEST_F(LogicSequencesTest, UnreadableFileThenSilentBoxShowsBothMessages) {
  box_.faults().silent = true;
  // There is no file for version 7, and the access-off request then gets no answer, so both
  // failures are reported.
  EXPECT_FALSE(LogicUpdateSequence(7, "12345678", feedback_));
  EXPECT_EQ(feedback_.MessageTexts(), (Strings{"Logic: Cannot open JEDEC file!", kCommFailed}));
  ExpectCursorBalanced();
}

TEST_F(LogicSequencesTest, BadFileStopsBeforeTheBoxIsTouched) {
  // A header followed by one 60-fuse line fails as a bad row while the file is read, before any
  // request but access off.
  dir_.Write("SWDJED20.012", "*L00000\n" + std::string(60, '0') + "\n");
  EXPECT_FALSE(LogicUpdateSequence(12, "12345678", feedback_));
  EXPECT_EQ(feedback_.MessageTexts(), Strings{"Illegal JEDEC file format!"});
  EXPECT_EQ(Requests(), Strings{"i0"});
  EXPECT_TRUE(BoxHolds(old_map_));
  ExpectCursorBalanced();
}

TEST_F(LogicSequencesTest, UnknownDeviceTypeIsNotErased) {
  dir_.Write("SWDJED20.012", JedecText(PatternFuseMap()));
  // Device type 18 is not recognised, so the sequence stops after the device check, with no erase.
  box_.set_device_type(18);
  EXPECT_FALSE(LogicUpdateSequence(12, "12345678", feedback_));
  EXPECT_EQ(feedback_.MessageTexts(), Strings{kUnknownDevice});
  EXPECT_EQ(Requests(), (Strings{"i1", "j", "i0"}));
  EXPECT_TRUE(BoxHolds(old_map_));
  EXPECT_FALSE(box_.logic().access());
  ExpectCursorBalanced();
}

TEST_F(LogicSequencesTest, LinkFailureAtRow50EndsWithAccessOff) {
  dir_.Write("SWDJED20.012", JedecText(PatternFuseMap()));
  // Only row 50's programming request is lost, together with its retries.
  LoseRequests('l', 50);
  EXPECT_FALSE(LogicUpdateSequence(12, "12345678", feedback_));
  EXPECT_EQ(feedback_.MessageTexts(), Strings{kCommFailed});
  EXPECT_EQ(feedback_.status(), "Logic: Programming ... ( 37% )");
  Strings expected = {"i1", "j", "p"};
  for (int row = 0; row < 50; ++row) expected.push_back("l" + std::to_string(row));
  expected.push_back("i0");
  EXPECT_EQ(Requests(), expected);  // no later row, no signature, no read-back
  EXPECT_FALSE(box_.logic().access());
  ExpectCursorBalanced();
}

TEST_F(LogicSequencesTest, VerificationFailureEndsWithAccessOff) {
  dir_.Write("SWDJED20.012", JedecText(PatternFuseMap()));
  // Every step runs, and the signature read back then fails to match.
  box_.faults().signature_reads_differently = true;
  EXPECT_FALSE(LogicUpdateSequence(12, "12345678", feedback_));
  EXPECT_EQ(feedback_.MessageTexts(), Strings{"Logic: UES verify failed!"});
  EXPECT_EQ(feedback_.status(), "Logic: Verifying ... ( 99% )");
  EXPECT_EQ(Requests(), FullUpdateRequests());
  ExpectCursorBalanced();
}

TEST_F(LogicSequencesTest, FailedAccessOffDoesNotChangeASuccess) {
  const FuseMap map = PatternFuseMap();
  dir_.Write("SWDJED20.012", JedecText(map));
  // Losing only access off still shows a communication failure, yet the update counts as done.
  LoseRequests('i', 0);
  EXPECT_TRUE(LogicUpdateSequence(12, "12345678", feedback_));
  EXPECT_EQ(feedback_.MessageTexts(), Strings{kCommFailed});
  EXPECT_TRUE(BoxHolds(map));
  ExpectCursorBalanced();
}

TEST_F(LogicSequencesTest, ReadErrorPassesOnAfterAccessOff) {
  // The read error is raised only after the access-off request has been sent.
  EXPECT_THROW(LogicUpdateFromFile("/proc/self/mem", "B6001E>012", feedback_),
               platform::FileException);
  EXPECT_EQ(Requests(), Strings{"i0"});
  ExpectCursorBalanced();
}

struct EraseCase {
  const char* name;
  void (*arrange)(sim::Box&);
  uint8_t lostOpcode;  // 0: nothing lost
  bool passed;
  Strings requests;  // as they reached the box
  Strings messages;
  bool erased;
};

void PrintTo(const EraseCase& c, std::ostream* os) {
  *os << c.name;
}

class LogicEraseSequenceTest : public LogicSequencesTest,
                               public ::testing::WithParamInterface<EraseCase> {};

TEST_P(LogicEraseSequenceTest, ErasesAfterTheDeviceCheckAndAlwaysSwitchesAccessOff) {
  const EraseCase& c = GetParam();
  if (c.arrange != nullptr) c.arrange(box_);
  if (c.lostOpcode != 0) LoseRequests(c.lostOpcode);
  EXPECT_EQ(LogicEraseSequence(feedback_), c.passed);
  EXPECT_EQ(Requests(), c.requests);
  EXPECT_EQ(feedback_.MessageTexts(), c.messages);
  // An erased row reads as 240 '1's; an untouched row still holds the older map.
  EXPECT_EQ(box_.logic().row(0), c.erased ? std::string(240, '1') : old_map_.rows[0]);
  ExpectCursorBalanced();
}

void Type18(sim::Box& box) {
  box.set_device_type(18);
}
void DropAccessOnReplies(sim::Box& box) {
  // With this fault the access-on request reaches the box three times before access off, as the
  // AccessOnUnanswered case expects.
  box.faults().drop_replies = {3, 'i'};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogicEraseSequenceTest,
    ::testing::Values(
        EraseCase{"Passes", nullptr, 0, true, {"i1", "j", "p", "i0"}, {}, true},
        EraseCase{"UnknownType", Type18, 0, false, {"i1", "j", "i0"}, {kUnknownDevice}, false},
        EraseCase{"EraseLost", nullptr, 'p', false, {"i1", "j", "i0"}, {kCommFailed}, false},
        EraseCase{"AccessOnUnanswered",
                  DropAccessOnReplies,
                  0,
                  false,
                  {"i1", "i1", "i1", "i0"},
                  {kCommFailed},
                  false},
        EraseCase{"AccessLost", nullptr, 'i', false, {}, {kCommFailed, kCommFailed}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvo
