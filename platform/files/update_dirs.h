#pragma once

#include <string>
#include <vector>

namespace zelvo::platform {

// The directories that update files are looked for in, in this order (each ending in a
// directory separator, none twice):
//  1. the program's own directory (ExecutableDirectory without ZELVO_UPDATE_DIR: the directory
//     installed with SetExecutableDirectoryForTesting, else the running executable's);
//  2. the installed places that follow it on this system (InstalledUpdateDirectories).
// When ZELVO_UPDATE_DIR is set and not empty (and no testing directory is installed), it is the
// one and only directory instead. Empty when no directory is known at all.
std::vector<std::string> UpdateFileDirectories();

// The places after the program's own directory `programDirectory` (which ends in a separator,
// or is empty when unknown):
//  - Linux: <prefix>/share/zelvogdb/updates/ for a program in <prefix>/bin/ (the update files
//    that a package brings; the directory beside the program's own, as for the help book), then
//    the user's $XDG_DATA_HOME/zelvogdb/updates/ ($XDG_DATA_HOME unset, empty or relative:
//    ~/.local/share);
//  - Windows: none, the update files lie beside the program.
std::vector<std::string> InstalledUpdateDirectories(const std::string& programDirectory);

}  // namespace zelvo::platform
