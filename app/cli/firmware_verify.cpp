/*
 * Checks that the flash holds what the firmware update wrote. It decodes the update file's
 * S-records line by line, pads each to whole words with 0xFF, and hands runs of adjacent records
 * to a FlashBlockJoiner. Each finished run is read back with ReadMemory and compared byte by byte.
 * The firmware marker is compared last, and only when every record matched. Progress and the final
 * verdict go to the StatusLine.
 */
#include "app/cli/firmware_verify.h"

#include <array>
#include <string>
#include <vector>

#include "firmware/firmware_update.h"
#include "firmware/flash_block_joiner.h"
#include "firmware/srecord_decoder.h"
#include "firmware/update_files.h"
#include "loader/loader_commands.h"
#include "platform/text_file.h"

namespace zelvo::cli {
namespace {

constexpr const char* kTextVerifying = "Verifying firmware ...";
constexpr const char* kTextPassed = "Verifying firmware ... passed!";
constexpr const char* kTextFailed = "Verifying firmware ... failed!";
// Lines are read as the update reads them, so both see the same records.
constexpr size_t kLineChars = 255;

// Reads `count` bytes at `address` and compares them with `expected`.
VerifyOutcome Compare(uint32_t address, const uint8_t* expected, size_t count) {
  // A default outcome is kEqual, so a run of equal bytes returns it unchanged.
  VerifyOutcome outcome;
  std::vector<uint8_t> actual(count);
  // The count fits uint16_t because callers pass at most one transfer's worth, the joiner's limit.
  int rc = ReadMemory(address, static_cast<uint16_t>(count), actual.data());
  if (rc != 0) {
    outcome.status = VerifyStatus::kReadFailed;
    outcome.address = address;
    outcome.code = rc;
    return outcome;
  }
  for (size_t i = 0; i < count; ++i) {
    if (actual[i] != expected[i]) {
      outcome.status = VerifyStatus::kDiffers;
      outcome.address = address + static_cast<uint32_t>(i);
      outcome.expected = expected[i];
      outcome.actual = actual[i];
      return outcome;
    }
  }
  return outcome;
}

}  // namespace

VerifyOutcome VerifyFirmware(uint16_t version, platform::StatusLine& status) {
  VerifyOutcome outcome;
  platform::TextFile file;
  if (!file.Open(UpdateFilePath(kFirmwareStem, version))) {
    outcome.status = VerifyStatus::kFileUnusable;
    status.SetText(kTextFailed);
    return outcome;
  }
  status.SetText(kTextVerifying);
  const uint64_t length = file.GetLength();
  int shown_percent = -1;
  uint32_t records = 0;
  // Records that follow one another in the file and in flash are read back together, in blocks
  // of up to one ReadMemory's worth, joined as the update in blocks joins them.
  FlashBlockJoiner joiner(kMaxTransferBytes);
  // Compares whatever the joiner holds and empties it, even on a mismatch. Records are counted
  // only when the comparison succeeds, and an empty joiner counts as success.
  auto compare_pending = [&] {
    if (!joiner.pending()) return true;
    outcome = Compare(joiner.address(), joiner.bytes().data(), joiner.bytes().size());
    if (outcome.status == VerifyStatus::kEqual) records += static_cast<uint32_t>(joiner.records());
    joiner.Clear();
    return outcome.status == VerifyStatus::kEqual;
  };
  std::string line;
  std::array<uint8_t, 256> data{};
  while (file.ReadString(line, kLineChars)) {
    uint32_t address = 0;
    int count = DecodeSRecordLine(line, address, data);
    if (count < 0) {
      outcome.status = VerifyStatus::kFileUnusable;
      break;
    }
    if (count > 0) {
      size_t padded = static_cast<size_t>(count);
      while (padded % 4 != 0 && padded < data.size()) data[padded++] = 0xFF;
      const PaddedRecord record{address, data.data(), padded, padded != static_cast<size_t>(count)};
      // A record that does not continue the pending run first flushes that run; a mismatch or read
      // error stops the loop before the record is added.
      if (joiner.pending() && !joiner.Joins(record) && !compare_pending()) break;
      joiner.Add(record);
    }
    // An empty file counts as 100%, and the status is rewritten only when the whole percentage
    // changes.
    int percent = static_cast<int>(length == 0 ? 100 : file.GetPosition() * 100 / length);
    if (percent != shown_percent) {
      shown_percent = percent;
      status.SetText(std::string(kTextVerifying) + " ( " + std::to_string(percent) + "% )");
    }
  }
  // Flushes the last run. It is skipped when a line failed to decode or an earlier comparison
  // failed, so the first fault is the one reported.
  if (outcome.status == VerifyStatus::kEqual) compare_pending();
  if (outcome.status == VerifyStatus::kEqual) {
    outcome = Compare(kFirmwareMarkerAddress, FirmwareMarker, sizeof FirmwareMarker);
  }
  outcome.records = records;
  status.SetText(outcome.status == VerifyStatus::kEqual ? kTextPassed : kTextFailed);
  return outcome;
}

}  // namespace zelvo::cli
