#pragma once

#include "app/settings_document.h"

class wxWindow;

namespace zelvo::shell {

// Runs the Update/Setup dialog modally, owned by `owner`, with `values` filled in. After OK the
// dialog's seven values are copied back into `values` and the result is true; after Cancel
// `values` stay as they were. `fast_update`: Update writes the firmware in blocks. F1 in the
// dialog shows its help page.
bool RunSetupDialog(wxWindow* owner, SetupValues& values, bool fast_update = false);

}  // namespace zelvo::shell
