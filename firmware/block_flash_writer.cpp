#include "firmware/block_flash_writer.h"

#include <vector>

#include "loader/loader_commands.h"

namespace zelvo {

int BlockFlashWriter::Write(const PaddedRecord& record) {
  if (joiner_.pending() && !joiner_.Joins(record)) {
    int result = Flush();
    if (result != 0) return result;
  }
  joiner_.Add(record);
  return 0;
}

int BlockFlashWriter::Flush() {
  if (!joiner_.pending()) return 0;
  const std::vector<uint8_t>& bytes = joiner_.bytes();
  int result = ProgramFlash(joiner_.address(), static_cast<uint16_t>(bytes.size()), bytes.data());
  ++blocks_programmed_;
  if (blocks_programmed_ == 1) result = CheckFirstBlock(result);
  joiner_.Clear();
  return result;
}

int BlockFlashWriter::CheckFirstBlock(int program_result) {
  // A refusal is the loader's word that it does not take the block; a link failure is no answer
  // about the block at all and fails the update as it would fail any request.
  if (program_result == kProgramFailed) {
    first_block_not_taken_ = true;
    return program_result;
  }
  if (program_result != 0) return program_result;
  const std::vector<uint8_t>& bytes = joiner_.bytes();
  std::vector<uint8_t> back(bytes.size());
  int read = ReadMemory(joiner_.address(), static_cast<uint16_t>(bytes.size()), back.data());
  if (read != 0 && read != kBadReply) return read;
  // The block is the first thing programmed over the freshly erased sectors, so the flash must
  // hold exactly its bytes. (A block outside them, over older contents, may read back otherwise;
  // the update then takes the standard way, which is right for every loader.)
  if (read == kBadReply || back != bytes) {
    first_block_not_taken_ = true;
    return kProgramFailed;
  }
  return 0;
}

}  // namespace zelvo
