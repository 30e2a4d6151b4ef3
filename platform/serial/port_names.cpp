/*
 * Converts between COM port names and their numbers, for the platform's mapping code.
 */
#include "platform/serial/port_names.h"

namespace zelvo::platform {

std::optional<int> ComNumber(const std::string& name) {
  std::string rest = name;
  if (rest.rfind("\\\\.\\", 0) == 0) rest = rest.substr(4);
  if (rest.size() < 4 || rest.size() > 5) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    // Clearing bit 0x20 folds ASCII lower case to upper, so "com3" and "CoM3" match.
    if ((rest[i] & ~0x20) != "COM"[i]) return std::nullopt;
  }
  // A leading zero such as "COM01" is refused; the length limit caps the number at 99 before the
  // range check drops "COM20".
  if (rest[3] == '0') return std::nullopt;
  int number = 0;
  for (size_t i = 3; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    number = number * 10 + (rest[i] - '0');
  }
  if (number < 1 || number > kComPortCount) return std::nullopt;
  return number;
}

std::string ComPortName(int number) {
  return "COM" + std::to_string(number);
}

}  // namespace zelvo::platform
