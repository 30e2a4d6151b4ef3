/*
 * Turns a port, as the user wrote it or as a COM index, into a PortTarget that holds both the
 * user's name and what the link opens. ResolvePort sends COM names to ComPortTarget, which maps
 * the name through the COM mapping. Where that mapping gives a USB selector, ComPortTarget
 * resolves it against the listed serial devices. Other text is taken as a USB selector, a network
 * port or a device path. ComPortMapFromProfile builds the mapping from the profile, and
 * `list_ports` is called only when a USB selector is met.
 */
#include "app/session/port_target.h"

#include "app/session/usb_port_selector.h"

#include "link/serial_channel.h"
#include "platform/serial/network_port_name.h"

namespace zelvo {

PortTarget ComPortTarget(int com_index, const platform::ComPortMap& mapping,
                         const SerialPortLister& list_ports) {
  PortTarget target;
  target.com_index = com_index;
  // Indices run from 0 for COM1 to kComPortCount - 1. For example, -1 or kComPortCount lands here,
  // and the target keeps an empty `named`.
  if (com_index < 0 || com_index >= platform::kComPortCount) {
    // No port chosen: the link's own name for the index, which opens nothing.
    target.device = PortDeviceName(com_index);
    return target;
  }
  // ComPortName takes the 1-based COM number, hence the + 1: index 2 gives COM3's name.
  target.named = platform::ComPortName(com_index + 1);
  target.device = platform::DevicePathForPortName(target.named, mapping);
  // The devices are listed at this moment, so each call resolves the selector against the adapters
  // attached now.
  if (IsUsbPortSelector(target.device)) {
    UsbPortResolution usb = ResolveUsbPortSelector(target.device, list_ports());
    if (usb.device) {
      target.device = usb.device->path;
    } else {
      // On a refusal `device` still holds the selector text, so callers must check `refusal`
      // before opening anything.
      target.refusal = target.named + " is mapped to " + target.device + ", but " + usb.refusal;
    }
  }
  return target;
}

std::optional<PortTarget> ResolvePort(const std::string& text, const platform::ComPortMap& mapping,
                                      std::string* refusal, const SerialPortLister& list_ports) {
  if (std::optional<int> number = platform::ComNumber(text)) {
    // ComNumber gives the 1-based number, for example 3 for "com3", and 3 - 1 = 2 is the index
    // ComPortTarget expects.
    PortTarget target = ComPortTarget(*number - 1, mapping, list_ports);
    // This replaces the canonical name with the text as typed, so reports echo the user's
    // spelling, such as "com3".
    target.named = text;
    return target;
  }
  if (IsUsbPortSelector(text)) {
    UsbPortResolution usb = ResolveUsbPortSelector(text, list_ports());
    if (usb.device) return PortTarget{text, usb.device->path, -1, ""};
    // Unlike a COM port mapped to a selector, a selector typed directly gives no target at all
    // when it does not resolve.
    if (refusal != nullptr) *refusal = usb.refusal;
    return std::nullopt;
  }
  const bool device_path = text.find('/') != std::string::npos;
  // Text containing '/' is accepted as a device path only where the platform allows naming paths;
  // otherwise it falls through to nullopt and `refusal` is left untouched.
  if (platform::HasNetworkScheme(text) || (device_path && platform::DevicePathsCanBeNamed())) {
    return PortTarget{text, text, -1, ""};
  }
  return std::nullopt;
}

platform::ComPortMap ComPortMapFromProfile(const platform::ProfileFile& profile) {
  platform::ComPortMap mapping;
  for (int com = 1; com <= platform::kComPortCount; ++com) {
    if (std::optional<std::string> value =
            profile.Find(platform::kPortsSection, platform::ComPortName(com))) {
      // Mapping keys are 1-based COM numbers, unlike com_index. An empty value leaves that COM
      // number out of the mapping entirely.
      if (!value->empty()) mapping[com] = *value;
    }
  }
  return mapping;
}

}  // namespace zelvo
