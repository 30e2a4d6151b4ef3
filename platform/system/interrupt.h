#pragma once

namespace zelvo::platform {

// Ctrl-C and the system's request to end (SIGINT and SIGTERM; the console's Ctrl-C, Ctrl-Break
// and close events) for a program that wants to stop cleanly rather than die in the middle of
// writing. After InstallInterruptHandler the first such event only sets a flag that
// InterruptRequested reads; the second ends the program as the system would.
// posix_interrupt.cpp, win32_interrupt.cpp.
void InstallInterruptHandler();
bool InterruptRequested();

}  // namespace zelvo::platform
