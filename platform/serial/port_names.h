#pragma once

#include <map>
#include <optional>
#include <string>

namespace zelvo::platform {

// The box's tools name their ports COM1 to COM19 ("\\.\COM1" to "\\.\COM19" where the link opens
// them). On Windows each is the system's own port, opened as it stands, unless the mapping
// handed in (the profile's section "Ports", key "COMn") maps it to a network port
// (win32_port_names.cpp).
// On Linux each COM name is mapped to a device path, looked up in this order
// (posix_port_names.cpp):
//  1. the environment variable ZELVO_COMn (for example ZELVO_COM1=/dev/ttyUSB0);
//  2. the mapping handed in: the profile's section "Ports", key "COMn" (ComPortMap);
//  3. the default /dev/ttyS(n-1): COM1 is /dev/ttyS0, COM2 /dev/ttyS1, and so on.
// A name that is not of the COM form is taken as a device path as it stands.
inline constexpr int kComPortCount = 19;

// The profile's COM mapping: COM number (1 to 19) to what it opens (a device path or a network
// port name). Numbers not in it are not mapped.
using ComPortMap = std::map<int, std::string>;

// The COM number in "COMn" or "\\.\COMn", in any letter case, n from 1 to 19 without leading
// zeros; nullopt for any other text.
std::optional<int> ComNumber(const std::string& name);
// "COMn".
std::string ComPortName(int number);

// What `name` opens: a COM name as mapped (see above), any other name as it stands.
std::string DevicePathForPortName(const std::string& name, const ComPortMap& mapping = {});

// What COMn is mapped to by ZELVO_COMn or `mapping`, or nullopt when it is not mapped (and
// opens the default /dev/ttyS(n-1)). Where COM names are the system's own, only a network port
// in `mapping` counts.
std::optional<std::string> MappedPortName(int com_number, const ComPortMap& mapping = {});

// Whether a device path may be given for a port: true where COM names are mapped to device
// paths, false where COM names are the system's own ports (Windows).
bool DevicePathsCanBeNamed();

}  // namespace zelvo::platform
