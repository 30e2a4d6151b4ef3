#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

namespace zelvo::platform {

// What tells one state of an open file from another: its kind, its length and the time it was
// last written (seconds and nanoseconds since the system's epoch, as fine as the system keeps it).
struct FileStamp {
  bool regular = false;  // a plain file, not a directory or a device
  uint64_t length = 0;
  int64_t modified_seconds = 0;
  long modified_nanoseconds = 0;
};

// The stamp of the file that `file` has open, or nullopt when it cannot be examined.
// posix_file_stamp.cpp and win32_file_stamp.cpp; the build links one of them.
std::optional<FileStamp> StampOfOpenFile(std::FILE* file);

// Reads up to `count` bytes at `offset` of the file that `file` has open, leaving the stream and
// its position as they were. Returns the count read, 0 at the end of the file, -1 on an error.
long ReadOpenFileAt(std::FILE* file, uint64_t offset, unsigned char* buffer, size_t count);

}  // namespace zelvo::platform
