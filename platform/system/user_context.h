#pragma once

#include <string>
#include <vector>

namespace zelvo::platform {

// Who runs the program, for the advice about a device it may not open.
// posix_user_context.cpp, win32_user_context.cpp.

// The user's name is UserName() in host_user.h.

// The names of the groups the process runs with (its own and its supplementary ones), in the
// system's order, none twice; empty where groups do not decide who opens a port.
std::vector<std::string> UserGroupNames();

// The owner, group and permission bits of a device ("root:dialout crw-rw----"), for a message;
// empty where the system has none or they cannot be read.
std::string DeviceAccessText(const std::string& path);

// The group that owns the device, "" where none or not known.
std::string DeviceGroupName(const std::string& path);

// The display the window program would show its window on.
struct WindowDisplay {
  bool needed = true;  // false where every session has one (Windows)
  std::string name;    // $DISPLAY or $WAYLAND_DISPLAY; empty when there is none
};
WindowDisplay CurrentWindowDisplay();

}  // namespace zelvo::platform
