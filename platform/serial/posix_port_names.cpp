// COM names on POSIX systems: each is mapped to a device path.
#include <cstdlib>

#include "platform/serial/port_names.h"

namespace zelvo::platform {

std::optional<std::string> MappedPortName(int com_number, const ComPortMap& mapping) {
  const std::string variable = "ZELVO_" + ComPortName(com_number);
  // An empty variable counts as unset and falls through to the mapping.
  if (const char* env = std::getenv(variable.c_str()); env != nullptr && *env != '\0') return env;
  // An empty mapping entry is ignored likewise, leaving COMn at its default.
  if (auto found = mapping.find(com_number); found != mapping.end() && !found->second.empty()) {
    return found->second;
  }
  return std::nullopt;
}

std::string DevicePathForPortName(const std::string& name, const ComPortMap& mapping) {
  std::optional<int> number = ComNumber(name);
  // A non-COM name such as "/dev/ttyUSB0" passes through unchanged.
  if (!number) return name;
  if (std::optional<std::string> mapped = MappedPortName(*number, mapping)) return *mapped;
  // COM numbers are 1-based and ttyS 0-based: unmapped COM3 opens /dev/ttyS2.
  return "/dev/ttyS" + std::to_string(*number - 1);
}

bool DevicePathsCanBeNamed() {
  return true;
}

}  // namespace zelvo::platform
