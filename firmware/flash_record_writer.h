#pragma once

#include <cstddef>

#include "firmware/flash_block_joiner.h"

namespace zelvo {

// Where the firmware update sends the data records of its file, in file order.
class FlashRecordWriter {
 public:
  virtual ~FlashRecordWriter() = default;
  // Takes the next record. 0, or the code of a ProgramFlash that failed: this record's, or that
  // of records taken before and held back (the record itself is then not taken).
  virtual int Write(const PaddedRecord& record) = 0;
  // Programs whatever is held back; 0, or the code of the ProgramFlash that failed.
  virtual int Flush() = 0;
  // Whether records taken are held back, not yet programmed.
  virtual bool holding() const { return false; }
  // The ProgramFlash requests sent so far.
  virtual size_t programs_sent() const = 0;
};

// Programs every record on its own, as it comes: one ProgramFlash per record.
class RecordByRecordWriter final : public FlashRecordWriter {
 public:
  int Write(const PaddedRecord& record) override;
  int Flush() override { return 0; }
  size_t programs_sent() const override { return programs_sent_; }

 private:
  size_t programs_sent_ = 0;
};

}  // namespace zelvo
