#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// The program takes one thing on its command line: the document to open. The only exceptions
// are a lone "--version" or "--help", which are answered on the terminal instead (see
// TerminalAnswer); any other text, options-like or not, names a document.

// The text after the program's name, as one line: the arguments joined by single blanks (so a
// path with blanks opens whether the shell split it or not).
std::string CommandLineTail(int argc, const char* const* argv);

// The document that the text after the program's name names: the blanks before it are skipped,
// a leading double quote is dropped and the text is cut at its last double quote
// ("\"/home/me/my box.gdb\"" names /home/me/my box.gdb). nullopt when nothing is left, so an
// empty name never stands for a document.
std::optional<std::string> DocumentPathFromCommandLine(std::string_view tail);

// What the program prints on its standard output and then ends with success, without starting
// its window, when its arguments (after the program's name) are exactly "--version" (the
// version line) or exactly "--help" (how to start it); nullopt for any other arguments, which
// name a document. ("./--help" opens a document of that name.)
std::optional<std::string> TerminalAnswer(const std::vector<std::string>& arguments);

}  // namespace zelvo
