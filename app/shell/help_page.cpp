/*
 * Finds the help book and its pages from the program's path by path arithmetic alone; nothing on
 * disk is checked.
 */
#include "app/shell/help_page.h"

#include <filesystem>

namespace zelvo {

std::string HelpBookPath(const std::string& executable_path) {
  if (executable_path.empty()) return {};
  const std::filesystem::path program(executable_path);
  // Two levels up from the program: /opt/z/bin/zelvogdb-setup gives
  // /opt/z/share/zelvogdb/help/zelvogdb.hhp.
  return (program.parent_path().parent_path() / "share" / "zelvogdb" / "help" / kHelpBookName)
      .lexically_normal()
      .generic_string();
}

std::string HelpPageFile(const std::string& book_path, const std::string& page) {
  const std::string file = page.substr(0, page.find('#'));
  return (std::filesystem::path(book_path).parent_path() / file)
      .lexically_normal()
      .generic_string();
}

}  // namespace zelvo
