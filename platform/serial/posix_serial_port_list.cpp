// The list of serial devices through libserialport, which knows the USB identities on Linux,
// Windows and macOS alike.
#include <libserialport.h>

#include <algorithm>

#include "platform/serial/serial_port_list.h"

namespace zelvo::platform {
namespace {

// libserialport's getters may return null; this turns null into an empty string, so no info field
// is built from a null pointer.
std::string Text(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts() {
  std::vector<SerialPortInfo> found;
  sp_port** ports = nullptr;
  // A failed listing gives the same empty vector as a machine with no ports.
  if (sp_list_ports(&ports) != SP_OK || ports == nullptr) return found;
  for (sp_port** p = ports; *p != nullptr; ++p) {
    SerialPortInfo info;
    info.path = Text(sp_get_port_name(*p));
    info.description = Text(sp_get_port_description(*p));
    info.usb = sp_get_port_transport(*p) == SP_TRANSPORT_USB;
    if (info.usb) {
      int vendor = -1;
      int product = -1;
      // The ids stay -1 when the library cannot report them.
      if (sp_get_port_usb_vid_pid(*p, &vendor, &product) == SP_OK) {
        info.usb_vendor = vendor;
        info.usb_product = product;
      }
      info.serial_number = Text(sp_get_port_usb_serial(*p));
      info.manufacturer = Text(sp_get_port_usb_manufacturer(*p));
    }
    // Looked up for every port, USB or not; empty when no by-id link resolves to the same device.
    info.stable_name = StableSerialName(info.path);
    found.push_back(std::move(info));
  }
  sp_free_port_list(ports);
  // Sorting by path gives the same order on every call, whatever order the library enumerates in;
  // for example, /dev/ttyACM0 comes before /dev/ttyUSB0.
  std::sort(found.begin(), found.end(),
            [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.path < b.path; });
  return found;
}

}  // namespace zelvo::platform
