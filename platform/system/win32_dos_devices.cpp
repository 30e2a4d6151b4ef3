// QueryDosDeviceA with a buffer that grows while the system says it is too small.
#include "platform/system/win32_dos_devices.h"

#include <windows.h>

#include <algorithm>

namespace zelvo::platform {

std::vector<std::string> QueryDosDevices(const std::string& name, size_t first_size,
                                         size_t max_size) {
  std::vector<std::string> entries;
  const char* asked = name.empty() ? nullptr : name.c_str();
  for (size_t size = std::max<size_t>(first_size, 2); size <= max_size; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length = QueryDosDeviceA(asked, buffer.data(), static_cast<DWORD>(size));
    if (length == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_INSUFFICIENT_BUFFER || error == ERROR_MORE_DATA) continue;
      return entries;
    }
    // NUL-terminated entries, the last followed by one more NUL.
    for (size_t at = 0; at < length && at < size && buffer[at] != '\0';) {
      const size_t end =
          std::find(buffer.begin() + at, buffer.begin() + length, '\0') - buffer.begin();
      entries.emplace_back(buffer.data() + at, end - at);
      at = end + 1;
    }
    return entries;
  }
  return entries;
}

}  // namespace zelvo::platform
