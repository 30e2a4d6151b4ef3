#include "app/shell/zelvohs_app.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <wx/cshelp.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/session/box_history.h"
#include "app/shell/about_box.h"
#include "app/shell/command_ids.h"
#include "app/shell/command_line.h"
#include "app/shell/doc_manager.h"
#include "app/shell/fast_update_setting.h"
#include "app/shell/help_page.h"
#include "app/shell/history_setting.h"
#include "app/shell/main_frame.h"
#include "app/shell/ports_dialog.h"
#include "app/shell/startup_document.h"
#include "app/shell/string_table.h"
#include "app/shell/wx_shell_text.h"
#include "app/shell/zelvohs_view.h"
#include "platform/files/exe_dir.h"
#include "platform/ui/dialog_feedback.h"

namespace zelvo::shell {
namespace {

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"zelvogdb-setup"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return CommandLineTail(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CZelvohsApp, wxApp)
  EVT_MENU(command::kAppAbout, CZelvohsApp::OnAppAbout)
  EVT_MENU(command::kFileNew, CZelvohsApp::OnFileNew)
  EVT_MENU(command::kFileOpen, CZelvohsApp::OnFileOpen)
  EVT_MENU_RANGE(command::kFileRecent1, command::kFileRecent1 + 3, CZelvohsApp::OnRecentFile)
  EVT_MENU(command::kHelpIndex, CZelvohsApp::OnHelpIndex)
  EVT_MENU(command::kHelpUsing, CZelvohsApp::OnHelpUsing)
  EVT_MENU(command::kHelp, CZelvohsApp::OnHelp)
  EVT_MENU(command::kContextHelp, CZelvohsApp::OnContextHelp)
  EVT_HELP(wxID_ANY, CZelvohsApp::OnHelpRequest)
wxEND_EVENT_TABLE()
// clang-format on

CZelvohsApp& TheApp() {
  return *static_cast<CZelvohsApp*>(wxApp::GetInstance());
}

bool CZelvohsApp::Initialize(int& argc, wxChar** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(PathFromWx(wxString(argv[i])));
  if (const std::optional<std::string> answer = TerminalAnswer(arguments)) {
    // Nothing of the toolkit has started yet, so there is nothing to take down.
    std::fputs(answer->c_str(), stdout);
    std::fflush(stdout);
    std::exit(0);
  }
  return wxApp::Initialize(argc, argv);
}

bool CZelvohsApp::OnInit() {
  // No wxApp::OnInit: the command line names a document and holds no options to parse.
  SetAppName("zelvogdb-setup");
  SetAppDisplayName(platform::kApplicationTitle);
  SessionOptions options;
  options.profile_path = platform::DefaultProfilePath();
  for (int i = 1; i < argc; ++i) options.arguments.push_back(PathFromWx(argv[i]));
  return StartSession(options);
}

int CZelvohsApp::OnExit() {
  EndSession();
  return wxApp::OnExit();
}

bool CZelvohsApp::StartSession(const SessionOptions& options) {
  EndSession();
  prompts_ = options.prompts != nullptr ? options.prompts : &wx_prompts_;
  profile_store_ = ProfileStore(options.profile_path, [this](const std::string& text) {
    prompts().ShowMessage(main_frame(), text);
  });

  // A profile that cannot be read counts as an empty one, and this run does not write it.
  const platform::ProfileFile profile = profile_store_.Read();
  recent_files_ = RecentFileList();
  recent_files_.ReadList(profile);
  fast_update_ = FastUpdateChosen(profile);
  keep_history_ = KeepHistoryChosen(profile);
  help_ = std::make_unique<CHelpViewer>(options.help_book_path.empty()
                                            ? HelpBookPath(platform::ExecutablePath())
                                            : options.help_book_path);

  Bind(wxEVT_MENU, &CZelvohsApp::OnSetupPorts, this, command::kSetupPorts);
  doc_manager_ = new CDocManager;
  new wxDocTemplate(doc_manager_, kDocumentFileType, "*.gdb", wxEmptyString, "gdb",
                    kMainWindowTitle, kMainWindowTitle, wxCLASSINFO(CZelvohsDoc),
                    wxCLASSINFO(CZelvohsView));
  doc_manager_->SetMaxDocsOpen(1);

  auto* frame = new CMainFrame(doc_manager_, profile);
  frame_ = frame;
  SetTopWindow(frame);
  frame->SetRecentFiles(recent_files_.files());
  frame->GetMenuBar()->Check(command::kFastUpdate, fast_update_);
  frame->Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { SetFastUpdate(!fast_update_); }, command::kFastUpdate);
  frame->GetMenuBar()->Check(command::kKeepHistory, keep_history_);
  frame->Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { SetKeepHistory(!keep_history_); },
      command::kKeepHistory);
  // Shown before the view and the document are made, which give the window its native
  // resources: only a window without them waits for the window manager to tell the size of its
  // frame before it appears, so that the stored rectangle is the one the window gets (otherwise
  // it would grow by the frame at every start). Nothing is drawn before the document is there.
  if (frame->bars_created()) frame->Show();
  if (!frame->bars_created() || doc_manager_->CreateNewDocument() == nullptr) {
    prompts().ShowMessage(nullptr, kFailedToCreateDocument);
    EndSession();
    return false;
  }

  const StartupChoice choice =
      ChooseStartupDocument(DocumentPathFromCommandLine(JoinArguments(options.arguments)), profile);
  CZelvohsDoc* doc = document();
  const StartupOutcome outcome = OpenStartupDocument(doc->settings(), choice);
  if (outcome.opened) doc->AdoptFile(choice.path);
  if (!outcome.message.empty()) {
    prompts().ShowMessage(frame, outcome.message);
    // A recent file that cannot be read would stop every later start the same way.
    if (choice.source == StartupSource::kRecentFile) RemoveRecentFile(choice.path);
  }
  return true;
}

void CZelvohsApp::EndSession() {
  // A run ends without questions: the main window's close has asked them already.
  if (CZelvohsDoc* doc = document()) doc->Modify(false);
  help_.reset();  // its window goes with it
  if (frame_) {
    frame_->Destroy();
    frame_ = nullptr;
  }
  delete doc_manager_;
  doc_manager_ = nullptr;
  Unbind(wxEVT_MENU, &CZelvohsApp::OnSetupPorts, this, command::kSetupPorts);
}

void CZelvohsApp::SetFastUpdate(bool on) {
  fast_update_ = on;
  if (CMainFrame* frame = main_frame()) frame->GetMenuBar()->Check(command::kFastUpdate, on);
  UpdateProfile([on](platform::ProfileFile& profile) { StoreFastUpdate(profile, on); });
}

void CZelvohsApp::SetKeepHistory(bool on) {
  keep_history_ = on;
  if (CMainFrame* frame = main_frame()) frame->GetMenuBar()->Check(command::kKeepHistory, on);
  UpdateProfile([on](platform::ProfileFile& profile) { StoreKeepHistory(profile, on); });
}

std::string CZelvohsApp::history_file() const {
  if (!keep_history_) return "";
  return HistoryFilePath(std::getenv(kHistoryEnvironment), profile_path());
}

CMainFrame* CZelvohsApp::main_frame() const {
  return static_cast<CMainFrame*>(frame_.get());
}

CZelvohsDoc* CZelvohsApp::document() const {
  if (doc_manager_ == nullptr || doc_manager_->GetDocuments().empty()) return nullptr;
  return dynamic_cast<CZelvohsDoc*>(doc_manager_->GetDocuments().front());
}

bool CZelvohsApp::UpdateProfile(const std::function<void(platform::ProfileFile&)>& change) {
  return profile_store_.Update([&](platform::ProfileFile& profile) {
    change(profile);
    return true;
  });
}

void CZelvohsApp::AddRecentFile(const std::string& path) {
  recent_files_.Add(path);
  RecentFilesChanged();
}

void CZelvohsApp::RemoveRecentFile(const std::string& path) {
  if (recent_files_.Remove(path)) RecentFilesChanged();
}

void CZelvohsApp::RecentFilesChanged() {
  if (CMainFrame* frame = main_frame()) frame->SetRecentFiles(recent_files_.files());
  UpdateProfile([this](platform::ProfileFile& profile) { recent_files_.WriteList(profile); });
}

OpenResult CZelvohsApp::OpenDocumentFile(const std::string& path) {
  CZelvohsDoc* doc = document();
  if (doc == nullptr) return OpenResult::kFailed;
  return doc->OpenFile(path);
}

void CZelvohsApp::ShowHelp(wxWindow* owner, const std::string& page) {
  if (!help_) return;
  const std::string message =
      page.empty() ? help_->ShowContents(owner) : help_->ShowPage(owner, page);
  if (!message.empty()) prompts().ShowMessage(owner, message);
}

void CZelvohsApp::OnAppAbout(wxCommandEvent& /*event*/) {
  CAboutDlg about(main_frame());
  about.DoModal();
}

void CZelvohsApp::OnFileNew(wxCommandEvent& /*event*/) {
  CZelvohsDoc* doc = document();
  if (doc != nullptr && doc->OnSaveModified()) doc->OnNewDocument();
}

void CZelvohsApp::OnFileOpen(wxCommandEvent& /*event*/) {
  const std::optional<std::string> path = prompts().AskOpenPath(main_frame());
  if (path && !path->empty()) OpenDocumentFile(*path);
}

void CZelvohsApp::OnRecentFile(wxCommandEvent& event) {
  const size_t index = static_cast<size_t>(event.GetId() - command::kFileRecent1);
  if (index >= recent_files_.files().size()) return;
  const std::string path = recent_files_.files()[index];
  // A file that cannot be opened leaves the list; one the user kept the document over stays.
  if (OpenDocumentFile(path) == OpenResult::kFailed) RemoveRecentFile(path);
}

void CZelvohsApp::OnHelpIndex(wxCommandEvent& /*event*/) {
  ShowHelp(main_frame(), "");
}

void CZelvohsApp::OnHelpUsing(wxCommandEvent& /*event*/) {
  ShowHelp(main_frame(), kHelpUsingHelpPage);
}

void CZelvohsApp::OnHelp(wxCommandEvent& /*event*/) {
  // F1 in the main window (the Update/Setup dialog answers F1 itself, with its own page).
  ShowHelp(main_frame(), "");
}

void CZelvohsApp::OnContextHelp(wxCommandEvent& /*event*/) {
  // The pointer becomes a question mark; the window clicked next is asked for help
  // (OnHelpRequest), Escape ends the mode.
  if (CMainFrame* frame = main_frame()) wxContextHelp click_for_help(frame, true);
}

void CZelvohsApp::OnHelpRequest(wxHelpEvent& /*event*/) {
  // A part of the main window asked for help.
  ShowHelp(main_frame(), kHelpMainWindowPage);
}

// The mapping is read at every Connect, so what the dialog saves counts at the next one.
void CZelvohsApp::OnSetupPorts(wxCommandEvent& /*event*/) {
  if (!profile_path().empty()) RunPortsDialog(main_frame(), profile_store_);
}

}  // namespace zelvo::shell
