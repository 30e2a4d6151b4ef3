// On Windows update files lie beside the program only: there are no installed places after it.
#include "platform/files/update_dirs.h"

namespace zelvo::platform {

std::vector<std::string> InstalledUpdateDirectories(const std::string&) {
  return {};
}

}  // namespace zelvo::platform
