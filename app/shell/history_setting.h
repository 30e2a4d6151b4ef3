#pragma once

#include <string>
#include <string_view>

#include "platform/files/profile_file.h"

namespace zelvo::shell {

// The Setup menu's "Keep a history": whether the Update/Setup dialog appends a line for each
// Connect, Update, Erase and Transmit to the history file (app/session/box_history.h), the one
// zelvogdb-cli keeps with --log. Kept in the profile's "Settings" section under this key, 1 or
// 0; off when missing or not a number.
inline constexpr std::string_view kKeepHistoryKey = "KeepHistory";
inline constexpr const char* kHistoryFileName = "zelvogdb-history.jsonl";

bool KeepHistoryChosen(const platform::ProfileFile& profile);
void StoreKeepHistory(platform::ProfileFile& profile, bool on);

// The history file: `environment_path` (ZELVO_LOG) when it is set, else kHistoryFileName in the
// directory of the profile file at `profile_path`; empty when neither is known.
std::string HistoryFilePath(const char* environment_path, const std::string& profile_path);

}  // namespace zelvo::shell
