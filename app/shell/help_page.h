#pragma once

#include <string>

namespace zelvo {

// The program's help is a book for the HTML help viewer of wxWidgets: a project file
// (zelvogdb.hhp) naming its contents (contents.hhc), its index (index.hhk) and its pages (*.html),
// installed beside the program's other shared files: <prefix>/share/zelvogdb/help/ for the
// program <prefix>/bin/zelvogdb-setup (the build tree has the same layout). A page is added by
// adding its .html file and a line for it in the project's [FILES] and in the contents.
inline constexpr const char* kHelpBookName = "zelvogdb.hhp";

// Where the help book lies for the program at `executable_path`; empty when that is empty.
std::string HelpBookPath(const std::string& executable_path);

// The pages the program opens itself.
inline constexpr const char* kHelpContentsPage = "welcome.html";
inline constexpr const char* kHelpMainWindowPage = "main-window.html";
inline constexpr const char* kHelpSetupDialogPage = "setup-dialog.html";
inline constexpr const char* kHelpUsingHelpPage = "using-help.html";

// The file of `page` ("setup-dialog.html#erase" names the file setup-dialog.html) in the directory
// of the book at `book_path`.
std::string HelpPageFile(const std::string& book_path, const std::string& page);

}  // namespace zelvo
