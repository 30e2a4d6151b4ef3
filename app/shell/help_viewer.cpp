#include "app/shell/help_viewer.h"

#include <sys/stat.h>

#include <utility>

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdlg.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>

#include "app/shell/help_page.h"
#include "app/shell/wx_shell_text.h"

namespace zelvo::shell {
namespace {

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsModalDialog(wxWindow* window) {
  auto* dialog = dynamic_cast<wxDialog*>(window);
  return dialog != nullptr && dialog->IsModal();
}

constexpr const char* kTitleFormat = "zelvoGDB Setup Help: %s";

// The viewer, with a title for its modal dialog too (the toolkit's says "Help" only).
class CHelpController final : public wxHtmlHelpController {
 public:
  using wxHtmlHelpController::wxHtmlHelpController;

 protected:
  wxHtmlHelpDialog* CreateHelpDialog(wxHtmlHelpData* data) override {
    wxHtmlHelpDialog* dialog = wxHtmlHelpController::CreateHelpDialog(data);
    dialog->SetTitle("zelvoGDB Setup Help");
    return dialog;
  }
};

}  // namespace

CHelpViewer::CHelpViewer(std::string book_path) : book_path_(std::move(book_path)) {}

CHelpViewer::~CHelpViewer() = default;

std::string CHelpViewer::ShowContents(wxWindow* owner) {
  return Show(owner, "");
}

std::string CHelpViewer::ShowPage(wxWindow* owner, const std::string& page) {
  return Show(owner, page);
}

std::string CHelpViewer::Missing(const std::string& page) const {
  if (book_path_.empty() || !IsFile(book_path_)) {
    return "There is no help: the help book " +
           (book_path_.empty() ? std::string(kHelpBookName) : book_path_) + " is not installed.";
  }
  const std::string file = HelpPageFile(book_path_, page.empty() ? kHelpContentsPage : page);
  if (!IsFile(file)) return "The help page " + file + " is not installed.";
  return {};
}

std::unique_ptr<wxHtmlHelpController> CHelpViewer::OpenBook(wxWindow* owner, bool modal) const {
  long style = wxHF_DEFAULT_STYLE;
  if (modal) style |= wxHF_DIALOG | wxHF_MODAL;
  std::unique_ptr<wxHtmlHelpController> viewer = std::make_unique<CHelpController>(style, owner);
  viewer->SetTitleFormat(kTitleFormat);
  if (!viewer->AddBook(wxFileName(PathToWx(book_path_)))) return nullptr;
  return viewer;
}

std::string CHelpViewer::Show(wxWindow* owner, const std::string& page) {
  if (std::string message = Missing(page); !message.empty()) return message;
  // What is missing has been told above; the viewer's own error boxes would only repeat it.
  wxLogNull quiet;
  std::unique_ptr<wxHtmlHelpController> modal_viewer;
  wxHtmlHelpController* viewer = nullptr;
  if (IsModalDialog(owner)) {
    modal_viewer = OpenBook(owner, true);
    viewer = modal_viewer.get();
  } else {
    // One viewer window beside the main window, kept open between requests. It is a top-level
    // window of its own: as a child it would outlive the main window's document manager, which
    // it reports its end to, by a moment.
    if (!window_viewer_) window_viewer_ = OpenBook(nullptr, false);
    viewer = window_viewer_.get();
  }
  if (viewer == nullptr) return "The help book " + book_path_ + " could not be read.";
  // The contents tab with the first page, its entry open; a modal viewer returns from Display
  // when it is closed.
  if (page.empty() && !modal_viewer) viewer->DisplayContents();
  const bool shown = viewer->Display(PathToWx(page.empty() ? kHelpContentsPage : page));
  if (!shown) return "The help page " + HelpPageFile(book_path_, page) + " could not be shown.";
  return {};
}

}  // namespace zelvo::shell
