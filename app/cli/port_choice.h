#pragma once

#include <string>

namespace zelvo::cli {

// The link knows its ports by index (COM1 is 0 ... COM19 is 18) and maps each COM name to a
// device path (platform/serial/port_names.h). A --port value of a COM name gives its index; a
// device path is put under COM1: the front end sets ZELVO_COM1 to it in its own environment (its
// children's too), so the link opens exactly that path.
//
// Returns the port index for `port`, or -1 when it is neither form or when the system opens its
// COM ports only by name (Windows, where a device path cannot be given); sets ZELVO_COM1 for a
// path.
int ChoosePort(const std::string& port);

}  // namespace zelvo::cli
