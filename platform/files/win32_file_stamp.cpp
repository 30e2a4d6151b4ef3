#include <io.h>
#include <windows.h>

#include "platform/files/file_stamp.h"

namespace zelvo::platform {
namespace {

HANDLE HandleOf(std::FILE* file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

}  // namespace

std::optional<FileStamp> StampOfOpenFile(std::FILE* file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(HandleOf(file), &info)) return std::nullopt;
  FileStamp stamp;
  stamp.regular =
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
      GetFileType(HandleOf(file)) == FILE_TYPE_DISK;
  stamp.length = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // The time in 100-nanosecond steps since 1601.
  uint64_t ticks = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                   info.ftLastWriteTime.dwLowDateTime;
  stamp.modified_seconds = static_cast<int64_t>(ticks / 10000000u);
  stamp.modified_nanoseconds = static_cast<long>(ticks % 10000000u) * 100;
  return stamp;
}

long ReadOpenFileAt(std::FILE* file, uint64_t offset, unsigned char* buffer, size_t count) {
  // The stream has read ahead into its buffer from the handle's file pointer: the pointer is put
  // back afterwards, so the stream goes on where it was.
  HANDLE handle = HandleOf(file);
  LARGE_INTEGER zero{};
  LARGE_INTEGER was{};
  if (!SetFilePointerEx(handle, zero, &was, FILE_CURRENT)) return -1;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD got = 0;
  bool read = SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) &&
              ReadFile(handle, buffer, static_cast<DWORD>(count), &got, nullptr);
  bool restored = SetFilePointerEx(handle, was, nullptr, FILE_BEGIN);
  if (!read || !restored) return -1;
  return static_cast<long>(got);
}

}  // namespace zelvo::platform
