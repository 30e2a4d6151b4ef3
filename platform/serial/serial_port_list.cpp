/*
 * Returns the USB adapter only when no COM port is mapped and exactly one USB device is present; a
 * second one gives nullopt at once.
 */
#include "platform/serial/serial_port_list.h"

namespace zelvo::platform {

std::optional<SerialPortInfo> LoneUnmappedAdapter(const std::vector<SerialPortInfo>& devices,
                                                  bool any_com_mapped) {
  if (any_com_mapped) return std::nullopt;
  std::optional<SerialPortInfo> lone;
  for (const SerialPortInfo& device : devices) {
    if (!device.usb) continue;
    if (lone) return std::nullopt;
    lone = device;
  }
  return lone;
}

}  // namespace zelvo::platform
