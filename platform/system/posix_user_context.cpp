// Who runs the program on POSIX systems: the user's groups, a device's owner and mode, the
// X11 or Wayland display.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/system/user_context.h"

namespace zelvo::platform {
namespace {

// A gid with no group entry is shown as its number, for example "1001".
std::string GroupName(gid_t gid) {
  if (const group* g = ::getgrgid(gid); g != nullptr && g->gr_name != nullptr) return g->gr_name;
  return std::to_string(gid);
}

std::string OwnerName(uid_t uid) {
  if (const passwd* p = ::getpwuid(uid); p != nullptr && p->pw_name != nullptr) return p->pw_name;
  return std::to_string(uid);
}

}  // namespace

std::vector<std::string> UserGroupNames() {
  // The effective gid comes first, then the supplementary ones. getgroups(0, nullptr) only asks
  // how many there are.
  std::vector<gid_t> ids = {::getegid()};
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> more(static_cast<size_t>(count));
    const int got = ::getgroups(count, more.data());
    if (got > 0) ids.insert(ids.end(), more.begin(), more.begin() + got);
  }
  std::vector<std::string> names;
  for (gid_t id : ids) {
    std::string name = GroupName(id);
    // Duplicates are dropped by name, so the effective gid repeated in the supplementary list, or
    // two ids with the same name, appear once.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::string DeviceAccessText(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";
  // Only character devices and directories get their own letter; every other type, block devices
  // included, shows "-".
  std::string mode = S_ISCHR(info.st_mode) ? "c" : S_ISDIR(info.st_mode) ? "d" : "-";
  const char* letters = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) {
    // Each step shifts the mask one bit: step 0 tests 0400 (owner read), so mode 0660 gives
    // "rw-rw----".
    mode += (info.st_mode & (0400 >> bit)) != 0 ? letters[bit] : '-';
  }
  return OwnerName(info.st_uid) + ":" + GroupName(info.st_gid) + " " + mode;
}

std::string DeviceGroupName(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";
  return GroupName(info.st_gid);
}

WindowDisplay CurrentWindowDisplay() {
  WindowDisplay display;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    // DISPLAY is preferred over WAYLAND_DISPLAY, and a variable set to an empty value counts as
    // unset.
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      display.name = std::string(variable) + "=" + value;
      break;
    }
  }
  return display;
}

}  // namespace zelvo::platform
