#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zelvo::cli {

// The Erase question on several boxes: the front end that runs them waits until every box has
// connected and named its serial number, asks once for all, and writes the answer into a file
// that each box's process waits for in place of asking. A box's process waits at most
// kAnswerWaitMs (the user may be slow to answer; the box waits on its open link meanwhile).
inline constexpr uint32_t kAnswerWaitMs = 10 * 60 * 1000;

// Waits for `path` to say "yes" or "no": true for "yes". False when anything else stands there,
// when `wait_ms` has passed, or as soon as `stop` answers true.
bool AwaitAnswerFile(const std::string& path, uint32_t wait_ms, const std::function<bool()>& stop);

// Writes the answer whole: to a file beside `path`, then renamed to it, so that no reader ever
// sees half of it. False when it cannot be written.
bool WriteAnswerFile(const std::string& path, bool yes);

// A name for a new answer file in the system's temporary folder.
std::string NewAnswerFilePath();

}  // namespace zelvo::cli
