#pragma once

#include <cstdint>
#include <string>

namespace zelvo::cli {

// The time a progress text's step has taken and an estimate of what is left, from the
// percentages it has shown. A step is the text without its percentage: "Firmware: Programming
// Flash ... ( 37% )" and "... ( 38% )" are one step; another text starts another.
class StepClock {
 public:
  // A status text at `now_ms`.
  void Observe(const std::string& text, uint32_t now_ms);
  // "0:12" (the step's time so far), then ", about 0:40 left" once the percentage has moved;
  // empty for a text without a percentage, and in the step's first second.
  std::string Times() const;
  // The estimate alone, "0:40 left", for a narrow line; empty without one.
  std::string Left() const;

 private:
  std::string step_;
  bool has_percent_ = false;
  uint32_t start_ms_ = 0;
  int start_percent_ = 0;
  uint32_t now_ms_ = 0;
  int percent_ = 0;
};

// "m:ss" for a span of milliseconds (whole seconds, rounded down).
std::string MinutesSeconds(uint32_t ms);

// `label` and `text`, with a bar and `times` after a text that carries a percentage, fitted to a
// terminal of `columns` (0: unknown, nothing is cut): the bar narrows first, then `short_times`
// stands for the times, then they are left off, then the bar; the bar, when shown, is whole.
std::string FittedProgressLine(const std::string& label, const std::string& text,
                               const std::string& times, int columns,
                               const std::string& short_times = "");

}  // namespace zelvo::cli
