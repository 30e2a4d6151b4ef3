#pragma once

#include <string>

#include "platform/serial/serial_device.h"

namespace zelvo {

// What the link found out in the last attempt of a Connect that failed.
struct ConnectFailure {
  int port_index = -1;      // COM1 is 0 ... COM19 is 18; anything else: no port selected
  std::string port_named;   // the port as named ("COM1", "/dev/ttyUSB0"); empty: COM(index + 1)
  std::string device;       // what was opened for it; empty: COM(index + 1)'s default
  int link_result = 0;      // OpenLoaderLink's result
  int identity_result = 0;  // ReadDeviceIdentity's, once the link was open
  bool no_box = false;      // the identity was read, with loader version 0
  platform::OpenError open_error = platform::OpenError::kNone;
  std::string open_detail;  // the system's own words for a failed open
};

// What a user can do about a Connect that failed, naming the port and the device it maps to:
// no port selected; the port could not be opened (no such device, held by another program, no
// permission, with the dialout group); no loader answered at any speed; a loader answered but
// not at the new speed, or not understandably; the box is not in its loader; it answered with
// loader version 0. Starts in lower case, without a closing full stop.
std::string ConnectFailureCause(const ConnectFailure& failure);

}  // namespace zelvo
