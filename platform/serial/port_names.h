#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zelvo::platform {

// The link names its ports as the box's tools always have: "\\.\COM1" to "\\.\COM19". On Windows
// that is the system's own port, opened as it stands: "\\.\COMn" for COMn, and a name of
// another form unchanged (win32_port_names.cpp). On Linux each COM name is mapped to a device
// path, looked up in this order (posix_port_names.cpp):
//  1. the environment variable ZELVO_COMn (for example ZELVO_COM1=/dev/ttyUSB0);
//  2. the profile file, section "Ports", key "COMn" (once the application has installed its
//     lookup with SetPortProfileLookup);
//  3. the default /dev/ttyS(n-1): COM1 is /dev/ttyS0, COM2 /dev/ttyS1, and so on.
// A name that is not of the COM form is taken as a device path as it stands.
std::string DevicePathForPortName(const std::string& name);

// What COMn is mapped to by ZELVO_COMn or the profile, or nullopt when it is not mapped (and
// opens the default /dev/ttyS(n-1)).
std::optional<std::string> MappedPortName(int com_number);

// The COM number in a name of the form "\\.\COMn" or "COMn", or nullopt.
std::optional<int> ComNumber(const std::string& name);

// Makes COMn open the device `path`, in this process and in the processes it starts (through
// the environment variable ZELVO_COMn). False where COM names are the system's own ports and
// are not mapped (Windows).
bool MapComPortToDevice(int number, const std::string& path);

// Installs the profile lookup (key "COMn" → path, nullopt when the key is not there).
using PortProfileLookup = std::function<std::optional<std::string>(const std::string& key)>;
void SetPortProfileLookup(PortProfileLookup lookup);
// The lookup installed last (empty when there is none).
const PortProfileLookup& InstalledPortProfileLookup();

}  // namespace zelvo::platform
