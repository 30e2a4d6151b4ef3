#include "app/cli/progress_board.h"

#include <algorithm>
#include <utility>

#include "app/cli/cli_output.h"

namespace zelvo::cli {

ProgressBoard::ProgressBoard(std::ostream& out, bool redraw, std::vector<std::string> ports,
                             int columns, int rows, std::function<uint32_t()> elapsed_ms)
    : out_(out),
      redraw_(redraw),
      ports_(std::move(ports)),
      columns_(columns),
      elapsed_ms_(std::move(elapsed_ms)) {
  texts_.resize(ports_.size());
  states_.resize(ports_.size(), State::kRunning);
  clocks_.resize(ports_.size());
  last_lines_.resize(ports_.size());
  for (const std::string& port : ports_) label_width_ = std::max(label_width_, port.size());
  // The block, the line the cursor stands on and one line of the messages above must fit; a
  // block taller than the terminal could not be reached by moving the cursor up.
  compact_ = rows > 0 && ports_.size() + 2 > static_cast<size_t>(rows);
}

std::string ProgressBoard::Row(size_t box) const {
  std::string label = ports_[box];
  label.resize(label_width_, ' ');
  return "\r\033[K" + FittedProgressLine(label + "  ", texts_[box], clocks_[box].Times(), columns_,
                                         clocks_[box].Left());
}

std::string ProgressBoard::CompactRow() const {
  size_t running = 0;
  size_t passed = 0;
  size_t failed = 0;
  for (State s : states_) {
    running += s == State::kRunning ? 1 : 0;
    passed += s == State::kPassed ? 1 : 0;
    failed += s == State::kFailed ? 1 : 0;
  }
  std::string head = std::to_string(ports_.size()) + " boxes: " + std::to_string(running) +
                     " running, " + std::to_string(passed) + " passed, " + std::to_string(failed) +
                     " failed";
  if (running == 0 || texts_[latest_].empty()) {
    return "\r\033[K" + FittedProgressLine("", head, "", columns_);
  }
  return "\r\033[K" + FittedProgressLine(head + "; " + ports_[latest_] + ": ", texts_[latest_],
                                         clocks_[latest_].Times(), columns_,
                                         clocks_[latest_].Left());
}

void ProgressBoard::Begin() {
  if (!redraw_ || begun_) return;
  begun_ = true;
  if (compact_) {
    out_ << CompactRow() << '\n';
  } else {
    for (size_t box = 0; box < ports_.size(); ++box) out_ << Row(box) << '\n';
  }
  out_.flush();
}

void ProgressBoard::Restart() {
  begun_ = false;
  Begin();
}

void ProgressBoard::Plain(size_t box, const std::string& text) {
  if (text.empty() || text == last_lines_[box]) return;
  last_lines_[box] = text;
  out_ << (elapsed_ms_ ? LineTime(elapsed_ms_()) : "") << ports_[box] << ": " << text << '\n';
  out_.flush();
}

void ProgressBoard::Redraw(size_t box) {
  Begin();
  // Up to the box's line, rewrite it, and back down below the block.
  size_t up = compact_ ? 1 : ports_.size() - box;
  out_ << "\033[" << up << 'A' << (compact_ ? CompactRow() : Row(box)) << "\033[" << up << 'B'
       << '\r';
  out_.flush();
}

void ProgressBoard::Status(size_t box, const std::string& text) {
  if (box >= ports_.size()) return;
  texts_[box] = text;
  clocks_[box].Observe(text, Now());
  if (!text.empty()) latest_ = box;
  if (!redraw_) return Plain(box, text);
  Redraw(box);
}

void ProgressBoard::Done(size_t box, bool passed, const std::string& text) {
  if (box >= ports_.size()) return;
  states_[box] = passed ? State::kPassed : State::kFailed;
  Status(box, text);
}

void ProgressBoard::Line(size_t box, const std::string& text) {
  if (box >= ports_.size()) return;
  if (!redraw_) return Plain(box, text);
  Begin();
  // The line takes the block's first row; the block is drawn again below it. A line wider than
  // the terminal wraps: what stood after its end on the row it ends on is cleared too.
  out_ << "\033[" << BlockLines() << 'A' << RedrawnLine(ports_[box] + ": " + text, 0) << "\033[K\n";
  if (compact_) {
    out_ << CompactRow() << '\n';
  } else {
    for (size_t b = 0; b < ports_.size(); ++b) out_ << Row(b) << '\n';
  }
  out_.flush();
}

}  // namespace zelvo::cli
