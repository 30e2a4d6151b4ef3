// COM names on Windows: COMn is the system's own port, so there is nothing to map.
#include <cstdio>

#include "platform/serial/port_names.h"

namespace zelvo::platform {

std::string DevicePathForPortName(const std::string& name) {
  std::optional<int> number = ComNumber(name);
  if (!number) return name;
  char device[32];
  std::snprintf(device, sizeof device, "\\\\.\\COM%i", *number);
  return device;
}

std::optional<std::string> MappedPortName(int) {
  return std::nullopt;
}

bool MapComPortToDevice(int, const std::string&) {
  return false;
}

}  // namespace zelvo::platform
