/*
 * Implements the shell's user prompts with wxWidgets file dialogs and message boxes, all captioned
 * with the application title. AskSavePath completes the chosen name with the document extension,
 * and when that completed name already exists it asks again about replacing the file.
 */
#include "app/shell/shell_prompts.h"

#include <sys/stat.h>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/shell/string_table.h"
#include "app/shell/wx_shell_text.h"
#include "platform/ui/dialog_feedback.h"
#include "platform/ui/wx_message_box.h"

namespace zelvo::shell {
namespace {

wxString Caption() {
  return platform::kApplicationTitle;
}

bool Exists(const std::string& path) {
  struct stat info {};
  // True for any existing entry, including a directory; only whether stat succeeds is checked.
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::optional<std::string> WxShellPrompts::AskOpenPath(wxWindow* owner) {
  wxFileDialog dialog(owner, "Open", wxEmptyString, wxEmptyString, kDocumentFilter,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return PathFromWx(dialog.GetPath());
}

std::optional<std::string> WxShellPrompts::AskSavePath(wxWindow* owner,
                                                       const std::string& suggested_name) {
  wxFileDialog dialog(owner, "Save As", wxEmptyString, PathToWx(suggested_name), kDocumentFilter,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  const std::string chosen = PathFromWx(dialog.GetPath());
  // If "box" is typed, path is "box.gdb". The dialog's overwrite prompt checked "box", so an
  // existing "box.gdb" is asked about below.
  const std::string path = WithDocumentExtension(chosen);
  // The dialog asked about the name as typed; a file under the completed name is asked about
  // here.
  if (path != chosen && Exists(path)) {
    const int answer = platform::ui::ShowWxMessageBox(
        owner, MessageToWx(path + " already exists.\nDo you want to replace it?"), Caption(),
        wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    // Any answer but Yes gives up the save, as though the dialog had been cancelled.
    if (answer != wxID_YES) return std::nullopt;
  }
  return path;
}

SaveChangesAnswer WxShellPrompts::AskSaveChanges(wxWindow* owner, const std::string& question) {
  switch (platform::ui::ShowWxMessageBox(owner, MessageToWx(question), Caption(),
                                         wxYES_NO | wxCANCEL | wxICON_EXCLAMATION)) {
    case wxID_YES:
      return SaveChangesAnswer::kYes;
    case wxID_NO:
      return SaveChangesAnswer::kNo;
    // Cancel, and any result other than Yes or No, counts as kCancel.
    default:
      return SaveChangesAnswer::kCancel;
  }
}

void WxShellPrompts::ShowMessage(wxWindow* owner, const std::string& text) {
  platform::ui::ShowWxMessageBox(owner, MessageToWx(text), Caption(), wxOK | wxICON_EXCLAMATION);
}

}  // namespace zelvo::shell
