// The serial ports present on Windows: the COM names the system knows (QueryDosDeviceA), with
// the device each stands for as its description. USB identities are not read here.
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/serial/port_names.h"
#include "platform/serial/serial_port_list.h"
#include "platform/system/win32_dos_devices.h"

namespace zelvo::platform {

std::vector<SerialPortInfo> ListSerialPorts() {
  std::vector<SerialPortInfo> ports;
  for (const std::string& name : QueryDosDevices("")) {
    std::optional<int> number = ComNumber(name);
    if (!number) continue;
    SerialPortInfo info;
    info.path = DevicePathForPortName(name);
    if (std::vector<std::string> targets = QueryDosDevices(name, 512); !targets.empty()) {
      info.description = targets.front();
    }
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
