#include "tests/platform/ui/x_test_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace zelvo::test {
namespace {

// The display with the XTest extension, or nullptr.
Display* OpenTestDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return display;
}

}  // namespace

bool XClickAt(int x, int y) {
  Display* display = OpenTestDisplay();
  if (display == nullptr) return false;
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool XPressKey(const char* key) {
  Display* display = OpenTestDisplay();
  if (display == nullptr) return false;
  const KeySym symbol = XStringToKeysym(key);
  const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(display, symbol) : 0;
  if (code != 0) {
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return code != 0;
}

}  // namespace zelvo::test
