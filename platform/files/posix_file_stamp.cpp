/*
 * The POSIX backend of the open-file stamp and the positioned read: fstat on the stream's
 * descriptor supplies kind, size and modification time to the nanosecond, and pread reads at an
 * offset without moving the FILE's position.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_stamp.h"

namespace zelvo::platform {

std::optional<FileStamp> StampOfOpenFile(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.regular = S_ISREG(info.st_mode);
  stamp.length = static_cast<uint64_t>(info.st_size);
  stamp.modified_seconds = info.st_mtim.tv_sec;
  stamp.modified_nanoseconds = info.st_mtim.tv_nsec;
  return stamp;
}

long ReadOpenFileAt(std::FILE* file, uint64_t offset, unsigned char* buffer, size_t count) {
  // pread leaves the position of the stream alone.
  for (;;) {
    ssize_t got = pread(fileno(file), buffer, count, static_cast<off_t>(offset));
    // A read interrupted by a signal is retried; any other failure returns pread's -1 unchanged.
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

}  // namespace zelvo::platform
