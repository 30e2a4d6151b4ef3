/*
 * Opens serial devices by path, first through a process-wide table of in-process openers and
 * otherwise through the native opener. Registering a path makes every later OpenSerialDevice call
 * for it use that opener until it is unregistered.
 */
#include "platform/serial_device.h"

#include <map>

#include "platform/native_serial_device.h"

namespace zelvo::platform {
namespace {

// A function-local static is built on first use, so registering from another file's static
// initializer still finds the table ready.
std::map<std::string, InProcessOpener>& Registry() {
  static std::map<std::string, InProcessOpener> registry;
  return registry;
}

}  // namespace

OpenResult OpenSerialDevice(const std::string& path) {
  auto found = Registry().find(path);
  // Lookup is by exact string, so a different spelling of the same port goes to the native opener.
  if (found != Registry().end()) return found->second();
  return OpenNativeSerialDevice(path);
}

void RegisterInProcessDevice(const std::string& path, InProcessOpener open) {
  // Registering a path that is already present replaces its opener.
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
  }
  // Reached only for a value outside the enumerators.
  return "";
}

}  // namespace zelvo::platform
