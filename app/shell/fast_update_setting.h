#pragma once

#include <string_view>

#include "platform/files/profile_file.h"

namespace zelvo::shell {

// The Setup menu's "Fast update": whether the Update/Setup dialog's Update writes the firmware
// in blocks (CSetupDlg::UseFastUpdate). Kept in the profile's "Settings" section under this key,
// 1 or 0; off when missing or not a number.
inline constexpr std::string_view kFastUpdateKey = "FastUpdate";

bool FastUpdateChosen(const platform::ProfileFile& profile);
void StoreFastUpdate(platform::ProfileFile& profile, bool on);

}  // namespace zelvo::shell
