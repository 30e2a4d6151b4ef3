/*
 * Builds the main menu bar and its keys, and gives each command the prompt shown for it in the
 * status bar. Menu entries and toolbar buttons both take their prompts from CommandPrompt. The
 * File menu's recent-file entries use four consecutive IDs from kFileRecent1, and
 * SetRecentFileItems replaces them in place whenever the list changes.
 */
#include "app/shell/main_menu.h"

#include <wx/menu.h>

#include "app/shell/command_ids.h"
#include "app/shell/recent_file_list.h"
#include "app/shell/wx_shell_text.h"

namespace zelvo::shell {
namespace {

// Menu entries get the command's prompt as help text; an ID without a prompt gets an empty one.
wxMenuItem* Append(wxMenu* menu, int id, const char* label, wxItemKind kind = wxITEM_NORMAL) {
  return menu->Append(id, wxString::FromUTF8(label), wxString::FromUTF8(CommandPrompt(id)), kind);
}

}  // namespace

std::string CommandPrompt(int command_id) {
  switch (command_id) {
    case command::kFileNew:
      return "Create a new document";
    case command::kFileOpen:
      return "Open an existing document";
    case command::kFileSave:
      return "Save the active document";
    case command::kFileSaveAs:
      return "Save the active document with a new name";
    case command::kFilePrint:
      return "Print the active document";
    case command::kAppExit:
      return "Quit the application; prompts to save documents";
    case command::kSetup:
      return "Update ZELVO firmware and store configuration";
    case command::kFastUpdate:
      return "Write the firmware in large blocks; only for a loader that takes them";
    case command::kKeepHistory:
      return "Keep a line for every command on a box in the history file";
    case command::kSetupPorts:
      return "Choose the device or network port each COM port opens";
    case command::kViewToolbar:
      return "Show or hide the toolbar";
    case command::kViewStatusBar:
      return "Show or hide the status bar";
    case command::kHelpIndex:
      return "List Help topics";
    case command::kHelpUsing:
      return "Display instructions about how to use help";
    case command::kAppAbout:
      return "Display program information, version number and copyright";
    case command::kContextHelp:
      return "Display help for clicked on buttons, menus and windows";
    default:
      // The four recent-file IDs share one prompt, and any other unknown ID gets an empty text.
      if (command_id >= command::kFileRecent1 && command_id < command::kFileRecent1 + 4) {
        return "Open this document";
      }
      return {};
  }
}

wxMenuBar* CreateMainMenuBar() {
  auto* file = new wxMenu;
  Append(file, command::kFileNew, "&New\tCtrl+N");
  Append(file, command::kFileOpen, "&Open...\tCtrl+O");
  Append(file, command::kFileSave, "&Save\tCtrl+S");
  Append(file, command::kFileSaveAs, "Save &As...");
  file->AppendSeparator();
  // With no files this inserts the disabled "Recent File" placeholder, which later calls replace.
  SetRecentFileItems(*file, {});
  file->AppendSeparator();
  Append(file, command::kAppExit, "E&xit");

  auto* setup = new wxMenu;
  Append(setup, command::kSetup, "ZELVO9...");
  // Check items; their ticks are not set here.
  Append(setup, command::kFastUpdate, "Fast update", wxITEM_CHECK);
  Append(setup, command::kKeepHistory, "Keep a history", wxITEM_CHECK);
  Append(setup, command::kSetupPorts, "&Ports...");

  auto* view = new wxMenu;
  Append(view, command::kViewToolbar, "&Toolbar", wxITEM_CHECK);
  Append(view, command::kViewStatusBar, "&Status Bar", wxITEM_CHECK);

  auto* help = new wxMenu;
  Append(help, command::kHelpIndex, "&Index");
  Append(help, command::kHelpUsing, "&Using Help");
  help->AppendSeparator();
  Append(help, command::kAppAbout, "&About ...");

  // The order matters, because CMainFrame takes menu 0 as the File menu.
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(setup, "&Setup");
  bar->Append(view, "&View");
  bar->Append(help, "&Help");
  return bar;
}

void SetRecentFileItems(wxMenu& file_menu, const std::vector<std::string>& files) {
  for (int id = command::kFileRecent1; id < command::kFileRecent1 + 4; ++id) {
    while (file_menu.FindItem(id) != nullptr) file_menu.Destroy(id);
  }
  if (files.empty()) {
    // The placeholder holds the recent-files place with kFileRecent1, so the next call finds and
    // removes it.
    wxMenuItem* placeholder =
        file_menu.Insert(kRecentFilesPosition, command::kFileRecent1, "Recent File");
    placeholder->Enable(false);
    return;
  }
  // At most four files are shown, and later ones are ignored.
  for (size_t i = 0; i < files.size() && i < 4; ++i) {
    const int id = command::kFileRecent1 + static_cast<int>(i);
    // Consecutive positions keep the newest file first: files[1] goes right below files[0].
    file_menu.Insert(kRecentFilesPosition + i, id, PathToWx(RecentFileList::MenuLabel(i, files[i])),
                     wxString::FromUTF8(CommandPrompt(id)));
  }
}

// Some commands get two keys, such as Undo on Ctrl+Z and Alt+Backspace. F1 and Shift+F1 reach two
// different commands, kHelp and kContextHelp.
std::vector<wxAcceleratorEntry> MainAcceleratorEntries() {
  return {
      {wxACCEL_CTRL, 'N', command::kFileNew},
      {wxACCEL_CTRL, 'O', command::kFileOpen},
      {wxACCEL_CTRL, 'S', command::kFileSave},
      {wxACCEL_CTRL, 'P', command::kFilePrint},
      {wxACCEL_CTRL, 'Z', command::kEditUndo},
      {wxACCEL_ALT, WXK_BACK, command::kEditUndo},
      {wxACCEL_CTRL, 'X', command::kEditCut},
      {wxACCEL_SHIFT, WXK_DELETE, command::kEditCut},
      {wxACCEL_CTRL, 'C', command::kEditCopy},
      {wxACCEL_CTRL, WXK_INSERT, command::kEditCopy},
      {wxACCEL_CTRL, 'V', command::kEditPaste},
      {wxACCEL_SHIFT, WXK_INSERT, command::kEditPaste},
      {wxACCEL_NORMAL, WXK_F6, command::kNextPane},
      {wxACCEL_SHIFT, WXK_F6, command::kPrevPane},
      {wxACCEL_SHIFT, WXK_F1, command::kContextHelp},
      {wxACCEL_NORMAL, WXK_F1, command::kHelp},
  };
}

}  // namespace zelvo::shell
