// The Windows input queue: what DropQueuedUserInput takes out of the thread's messages and what
// it leaves, in its order.
#include <windows.h>

#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/queued_input.h"

namespace zelvo::platform::ui {
namespace {

std::vector<UINT> TakeAllMessages() {
  std::vector<UINT> taken;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) taken.push_back(message.message);
  return taken;
}

TEST(Win32QueuedInputTest, DropsKeysClicksAndTheWheelAndKeepsEverythingElseInItsOrder) {
  TakeAllMessages();  // makes the thread's queue and empties it
  constexpr UINT kProgramsOwn = WM_APP + 1;
  constexpr UINT kProgramsOther = WM_APP + 2;
  const std::vector<UINT> posted = {
      WM_KEYDOWN,    WM_MOUSEMOVE,     WM_CHAR,       WM_LBUTTONDOWN,   kProgramsOwn,
      WM_LBUTTONUP,  WM_RBUTTONDOWN,   WM_MOUSEWHEEL, WM_NCLBUTTONDOWN, WM_NCMOUSEMOVE,
      WM_SYSKEYDOWN, WM_LBUTTONDBLCLK, WM_TIMER,      WM_KEYUP,         kProgramsOther,
  };
  for (UINT message : posted) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), message, 0, 0)) << message;
  }

  DropQueuedUserInput();

  EXPECT_EQ(TakeAllMessages(), (std::vector<UINT>{WM_MOUSEMOVE, kProgramsOwn, WM_NCMOUSEMOVE,
                                                  WM_TIMER, kProgramsOther}));
}

TEST(Win32QueuedInputTest, AnEmptyQueueStaysEmpty) {
  TakeAllMessages();
  DropQueuedUserInput();
  EXPECT_TRUE(TakeAllMessages().empty());
}

}  // namespace
}  // namespace zelvo::platform::ui
