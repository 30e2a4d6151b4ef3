#pragma once

#include <string>

namespace zelvo::platform {

// The system's own words for a Win32 error code (GetLastError), without the line break and
// the full stop that its messages end in; "error <code>" when it has none.
std::string Win32ErrorText(unsigned long code);

}  // namespace zelvo::platform
