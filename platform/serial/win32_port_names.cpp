// COM names on Windows: COMn is the system's own port. The profile's "Ports" section can map a
// COM name to a network port only (rfc2217:// or rfc2217+tls://), so that the window program,
// whose dialog names COM ports, reaches a box behind a serial server; a device path there names
// nothing on Windows and is passed over.
#include <cstdio>

#include "platform/serial/network_port_name.h"
#include "platform/serial/port_names.h"

namespace zelvo::platform {

std::optional<std::string> MappedPortName(int com_number, const ComPortMap& mapping) {
  if (auto found = mapping.find(com_number);
      found != mapping.end() && HasNetworkScheme(found->second)) {
    return found->second;
  }
  return std::nullopt;
}

std::string DevicePathForPortName(const std::string& name, const ComPortMap& mapping) {
  std::optional<int> number = ComNumber(name);
  if (!number) return name;
  if (std::optional<std::string> mapped = MappedPortName(*number, mapping)) return *mapped;
  char device[32];
  std::snprintf(device, sizeof device, "\\\\.\\COM%i", *number);
  return device;
}

bool DevicePathsCanBeNamed() {
  return false;
}

}  // namespace zelvo::platform
