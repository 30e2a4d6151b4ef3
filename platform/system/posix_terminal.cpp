/*
 * Maps each standard stream to its POSIX descriptor for isatty, and reads the window size of
 * standard output with TIOCGWINSZ; both size functions return 0 when the ioctl fails.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/system/terminal.h"

namespace zelvo::platform {
namespace {

int Descriptor(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return STDIN_FILENO;
    case StandardStream::kOutput:
      return STDOUT_FILENO;
    case StandardStream::kError:
      return STDERR_FILENO;
  }
  // Reached only for a value outside the enumerators.
  return STDOUT_FILENO;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  return ::isatty(Descriptor(stream)) == 1;
}

int TerminalColumns() {
  winsize size{};
  // The size always comes from standard output, whatever IsTerminal was asked about.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

int TerminalRows() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

}  // namespace zelvo::platform
