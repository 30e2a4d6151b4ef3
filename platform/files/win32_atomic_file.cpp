// Atomic saving on Windows: a temporary file beside the target, flushed to the disk, given the
// target's attributes, then moved over the target with MoveFileExA (MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH). A target that another program holds open for a moment (a virus
// scanner, a backup or indexing service) refuses the move; it is tried again for about a second.
#include <windows.h>

#include <string>

#include "platform/files/atomic_file.h"
#include "platform/system/win32_error_text.h"

namespace zelvo::platform {
namespace {

size_t LastSeparator(const std::string& path) {
  return path.find_last_of("\\/");
}

std::string ParentDirectory(const std::string& path) {
  size_t separator = LastSeparator(path);
  if (separator == std::string::npos) return ".";
  if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

std::string BaseName(const std::string& path) {
  size_t separator = LastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// A drive ("C:", "C:\") or a share root, which cannot be made.
bool IsRoot(const std::string& directory) {
  if (directory.size() <= 3 && directory.size() >= 2 && directory[1] == ':') return true;
  return directory == "\\" || directory == "/" || directory == "\\\\" || directory == ".";
}

bool WriteAll(HANDLE file, std::string_view contents) {
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    left -= written;
  }
  return true;
}

// The attributes a saved file keeps from the one it replaces (read-only targets are refused).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// How long a move refused because the target is in use is tried again: about a second.
constexpr DWORD kMoveRetryStepMs = 50;
constexpr int kMoveRetries = 20;

bool TargetInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

DWORD MoveOver(const std::string& from, const std::string& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    const DWORD error = GetLastError();
    if (!TargetInUse(error) || attempt >= kMoveRetries) return error;
    Sleep(kMoveRetryStepMs);
  }
}

}  // namespace

std::string WriteFileAtomically(const std::string& path, std::string_view contents) {
  if (path.empty()) return Win32ErrorText(ERROR_PATH_NOT_FOUND);
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
      return "not a regular file";
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) return Win32ErrorText(ERROR_ACCESS_DENIED);
  }

  // A fresh name beside the target: the move then stays on one volume.
  const std::string stem = ParentDirectory(path) + "\\~" + BaseName(path) + "." +
                           std::to_string(GetCurrentProcessId()) + ".";
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = stem + std::to_string(GetTickCount() + attempt) + ".tmp";
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return Win32ErrorText(GetLastError());

  DWORD error = 0;
  if (!WriteAll(file, contents) || !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error == 0 && attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0 &&
      !SetFileAttributesA(temporary.c_str(), attributes & kKeptAttributes)) {
    error = GetLastError();
  }
  if (error == 0) error = MoveOver(temporary, path);
  if (error != 0) {
    DeleteFileA(temporary.c_str());
    return Win32ErrorText(error);
  }
  return {};
}

std::string MakeDirectories(const std::string& directory) {
  if (directory.empty() || IsRoot(directory)) return {};
  DWORD attributes = GetFileAttributesA(directory.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? std::string()
                                                   : Win32ErrorText(ERROR_DIRECTORY);
  }
  std::string trimmed = directory;
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/')) {
    trimmed.pop_back();
  }
  std::string parent = ParentDirectory(trimmed);
  if (parent != trimmed) {
    if (std::string error = MakeDirectories(parent); !error.empty()) return error;
  }
  if (!CreateDirectoryA(trimmed.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return Win32ErrorText(GetLastError());
  }
  return {};
}

std::string MakeParentDirectories(const std::string& path) {
  size_t separator = LastSeparator(path);
  if (separator == std::string::npos || separator == 0) return {};
  return MakeDirectories(path.substr(0, separator));
}

}  // namespace zelvo::platform
