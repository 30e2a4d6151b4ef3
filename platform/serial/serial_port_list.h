#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelvo::platform {

// A serial device present on this machine, with what identifies it.
struct SerialPortInfo {
  std::string path;         // the device to open: /dev/ttyUSB0
  std::string stable_name;  // /dev/serial/by-id/... where there is one, else empty
  std::string description;  // the system's description (for USB: the product's name)
  bool usb = false;
  int usb_vendor = -1;  // USB vendor and product ids; -1 when not USB or not known
  int usb_product = -1;
  std::string serial_number;  // the USB serial number, where the adapter has one
  std::string manufacturer;
};

// The serial devices present now, in the order of their paths (through libserialport).
std::vector<SerialPortInfo> ListSerialPorts();

// The /dev/serial/by-id name that leads to `path`, or empty when there is none.
std::string StableSerialName(const std::string& path);

// The lone adapter: when no COM port is mapped and exactly one USB serial adapter is attached,
// that adapter, which COM1 does not open until it is mapped; nullopt otherwise.
std::optional<SerialPortInfo> LoneUnmappedAdapter(const std::vector<SerialPortInfo>& devices,
                                                  bool any_com_mapped);

}  // namespace zelvo::platform
