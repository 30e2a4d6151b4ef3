// The system tick source on POSIX systems: the monotonic clock.
#include <chrono>
#include <thread>

#include "platform/system/tick_clock.h"

namespace zelvo::platform {

uint32_t SystemTickSource::Now() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SystemTickSource::Sleep(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace zelvo::platform
