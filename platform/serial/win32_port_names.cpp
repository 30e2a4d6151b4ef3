// COM names on Windows: COMn is the system's own port, so there is nothing to map.
#include <cstdio>

#include "platform/serial/port_names.h"

namespace zelvo::platform {

std::string DevicePathForPortName(const std::string& name, const ComPortMap&) {
  std::optional<int> number = ComNumber(name);
  if (!number) return name;
  char device[32];
  std::snprintf(device, sizeof device, "\\\\.\\COM%i", *number);
  return device;
}

std::optional<std::string> MappedPortName(int, const ComPortMap&) {
  return std::nullopt;
}

bool DevicePathsCanBeNamed() {
  return false;
}

}  // namespace zelvo::platform
