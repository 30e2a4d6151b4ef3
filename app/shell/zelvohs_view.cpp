/*
 * Gives the document a view without content of its own. On creation it attaches to the
 * application's one main frame and puts a plain window-coloured canvas in it. It also keeps the
 * frame's title in step with the document's name and prints a blank page titled with that name.
 * Closing destroys the canvas only when the window is to be deleted; the frame itself stays with
 * the application.
 */
#include "app/shell/zelvohs_view.h"

#include <wx/frame.h>
#include <wx/print.h>
#include <wx/settings.h>

#include "app/shell/blank_printout.h"
#include "app/shell/command_ids.h"
#include "app/shell/main_frame.h"
#include "app/shell/zelvohs_app.h"

namespace zelvo::shell {

wxIMPLEMENT_DYNAMIC_CLASS(CZelvohsView, wxView);

// clang-format off
wxBEGIN_EVENT_TABLE(CZelvohsView, wxView)
  EVT_MENU(command::kFilePrint, CZelvohsView::OnFilePrint)
wxEND_EVENT_TABLE()
// clang-format on

bool CZelvohsView::OnCreate(wxDocument* /*doc*/, long /*flags*/) {
  wxFrame* frame = TheApp().main_frame();
  // Returning false makes view creation fail when the main window does not exist yet.
  if (frame == nullptr) return false;
  SetFrame(frame);
  canvas_ = new wxWindow(frame, wxID_ANY);
  canvas_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  // Makes the frame lay out again so the new canvas fills its client area at once.
  frame->SendSizeEvent();
  Activate(true);
  return true;
}

void CZelvohsView::OnDraw(wxDC* /*dc*/) {}

bool CZelvohsView::OnClose(bool delete_window) {
  // The base close goes through the document and may be refused, for example at the save question;
  // the canvas then stays.
  if (!wxView::OnClose(delete_window)) return false;
  Activate(false);
  if (delete_window && canvas_ != nullptr) {
    canvas_->Destroy();
    canvas_ = nullptr;
  }
  return true;
}

void CZelvohsView::OnChangeFilename() {
  // The frame may not be a top-level window; then the title is left alone.
  auto* frame = dynamic_cast<wxTopLevelWindow*>(GetFrame());
  if (frame == nullptr || GetDocumentManager() == nullptr) return;
  frame->SetTitle(GetDocumentManager()->MakeFrameTitle(GetDocument()));
}

wxPrintout* CZelvohsView::OnCreatePrintout() {
  const wxString title = GetDocument() != nullptr ? GetDocument()->GetUserReadableName() : "";
  return new BlankPrintout(title);
}

void CZelvohsView::OnFilePrint(wxCommandEvent& /*event*/) {
  wxPrinter printer;
  BlankPrintout printout(GetDocument() != nullptr ? GetDocument()->GetUserReadableName() : "");
  // A cancelled print dialog also returns false, but then the last error is wxPRINTER_CANCELLED,
  // so only a real failure is reported.
  if (!printer.Print(GetFrame(), &printout, true) && wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    TheApp().prompts().ShowMessage(GetFrame(), "The page could not be printed.");
  }
}

}  // namespace zelvo::shell
