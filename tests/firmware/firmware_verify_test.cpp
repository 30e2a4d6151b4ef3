/*
 * Tests VerifyFirmware against a simulated box whose flash was written by a real firmware update
 * in SetUp, so each test starts from flash that matches its file. Each test then changes the
 * flash, the file or the box's replies. It checks the VerifyOutcome fields and the status texts
 * that the verify reports through RecordingFeedback.
 */
#include "firmware/firmware_verify.h"

#include <gtest/gtest.h>

#include "firmware/firmware_update.h"
#include "platform/ui/recording_feedback.h"
#include "tests/firmware/srecord_text.h"
#include "tests/support/box_fixture.h"
#include "tests/support/update_dir.h"

namespace zelvo {
namespace {

// A box on COM1 holding what the update of firmware 1.05 (2 KiB) wrote into it.
class FirmwareVerifyTest : public zelvo::testing::BoxFixture {
 protected:
  void SetUp() override {
    // The image is built before Connect and the update, so image_ holds the bytes and start
    // address that the tests compare the flash against.
    image_ = updates_.Firmware(105, 2048);
    Connect();
    platform::RecordingFeedback update_status;
    // The update must succeed; otherwise every later test would be checking a flash that never
    // matched the file.
    ASSERT_EQ(UpdateFirmware(105, update_status), 0);
  }

  zelvo::testing::UpdateDir updates_;
  tools::FirmwareImage image_;
  platform::RecordingFeedback status_;
};

TEST_F(FirmwareVerifyTest, WhatTheUpdateWroteReadsBackEqual) {
  VerifyOutcome outcome = VerifyFirmware(105, status_);
  EXPECT_EQ(outcome.status, VerifyStatus::kEqual);
  // The count follows the image's record size: 2048 bytes in 32-byte records gives 64.
  EXPECT_EQ(outcome.records, 2048u / 32);
  std::vector<std::string> texts = status_.StatusTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Verifying firmware ...");
  EXPECT_EQ(texts.back(), "Verifying firmware ... passed!");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Verifying firmware ... ( 50% )"), texts.end());
}

TEST_F(FirmwareVerifyTest, TheFirstDifferenceIsReportedByItsAddress) {
  const uint32_t address = image_.address + 1000;
  // Inverting each byte makes both differ from the image whatever it holds; only the first
  // difference, at offset 1000, is reported.
  const uint8_t wrong[] = {static_cast<uint8_t>(~image_.data[1000]),
                           static_cast<uint8_t>(~image_.data[1001])};
  box_.flash().Store(address, wrong, sizeof wrong);
  VerifyOutcome outcome = VerifyFirmware(105, status_);
  EXPECT_EQ(outcome.status, VerifyStatus::kDiffers);
  EXPECT_EQ(outcome.address, address);
  EXPECT_EQ(outcome.expected, image_.data[1000]);
  EXPECT_EQ(outcome.actual, wrong[0]);
  EXPECT_EQ(status_.status(), "Verifying firmware ... failed!");
}

TEST_F(FirmwareVerifyTest, AMissingMarkerIsADifference) {
  const uint8_t blank[] = {0xFF};
  // One byte at the marker is overwritten with 0xFF. The verify counts the marker as part of what
  // the update leaves, expecting 0x55 there.
  box_.flash().Store(kFirmwareMarkerAddress + 2, blank, 1);
  VerifyOutcome outcome = VerifyFirmware(105, status_);
  EXPECT_EQ(outcome.status, VerifyStatus::kDiffers);
  EXPECT_EQ(outcome.address, kFirmwareMarkerAddress + 2);
  EXPECT_EQ(outcome.expected, 0x55);
}

TEST_F(FirmwareVerifyTest, NoFileOrNoReplyIsNoPass) {
  // No file for 106 was written to updates_, so nothing is read from the box and the outcome is
  // kFileUnusable.
  EXPECT_EQ(VerifyFirmware(106, status_).status, VerifyStatus::kFileUnusable);
  EXPECT_EQ(status_.status(), "Verifying firmware ... failed!");

  // With the box's replies dropped, the read fails on its first request, which is at the image's
  // start address, and a nonzero code comes back.
  box_.faults().drop_replies = {100, 'e'};
  VerifyOutcome outcome = VerifyFirmware(105, status_);
  EXPECT_EQ(outcome.status, VerifyStatus::kReadFailed);
  EXPECT_EQ(outcome.address, image_.address);
  EXPECT_NE(outcome.code, 0);
}

// Files whose writes overlap: the read-back expects at every address what the writes leave
// there, in file order, each ANDed over the erased flash, after the standard and the fast update.
TEST_F(FirmwareVerifyTest, ExpectsWhatTheWritesInFileOrderLeave) {
  using zelvo::testing::S3;
  struct Case {
    const char* what;
    std::string records;
    uint32_t at;       // an address where the file's own bytes and the flash's differ
    uint8_t expected;  // what the flash holds there
  };
  // Expected bytes are ANDs over erased 0xFF. Case one: padding 0xFF at 0x01040006, then 0x56
  // there, gives 0xFF & 0x56 = 0x56. Case two: 0xF0, then 0x3F, gives 0x30.
  const Case cases[] = {
      {"padding under later data",
       S3(0x01040004, {0x30, 0x07}) + S3(0x01040006, {0x56, 0x78, 0x9A, 0xBC}), 0x01040006, 0x56},
      {"a record written twice",
       S3(0x01040004, {0x30, 0x07, 0xF0, 0x3C}) + S3(0x01040004, {0x30, 0x07, 0x3F, 0x35}),
       0x01040006, 0x30},
      {"a gap and a jump back over padding",
       S3(0x01040004, {0x30, 0x07}) + S3(0x01041000, {0x11, 0x22, 0x33, 0x44}) +
           S3(0x01040006, {0xA5}),
       0x01040007, 0xFF},
  };
  for (const Case& c : cases) {
    for (FirmwareWriteMode mode :
         {FirmwareWriteMode::kRecordByRecord, FirmwareWriteMode::kBlocks}) {
      SCOPED_TRACE(std::string(c.what) + (mode == FirmwareWriteMode::kBlocks ? ", fast" : ""));
      // Each pass writes file 107 again, wrapping the case's records in a header and a terminator
      // line.
      updates_.Write(tools::UpdateFileName("ZV9SWDGD", 107),
                     "S00600004844521B\n" + c.records + "S70500000000FA\n");
      platform::RecordingFeedback update_status;
      ASSERT_EQ(UpdateFirmware(107, update_status, mode), 0);
      ASSERT_EQ(box_.flash().At(c.at), c.expected);
      // Clearing the status first makes the checked final text come from this verify alone.
      status_.Clear();
      VerifyOutcome outcome = VerifyFirmware(107, status_);
      EXPECT_EQ(outcome.status, VerifyStatus::kEqual)
          << std::hex << outcome.address << ": " << int(outcome.expected) << " "
          << int(outcome.actual);
      EXPECT_EQ(status_.status(), "Verifying firmware ... passed!");

      // A flash that holds the file's own last bytes there instead is no pass.
      const uint8_t other = static_cast<uint8_t>(c.expected ^ 0x01);
      box_.flash().Store(c.at, &other, 1);
      outcome = VerifyFirmware(107, status_);
      EXPECT_EQ(outcome.status, VerifyStatus::kDiffers);
      EXPECT_EQ(outcome.address, c.at);
      EXPECT_EQ(outcome.expected, c.expected);
      EXPECT_EQ(outcome.actual, other);
    }
  }
}

}  // namespace
}  // namespace zelvo
