#pragma once

#include <sys/types.h>

namespace zelvo::test {

// A window manager (openbox) on the test's X display, from construction until destruction, so
// that top-level windows get frames and are placed as on a desktop.
class XWindowManager {
 public:
  XWindowManager();
  ~XWindowManager();
  XWindowManager(const XWindowManager&) = delete;
  XWindowManager& operator=(const XWindowManager&) = delete;

  // True once the window manager has taken over the display.
  bool running() const { return running_; }

  // Asks the window manager to close the top-level window of the process `pid` as its close box
  // does, once that window is there (for at most `timeout_ms`). False when none came up.
  bool CloseWindowOf(pid_t pid, int timeout_ms) const;

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace zelvo::test
