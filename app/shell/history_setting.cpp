/*
 * Keeps the Keep a history choice as 0 or 1 in the profile and finds the history file's path.
 */
#include "app/shell/history_setting.h"

#include <filesystem>

namespace zelvo::shell {

bool KeepHistoryChosen(const platform::ProfileFile& profile) {
  return profile.GetInt(platform::kSettingsSection, kKeepHistoryKey, 0) != 0;
}

void StoreKeepHistory(platform::ProfileFile& profile, bool on) {
  profile.WriteInt(platform::kSettingsSection, kKeepHistoryKey, on ? 1 : 0);
}

std::string HistoryFilePath(const char* environment_path, const std::string& profile_path) {
  // A variable that is set but empty counts as unset, so the profile's directory decides then.
  if (environment_path != nullptr && *environment_path != '\0') return environment_path;
  if (profile_path.empty()) return "";
  return (std::filesystem::path(profile_path).parent_path() / kHistoryFileName).string();
}

}  // namespace zelvo::shell
