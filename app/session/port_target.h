#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/profile_file.h"
#include "platform/serial/port_names.h"
#include "platform/serial/serial_port_list.h"

namespace zelvo {

// The port a front end was given, resolved once: as the user named it (reports say that), what
// the link opens for it, and its COM index where it was named as a COM port.
struct PortTarget {
  std::string named;   // "COM1", "/dev/ttyUSB0", "rfc2217://host:2000"
  std::string device;  // what the link opens: a device path, a network port, "\\.\COM1"
  int com_index = -1;  // 0 for COM1 ... 18 for COM19; -1 when named otherwise
  // Why nothing is to be opened for it, for the user: a COM port mapped to a USB selector
  // (usb:VID:PID[:SERIAL]) that matches no attached adapter or several. Empty otherwise.
  std::string refusal;
};

// The serial devices present, with their USB identities (platform::ListSerialPorts); tests hand
// in a list of their own.
using SerialPortLister = std::function<std::vector<platform::SerialPortInfo>()>;

// COM(index + 1) through `mapping` (platform/port_names.h). An index outside COM1 to COM19 is
// no port chosen: no name, and a device that opens nothing. A COM port mapped to a USB selector
// opens the one adapter it matches among `list_ports()`; with none or several, `refusal` says so.
PortTarget ComPortTarget(int com_index, const platform::ComPortMap& mapping,
                         const SerialPortLister& list_ports = platform::ListSerialPorts);

// A port as a user writes it: a COM name (any letter case), a device path, a network port
// (rfc2217:// or rfc2217+tls://), or a USB adapter by its identity (usb:VID:PID[:SERIAL],
// usb_port_selector.h), which must match exactly one of the devices `list_ports()` gives;
// nullopt for anything else, with the reason in `refusal` when one is given. Where COM names are
// the system's own ports (Windows), device paths are refused too: the system has none to give.
std::optional<PortTarget> ResolvePort(
    const std::string& text, const platform::ComPortMap& mapping, std::string* refusal = nullptr,
    const SerialPortLister& list_ports = platform::ListSerialPorts);

// The COM mapping kept in the profile's "Ports" section (keys COM1 to COM19).
platform::ComPortMap ComPortMapFromProfile(const platform::ProfileFile& profile);

}  // namespace zelvo
