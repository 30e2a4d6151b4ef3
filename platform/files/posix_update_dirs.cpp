// The installed places of update files on Linux: the package's beside the program's bin
// directory, then the user's data directory.
#include <cstdlib>

#include "platform/files/update_dirs.h"

namespace zelvo::platform {
namespace {

std::string WithSlash(std::string directory) {
  if (!directory.empty() && directory.back() != '/') directory.push_back('/');
  return directory;
}

}  // namespace

std::vector<std::string> InstalledUpdateDirectories(const std::string& programDirectory) {
  std::vector<std::string> directories;
  // <prefix>/bin/ -> <prefix>/share/zelvogdb/updates/
  std::string program = programDirectory;
  while (!program.empty() && program.back() == '/') program.pop_back();
  if (const size_t slash = program.rfind('/'); slash != std::string::npos) {
    directories.push_back(program.substr(0, slash + 1) + "share/zelvogdb/updates/");
  }
  // Only an absolute XDG_DATA_HOME counts; otherwise its default.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data_home != nullptr && data_home[0] == '/') {
    directories.push_back(WithSlash(data_home) + "zelvogdb/updates/");
  } else if (home != nullptr && home[0] != '\0') {
    directories.push_back(WithSlash(home) + ".local/share/zelvogdb/updates/");
  }
  return directories;
}

}  // namespace zelvo::platform
