#include "app/cli/port_choice.h"

#include <cstdlib>

#include "app/cli/cli_options.h"

namespace zelvo::cli {

int ChoosePort(const std::string& port) {
  if (std::optional<int> index = ComPortIndex(port)) return *index;
  if (!IsDevicePath(port)) return -1;
  ::setenv("ZELVO_COM1", port.c_str(), 1);
  return 0;
}

}  // namespace zelvo::cli
