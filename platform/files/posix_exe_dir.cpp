// The executable's path on Linux: the resolved link /proc/self/exe.
#include <unistd.h>

#include <vector>

#include "platform/files/exe_dir.h"
#include "platform/files/path_separator.h"

namespace zelvo::platform {

bool IsPathSeparator(char c) {
  return c == '/';
}

char PreferredPathSeparator() {
  return '/';
}

std::string ExecutablePath() {
  // readlink does not tell the length of a target that did not fit: grow until it does.
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<size_t>(length));
    }
    if (buffer.size() >= (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace zelvo::platform
