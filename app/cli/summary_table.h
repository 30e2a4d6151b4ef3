#pragma once

#include <string>
#include <vector>

#include "app/cli/cli_output.h"

namespace zelvo::cli {

// The table printed after several boxes ran at once, one row per box in the order of the
// ports, with a heading and a closing count. A cause longer than kShortCause characters is
// numbered in the cell and told once below the table, however many boxes share it, so that a
// row keeps to one line:
//   Port        Serial number  Result                Time
//   /dev/pts/3  12345678       passed                4.2 s
//   /dev/pts/4  -              failed: no such port  0.1 s
//   /dev/pts/5  -              failed, cause 1       38.2 s
//   /dev/pts/6  -              failed, cause 1       38.2 s
//   1 of 4 boxes passed.
//   Cause 1: cannot connect to the loader on /dev/pts/5 ...
std::string FormatSummaryTable(const std::vector<BoxResult>& results);
inline constexpr size_t kShortCause = 40;

// The "Result" cell: "passed", else "failed: " and the cause (or the final status text).
std::string ResultCell(const BoxResult& result);

// The exit status of several boxes' runs: 0 when all passed; when every failure has the same
// status, that one (all 3: no box could be connected); otherwise 1.
int CombinedExitCode(const std::vector<BoxResult>& results);

}  // namespace zelvo::cli
