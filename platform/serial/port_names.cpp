#include "platform/serial/port_names.h"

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
  if (rest.size() < 4 || rest.size() > 6 || rest.compare(0, 3, "COM") != 0) return std::nullopt;
  int number = 0;
  for (size_t i = 3; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    number = number * 10 + (rest[i] - '0');
  }
  if (number < 1) return std::nullopt;
  return number;
}

void SetPortProfileLookup(PortProfileLookup lookup) {
  ProfileLookup() = std::move(lookup);
}

const PortProfileLookup& InstalledPortProfileLookup() {
  return ProfileLookup();
}

}  // namespace zelvo::platform
