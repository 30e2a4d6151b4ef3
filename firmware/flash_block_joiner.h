#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvo {

// The most data bytes one ProgramFlash or ReadMemory moves: a request's 1498 content bytes less
// opcode, address and count.
inline constexpr size_t kMaxTransferBytes = 1491;
// The most bytes one block of records is programmed with: kMaxTransferBytes down to whole words.
inline constexpr size_t kMaxProgramBlockBytes = 1488;
// No block spans this boundary: 16 KiB, the smallest flash sector, whose multiples every sector
// starts at. A block therefore never runs from one sector into the next, which the loader refuses
// where the single records would each have been taken.
inline constexpr uint32_t kBlockBoundary = 0x4000;

// One data record of an update file as the firmware update programs it: `count` bytes at
// `address`, padded with 0xFF to whole words when `padded` says so.
struct PaddedRecord {
  uint32_t address = 0;
  const uint8_t* bytes = nullptr;
  size_t count = 0;     // after the padding
  bool padded = false;  // the record's own data stopped short of a whole word
};

// Joins data records that follow one another in the file into blocks that go to the box in one
// request each, without changing a byte of what ends up in flash:
// - a record joins the pending block only when it starts right where the block ends (a gap, a
//   jump backwards or an overlap starts a new block);
// - a block holds at most `max_bytes` bytes, and a record that would pass it starts a new one;
// - a padded record ends its block: its 0xFF padding could lie under the next record's data,
//   which the box, programming the two apart, would combine differently than a block does;
// - no block spans a kBlockBoundary; a record that spans one on its own makes a block alone.
// Every byte of every record lands in exactly one block, at its own address, in file order.
class FlashBlockJoiner {
 public:
  explicit FlashBlockJoiner(size_t max_bytes = kMaxProgramBlockBytes) : max_bytes_(max_bytes) {}

  // Whether `record`, the next one of the file, goes onto the pending block.
  bool Joins(const PaddedRecord& record) const;
  // Puts `record` onto the pending block when Joins(record), else makes it the start of a new
  // pending block; the caller takes the pending block (address(), bytes()) before that.
  void Add(const PaddedRecord& record);
  // Forgets the pending block.
  void Clear();

  bool pending() const { return !bytes_.empty(); }
  uint32_t address() const { return address_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // The records in the pending block.
  size_t records() const { return records_; }

 private:
  size_t max_bytes_;
  uint32_t address_ = 0;
  std::vector<uint8_t> bytes_;
  size_t records_ = 0;
  bool closed_ = false;  // the last record was padded
};

}  // namespace zelvo
