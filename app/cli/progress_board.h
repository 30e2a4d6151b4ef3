#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/progress_line.h"

namespace zelvo::cli {

// One status line per box while several boxes run at once.
// - On a terminal (`redraw`) the lines form a block that is redrawn in place: a box's new text
//   rewrites its own line (a percentage with its bar, the step's time and what is left, fitted
//   to `columns`), and a message or note is put above the block, which then moves down by one
//   line. The cursor always stands on the line below the block. When the terminal has fewer
//   `rows` than the block needs, the block is one line that counts the boxes running, passed
//   and failed and shows the latest text.
// - Otherwise every status text and every message is one line of its own,
//   "[  12.3 s] <port>: <text>", a box's repeat of its line before dropped.
class ProgressBoard {
 public:
  ProgressBoard(std::ostream& out, bool redraw, std::vector<std::string> ports, int columns = 0,
                int rows = 0, std::function<uint32_t()> elapsed_ms = nullptr);

  // Draws the block (terminal only): each box's line with no text yet.
  void Begin();
  // Draws the block afresh below the cursor, after output that did not go through the board.
  void Restart();
  void Status(size_t box, const std::string& text);
  // A box's run has ended, with `text` as its result.
  void Done(size_t box, bool passed, const std::string& text);
  // A line that stays: a message box, a note.
  void Line(size_t box, const std::string& text);

 private:
  enum class State { kRunning, kPassed, kFailed };
  size_t BlockLines() const { return compact_ ? 1 : ports_.size(); }
  std::string Row(size_t box) const;
  std::string CompactRow() const;
  void Redraw(size_t box);
  void Plain(size_t box, const std::string& text);
  uint32_t Now() const { return elapsed_ms_ ? elapsed_ms_() : 0; }

  std::ostream& out_;
  bool redraw_;
  std::vector<std::string> ports_;
  std::vector<std::string> texts_;
  std::vector<State> states_;
  std::vector<StepClock> clocks_;
  std::vector<std::string> last_lines_;
  size_t label_width_ = 0;
  int columns_;
  bool compact_ = false;
  size_t latest_ = 0;  // the box whose text came last
  std::function<uint32_t()> elapsed_ms_;
  bool begun_ = false;
};

}  // namespace zelvo::cli
