// Who runs the program on Windows: a COM port is open to every user, and every session has a
// desktop to show the window on.

#include "platform/system/user_context.h"

namespace zelvo::platform {

std::vector<std::string> UserGroupNames() {
  return {};
}

std::string DeviceAccessText(const std::string&) {
  return "";
}

std::string DeviceGroupName(const std::string&) {
  return "";
}

WindowDisplay CurrentWindowDisplay() {
  WindowDisplay display;
  display.needed = false;
  display.name = "the Windows desktop";
  return display;
}

}  // namespace zelvo::platform
