// Serial ports served over the network in the Windows build: the gensio library behind them is
// not built for Windows here, so such a name is refused with a reason, and nothing is sent.
#include "platform/serial/network_port_name.h"
#include "platform/serial/network_serial_device.h"

namespace zelvo::platform {

OpenResult OpenRfc2217SerialDevice(const std::string& name) {
  OpenResult result;
  result.error = OpenError::kNotFound;
  result.detail = "network ports (" + name +
                  ") are not available in the Windows build: serve the box to a Linux machine "
                  "running this program, or attach it to this computer's COM port";
  return result;
}

}  // namespace zelvo::platform
