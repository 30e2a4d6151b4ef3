// The executable's path on Windows: GetModuleFileNameA of the program's own module.
#include <windows.h>

#include <vector>

#include "platform/files/exe_dir.h"
#include "platform/files/path_separator.h"

namespace zelvo::platform {

bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}

char PreferredPathSeparator() {
  return '\\';
}

std::string ExecutablePath() {
  // A path that does not fit is cut and reported by the full buffer: grow until it fits.
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    if (buffer.size() >= 32768) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace zelvo::platform
