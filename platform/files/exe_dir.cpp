// The order in which the program's directory is found, the same on every system; the backends
// (posix_exe_dir.cpp, win32_exe_dir.cpp) read the executable's path and name the separators.
#include "platform/files/exe_dir.h"

#include <cstdlib>

#include "platform/files/path_separator.h"

namespace zelvo::platform {
namespace {

std::string& TestingDirectory() {
  static std::string directory;
  return directory;
}

std::string WithTrailingSeparator(std::string directory) {
  if (!directory.empty() && !IsPathSeparator(directory.back())) {
    directory.push_back(PreferredPathSeparator());
  }
  return directory;
}

}  // namespace

std::string ExecutableDirectory() {
  if (!TestingDirectory().empty()) return TestingDirectory();
  const char* fromEnvironment = std::getenv("ZELVO_UPDATE_DIR");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return WithTrailingSeparator(fromEnvironment);
  }
  std::string path = ExecutablePath();
  for (size_t end = path.size(); end > 0; --end) {
    if (IsPathSeparator(path[end - 1])) return path.substr(0, end);
  }
  return std::string();
}

void SetExecutableDirectoryForTesting(const std::string& directory) {
  TestingDirectory() = WithTrailingSeparator(directory);
}

}  // namespace zelvo::platform
