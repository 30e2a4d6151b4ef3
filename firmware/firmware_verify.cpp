#include "firmware/firmware_verify.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "firmware/firmware_update.h"
#include "firmware/flash_block_joiner.h"
#include "firmware/srecord_decoder.h"
#include "firmware/update_files.h"
#include "loader/loader_commands.h"
#include "platform/files/text_file.h"

namespace zelvo {
namespace {

constexpr const char* kTextVerifying = "Verifying firmware ...";
constexpr const char* kTextPassed = "Verifying firmware ... passed!";
constexpr const char* kTextFailed = "Verifying firmware ... failed!";
// Lines are read as the update reads them, so both see the same records.
constexpr size_t kLineChars = 255;

// What the flash must hold where the update programs: the erased 0xFF, ANDed with every padded
// record over it in file order and with the marker last, as the box programs them (programming
// only clears bits). So a record's padding under a later record's data holds that data, and a
// byte written twice holds both writes ANDed. Kept in pages of 256 bytes for the addresses
// written only; no more pages than the box's 1 MiB of flash can have programmed.
class ExpectedFlash {
 public:
  static constexpr uint32_t kPageBytes = 256;
  static constexpr size_t kMaxPages = 4096;

  // False, with nothing kept, when the bytes would need more pages than kMaxPages.
  bool Program(uint32_t address, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t at = address + static_cast<uint32_t>(i);
      auto page = pages_.find(at / kPageBytes);
      if (page == pages_.end()) {
        if (pages_.size() >= kMaxPages) return false;
        page = pages_.emplace(at / kPageBytes, Page{}).first;
        page->second.fill(0xFF);
      }
      page->second[at % kPageBytes] &= bytes[i];
    }
    return true;
  }
  // The byte the flash must hold at `address` (0xFF where nothing is programmed).
  uint8_t At(uint32_t address) const {
    auto page = pages_.find(address / kPageBytes);
    return page == pages_.end() ? 0xFF : page->second[address % kPageBytes];
  }

 private:
  using Page = std::array<uint8_t, kPageBytes>;
  std::map<uint32_t, Page> pages_;
};

// Reads `count` bytes at `address` and compares them with what the flash must hold there.
VerifyOutcome Compare(uint32_t address, size_t count, const ExpectedFlash& flash) {
  VerifyOutcome outcome;
  std::vector<uint8_t> actual(count);
  int rc = ReadMemory(address, static_cast<uint16_t>(count), actual.data());
  if (rc != 0) {
    outcome.status = VerifyStatus::kReadFailed;
    outcome.address = address;
    outcome.code = rc;
    return outcome;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint32_t at = address + static_cast<uint32_t>(i);
    if (actual[i] != flash.At(at)) {
      outcome.status = VerifyStatus::kDiffers;
      outcome.address = at;
      outcome.expected = flash.At(at);
      outcome.actual = actual[i];
      return outcome;
    }
  }
  return outcome;
}

// A record of the file as the update programs it: its data padded with 0xFF to whole words.
// The decoder's result: the byte count (0 for a line without data, negative for an unusable one).
int ReadRecord(const std::string& line, uint32_t& address, std::array<uint8_t, 256>& data,
               size_t& padded) {
  int count = DecodeSRecordLine(line, address, data);
  padded = count > 0 ? static_cast<size_t>(count) : 0;
  while (padded % 4 != 0 && padded < data.size()) data[padded++] = 0xFF;
  return count;
}

// The first pass: what every write of the file, and the marker after them, leave in flash. False
// when the file does not open, a line does not decode, or it writes more than the flash holds.
bool ExpectFromFile(const std::string& path, ExpectedFlash& flash) {
  platform::TextFile file;
  if (!file.Open(path)) return false;
  std::string line;
  std::array<uint8_t, 256> data{};
  while (file.ReadString(line, kLineChars)) {
    uint32_t address = 0;
    size_t padded = 0;
    int count = ReadRecord(line, address, data, padded);
    if (count < 0) return false;
    if (count > 0 && !flash.Program(address, data.data(), padded)) return false;
  }
  return flash.Program(kFirmwareMarkerAddress, FirmwareMarker, sizeof FirmwareMarker);
}

}  // namespace

VerifyOutcome VerifyFirmware(uint16_t version, platform::StatusLine& status) {
  VerifyOutcome outcome;
  const std::string path = UpdateFilePath(kFirmwareStem, version);
  ExpectedFlash expected;
  platform::TextFile file;
  if (!ExpectFromFile(path, expected) || !file.Open(path)) {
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
  auto compare_pending = [&] {
    if (!joiner.pending()) return true;
    outcome = Compare(joiner.address(), joiner.bytes().size(), expected);
    if (outcome.status == VerifyStatus::kEqual) records += static_cast<uint32_t>(joiner.records());
    joiner.Clear();
    return outcome.status == VerifyStatus::kEqual;
  };
  std::string line;
  std::array<uint8_t, 256> data{};
  while (file.ReadString(line, kLineChars)) {
    uint32_t address = 0;
    size_t padded = 0;
    int count = ReadRecord(line, address, data, padded);
    if (count < 0) {
      outcome.status = VerifyStatus::kFileUnusable;
      break;
    }
    if (count > 0) {
      const PaddedRecord record{address, data.data(), padded, padded != static_cast<size_t>(count)};
      if (joiner.pending() && !joiner.Joins(record) && !compare_pending()) break;
      joiner.Add(record);
    }
    int percent = static_cast<int>(length == 0 ? 100 : file.GetPosition() * 100 / length);
    if (percent != shown_percent) {
      shown_percent = percent;
      status.SetText(std::string(kTextVerifying) + " ( " + std::to_string(percent) + "% )");
    }
  }
  if (outcome.status == VerifyStatus::kEqual) compare_pending();
  if (outcome.status == VerifyStatus::kEqual) {
    outcome = Compare(kFirmwareMarkerAddress, sizeof FirmwareMarker, expected);
  }
  outcome.records = records;
  status.SetText(outcome.status == VerifyStatus::kEqual ? kTextPassed : kTextFailed);
  return outcome;
}

}  // namespace zelvo
