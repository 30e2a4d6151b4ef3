#pragma once

#include "firmware/flash_block_joiner.h"
#include "firmware/flash_record_writer.h"

namespace zelvo {

// Programs the records in blocks of up to kMaxProgramBlockBytes (FlashBlockJoiner): a record
// that continues the pending block is held back with it, any other one first has the pending
// block programmed with one ProgramFlash. The flash ends up exactly as record by record.
class BlockFlashWriter final : public FlashRecordWriter {
 public:
  explicit BlockFlashWriter(size_t max_block_bytes = kMaxProgramBlockBytes)
      : joiner_(max_block_bytes) {}

  int Write(const PaddedRecord& record) override;
  int Flush() override;

  // The ProgramFlash requests sent so far.
  size_t blocks_programmed() const { return blocks_programmed_; }

 private:
  FlashBlockJoiner joiner_;
  size_t blocks_programmed_ = 0;
};

}  // namespace zelvo
