// The directory search on Windows: FindFirstFileA / FindNextFileA over a "?" pattern.
#include <windows.h>

#include "platform/files/dir_search.h"

namespace zelvo::platform {

std::vector<std::string> FindMatchingEntries(const std::string& searchPath) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(searchPath.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // The system ignores letter case, as its file systems do, but its '?' also matches nothing at
  // the end of a name, and a pattern may match a file's short 8.3 alias: a name counts only when
  // it has one character for each of the pattern's.
  size_t separator = searchPath.find_last_of("\\/:");
  size_t length = searchPath.size() - (separator == std::string::npos ? 0 : separator + 1);
  do {
    std::string name = found.cFileName;
    if (name.size() == length) names.push_back(std::move(name));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

}  // namespace zelvo::platform
