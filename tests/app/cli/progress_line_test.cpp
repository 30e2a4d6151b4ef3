/*
 * Tests StepClock, which times the current progress step from the lines and millisecond times it
 * observes, and FittedProgressLine, which fits a line, a bar and those times into a terminal
 * width.
 */
#include "app/cli/progress_line.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::cli {
namespace {

const std::string kProgramming = "Firmware: Programming Flash ... ( 60% )";

TEST(CliStepClock, TheEstimateComesFromTheStepsOwnPaceAndANewStepStartsAfresh) {
  StepClock clock;
  clock.Observe("Firmware: Programming Flash ... ( 10% )", 5000);
  EXPECT_EQ(clock.Times(), "") << "nothing worth a clock in the first second";
  // Elapsed time counts from the step's first observed line at 5000 ms, so 15000 ms reads 0:10.
  clock.Observe(kProgramming, 15000);
  // 50 percent in 10 s: the last 40 percent take 8 s more.
  EXPECT_EQ(clock.Times(), "0:10, about 0:08 left");
  EXPECT_EQ(clock.Left(), "0:08 left");
  clock.Observe("Logic: Programming ... ( 1% )", 16000);
  clock.Observe("Logic: Programming ... ( 1% )", 77000);
  EXPECT_EQ(clock.Times(), "1:01") << "no movement yet: no estimate";
  clock.Observe("Logic: Programming ... ( 100% )", 80000);
  EXPECT_EQ(clock.Left(), "");
  clock.Observe("Starting firmware please wait....", 81000);
  EXPECT_EQ(clock.Times(), "");
}

TEST(CliFittedProgressLine, TheBarStaysWholeAndTheLineNeverReachesTheLastColumn) {
  struct Case {
    int columns;
    std::string line;
  };
  const std::string times = "0:10, about 0:08 left";
  // Zero columns means no known width and the full line is kept; as the width shrinks, the bar
  // narrows first, then the elapsed time goes, then the estimate, and at 30 columns the text is
  // cut to 29 characters.
  const Case cases[] = {
      {0, kProgramming + "  [############........]  0:10, about 0:08 left"},
      {120, kProgramming + "  [############........]  0:10, about 0:08 left"},
      {80, kProgramming + "  [#######......]  0:10, about 0:08 left"},
      // At 60 columns the estimate alone stays, behind a narrow bar.
      {60, kProgramming + "  [###..]  0:08 left"},
      {50, kProgramming + "  [###...]"},
      {30, kProgramming.substr(0, 29)},
  };
  for (const Case& c : cases) {
    std::string line = FittedProgressLine("", kProgramming, times, c.columns, "0:08 left");
    EXPECT_EQ(line, c.line) << c.columns;
    if (c.columns > 0) {
      EXPECT_LT(line.size(), static_cast<size_t>(c.columns)) << c.columns;
    }
  }
  // Without times the text is cut so the line stays under 20 columns: 6 characters of prefix plus
  // 13 of text.
  EXPECT_EQ(FittedProgressLine("COM1  ", "Connecting to ZELVO Loader ...", "", 20),
            "COM1  Connecting to");
}

}  // namespace
}  // namespace zelvo::cli
