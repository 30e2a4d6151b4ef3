#pragma once

#include <wx/string.h>

class wxWindow;

namespace zelvo::platform::ui {

// Shows a message box owned by `owner` (which may be nullptr) with the wxMessageDialog `style`
// and returns what its ShowModal returns. The box is drawn by wxWidgets itself, so that it shows
// its icon: GTK 3's own message dialog shows none. The icon is the icon theme's, else
// wxWidgets' own.
int ShowWxMessageBox(wxWindow* owner, const wxString& text, const wxString& caption, long style);

}  // namespace zelvo::platform::ui
