/*
 * Turns a --port value into a link port index: a COM name's own index, or 0 for a device path.
 */
#include "app/cli/port_choice.h"

#include "app/cli/cli_options.h"
#include "platform/serial/port_names.h"

namespace zelvo::cli {

int ChoosePort(const std::string& port) {
  if (std::optional<int> index = ComPortIndex(port)) return *index;
  if (!IsDevicePath(port)) return -1;
  return platform::MapComPortToDevice(1, port) ? 0 : -1;
}

}  // namespace zelvo::cli
