// Checks of a port on Windows: an open of the COM device; the network ports have no backend here.
#include <windows.h>

#include "platform/serial/port_probe.h"
#include "platform/system/win32_error_text.h"

namespace zelvo::platform {

PortProbeResult ProbeSerialDevice(const std::string& path) {
  HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    const std::string words = Win32ErrorText(err);
    switch (err) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return {PortProbe::kNotFound, words};
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
        // A COM port that another program holds refuses every other open so.
        return {PortProbe::kHeld, words};
      default:
        return {PortProbe::kNotSerial, words};
    }
  }
  DCB state{};
  state.DCBlength = sizeof state;
  const bool serial = ::GetCommState(handle, &state) != 0;
  ::CloseHandle(handle);
  if (!serial) return {PortProbe::kNotSerial, "it is no serial port"};
  return {PortProbe::kFree, ""};
}

NetworkProbeResult ProbeTcpPort(const std::string& host, unsigned port, int) {
  return {NetworkProbe::kUnavailable, "network ports (" + host + ":" + std::to_string(port) +
                                          ") are not available in the Windows build"};
}

}  // namespace zelvo::platform
