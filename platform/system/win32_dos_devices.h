#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zelvo::platform {

// QueryDosDeviceA: with `name` empty, every MS-DOS device name the system knows ("COM1",
// "C:", ...); else the targets that `name` stands for ("\Device\Serial0"). A system with many
// devices lists more than any fixed buffer holds, so the buffer starts at `first_size` bytes and
// doubles while the system answers that it is too small, up to `max_size`. Empty when the query
// fails or needs more than `max_size` (win32_dos_devices.cpp).
inline constexpr size_t kDosDeviceFirstSize = 64 * 1024;
inline constexpr size_t kDosDeviceMaxSize = 16 * 1024 * 1024;
std::vector<std::string> QueryDosDevices(const std::string& name,
                                         size_t first_size = kDosDeviceFirstSize,
                                         size_t max_size = kDosDeviceMaxSize);

}  // namespace zelvo::platform
