#pragma once

namespace zelvo::platform {

// How this system separates the directories of a path, for the logic common to all systems:
// '/' on POSIX systems (posix_exe_dir.cpp); on Windows (win32_exe_dir.cpp) '\\', and '/' as well.
bool IsPathSeparator(char c);

// The separator this program adds where a directory needs one at its end.
char PreferredPathSeparator();

}  // namespace zelvo::platform
