/*
 * Builds the About box from a fixed dialog template and lays it out with wxWidgets. The template
 * gives sizes and positions in dialog units. These are converted to pixels after the dialog's font
 * is set, so the layout scales with that font. CAboutDlg owns the wxDialog, deletes it in its
 * destructor, and DoModal returns the code that the key handler passes to EndModal.
 */
#include "app/shell/about_box.h"

#include <string>

#include <wx/dialog.h>
#include <wx/fontenum.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/resources/app_icon.xpm"
#include "platform/ui/wx_text.h"
#include "version/version.h"

namespace zelvo::shell {
namespace {

using platform::ui::ControlKind;
using platform::ui::ControlTemplate;
using platform::ui::DialogTemplate;
using platform::ui::DialogUnits;
using platform::ui::TextAlign;

// Creates a static text control whose text is centred horizontally within `rect`.
ControlTemplate CentredText(const std::string& text, DialogUnits rect) {
  ControlTemplate control;
  control.kind = ControlKind::kStatic;
  control.text = text;
  control.rect = rect;
  control.align = TextAlign::kCenter;
  return control;
}

DialogTemplate MakeAboutTemplate() {
  DialogTemplate dialog;
  dialog.resource_id = 100;
  dialog.title = "About zelvoGDB for Cortex-SWD";
  dialog.font_face = "MS Sans Serif";
  dialog.font_points = 8;
  // The rect is x, y, width and height in dialog units. The constructor places x and y relative to
  // the parent's client origin.
  dialog.rect = {30, 35, 221, 48};
  dialog.system_menu = true;
  dialog.controls = {
      CentredText("ZELVO9 Configuration Version 1.00", {40, 10, 165, 8}),
      CentredText("for GNU Debugger Cortex-SWD", {40, 20, 165, 8}),
      // This build's version, the same that --version prints.
      CentredText(std::string("Version ") + ProgramVersion(), {40, 35, 165, 8}),
  };
  return dialog;
}

wxFont DialogFont(const DialogTemplate& dialog) {
  wxFontInfo info(dialog.font_points);
  const wxString face = platform::ui::ToWxString(dialog.font_face);
  // The face is used only if it is installed; otherwise a generic sans-serif family at the same
  // point size stands in.
  if (wxFontEnumerator::IsValidFacename(face)) {
    info.FaceName(face);
  } else {
    info.Family(wxFONTFAMILY_SWISS);
  }
  return wxFont(info);
}

}  // namespace

const DialogTemplate& AboutDialogTemplate() {
  // The template is built on the first call, and later calls return the same object.
  static const DialogTemplate dialog = MakeAboutTemplate();
  return dialog;
}

CAboutDlg::CAboutDlg(wxWindow* parent) {
  const DialogTemplate& t = AboutDialogTemplate();
  dialog_ = new wxDialog(parent, wxID_ANY, platform::ui::ToWxString(t.title), wxDefaultPosition,
                         wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  // The font is set before any conversion because ConvertDialogToPixels scales by the dialog's
  // font.
  dialog_->SetFont(DialogFont(t));

  const wxPoint icon_pos =
      dialog_->ConvertDialogToPixels(wxPoint(kAboutIconRect.x, kAboutIconRect.y));
  new wxStaticBitmap(dialog_, wxID_ANY, wxBitmap(app_icon_xpm), icon_pos);
  for (const ControlTemplate& control : t.controls) {
    const wxPoint pos = dialog_->ConvertDialogToPixels(wxPoint(control.rect.x, control.rect.y));
    const wxSize size =
        dialog_->ConvertDialogToPixels(wxSize(control.rect.width, control.rect.height));
    new wxStaticText(dialog_, wxID_ANY, platform::ui::ToWxString(control.text), pos, size,
                     wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  }
  dialog_->SetClientSize(dialog_->ConvertDialogToPixels(wxSize(t.rect.width, t.rect.height)));
  // Without a parent, the offset is taken from the screen origin.
  const wxPoint origin = parent != nullptr ? parent->ClientToScreen(wxPoint(0, 0)) : wxPoint();
  dialog_->Move(origin + dialog_->ConvertDialogToPixels(wxPoint(t.rect.x, t.rect.y)));

  // Without buttons the toolkit has nothing for Enter and Escape to press.
  dialog_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // Escape closes the box with Cancel, and Enter or keypad Enter closes it with OK. Skip passes
    // every other key on to normal handling.
    switch (event.GetKeyCode()) {
      case WXK_ESCAPE:
        dialog_->EndModal(wxID_CANCEL);
        return;
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        dialog_->EndModal(wxID_OK);
        return;
      default:
        event.Skip();
    }
  });
}

CAboutDlg::~CAboutDlg() {
  // The bitmap and text controls were created as children of the dialog, so deleting the dialog
  // destroys them too.
  delete dialog_;
}

int CAboutDlg::DoModal() {
  return dialog_->ShowModal();
}

}  // namespace zelvo::shell
