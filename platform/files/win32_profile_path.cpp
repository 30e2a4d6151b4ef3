// Where the profile lies on Windows: the user's application-data folder (%APPDATA%).
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "platform/files/profile_file.h"

namespace zelvo::platform {
namespace {

std::string ApplicationDataDirectory() {
  // APPDATA wins when it is set and not empty. After it comes the shell's folder, and last the
  // current directory.
  if (const char* appdata = std::getenv("APPDATA"); appdata != nullptr && *appdata != '\0') {
    return appdata;
  }
  char path[MAX_PATH];
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK) {
    return path;
  }
  return ".";
}

bool EndsWithExe(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  // OR-ing 0x20 lowers ASCII letters, so ".EXE" and ".Exe" both match.
  return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' &&
         (tail[3] | 0x20) == 'e';
}

}  // namespace

std::string DefaultProfilePath(std::string_view executable_name) {
  size_t separator = executable_name.find_last_of("\\/");
  if (separator != std::string_view::npos) executable_name.remove_prefix(separator + 1);
  if (EndsWithExe(executable_name)) executable_name.remove_suffix(4);
  // For example "C:\Tools\Gdb.EXE" gives "Gdb" and then "<appdata>\zelvogdb\Gdb.INI". A bare
  // ".exe" falls back to "zelvogdb".
  if (executable_name.empty()) executable_name = "zelvogdb";
  return ApplicationDataDirectory() + "\\zelvogdb\\" + std::string(executable_name) + ".INI";
}

}  // namespace zelvo::platform
