// The order in which the program's directory is found, the same on every system; the backends
// (posix_exe_dir.cpp, win32_exe_dir.cpp) read the executable's path and name the separators.
#include "platform/files/exe_dir.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/files/path_separator.h"
#include "platform/files/update_dirs.h"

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

// ZELVO_UPDATE_DIR when it is set and not empty, with a separator at its end.
std::string DirectoryFromEnvironment() {
  const char* fromEnvironment = std::getenv("ZELVO_UPDATE_DIR");
  if (fromEnvironment == nullptr || *fromEnvironment == '\0') return std::string();
  return WithTrailingSeparator(fromEnvironment);
}

// The running executable's directory, separator included; empty when its path is unknown.
std::string DirectoryOfExecutable() {
  std::string path = ExecutablePath();
  for (size_t end = path.size(); end > 0; --end) {
    if (IsPathSeparator(path[end - 1])) return path.substr(0, end);
  }
  return std::string();
}

}  // namespace

std::string ExecutableDirectory() {
  if (!TestingDirectory().empty()) return TestingDirectory();
  if (std::string directory = DirectoryFromEnvironment(); !directory.empty()) return directory;
  return DirectoryOfExecutable();
}

std::vector<std::string> UpdateFileDirectories() {
  std::string program = TestingDirectory();
  if (program.empty()) {
    if (std::string directory = DirectoryFromEnvironment(); !directory.empty()) return {directory};
    program = DirectoryOfExecutable();
  }
  std::vector<std::string> directories;
  if (!program.empty()) directories.push_back(program);
  for (std::string& directory : InstalledUpdateDirectories(program)) {
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(std::move(directory));
    }
  }
  return directories;
}

void SetExecutableDirectoryForTesting(const std::string& directory) {
  TestingDirectory() = WithTrailingSeparator(directory);
}

}  // namespace zelvo::platform
