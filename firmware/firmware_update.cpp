#include "firmware/firmware_update.h"

#include <array>
#include <vector>

#include "firmware/block_flash_writer.h"
#include "firmware/flash_record_writer.h"
#include "firmware/srecord_decoder.h"
#include "firmware/update_files.h"
#include "loader/loader_commands.h"
#include "platform/files/text_file.h"

namespace zelvo {
namespace {

constexpr const char* kTextErasing = "Firmware: Erasing Flash ...";
constexpr const char* kTextEraseFailed = "Firmware: Erasing Flash ... failed!";
constexpr const char* kTextProgramming = "Firmware: Programming Flash ...";
constexpr const char* kTextProgress = "Firmware: Programming Flash ... ( %u%% )";
constexpr const char* kTextProgrammingFailed = "Firmware: Programming Flash ... failed!";
constexpr const char* kTextProgrammingPassed = "Firmware: Programming Flash ... passed!";
constexpr const char* kTextBlocksNotTaken =
    "Firmware: The loader does not take large blocks, programming record by record ...";

// One read takes at most this many characters of a line.
constexpr size_t kLineChars = 255;

uint16_t lastProgressPercent = 0;

// The format with "%u" replaced by `value` and "%%" by '%'; any other '%' stays as it is, so no
// text can make the formatting read arguments that are not there.
std::string FormatPercent(const std::string& format, unsigned value) {
  std::string text;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 'u') {
        text += std::to_string(value);
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        text += '%';
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}

// The progress of the lines read, shown only once their records are in flash: a line whose
// records are held back for a block waits with its percentage until that block is programmed,
// so the texts come as record by record shows them, on success and when a block fails.
class HeldProgress {
 public:
  HeldProgress(uint64_t length, platform::StatusLine& status) : length_(length), status_(status) {}

  // The progress after the line that ends at `position`; held back while `hold`.
  void Show(uint64_t position, bool hold = false) {
    if (!hold) {
      Release();
      ShowProgressPercent(length_, position, kTextProgress, status_);
      return;
    }
    // Only a new percentage can change what is shown; the first position is always kept (see
    // ReleaseFirst). So at most 101 positions wait.
    if (held_.empty() || Percent(position) != Percent(held_.back())) held_.push_back(position);
  }
  bool waiting() const { return !held_.empty(); }
  // Shows the progress of every line held back.
  void Release() {
    for (uint64_t position : held_) ShowProgressPercent(length_, position, kTextProgress, status_);
    held_.clear();
  }
  // Shows the progress of the first line held back alone: the line at which record by record
  // would have stopped when the block that begins with its record fails.
  void ReleaseFirst() {
    if (!held_.empty()) ShowProgressPercent(length_, held_.front(), kTextProgress, status_);
    held_.clear();
  }

 private:
  uint16_t Percent(uint64_t position) const {
    return static_cast<uint16_t>(length_ == 0 ? 100 : position * 100 / length_);
  }

  uint64_t length_;
  platform::StatusLine& status_;
  std::vector<uint64_t> held_;
};

}  // namespace

uint16_t LastProgressPercent() {
  return lastProgressPercent;
}

void ResetLastProgressPercentForTesting() {
  lastProgressPercent = 0;
}

void ShowProgressPercent(uint64_t length, uint64_t position, const std::string& format,
                         platform::StatusLine& status) {
  uint16_t percent = static_cast<uint16_t>(length == 0 ? 100 : position * 100 / length);
  if (percent == lastProgressPercent) return;
  lastProgressPercent = percent;
  status.SetText(FormatPercent(format, percent));
}

int RecordByRecordWriter::Write(const PaddedRecord& record) {
  ++programs_sent_;
  return ProgramFlash(record.address, static_cast<uint16_t>(record.count), record.bytes);
}

int EraseAllFlash() {
  for (uint32_t sector : AllFlashSectors) {
    int result = EraseFlashSector(sector);
    if (result != 0) return result;
  }
  return 0;
}

int UpdateFirmware(uint16_t version, platform::StatusLine& status, FirmwareWriteMode mode) {
  platform::TextFile file;  // closes the file on every way out, an exception included
  if (!file.Open(UpdateFilePath(kFirmwareStem, version))) return kUpdateFileUnusable;
  const uint64_t length = file.GetLength();

  status.SetText(kTextErasing);
  for (uint32_t sector : FirmwareSectors) {
    int result = EraseFlashSector(sector);
    if (result != 0) {
      status.SetText(kTextEraseFailed);
      return result;
    }
  }

  RecordByRecordWriter record_by_record;
  BlockFlashWriter in_blocks;
  FlashRecordWriter& writer = mode == FirmwareWriteMode::kBlocks
                                  ? static_cast<FlashRecordWriter&>(in_blocks)
                                  : static_cast<FlashRecordWriter&>(record_by_record);
  HeldProgress progress(length, status);
  // Programs what is held back; its lines' progress shows once their records are in flash.
  auto flush = [&] {
    int result = writer.Flush();
    if (result == 0) progress.Release();
    return result;
  };
  // Reads the next line. Records held back are programmed before a read error passes on, so
  // the flash holds every record before the unreadable part either way.
  auto read_line = [&](std::string& line) {
    try {
      return file.ReadString(line, kLineChars);
    } catch (const platform::FileException&) {
      flush();
      throw;
    }
  };
  // A programming failed at once. When it was a block's, the texts are those of the update
  // record by record failing at the block's first record: the progress of that record's line
  // and no further.
  auto fail = [&] {
    status.SetText(kTextProgrammingFailed);
    if (progress.waiting()) {
      progress.ReleaseFirst();
    } else {
      progress.Show(file.GetPosition());
    }
  };

  status.SetText(kTextProgramming);
  int result = 0;
  std::string line;
  std::array<uint8_t, 256> data{};
  while (read_line(line)) {
    uint32_t address = 0;
    int count = DecodeSRecordLine(line, address, data);
    if (count > 0) {
      // Pad to whole words. A record carries at most 252 data bytes, so the padding stays inside
      // the buffer.
      size_t padded = static_cast<size_t>(count);
      while (padded % 4 != 0 && padded < data.size()) data[padded++] = 0xFF;
      const size_t sent_before = writer.programs_sent();
      result = writer.Write({address, data.data(), padded, padded != static_cast<size_t>(count)});
      if (result == 0 && writer.programs_sent() != sent_before) {
        // The block held back before this record is in flash (this record now waits, or went
        // on its own).
        progress.Release();
      }
    } else if (count < 0) {
      // Every record before this line is programmed, as record by record; a record held back
      // that fails now fails the update with its own code, as it would have done before.
      result = flush();
      if (result == 0) result = kUpdateFileUnusable;
    }
    if (result != 0 && in_blocks.first_block_not_taken()) break;
    if (result != 0 && result != kUpdateFileUnusable) {
      fail();
      break;
    }
    progress.Show(file.GetPosition(), writer.holding());
    if (result != 0) break;
  }
  if (result == 0) {
    result = flush();
    if (result != 0 && !in_blocks.first_block_not_taken()) {
      status.SetText(kTextProgrammingFailed);
      progress.ReleaseFirst();
    }
  }

  if (in_blocks.first_block_not_taken()) {
    // A loader that cannot take blocks this large: say so, and write the file the standard way,
    // from a fresh erase, so that nothing of the block stays in flash.
    status.SetText(kTextBlocksNotTaken);
    file.Close();
    return UpdateFirmware(version, status, FirmwareWriteMode::kRecordByRecord);
  }

  // A file that was cut short or written over while it was read has not been programmed as a
  // whole (its end may just have come early): no marker for it, so the box never starts it.
  if (result == 0 && file.ChangedSinceOpen()) result = kUpdateFileUnusable;
  if (result == 0) {
    result = ProgramFlash(kFirmwareMarkerAddress, sizeof FirmwareMarker, FirmwareMarker);
    status.SetText(result == 0 ? kTextProgrammingPassed : kTextProgrammingFailed);
  } else {
    status.SetText(kTextProgrammingFailed);
  }
  return result;
}

}  // namespace zelvo
