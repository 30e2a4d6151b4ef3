#pragma once

#include <optional>
#include <string>

#include "platform/files/profile_file.h"
#include "platform/serial/port_names.h"

namespace zelvo {

// The port a front end was given, resolved once: as the user named it (reports say that), what
// the link opens for it, and its COM index where it was named as a COM port.
struct PortTarget {
  std::string named;   // "COM1", "/dev/ttyUSB0", "rfc2217://host:2000"
  std::string device;  // what the link opens: a device path, a network port, "\\.\COM1"
  int com_index = -1;  // 0 for COM1 ... 18 for COM19; -1 when named otherwise
};

// COM(index + 1) through `mapping` (platform/port_names.h). An index outside COM1 to COM19 is
// no port chosen: no name, and a device that opens nothing.
PortTarget ComPortTarget(int com_index, const platform::ComPortMap& mapping);

// A port as a user writes it: a COM name (any letter case), a device path, or a network port
// (rfc2217:// or rfc2217+tls://); nullopt for anything else. Where COM names are the system's
// own ports (Windows), device paths are refused too: the system has none to give.
std::optional<PortTarget> ResolvePort(const std::string& text, const platform::ComPortMap& mapping);

// The COM mapping kept in the profile's "Ports" section (keys COM1 to COM19).
platform::ComPortMap ComPortMapFromProfile(const platform::ProfileFile& profile);

}  // namespace zelvo
