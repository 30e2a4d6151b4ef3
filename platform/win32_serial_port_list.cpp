// The serial ports present on Windows: the COM names the system knows (QueryDosDeviceA), with
// the device each stands for as its description. USB identities are not read here.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/port_names.h"
#include "platform/serial_port_list.h"

namespace zelvo::platform {

std::vector<SerialPortInfo> ListSerialPorts() {
  std::vector<char> names(65536);
  DWORD length = QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
  std::vector<SerialPortInfo> ports;
  for (const char* name = names.data(); length > 0 && *name != '\0';
       name += std::string(name).size() + 1) {
    std::optional<int> number = ComNumber(name);
    if (!number) continue;
    SerialPortInfo info;
    info.path = DevicePathForPortName(name);
    char target[512] = {};
    if (QueryDosDeviceA(name, target, sizeof target) != 0) info.description = target;
    ports.push_back(std::move(info));
  }
  std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    return ComNumber(a.path).value_or(0) < ComNumber(b.path).value_or(0);
  });
  return ports;
}

std::string StableSerialName(const std::string&) {
  return "";
}

}  // namespace zelvo::platform
