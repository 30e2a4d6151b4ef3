/*
 * Checks that a WaitCursorLevel raises the feedback's cursor level by one and lowers it exactly
 * once, whether End is called early or the scope is left by an exception.
 */
#include "platform/ui/wait_cursor_level.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/recording_feedback.h"

namespace zelvo {
namespace {

TEST(WaitCursorLevelTest, EndsOnceWhetherEndedEarlyOrLeftByException) {
  platform::RecordingFeedback feedback;
  feedback.BeginWaitCursor();
  {
    platform::WaitCursorLevel level(feedback);
    EXPECT_EQ(feedback.cursor_level(), 2);
    level.End();
    // A second End must not lower the level again, and neither may the destructor when the scope
    // ends.
    level.End();
    EXPECT_EQ(feedback.cursor_level(), 1);
  }
  EXPECT_EQ(feedback.cursor_level(), 1);
  EXPECT_THROW(
      {
        platform::WaitCursorLevel level(feedback);
        throw std::runtime_error("read error");
      },
      std::runtime_error);
  EXPECT_EQ(feedback.cursor_level(), 1);
}

}  // namespace
}  // namespace zelvo
