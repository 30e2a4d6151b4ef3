/*
 * Turns the record of a failed connect attempt into one sentence for the user, checked in a fixed
 * order: a port index out of range, then a port that would not open, then a box that reported
 * loader version 0, then the link's speed-change result, then the identity read. PortDevicePath
 * maps a port index to the device path the platform opens for it, and ConnectFailureCause uses it
 * to name both the COM name and that device.
 */
#include "app/connect_failure.h"

#include "link/loader_handshake.h"
#include "link/request_exchange.h"
#include "link/serial_channel.h"
#include "loader/loader_commands.h"
#include "platform/serial/port_names.h"

namespace zelvo {
namespace {

// Valid port indexes are 0 to 18, the same range as COM1 to COM19 in the dialog's port list.
constexpr int kPortCount = 19;

}  // namespace

std::string PortDevicePath(int port_index) {
  // An index outside 0 to 18 gives an empty path instead of being handed to PortDeviceName.
  if (port_index < 0 || port_index >= kPortCount) return "";
  return platform::DevicePathForPortName(PortDeviceName(port_index));
}

std::string ConnectFailureCause(const ConnectFailure& failure) {
  if (failure.port_index < 0 || failure.port_index >= kPortCount) {
    return "no port is selected (port index " + std::to_string(failure.port_index) +
           "): choose one of COM1 to COM19";
  }
  // The COM name is one higher than the index: index 0 is COM1, index 18 is COM19.
  const std::string port = "COM" + std::to_string(failure.port_index + 1);
  const std::string device = port + " (" + PortDevicePath(failure.port_index) + ")";
  if (failure.open_error != platform::OpenError::kNone) {
    // A detail from the open call, when there is one, replaces the generic description entirely
    // and does not name the device.
    if (!failure.open_detail.empty()) return failure.open_detail;
    return platform::DescribeOpenError(failure.open_error) + " (" + device + ")";
  }
  if (failure.no_box) {
    return "the box on " + device +
           " answered with loader version 0: it is no ZELVO9 loader, or its loader is damaged";
  }
  // A link result of 0 means the speed change went through, so control falls on to the identity
  // result; every other value returns here.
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
  // Reached only when the port opened, the loader version was not 0 and the link result was 0; any
  // identity result other than the two named ones gives the "stopped answering" text.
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
