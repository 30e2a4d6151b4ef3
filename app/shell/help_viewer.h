#pragma once

#include <memory>
#include <string>

class wxHtmlHelpController;
class wxWindow;

namespace zelvo::shell {

// The program's help book (help_page.h) in wxWidgets' own HTML help viewer, with its contents,
// index and search, so that help needs no web browser.
//
// Beside the main window the viewer is a window of its own that stays open until the program
// ends (or the user closes it). For a modal dialog (the Update/Setup dialog) it is a modal dialog
// over it: a window beside a modal dialog would take no input.
class CHelpViewer {
 public:
  explicit CHelpViewer(std::string book_path);
  ~CHelpViewer();
  CHelpViewer(const CHelpViewer&) = delete;
  CHelpViewer& operator=(const CHelpViewer&) = delete;

  // Shows the book's contents with its first page, or `page` of the book, over `owner`. Returns
  // an empty text when the help is shown, else what the user is to be told (the book or the
  // page is not installed). A modal viewer returns when it is closed.
  std::string ShowContents(wxWindow* owner);
  std::string ShowPage(wxWindow* owner, const std::string& page);

  // The viewer beside the main window, while it is there; nullptr otherwise.
  wxHtmlHelpController* window_viewer() const { return window_viewer_.get(); }
  const std::string& book_path() const { return book_path_; }

 private:
  std::string Show(wxWindow* owner, const std::string& page);
  // What is not installed of the book or of `page` (the contents when empty); empty when all is.
  std::string Missing(const std::string& page) const;
  // A viewer of the book over `owner`; nullptr when the book cannot be read.
  std::unique_ptr<wxHtmlHelpController> OpenBook(wxWindow* owner, bool modal) const;

  std::string book_path_;
  std::unique_ptr<wxHtmlHelpController> window_viewer_;
};

}  // namespace zelvo::shell
