// The machine's and the user's names on Windows.
#include <windows.h>

#include <cstdlib>

#include "platform/system/host_user.h"

namespace zelvo::platform {

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return "";
  return std::string(name, size);
}

std::string UserName() {
  const char* user = std::getenv("USERNAME");
  return user != nullptr ? user : "";
}

}  // namespace zelvo::platform
