/*
 * Reads and stores the Fast update choice as a profile integer, where any nonzero value counts as
 * on.
 */
#include "app/shell/fast_update_setting.h"

namespace zelvo::shell {

bool FastUpdateChosen(const platform::ProfileFile& profile) {
  return profile.GetInt(platform::kSettingsSection, kFastUpdateKey, 0) != 0;
}

void StoreFastUpdate(platform::ProfileFile& profile, bool on) {
  profile.WriteInt(platform::kSettingsSection, kFastUpdateKey, on ? 1 : 0);
}

}  // namespace zelvo::shell
