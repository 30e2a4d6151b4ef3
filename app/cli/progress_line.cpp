/*
 * Tracks how long a status step that carries a percentage has been running and estimates the time
 * left, then fits the text, a bar and those times into a terminal width. Each status text goes to
 * StepClock::Observe, which restarts the clock when the step changes; Times and Left read the
 * stored start and latest points. FittedProgressLine first narrows the bar, then swaps in the
 * short times or drops them, and falls back to the cut text when no bar fits.
 */
#include "app/cli/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/cli/cli_output.h"

namespace zelvo::cli {
namespace {

// The bar's interior is between 5 and 20 characters wide.
constexpr int kWidestBar = 20;
constexpr int kNarrowestBar = 5;

// The text without its trailing percentage.
std::string StepOf(const std::string& text) {
  if (!ProgressPercent(text)) return text;
  // The text is cut at the last "( ", where a percentage such as "( 37% )" begins.
  return text.substr(0, text.rfind("( "));
}

std::string Bar(int percent, int width) {
  // The percentage is capped at 100; at 37% and width 20, 7 cells are filled and 13 are dots.
  int filled = std::min(percent, 100) * width / 100;
  return "[" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(width - filled), '.') + "]";
}

}  // namespace

std::string MinutesSeconds(uint32_t ms) {
  char text[24];
  // Minutes do not wrap at an hour, and 125000 ms gives "2:05".
  std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(ms / 60000),
                static_cast<unsigned>(ms / 1000 % 60));
  return text;
}

void StepClock::Observe(const std::string& text, uint32_t now_ms) {
  std::optional<int> percent = ProgressPercent(text);
  std::string step = StepOf(text);
  // The clock restarts when the step text changes, when either this text or the one before it
  // lacks a percentage, or when the percentage falls.
  if (step != step_ || !has_percent_ || !percent || *percent < percent_) {
    step_ = step;
    start_ms_ = now_ms;
    start_percent_ = percent.value_or(0);
  }
  has_percent_ = percent.has_value();
  percent_ = percent.value_or(0);
  now_ms_ = now_ms;
}

std::string StepClock::Left() const {
  if (!has_percent_) return "";
  // Unsigned subtraction stays correct even if the millisecond counter wraps.
  const uint32_t spent = now_ms_ - start_ms_;
  const int done = std::min(percent_, 100) - start_percent_;
  // An estimate needs some movement to go on: a few percent, or a second.
  if (done <= 0 || percent_ >= 100 || (done < 3 && spent < 1000)) return "";
  // The estimate extrapolates linearly: going from 10% to 40% in 30000 ms leaves 60% at 30 per
  // 30000 ms, which is 60000 ms, shown as "1:00 left". The 64-bit product keeps spent*100 from
  // overflowing.
  const uint64_t left =
      uint64_t{spent} * static_cast<uint64_t>(100 - percent_) / static_cast<uint64_t>(done);
  return MinutesSeconds(static_cast<uint32_t>(left)) + " left";
}

std::string StepClock::Times() const {
  // Under a second there is nothing worth a clock.
  if (!has_percent_ || now_ms_ - start_ms_ < 1000) return "";
  std::string times = MinutesSeconds(now_ms_ - start_ms_);
  const std::string left = Left();
  return left.empty() ? times : times + ", about " + left;
}

std::string FittedProgressLine(const std::string& label, const std::string& text,
                               const std::string& times, int columns,
                               const std::string& short_times) {
  const std::string head = label + text;
  std::optional<int> percent = ProgressPercent(text);
  // The last column stays free, so that the line never wraps and the next redraw replaces it.
  const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  auto cut = [room](std::string line) {
    if (room > 0 && line.size() > room) line.resize(room);
    return line;
  };
  if (!percent) return cut(head);
  const std::string tail = times.empty() ? "" : "  " + times;
  if (room == 0) return head + "  " + Bar(*percent, kWidestBar) + tail;
  const std::string short_tail = short_times.empty() ? "" : "  " + short_times;
  // The tails are tried in order: full, short, none. The first that leaves room for a 5-wide bar
  // wins. With room 79, head 50 and tail 20, fixed is 74 and the bar gets 5 columns.
  for (const std::string& t : {tail, short_tail, std::string()}) {
    const size_t fixed = head.size() + 4 + t.size();  // two spaces, the brackets, the tail
    if (fixed + kNarrowestBar > room) continue;
    const int width = static_cast<int>(std::min<size_t>(kWidestBar, room - fixed));
    return head + "  " + Bar(*percent, width) + t;
  }
  return cut(head);
}

}  // namespace zelvo::cli
