#pragma once

#include <string>

#include "app/document/settings_document.h"
#include "platform/serial/port_names.h"

class wxWindow;

namespace zelvo::shell {

// Runs the Update/Setup dialog modally, owned by `owner`, with `values` filled in. After OK the
// dialog's seven values are copied back into `values` and the result is true; after Cancel
// `values` stay as they were. `fast_update`: Update writes the firmware in blocks. F1 in the
// dialog shows its help page.
// COM1 to COM19 open what the profile's "Ports" section maps them to, as it is when the dialog
// opens: a mapping changed in the Ports dialog counts at the next Setup.
// `history_file`: the dialog keeps its history there (empty: none).
bool RunSetupDialog(wxWindow* owner, SetupValues& values, bool fast_update = false,
                    const std::string& history_file = "");

// The COM mapping as the profile holds it now.
platform::ComPortMap CurrentComPortMap();

}  // namespace zelvo::shell
