#include <windows.h>

#include "platform/ui/queued_input.h"

namespace zelvo::platform::ui {
namespace {

// The message ranges that are the user's input. Pointer motion (WM_MOUSEMOVE, WM_NCMOUSEMOVE)
// lies outside them and stays queued.
struct MessageRange {
  UINT first;
  UINT last;
};
constexpr MessageRange kUserInput[] = {
    {WM_KEYFIRST, WM_KEYLAST},               // keys, characters, Alt+F4
    {WM_LBUTTONDOWN, WM_MOUSELAST},          // buttons and the wheel
    {WM_NCLBUTTONDOWN, WM_NCMBUTTONDBLCLK},  // clicks on captions, borders, the close box
    {WM_NCXBUTTONDOWN, WM_NCXBUTTONDBLCLK},
    {WM_TOUCH, WM_TOUCH},
};

}  // namespace

void DropQueuedUserInput() {
  // PeekMessage takes in what the system has for the thread meanwhile, too. Other messages
  // (painting, timers, the program's own) keep their place in the queue.
  MSG message;
  for (const MessageRange& range : kUserInput) {
    while (PeekMessageW(&message, nullptr, range.first, range.last, PM_REMOVE | PM_NOYIELD)) {
    }
  }
}

}  // namespace zelvo::platform::ui
