/*
 * Builds the main document window: its menu bar and keys, a toolbar cut from one bitmap strip, and
 * a four-pane status bar whose lock-key indicators are refreshed at idle time. The constructor
 * restores a stored placement that fits the current displays. When the frame gets its own close
 * event, TryBefore stores its rectangle through the application's profile before the document
 * manager handles the close, so the placement is kept even when the save question is cancelled.
 */
#include "app/shell/main_frame.h"

#include <wx/display.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "app/resources/app_icon.xpm"
#include "app/resources/toolbar.xpm"
#include "app/shell/command_ids.h"
#include "app/shell/main_menu.h"
#include "app/shell/string_table.h"
#include "app/shell/zelvohs_app.h"

namespace zelvo::shell {
namespace {

// Each toolbar image is 16 by 15 pixels, and the strip holds them side by side in toolbar order,
// separators excluded.
constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 15;
// The toolbar's entries; 0 stands for a separator.
constexpr int kToolbarEntries[] = {
    command::kFileNew,  command::kFileOpen,   command::kFileSave, 0, command::kSetup, 0,
    command::kAppAbout, command::kContextHelp};
const wxSize kDefaultSize(640, 480);

std::vector<WindowRect> DisplayAreas() {
  std::vector<WindowRect> areas;
  for (unsigned int i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect area = wxDisplay(i).GetClientArea();
    // wxRect's right and bottom are inclusive, so one is added: a 1920-wide area at 0 gives right
    // 1920, an exclusive edge like NormalRect's.
    areas.push_back({area.GetLeft(), area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1});
  }
  return areas;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CMainFrame, wxDocParentFrame)
  EVT_MENU(command::kViewToolbar, CMainFrame::OnViewToolbar)
  EVT_MENU(command::kViewStatusBar, CMainFrame::OnViewStatusBar)
  EVT_UPDATE_UI(command::kViewToolbar, CMainFrame::OnUpdateViewToolbar)
  EVT_UPDATE_UI(command::kViewStatusBar, CMainFrame::OnUpdateViewStatusBar)
  EVT_MENU(command::kAppExit, CMainFrame::OnAppExit)
  EVT_IDLE(CMainFrame::OnIdle)
wxEND_EVENT_TABLE()
// clang-format on

CMainFrame::CMainFrame(wxDocManager* manager, const platform::ProfileFile& profile)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, kMainWindowTitle, wxDefaultPosition,
                       kDefaultSize) {
  // The window stays at the default 640 by 480 when nothing fitting is stored. The edges are
  // turned back into a width and height by subtraction.
  if (const std::optional<WindowRect> placement = PlacementToRestore(profile, DisplayAreas())) {
    SetSize(placement->left, placement->top, placement->right - placement->left,
            placement->bottom - placement->top);
  }
  SetIcon(wxIcon(app_icon_xpm));

  wxMenuBar* menu_bar = CreateMainMenuBar();
  // Index 0 is the File menu because CreateMainMenuBar appends it first. Recent files are later
  // put into this menu.
  file_menu_ = menu_bar->GetMenu(0);
  SetMenuBar(menu_bar);
  const std::vector<wxAcceleratorEntry> keys = MainAcceleratorEntries();
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));

  // The status bar is not made when the toolbar fails, since && stops at the first false.
  bars_created_ = CreateToolBarButtons() && CreateStatusBarPanes();
}

bool CMainFrame::CreateToolBarButtons() {
  wxToolBar* toolbar =
      CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, command::kViewToolbar);
  if (toolbar == nullptr) return false;
  toolbar->SetToolBitmapSize(wxSize(kButtonWidth, kButtonHeight));
  const wxBitmap strip(toolbar_xpm);
  int image = 0;
  for (int id : kToolbarEntries) {
    if (id == 0) {
      toolbar->AddSeparator();
      continue;
    }
    const wxBitmap button =
        strip.GetSubBitmap(wxRect(image * kButtonWidth, 0, kButtonWidth, kButtonHeight));
    // Only real buttons advance the image, so kSetup, the fourth button, takes the slice at x 48
    // despite the separator before it.
    ++image;
    // No tooltip; the prompt shows in the status bar while the pointer is on the button.
    toolbar->AddTool(id, wxEmptyString, button, wxNullBitmap, wxITEM_NORMAL, wxEmptyString,
                     wxString::FromUTF8(CommandPrompt(id)));
  }
  // Realize lays the added tools out, and its failure counts as the toolbar not being made.
  return toolbar->Realize();
}

bool CMainFrame::CreateStatusBarPanes() {
  wxStatusBar* bar =
      CreateStatusBar(4, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, command::kViewStatusBar);
  if (bar == nullptr) return false;
  // Each indicator is as wide as its text, with a margin.
  const int margin = bar->GetCharWidth() * 2;
  // Pane 0 takes the rest of the width (-1). The other three fit their texts plus two characters
  // of margin.
  const int widths[] = {-1, bar->GetTextExtent("CAP").GetWidth() + margin,
                        bar->GetTextExtent("NUM").GetWidth() + margin,
                        bar->GetTextExtent("SCRL").GetWidth() + margin};
  bar->SetStatusWidths(4, widths);
  const int styles[] = {wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN};
  bar->SetStatusStyles(4, styles);
  // Menu and tool prompts are shown in pane 0, the message pane.
  SetStatusBarPane(0);
  bar->SetStatusText(kIdleStatusText, 0);
  UpdateIndicators();
  return true;
}

void CMainFrame::SetRecentFiles(const std::vector<std::string>& files) {
  if (file_menu_ != nullptr) SetRecentFileItems(*file_menu_, files);
}

WindowRect CMainFrame::NormalRect() const {
  // Converts to the profile's exclusive right and bottom: left 100 and width 640 give right 740.
  const wxRect rect = GetRect();
  return {rect.GetLeft(), rect.GetTop(), rect.GetLeft() + rect.GetWidth(),
          rect.GetTop() + rect.GetHeight()};
}

WindowShowState CMainFrame::ShowState() const {
  if (IsIconized()) return WindowShowState::kMinimized;
  if (IsMaximized() || IsFullScreen()) return WindowShowState::kMaximized;
  return WindowShowState::kNormal;
}

bool CMainFrame::TryBefore(wxEvent& event) {
  // Ahead of the document manager's close handling, which asks the save question.
  if (event.GetEventType() == wxEVT_CLOSE_WINDOW && event.GetEventObject() == this) {
    StorePlacement();
  }
  return wxDocParentFrame::TryBefore(event);
}

void CMainFrame::StorePlacement() {
  const WindowShowState state = ShowState();
  // A minimized or maximized window stores nothing, so the profile keeps the last normal rectangle
  // it had.
  if (state != WindowShowState::kNormal) return;
  const WindowRect rect = NormalRect();
  TheApp().UpdateProfile(
      [&](platform::ProfileFile& profile) { StoreWindowPlacement(profile, rect, state); });
}

void CMainFrame::UpdateIndicators() {
  wxStatusBar* bar = GetStatusBar();
  if (bar == nullptr) return;
  const bool caps = wxGetKeyState(WXK_CAPITAL);
  const bool num = wxGetKeyState(WXK_NUMLOCK);
  const bool scroll = wxGetKeyState(WXK_SCROLL);
  // After the first write, the panes are written only when a key state changed, since this runs on
  // every idle event.
  if (indicators_shown_ && caps == caps_on_ && num == num_on_ && scroll == scroll_on_) return;
  caps_on_ = caps;
  num_on_ = num;
  scroll_on_ = scroll;
  indicators_shown_ = true;
  bar->SetStatusText(caps ? "CAP" : "", 1);
  bar->SetStatusText(num ? "NUM" : "", 2);
  bar->SetStatusText(scroll ? "SCRL" : "", 3);
}

void CMainFrame::OnViewToolbar(wxCommandEvent& /*event*/) {
  if (wxToolBar* toolbar = GetToolBar()) {
    toolbar->Show(!toolbar->IsShown());
    // A size event lays the frame out again, so the view takes or gives back the bar's room.
    SendSizeEvent();
  }
}

void CMainFrame::OnViewStatusBar(wxCommandEvent& /*event*/) {
  if (wxStatusBar* bar = GetStatusBar()) {
    bar->Show(!bar->IsShown());
    SendSizeEvent();
  }
}

void CMainFrame::OnUpdateViewToolbar(wxUpdateUIEvent& event) {
  event.Check(GetToolBar() != nullptr && GetToolBar()->IsShown());
}

void CMainFrame::OnUpdateViewStatusBar(wxUpdateUIEvent& event) {
  event.Check(GetStatusBar() != nullptr && GetStatusBar()->IsShown());
}

void CMainFrame::OnAppExit(wxCommandEvent& /*event*/) {
  // Close sends the frame's close event, so Exit goes through TryBefore's placement store and the
  // save question too.
  Close();
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
  UpdateIndicators();
  // Skip lets the idle event go on to other handlers.
  event.Skip();
}

}  // namespace zelvo::shell
