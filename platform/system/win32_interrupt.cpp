#include <windows.h>

#include <atomic>

#include "platform/system/interrupt.h"

namespace zelvo::platform {
namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      // The first one is handled here; the second goes on to the system's own handler.
      return interrupted.exchange(true) ? FALSE : TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallInterruptHandler() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool InterruptRequested() {
  return interrupted.load();
}

}  // namespace zelvo::platform
