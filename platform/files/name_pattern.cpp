// The update files' name pattern, the same on every system: '?' stands for any one character.
#include "platform/files/dir_search.h"

namespace zelvo::platform {

bool MatchesNamePattern(const std::string& name, const std::string& pattern) {
  if (name.size() != pattern.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace zelvo::platform
