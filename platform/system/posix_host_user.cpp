// The machine's and the user's names on POSIX systems.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system/host_user.h"

namespace zelvo::platform {

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string UserName() {
  // The account the process runs as, not what the environment claims.
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return found->pw_name;
  }
  const char* user = std::getenv("USER");
  return user != nullptr ? user : std::to_string(geteuid());
}

}  // namespace zelvo::platform
