#include "firmware/block_flash_writer.h"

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
  joiner_.Clear();
  return result;
}

}  // namespace zelvo
