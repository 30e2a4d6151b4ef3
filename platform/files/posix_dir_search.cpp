/*
 * The POSIX backend of FindMatchingEntries splits the search path at its last '/', reads that
 * directory with readdir and keeps the names that MatchesNamePattern accepts against the rest of
 * the path.
 */
#include "platform/files/dir_search.h"

#include <dirent.h>

#include <memory>

namespace zelvo::platform {

std::vector<std::string> FindMatchingEntries(const std::string& searchPath) {
  size_t slash = searchPath.rfind('/');
  std::string directory = slash == std::string::npos ? "." : searchPath.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? searchPath : searchPath.substr(slash + 1);

  std::vector<std::string> names;
  // closedir runs through the unique_ptr on every return.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (MatchesNamePattern(name, pattern)) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace zelvo::platform
