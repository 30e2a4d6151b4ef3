#pragma once

#include <string>

namespace zelvo::platform {

// This machine's name, empty when the system does not tell.
std::string HostName();
// The name of the user this program runs as, empty when the system does not tell.
std::string UserName();

}  // namespace zelvo::platform
