#pragma once

#include "firmware/flash_block_joiner.h"
#include "firmware/flash_record_writer.h"

namespace zelvo {

// Programs the records in blocks of up to kMaxProgramBlockBytes (FlashBlockJoiner): a record
// that continues the pending block is held back with it, any other one first has the pending
// block programmed with one ProgramFlash. The flash ends up exactly as record by record.
//
// The first block is read back at once (one ReadMemory), so that a loader that cannot take
// blocks this large is found before anything else is sent: when the loader refuses the block,
// cannot read it back as one, or reads back other bytes, Flush fails with kProgramFailed and
// first_block_not_taken() tells why.
class BlockFlashWriter final : public FlashRecordWriter {
 public:
  explicit BlockFlashWriter(size_t max_block_bytes = kMaxProgramBlockBytes)
      : joiner_(max_block_bytes) {}

  int Write(const PaddedRecord& record) override;
  int Flush() override;
  bool holding() const override { return joiner_.pending(); }
  size_t programs_sent() const override { return blocks_programmed_; }

  // The ProgramFlash requests sent so far.
  size_t blocks_programmed() const { return blocks_programmed_; }
  // The loader did not take the first block as it was sent (see above).
  bool first_block_not_taken() const { return first_block_not_taken_; }

 private:
  // The result of the first block's ProgramFlash, its read-back considered.
  int CheckFirstBlock(int program_result);

  FlashBlockJoiner joiner_;
  size_t blocks_programmed_ = 0;
  bool first_block_not_taken_ = false;
};

}  // namespace zelvo
