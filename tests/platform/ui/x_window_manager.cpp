#include "tests/platform/ui/x_window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zelvo::test {
namespace {

// Whether a window manager has announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
bool WindowManagerAnnounced() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  bool announced = false;
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success) {
      announced = type == XA_WINDOW && count == 1;
    }
    if (data != nullptr) XFree(data);
  }
  XCloseDisplay(display);
  return announced;
}

// The client window that the process `pid` has on the screen (_NET_WM_PID), or None.
Window ClientWindowOf(Display* display, pid_t pid) {
  const Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", False);
  const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = None;
  if (XGetWindowProperty(display, DefaultRootWindow(display), client_list, 0, 1024, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const Window* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count && found == None; ++i) {
      unsigned char* pid_data = nullptr;
      unsigned long pid_count = 0;
      if (XGetWindowProperty(display, windows[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                             &pid_count, &after, &pid_data) == Success &&
          pid_data != nullptr && pid_count == 1 &&
          static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(pid_data)) == pid) {
        found = windows[i];
      }
      if (pid_data != nullptr) XFree(pid_data);
    }
  }
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

bool XWindowManager::CloseWindowOf(pid_t pid, int timeout_ms) const {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  Window window = None;
  for (int waited = 0; waited < timeout_ms && window == None; waited += 10) {
    window = ClientWindowOf(display, pid);
    if (window == None) usleep(10000);
  }
  if (window != None) {
    // A moment on the screen, as a user's window has before it is closed.
    usleep(300000);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = CurrentTime;
    close.xclient.data.l[1] = 2;  // as a pager or the user's own tool asks
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &close);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return window != None;
}

XWindowManager::XWindowManager() {
  char program[] = "openbox";
  char option[] = "--sm-disable";
  char* const args[] = {program, option, nullptr};
  if (posix_spawnp(&pid_, program, nullptr, nullptr, args, environ) != 0) {
    pid_ = -1;
    return;
  }
  // Up to five seconds for it to take over the display.
  for (int i = 0; i < 500 && !running_; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    running_ = WindowManagerAnnounced();
    if (!running_) usleep(10000);
  }
}

XWindowManager::~XWindowManager() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace zelvo::test
