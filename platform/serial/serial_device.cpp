/*
 * Dispatches each open by path. The in-process registry is checked first, then network-scheme
 * names go to the RFC 2217 backend, and every other path goes to the native backend. A registered
 * path therefore shadows a real device or network name with the same text. Each open error also
 * maps to a sentence for the user.
 */
#include "platform/serial/serial_device.h"

#include <map>

#include "platform/serial/native_serial_device.h"
#include "platform/serial/network_port_name.h"
#include "platform/serial/network_serial_device.h"

namespace zelvo::platform {
namespace {

// As a function-local static, the map is built on first use, so registrations made while other
// files initialize find it constructed.
std::map<std::string, InProcessOpener>& Registry() {
  static std::map<std::string, InProcessOpener> registry;
  return registry;
}

}  // namespace

OpenResult OpenSerialDevice(const std::string& path) {
  auto found = Registry().find(path);
  // The opener runs again on every open, so each call can return a fresh device or a failure.
  if (found != Registry().end()) return found->second();
  if (HasNetworkScheme(path)) return OpenRfc2217SerialDevice(path);
  return OpenNativeSerialDevice(path);
}

void RegisterInProcessDevice(const std::string& path, InProcessOpener open) {
  // Registering the same path again replaces its earlier opener.
  Registry()[path] = std::move(open);
}

void UnregisterInProcessDevice(const std::string& path) {
  Registry().erase(path);
}

std::string DescribeOpenError(OpenError error) {
  switch (error) {
    case OpenError::kNone:
      return "";
    case OpenError::kNotFound:
      return "the port does not exist (is the adapter plugged in?)";
    case OpenError::kBusy:
      return "the port is in use by another program";
    case OpenError::kPermission:
      return "no permission to open the port (add your user to the dialout group)";
    case OpenError::kNotSerial:
      return "the device is not a serial port or refuses the line settings";
    case OpenError::kHostUnknown:
      return "the host name does not resolve (check the name in the port)";
    case OpenError::kRefused:
      return "the serial server refused the connection (is ser2net running on that port?)";
    case OpenError::kUnreachable:
      return "the serial server cannot be reached";
    case OpenError::kNotRfc2217:
      return "the server is not an RFC 2217 serial server (its accepter must be "
             "telnet(rfc2217), behind ssl for rfc2217+tls://)";
    case OpenError::kUntrusted:
      return "the server's certificate is not trusted (name its CA file with ?ca=FILE), nothing "
             "was sent";
    case OpenError::kTlsFailed:
      return "the TLS handshake with the server failed (it may allow only TLS versions or ciphers "
             "that this system refuses), nothing was sent";
    case OpenError::kBadName:
      return "the network port name is malformed";
  }
  // Reached only for a value outside the enumerators, such as a cast integer.
  return "";
}

}  // namespace zelvo::platform
