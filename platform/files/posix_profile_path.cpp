// Where the profile lies on POSIX systems: the XDG configuration directory.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/profile_file.h"

namespace zelvo::platform {
namespace {

// $HOME when it is set and not empty; otherwise the password database's home for the real user id;
// empty when neither is known.
std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return {};
}

}  // namespace

std::string DefaultProfilePath(std::string_view executable_name) {
  std::string directory;
  // A relative XDG_CONFIG_HOME is ignored; with no home at all the path falls back to ".config"
  // relative to the current directory.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    directory = config;
  } else if (std::string home = HomeDirectory(); !home.empty()) {
    directory = home + "/.config";
  } else {
    directory = ".config";
  }
  // Only the last path component names the file: "/usr/bin/zelvogdb" gives
  // ".../zelvogdb/zelvogdb.INI", and an empty or slash-ending name becomes "zelvogdb".
  size_t slash = executable_name.find_last_of('/');
  if (slash != std::string_view::npos) executable_name.remove_prefix(slash + 1);
  if (executable_name.empty()) executable_name = "zelvogdb";
  return directory + "/zelvogdb/" + std::string(executable_name) + ".INI";
}

}  // namespace zelvo::platform
