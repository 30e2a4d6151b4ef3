/*
 * Binds the toolkit-free settings document to the wxWidgets document framework. Opening reads the
 * file into a separate SettingsDocument and copies it in only when the read succeeded; AdoptFile
 * then names the document, clears both modified flags and puts the path first in the recent-file
 * list. Saving runs Save, then SaveAs when there is no writable file, then SaveTo, which writes
 * and adopts the path. OnSaveModified is the gate before Open replaces the document, and its
 * answer comes from the application's prompts object. The Setup command edits settings_ through
 * the dialog and carries the settings' own modified flag over to the wxDocument.
 */
#include "app/shell/zelvohs_doc.h"

#include <optional>

#include "app/shell/command_ids.h"
#include "app/shell/main_frame.h"
#include "app/shell/setup_command.h"
#include "app/shell/startup_document.h"
#include "app/shell/string_table.h"
#include "app/shell/wx_shell_text.h"
#include "app/shell/zelvohs_app.h"

namespace zelvo::shell {
namespace {

// The part after the last '/', or the whole string when there is none: "/home/u/b" gives "b", "b"
// stays "b".
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CZelvohsDoc, wxDocument);

// clang-format off
wxBEGIN_EVENT_TABLE(CZelvohsDoc, wxDocument)
  EVT_MENU(command::kSetup, CZelvohsDoc::OnSetup)
  EVT_MENU(command::kFileSave, CZelvohsDoc::OnFileSave)
  EVT_MENU(command::kFileSaveAs, CZelvohsDoc::OnFileSaveAs)
wxEND_EVENT_TABLE()
// clang-format on

std::string CZelvohsDoc::path() const {
  // GetDocumentSaved decides, so a new untitled document gives an empty path whatever the
  // framework's filename holds.
  return GetDocumentSaved() ? PathFromWx(GetFilename()) : std::string();
}

OpenResult CZelvohsDoc::OpenFile(const std::string& path) {
  const std::string full = FullPath(path);
  // The absolute path is compared, so the current file named by a relative path is recognised and
  // keeps its unsaved changes without a reread. An empty path skips this, because an untitled
  // document's path is empty too.
  if (!full.empty() && full == this->path()) return OpenResult::kOpened;
  // Cancel at the question, or a Yes whose save failed or was cancelled, leaves the document
  // untouched and reports kCancelled.
  if (!OnSaveModified()) return OpenResult::kCancelled;
  // Loaded into a local first, so a file that cannot be read leaves settings_ as it was.
  zelvo::SettingsDocument loaded;
  const DocumentFileResult result = LoadDocumentFile(loaded, full);
  if (!result.ok) {
    ShowMessage(result.message);
    return OpenResult::kFailed;
  }
  settings_ = loaded;
  AdoptFile(full);
  return OpenResult::kOpened;
}

void CZelvohsDoc::AdoptFile(const std::string& path) {
  // Both flags are cleared: the settings' own one, which OnSetup reads, and the framework's one
  // through Modify below.
  settings_.SetModifiedFlag(false);
  SetDocumentSaved(true);
  SetTitle(PathToWx(FileNameOf(path)));
  // Notifying the views lets the view retitle the main frame through OnChangeFilename.
  SetFilename(PathToWx(path), true);
  Modify(false);
  TheApp().AddRecentFile(path);
  UpdateAllViews();
}

bool CZelvohsDoc::OnNewDocument() {
  settings_.OnNewDocument();
  // Marked unsaved so path() is empty and the next Save goes through Save As.
  SetDocumentSaved(false);
  SetTitle(kUntitled);
  SetFilename(wxString(), true);
  Modify(false);
  UpdateAllViews();
  return true;
}

bool CZelvohsDoc::DeleteContents() {
  settings_.DeleteContents();
  return true;
}

bool CZelvohsDoc::OnSaveModified() {
  if (!IsModified()) return true;
  const std::string question = SaveChangesQuestion(GetUserReadableName().utf8_string());
  switch (TheApp().prompts().AskSaveChanges(GetDocumentWindow(), question)) {
    case SaveChangesAnswer::kYes:
      return Save();
    case SaveChangesAnswer::kNo:
      return true;
    case SaveChangesAnswer::kCancel:
      return false;
  }
  // Reached only for a value outside the three answers; it stops like Cancel.
  return false;
}

bool CZelvohsDoc::Save() {
  const std::string current = path();
  // No file yet, a read-only one, or one deleted meanwhile: the user chooses where.
  if (current.empty() || !IsWritableFile(current)) return SaveAs();
  return SaveTo(current);
}

bool CZelvohsDoc::SaveAs() {
  const std::string suggested = WithDocumentExtension(GetUserReadableName().utf8_string());
  const std::optional<std::string> chosen =
      TheApp().prompts().AskSavePath(GetDocumentWindow(), suggested);
  // A cancelled dialog or an empty name saves nothing; the false travels back through
  // OnSaveModified, so a pending Open is cancelled.
  if (!chosen || chosen->empty()) return false;
  // The chosen name is made absolute, so the adopted path compares equal in OpenFile later.
  return SaveTo(FullPath(WithDocumentExtension(*chosen)));
}

bool CZelvohsDoc::SaveTo(const std::string& path) {
  const DocumentFileResult result = SaveDocumentFile(settings_, path);
  // On failure the document keeps its old file and its modified state.
  if (!result.ok) {
    ShowMessage(result.message);
    return false;
  }
  AdoptFile(path);
  return true;
}

void CZelvohsDoc::OnSetup(wxCommandEvent& /*event*/) {
  // The dialog's options (fast update, history file) are read from the application at each Setup,
  // so menu changes take effect on the next opening.
  settings_.OnSetup([](SetupValues& values) {
    return RunSetupDialog(TheApp().main_frame(), values, TheApp().fast_update(),
                          TheApp().history_file());
  });
  // The settings mark themselves modified when the dialog changed a value.
  if (settings_.IsModified()) Modify(true);
}

void CZelvohsDoc::OnFileSave(wxCommandEvent& /*event*/) {
  Save();
}

void CZelvohsDoc::OnFileSaveAs(wxCommandEvent& /*event*/) {
  SaveAs();
}

void CZelvohsDoc::ShowMessage(const std::string& text) const {
  TheApp().prompts().ShowMessage(GetDocumentWindow(), text);
}

}  // namespace zelvo::shell
