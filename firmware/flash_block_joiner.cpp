/*
 * Keeps one pending block: Joins decides whether the next record extends it, Add extends or
 * restarts it, and Clear empties it.
 */
#include "firmware/flash_block_joiner.h"

namespace zelvo {
namespace {

// The boundary region of the last of `count` bytes from `address` (count > 0).
uint64_t RegionOfLastByte(uint64_t address, uint64_t count) {
  return (address + count - 1) / kBlockBoundary;
}

}  // namespace

bool FlashBlockJoiner::Joins(const PaddedRecord& record) const {
  if (!pending() || closed_ || record.count == 0) return false;
  const uint64_t end = uint64_t{address_} + bytes_.size();
  if (record.address != end) return false;
  if (bytes_.size() + record.count > max_bytes_) return false;
  // A block at 0x01043F00 holding 0xF0 bytes, plus 0x20 more, would end at 0x0104400F, in region
  // 0x411 against 0x410, so the record does not join.
  return RegionOfLastByte(address_, bytes_.size() + record.count) == address_ / kBlockBoundary;
}

void FlashBlockJoiner::Add(const PaddedRecord& record) {
  if (!Joins(record)) {
    Clear();
    address_ = record.address;
  }
  bytes_.insert(bytes_.end(), record.bytes, record.bytes + record.count);
  ++records_;
  // A padded last record makes Joins refuse whatever record comes next.
  closed_ = record.padded;
}

void FlashBlockJoiner::Clear() {
  bytes_.clear();
  records_ = 0;
  closed_ = false;
}

}  // namespace zelvo
