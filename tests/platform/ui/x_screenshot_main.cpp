// zelvo-x-screenshot: a PNG of what the X display shows of other programs' windows (the Windows
// program under Wine, for instance), found by their titles, frames included:
//   zelvo-x-screenshot <out.png> <title>...
// The picture is the smallest rectangle that holds every window named; a title also matches a
// window titled "<document> - <title>". Exit status 0 when the picture was saved, 1 when a window
// was not found or the file could not be written, 2 for a wrong command line.
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/init.h>
// Xlib last: its macros would get in the way of the toolkit's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/wx_screenshot.h"

namespace {

bool TitleMatches(const std::string& name, const std::string& title) {
  const std::string suffix = " - " + title;
  return name == title || (name.size() > suffix.size() &&
                           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// The window's title: _NET_WM_NAME (UTF-8) where it is set, WM_NAME otherwise.
std::string NameOf(Display* display, Window window) {
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && type == utf8) {
    name.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) && plain != nullptr) {
      name = plain;
      XFree(plain);
    }
  }
  return name;
}

std::vector<Window> ChildrenOf(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> result;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    result.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  return result;
}

bool IsMapped(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The viewable window titled `title`, searched depth first under `under`.
std::optional<Window> Find(Display* display, Window under, const std::string& title) {
  for (Window child : ChildrenOf(display, under)) {
    if (!IsMapped(display, child)) continue;
    if (TitleMatches(NameOf(display, child), title)) return child;
    if (std::optional<Window> found = Find(display, child, title)) return found;
  }
  return std::nullopt;
}

// The window's frame: the root's child that holds it (the window manager's decoration), in
// screen coordinates.
wxRect FrameOf(Display* display, Window window) {
  const Window root = DefaultRootWindow(display);
  Window top = window;
  while (true) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, top, &root_return, &parent, &children, &count)) break;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, top, &attributes)) return wxRect();
  return wxRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                attributes.height + 2 * attributes.border_width);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zelvo-x-screenshot <out.png> <title>...\n");
    return 2;
  }
  wxInitializer toolkit;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  wxRect area;
  for (int i = 2; i < argc; ++i) {
    const std::optional<Window> window = Find(display, DefaultRootWindow(display), argv[i]);
    if (!window) {
      std::fprintf(stderr, "no window titled \"%s\"\n", argv[i]);
      XCloseDisplay(display);
      return 1;
    }
    const wxRect frame = FrameOf(display, *window);
    area = area.IsEmpty() ? frame : area.Union(frame);
  }
  XCloseDisplay(display);
  if (!zelvo::platform::ui::SavePng(zelvo::platform::ui::CaptureScreen(area), argv[1])) {
    std::fprintf(stderr, "cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
