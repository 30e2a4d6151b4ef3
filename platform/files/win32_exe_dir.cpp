// The executable's directory on Windows: GetModuleFileNameA of the program's own module.
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "platform/files/exe_dir.h"

namespace zelvo::platform {
namespace {

std::string& TestingDirectory() {
  static std::string directory;
  return directory;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string WithTrailingSeparator(std::string directory) {
  if (!directory.empty() && !IsSeparator(directory.back())) directory.push_back('\\');
  return directory;
}

}  // namespace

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

std::string ExecutableDirectory() {
  if (!TestingDirectory().empty()) return TestingDirectory();
  const char* fromEnvironment = std::getenv("ZELVO_UPDATE_DIR");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return WithTrailingSeparator(fromEnvironment);
  }
  std::string path = ExecutablePath();
  size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return std::string();
  return path.substr(0, separator + 1);
}

void SetExecutableDirectoryForTesting(const std::string& directory) {
  TestingDirectory() = WithTrailingSeparator(directory);
}

}  // namespace zelvo::platform
