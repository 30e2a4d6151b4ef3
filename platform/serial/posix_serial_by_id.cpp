// The stable names udev gives serial devices under /dev/serial/by-id (Linux).
#include <filesystem>

#include "platform/serial/serial_port_list.h"

namespace zelvo::platform {

std::string StableSerialName(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path device = fs::canonical(path, error);
  if (error) return "";
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev/serial/by-id", error)) {
    std::error_code ignored;
    if (fs::canonical(entry.path(), ignored) == device && !ignored) return entry.path().string();
  }
  return "";
}

}  // namespace zelvo::platform
