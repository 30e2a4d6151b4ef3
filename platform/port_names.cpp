/*
 * Maps COM port names to device paths. ComNumber parses the name, and MappedPortName tries the
 * environment and then the installed profile lookup. DevicePathForPortName falls back to
 * /dev/ttyS. The lookup lives in a function-local static that SetPortProfileLookup replaces.
 */
#include "platform/port_names.h"

#include <cstdlib>

namespace zelvo::platform {
namespace {

PortProfileLookup& ProfileLookup() {
  static PortProfileLookup lookup;
  return lookup;
}

}  // namespace

std::optional<int> ComNumber(const std::string& name) {
  std::string rest = name;
  if (rest.rfind("\\\\.\\", 0) == 0) rest = rest.substr(4);
  // Allows "COM" plus one to three digits, matched case-sensitively; for example "\\.\COM12" gives
  // 12. "COM0" is refused below.
  if (rest.size() < 4 || rest.size() > 6 || rest.compare(0, 3, "COM") != 0) return std::nullopt;
  int number = 0;
  for (size_t i = 3; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    number = number * 10 + (rest[i] - '0');
  }
  if (number < 1) return std::nullopt;
  return number;
}

std::optional<std::string> MappedPortName(int com_number) {
  std::string key = "COM" + std::to_string(com_number);
  if (const char* env = std::getenv(("ZELVO_" + key).c_str()); env != nullptr && *env != '\0') {
    return env;
  }
  if (ProfileLookup()) {
    // An empty profile value counts as unmapped.
    if (std::optional<std::string> path = ProfileLookup()(key); path && !path->empty()) {
      return *path;
    }
  }
  return std::nullopt;
}

std::string DevicePathForPortName(const std::string& name) {
  std::optional<int> number = ComNumber(name);
  if (!number) return name;
  if (std::optional<std::string> mapped = MappedPortName(*number)) return *mapped;
  // The numbering is shifted by one: COM1 becomes /dev/ttyS0.
  return "/dev/ttyS" + std::to_string(*number - 1);
}

void SetPortProfileLookup(PortProfileLookup lookup) {
  ProfileLookup() = std::move(lookup);
}

}  // namespace zelvo::platform
