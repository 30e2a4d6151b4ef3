#pragma once

namespace zelvo::platform {

// The process's standard streams as a terminal sees them.
enum class StandardStream { kInput, kOutput, kError };

// Whether the stream is a terminal (a console window on Windows), not a file or a pipe.
bool IsTerminal(StandardStream stream);

// The width in columns of the terminal that standard output shows in, or 0 when it is none or
// its width cannot be found out. posix_terminal.cpp, win32_terminal.cpp.
int TerminalColumns();
// Its height in lines, likewise.
int TerminalRows();

}  // namespace zelvo::platform
