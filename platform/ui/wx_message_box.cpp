#include "platform/ui/wx_message_box.h"

#include <wx/msgdlg.h>
// After wx/msgdlg.h, which it builds on.
#include <wx/generic/msgdlgg.h>

namespace zelvo::platform::ui {

int ShowWxMessageBox(wxWindow* owner, const wxString& text, const wxString& caption, long style) {
  wxGenericMessageDialog box(owner, text, caption, style);
  // Escape says No where there is no Cancel (the dialog would take it for Yes).
  if ((style & wxYES_NO) != 0 && (style & wxCANCEL) == 0) box.SetEscapeId(wxID_NO);
  return box.ShowModal();
}

}  // namespace zelvo::platform::ui
