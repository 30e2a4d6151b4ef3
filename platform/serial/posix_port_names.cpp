// COM names on POSIX systems: each is mapped to a device path.
#include <cstdlib>

#include "platform/serial/port_names.h"

namespace zelvo::platform {

std::optional<std::string> MappedPortName(int com_number) {
  std::string key = "COM" + std::to_string(com_number);
  if (const char* env = std::getenv(("ZELVO_" + key).c_str()); env != nullptr && *env != '\0') {
    return env;
  }
  if (InstalledPortProfileLookup()) {
    if (std::optional<std::string> path = InstalledPortProfileLookup()(key);
        path && !path->empty()) {
      return *path;
    }
  }
  return std::nullopt;
}

std::string DevicePathForPortName(const std::string& name) {
  std::optional<int> number = ComNumber(name);
  if (!number) return name;
  if (std::optional<std::string> mapped = MappedPortName(*number)) return *mapped;
  return "/dev/ttyS" + std::to_string(*number - 1);
}

bool MapComPortToDevice(int number, const std::string& path) {
  return ::setenv(("ZELVO_COM" + std::to_string(number)).c_str(), path.c_str(), 1) == 0;
}

}  // namespace zelvo::platform
