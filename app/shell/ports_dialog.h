#pragma once

#include <string>

class wxWindow;

namespace zelvo::shell {

class ProfileStore;

// Setup > Ports...: the COM1 to COM19 mapping of the profile's [Ports] section. Each COM port's
// box offers the serial devices present (with their descriptions) and takes a typed device path
// or network port; Try opens the chosen port and says why when it cannot. OK checks every entry
// and writes the section into the profile (read afresh, so other entries written meanwhile
// stay; not at all in a run in which the profile could not be read). Returns true when the
// mapping was saved.
bool RunPortsDialog(wxWindow* owner, ProfileStore& profile_store);

}  // namespace zelvo::shell
