#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/weakref.h>

#include "app/shell/help_viewer.h"
#include "app/shell/profile_store.h"
#include "app/shell/recent_file_list.h"
#include "app/shell/shell_prompts.h"
#include "app/shell/zelvohs_doc.h"
#include "platform/files/profile_file.h"

class wxDocManager;
class wxHelpEvent;

namespace zelvo::shell {

class CMainFrame;

// How a run of the application starts.
struct SessionOptions {
  // The private profile file: the recent files, the window placement, the port mapping.
  std::string profile_path;
  // The command line after the program's name.
  std::vector<std::string> arguments;
  // Who asks the user and tells them; nullptr for the toolkit's file dialogs and message boxes.
  ShellPrompts* prompts = nullptr;
  // The help book; empty for the one installed beside the program (HelpBookPath).
  std::string help_book_path;
};

// zelvoGDB Setup: the application object. Start-up loads the profile (its "Ports" section, the
// serial-port mapping, is read again whenever the Update/Setup dialog opens), registers the one
// single-document template (the settings document CZelvohsDoc, the main window CMainFrame, the
// empty view CZelvohsView), creates the main window and the document, and then opens the
// document named on the command line, else the most recently used one when it exists and is not
// read-only, else keeps a new "Untitled" one.
// A document that cannot be read is reported and the program goes on with a new document. The
// program ends when the main window is closed.
class CZelvohsApp final : public wxApp {
 public:
  CZelvohsApp() = default;

  // Before the toolkit starts (which needs a display): a lone "--version" or "--help" is
  // answered on standard output and the program ends there with success (TerminalAnswer).
  bool Initialize(int& argc, wxChar** argv) override;
  // The program's start: the profile beside the user's settings, the command line from argv.
  bool OnInit() override;
  int OnExit() override;

  // One run of the application from start-up to the main window (tests start several runs in
  // one process, one after the other). False when the main window cannot be made.
  bool StartSession(const SessionOptions& options);
  // Ends the run: closes the main window if it is still there and forgets the document manager.
  void EndSession();

  CMainFrame* main_frame() const;
  CZelvohsDoc* document() const;
  ShellPrompts& prompts() { return *prompts_; }
  const std::string& profile_path() const { return profile_store_.path(); }
  ProfileStore& profile_store() { return profile_store_; }
  const RecentFileList& recent_files() const { return recent_files_; }

  // Reads the profile afresh, lets `change` set its entries and writes it back, so entries
  // written meanwhile by somebody else stay. False when it cannot be written, and whenever a
  // read of it has failed in this run (the user is told once; see ProfileStore).
  bool UpdateProfile(const std::function<void(platform::ProfileFile&)>& change);
  // The Setup menu's "Fast update" (read from the profile at start-up): whether the
  // Update/Setup dialog writes the firmware in blocks. Setting it checks the menu item and
  // stores it in the profile.
  bool fast_update() const { return fast_update_; }
  void SetFastUpdate(bool on);
  // The Setup menu's "Keep a history" (read from the profile at start-up, off by default); the
  // file the dialog keeps it in, empty while it is off.
  bool keep_history() const { return keep_history_; }
  void SetKeepHistory(bool on);
  std::string history_file() const;

  // Puts `path` first in the recent-file list (menu and profile), or removes it.
  void AddRecentFile(const std::string& path);
  void RemoveRecentFile(const std::string& path);

  // File Open for `path`, as the File menu's recent entries do it.
  OpenResult OpenDocumentFile(const std::string& path);

  // Shows `page` of the help book (its contents when empty) over `owner`; tells the user when
  // the help is not installed.
  void ShowHelp(wxWindow* owner, const std::string& page);
  CHelpViewer* help_viewer() const { return help_.get(); }

 private:
  void RecentFilesChanged();
  void OnAppAbout(wxCommandEvent& event);
  void OnFileNew(wxCommandEvent& event);
  void OnFileOpen(wxCommandEvent& event);
  void OnRecentFile(wxCommandEvent& event);
  void OnHelpIndex(wxCommandEvent& event);
  void OnHelpUsing(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnContextHelp(wxCommandEvent& event);
  void OnHelpRequest(wxHelpEvent& event);
  void OnSetupPorts(wxCommandEvent& event);

  WxShellPrompts wx_prompts_;
  ShellPrompts* prompts_ = &wx_prompts_;
  ProfileStore profile_store_{"", nullptr};
  RecentFileList recent_files_;
  bool fast_update_ = false;
  bool keep_history_ = false;
  wxDocManager* doc_manager_ = nullptr;
  wxWeakRef<wxWindow> frame_;
  std::unique_ptr<CHelpViewer> help_;

  wxDECLARE_EVENT_TABLE();
};

// The running application object.
CZelvohsApp& TheApp();

}  // namespace zelvo::shell
