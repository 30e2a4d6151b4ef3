/*
 * Builds the one sentence a user sees when Connect failed, testing causes in a fixed order: no
 * port selected, a failed open, a box answering with loader version 0, the link's result, then the
 * identity result. Only the first cause that applies is named. Every sentence after the port check
 * names the port together with its device.
 */
#include "app/session/connect_failure.h"

#include "link/loader_handshake.h"
#include "link/request_exchange.h"
#include "link/serial_channel.h"
#include "loader/loader_commands.h"
#include "platform/serial/port_names.h"

namespace zelvo {
namespace {

// "COM1 (/dev/ttyUSB0)", or the port alone where it is its own device.
std::string PortAndDevice(const ConnectFailure& failure) {
  // Without a name, the port comes from the index counted from one, so index 0 gives COM1.
  const std::string port = failure.port_named.empty()
                               ? platform::ComPortName(failure.port_index + 1)
                               : failure.port_named;
  const std::string device =
      failure.device.empty() ? platform::DevicePathForPortName(port) : failure.device;
  // When the device path equals the port's name, as with a port given as a device path, the name
  // is shown only once.
  return device == port ? port : port + " (" + device + ")";
}

}  // namespace

std::string ConnectFailureCause(const ConnectFailure& failure) {
  const bool com_index = failure.port_index >= 0 && failure.port_index < platform::kComPortCount;
  if (!com_index && failure.port_named.empty()) {
    return "no port is selected (port index " + std::to_string(failure.port_index) +
           "): choose one of COM1 to COM19";
  }
  const std::string device = PortAndDevice(failure);
  if (failure.open_error != platform::OpenError::kNone) {
    // The system's own words win over the generic description of the open error.
    if (!failure.open_detail.empty()) return failure.open_detail;
    return platform::DescribeOpenError(failure.open_error) + " (" + device + ")";
  }
  if (failure.no_box) {
    return "the box on " + device +
           " answered with loader version 0: it is no ZELVO9 loader, or its loader is damaged";
  }
  // A link result of 0 lets the identity result decide. Any other unlisted link result is reported
  // with its number.
  switch (failure.link_result) {
    case 0:
      break;
    case kNoValidReply:
      return "the port " + device +
             " opened, but no ZELVO9 loader answered on it at any speed: check the cable and "
             "the box's power";
    case kFinalPingFailed:
      return "a ZELVO9 loader answered on " + device +
             " and took the new speed, but did not answer at it: check the cable, or choose a "
             "lower speed";
    default:
      return "a ZELVO9 loader answered on " + device +
             ", but its answer to the speed change was not understood (result " +
             std::to_string(failure.link_result) + ")";
  }
  // Every identity result other than the two listed gets the text about the loader no longer
  // answering.
  switch (failure.identity_result) {
    case kLoaderNotReady:
      return "the box on " + device +
             " answered, but is not in its loader: switch it off and on, then connect again";
    case kBadReply:
      return "a ZELVO9 loader answered on " + device +
             ", but its identity reply was not understood (wrong length or opcode)";
    default:
      return "a ZELVO9 loader answered on " + device +
             ", but stopped answering when its identity was read: check the cable";
  }
}

}  // namespace zelvo
