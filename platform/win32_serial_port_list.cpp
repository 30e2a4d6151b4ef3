// The serial ports present on Windows: the COM names the system knows (QueryDosDeviceA), with
// the device each stands for as its description. USB identities are not read here.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/port_names.h"
#include "platform/serial_port_list.h"
#include "platform/win32_dos_devices.h"

namespace zelvo::platform {

std::vector<std::string> QueryDosDevices(const std::string& name, size_t first_size,
                                         size_t max_size) {
  std::vector<std::string> entries;
  const char* asked = name.empty() ? nullptr : name.c_str();
  for (size_t size = std::max<size_t>(first_size, 2); size <= max_size; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length = QueryDosDeviceA(asked, buffer.data(), static_cast<DWORD>(size));
    if (length == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_INSUFFICIENT_BUFFER || error == ERROR_MORE_DATA) continue;
      return entries;
    }
    // NUL-terminated entries, the last followed by one more NUL.
    for (size_t at = 0; at < length && at < size && buffer[at] != '\0';) {
      const size_t end =
          std::find(buffer.begin() + at, buffer.begin() + length, '\0') - buffer.begin();
      entries.emplace_back(buffer.data() + at, end - at);
      at = end + 1;
    }
    return entries;
  }
  return entries;
}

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
