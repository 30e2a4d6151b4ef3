// The system tick source on Windows: GetTickCount, milliseconds since the system started.
#include <windows.h>

#include "platform/system/tick_clock.h"

namespace zelvo::platform {

uint32_t SystemTickSource::Now() {
  return static_cast<uint32_t>(GetTickCount());
}

void SystemTickSource::Sleep(uint32_t ms) {
  ::Sleep(ms);
}

}  // namespace zelvo::platform
