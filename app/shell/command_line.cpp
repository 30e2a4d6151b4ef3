/*
 * Reads the program's arguments. It joins them back into one command-line tail, takes a document
 * path from such a tail, and answers --help and --version without opening a window.
 */
#include "app/shell/command_line.h"

#include "version/version.h"

namespace zelvo {

std::string CommandLineTail(int argc, const char* const* argv) {
  std::string tail;
  // argv[0] is skipped and the rest are joined with single spaces, so a space inside an argument
  // can no longer be told from a separator.
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::optional<std::string> DocumentPathFromCommandLine(std::string_view tail) {
  const size_t start = tail.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view path = tail.substr(start);
  // One leading quote is dropped and everything from the last quote on is cut. For example, "\"my
  // doc.gdb\" x" gives "my doc.gdb", while an unquoted tail is kept whole, trailing spaces
  // included.
  if (path.front() == '"') path.remove_prefix(1);
  if (const size_t last_quote = path.rfind('"'); last_quote != std::string_view::npos) {
    path = path.substr(0, last_quote);
  }
  if (path.empty()) return std::nullopt;
  return std::string(path);
}

std::optional<std::string> TerminalAnswer(const std::vector<std::string>& arguments) {
  // Only a lone argument is read as an option. "--help x" gives nullopt and is left to be treated
  // as a document path.
  if (arguments.size() != 1) return std::nullopt;
  if (arguments[0] == "--version") return VersionLine("zelvogdb-setup");
  if (arguments[0] == "--help") {
    return "Usage: zelvogdb-setup [DOCUMENT.gdb]\n"
           "zelvoGDB Setup: updates and sets up a ZELVO9 box over a serial line.\n"
           "Opens DOCUMENT, else the document used last, else a new one. Everything else is done\n"
           "in the window (Setup > ZELVO9...); zelvogdb-cli runs the same commands in a terminal.\n"
           "  --help      this text\n"
           "  --version   the program's version\n"
           "A document whose name is one of these is opened as ./--help or ./--version.\n";
  }
  return std::nullopt;
}

}  // namespace zelvo
