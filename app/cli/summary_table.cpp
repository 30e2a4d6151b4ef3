/*
 * Formats the results of several boxes run at once as an aligned table, and folds their exit
 * statuses into one. Every result cell is built first, because long causes are replaced by
 * numbered references and the cells' final widths set the Result column. The causes are then
 * listed once below the table, in the order in which they first appeared.
 */
#include "app/cli/summary_table.h"

#include <algorithm>
#include <cstdio>

#include "app/cli/exit_codes.h"

namespace zelvo::cli {
namespace {

std::string Padded(const std::string& text, size_t width) {
  // No separator is added here; the row adds two spaces between the columns.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Seconds(uint32_t ms) {
  char text[32];
  // Tenths are truncated, not rounded, so 4250 ms gives "4.2 s".
  std::snprintf(text, sizeof text, "%u.%u s", static_cast<unsigned>(ms / 1000),
                static_cast<unsigned>(ms % 1000 / 100));
  return text;
}

}  // namespace

std::string ResultCell(const BoxResult& result) {
  // A cause takes precedence over the final status text, and the exit status is used only when
  // both are empty.
  if (result.passed) return "passed";
  if (!result.cause.empty()) return "failed: " + result.cause;
  if (!result.status.empty()) return "failed: " + result.status;
  return "failed (exit status " + std::to_string(result.exit_code) + ")";
}

std::string FormatSummaryTable(const std::vector<BoxResult>& results) {
  // Each row's cell, with the long causes numbered in the order they first appear.
  std::vector<std::string> long_causes;
  std::vector<std::string> cells;
  for (const BoxResult& r : results) {
    std::string cell = ResultCell(r);
    const std::string failed = "failed: ";
    // Only a "failed: " cell whose cause exceeds kShortCause is numbered, so "passed" and "failed
    // (exit status n)" stay as they are.
    if (cell.size() > failed.size() + kShortCause && cell.compare(0, failed.size(), failed) == 0) {
      const std::string cause = cell.substr(failed.size());
      auto known = std::find(long_causes.begin(), long_causes.end(), cause);
      // A cause seen before reuses its number, so every box with that cause points to one line
      // below the table.
      if (known == long_causes.end()) known = long_causes.insert(long_causes.end(), cause);
      cell = "failed, cause " + std::to_string(known - long_causes.begin() + 1);
    }
    cells.push_back(cell);
  }
  const std::string kPort = "Port";
  const std::string kSerial = "Serial number";
  const std::string kResult = "Result";
  size_t port_width = kPort.size();
  size_t serial_width = kSerial.size();
  size_t result_width = kResult.size();
  // Each width starts from its heading, so a column is never narrower than its title.
  for (size_t i = 0; i < results.size(); ++i) {
    port_width = std::max(port_width, results[i].port.size());
    serial_width = std::max(serial_width, results[i].serial_number.size());
    result_width = std::max(result_width, cells[i].size());
  }
  auto row = [&](const std::string& port, const std::string& serial, const std::string& cell,
                 const std::string& time) {
    return Padded(port, port_width) + "  " + Padded(serial, serial_width) + "  " +
           Padded(cell, result_width) + "  " + time + "\n";
  };
  std::string table = row(kPort, kSerial, kResult, "Time");
  size_t passed = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const BoxResult& r = results[i];
    if (r.passed) ++passed;
    table += row(r.port, r.serial_number.empty() ? "-" : r.serial_number, cells[i],
                 Seconds(r.elapsed_ms));
  }
  // The closing line uses "box" for exactly one result and "boxes" otherwise, including zero.
  table += std::to_string(passed) + " of " + std::to_string(results.size()) +
           (results.size() == 1 ? " box" : " boxes") + " passed.\n";
  for (size_t n = 0; n < long_causes.size(); ++n) {
    table += "Cause " + std::to_string(n + 1) + ": " + long_causes[n] + "\n";
  }
  return table;
}

int CombinedExitCode(const std::vector<BoxResult>& results) {
  int common = kExitPassed;
  // Passing results are skipped, and an empty list stays kExitPassed. The statuses {0, 3, 3} give
  // 3, while any two differing failures give kExitFailed.
  for (const BoxResult& r : results) {
    if (r.exit_code == kExitPassed) continue;
    if (common == kExitPassed) {
      common = r.exit_code;
    } else if (common != r.exit_code) {
      return kExitFailed;
    }
  }
  return common;
}

}  // namespace zelvo::cli
