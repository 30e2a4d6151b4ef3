/*
 * Answers whether a standard stream is a terminal, and how many columns and rows the visible
 * console window has.
 */
#include <io.h>
#include <windows.h>

#include "platform/system/terminal.h"

namespace zelvo::platform {
namespace {

int Descriptor(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return 0;
    case StandardStream::kOutput:
      return 1;
    case StandardStream::kError:
      return 2;
  }
  // Not reached for the enum's three values; any other value falls back to standard output.
  return 1;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  return _isatty(Descriptor(stream)) != 0;
}

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  // Counts the visible window rather than the whole buffer: Left 0 and Right 79 give 80 columns.
  // The result is 0 when standard output has no console.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

int TerminalRows() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.srWindow.Bottom - info.srWindow.Top + 1;
}

}  // namespace zelvo::platform
