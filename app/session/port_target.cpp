#include "app/session/port_target.h"

#include "link/serial_channel.h"
#include "platform/serial/network_port_name.h"

namespace zelvo {

PortTarget ComPortTarget(int com_index, const platform::ComPortMap& mapping) {
  PortTarget target;
  target.com_index = com_index;
  if (com_index < 0 || com_index >= platform::kComPortCount) {
    // No port chosen: the link's own name for the index, which opens nothing.
    target.device = PortDeviceName(com_index);
    return target;
  }
  target.named = platform::ComPortName(com_index + 1);
  target.device = platform::DevicePathForPortName(target.named, mapping);
  return target;
}

std::optional<PortTarget> ResolvePort(const std::string& text,
                                      const platform::ComPortMap& mapping) {
  if (std::optional<int> number = platform::ComNumber(text)) {
    PortTarget target = ComPortTarget(*number - 1, mapping);
    target.named = text;
    return target;
  }
  const bool device_path = text.find('/') != std::string::npos;
  if (platform::HasNetworkScheme(text) || (device_path && platform::DevicePathsCanBeNamed())) {
    return PortTarget{text, text, -1};
  }
  return std::nullopt;
}

platform::ComPortMap ComPortMapFromProfile(const platform::ProfileFile& profile) {
  platform::ComPortMap mapping;
  for (int com = 1; com <= platform::kComPortCount; ++com) {
    if (std::optional<std::string> value =
            profile.Find(platform::kPortsSection, platform::ComPortName(com))) {
      if (!value->empty()) mapping[com] = *value;
    }
  }
  return mapping;
}

}  // namespace zelvo
