/*
 * Holds one entry per COM port for the Ports dialog, loaded from and stored to the profile's ports
 * section under each COM port's name. SetEntry normalizes typed text and choice labels. Problem
 * checks an entry's form, and Try opens what an entry stands for to report whether it works. The
 * free functions build the device choices and a note about a lone unmapped USB adapter.
 */
#include "app/shell/port_mapping.h"

#include "app/session/usb_port_selector.h"

#include "platform/serial/network_port_name.h"
#include "platform/serial/serial_device.h"

namespace zelvo::shell {
namespace {

// Separates a device's path from its description, and SetEntry cuts labels at it.
constexpr char kLabelGap[] = "  (";

std::string Key(int com) {
  return platform::ComPortName(com);
}

// Strips only blanks and tabs, so text made of nothing but those becomes empty.
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

void PortMapping::Load(const platform::ProfileFile& profile) {
  for (int com = 1; com <= kComPorts; ++com) {
    entries_[com - 1] = profile.GetString(platform::kPortsSection, Key(com));
  }
}

// A refused write sets the result, but the loop goes on so the other entries are still written.
bool PortMapping::Store(platform::ProfileFile& profile) const {
  bool stored = true;
  for (int com = 1; com <= kComPorts; ++com) {
    const std::string& value = entries_[com - 1];
    if (value.empty()) {
      profile.DeleteKey(platform::kPortsSection, Key(com));
    } else if (!profile.WriteString(platform::kPortsSection, Key(com), value)) {
      stored = false;
    }
  }
  return stored;
}

void PortMapping::SetEntry(int com, const std::string& text) {
  std::string value = Trimmed(text);
  // A device's choice label: its path, then its description in parentheses.
  if (size_t gap = value.find(kLabelGap); gap != std::string::npos && value[0] == '/') {
    value.erase(gap);
  }
  // at throws for a COM number outside 1 to kComPorts.
  entries_.at(com - 1) = value;
}

std::string PortMapping::Problem(int com) const {
  const std::string& value = entry(com);
  if (value.empty()) return "";
  // The kinds are checked in the order network scheme, USB selector, path, and the first that
  // matches decides the message.
  if (platform::HasNetworkScheme(value)) {
    std::string malformed;
    return platform::ParseNetworkPortName(value, &malformed) ? "" : malformed;
  }
  if (IsUsbPortSelector(value)) {
    std::string malformed;
    return ParseUsbPortSelector(value, &malformed) ? "" : "bad USB selector " + malformed;
  }
  if (value[0] != '/') {
    return "'" + value +
           "' is neither a device path (/dev/...), a network port (rfc2217://HOST:PORT) nor a "
           "USB adapter (usb:VID:PID[:SERIAL])";
  }
  return "";
}

std::string PortMapping::FirstProblem() const {
  for (int com = 1; com <= kComPorts; ++com) {
    if (std::string problem = Problem(com); !problem.empty()) return Key(com) + ": " + problem;
  }
  return "";
}

std::string PortMapping::PortFor(int com) const {
  // COM1 with no entry gives /dev/ttyS0, and COM3 gives /dev/ttyS2.
  return entry(com).empty() ? "/dev/ttyS" + std::to_string(com - 1) : entry(com);
}

std::string PortMapping::Try(int com, const std::vector<platform::SerialPortInfo>& devices) const {
  std::string port = PortFor(com);
  std::string name = Key(com) + " (" + port + ")";
  // A malformed entry is reported without trying to open it.
  if (std::string problem = Problem(com); !problem.empty()) {
    return name + " cannot be opened: " + problem;
  }
  if (IsUsbPortSelector(port)) {
    UsbPortResolution usb = ResolveUsbPortSelector(port, devices);
    if (!usb.device) return name + " cannot be opened: " + usb.refusal;
    // The label shows both the selector and the device it resolved to.
    name = Key(com) + " (" + port + ": " + usb.device->path + ")";
    port = usb.device->path;
  }
  platform::OpenResult opened = platform::OpenSerialDevice(port);
  if (opened.device) return name + " opens.";
  std::string cause =
      opened.detail.empty() ? platform::DescribeOpenError(opened.error) : opened.detail;
  return name + " cannot be opened: " + cause;
}

std::string ChoiceLabel(const platform::SerialPortInfo& device) {
  return device.description.empty() ? device.path
                                    : device.path + kLabelGap + device.description + ")";
}

std::vector<std::string> ChoiceLabels(const std::vector<platform::SerialPortInfo>& devices) {
  std::vector<std::string> labels;
  for (const platform::SerialPortInfo& device : devices) labels.push_back(ChoiceLabel(device));
  // Choices are grouped by kind, not by device: two devices give their two labels first, then
  // their stable names, then their selectors.
  for (const platform::SerialPortInfo& device : devices) {
    if (!device.stable_name.empty()) labels.push_back(device.stable_name);
  }
  for (const platform::SerialPortInfo& device : devices) {
    if (std::optional<std::string> selector = UsbPortSelectorFor(device)) {
      labels.push_back(*selector);
    }
  }
  return labels;
}

std::string LoneAdapterNote(const PortMapping& mapping,
                            const std::vector<platform::SerialPortInfo>& devices) {
  bool any_mapped = false;
  // Whether any COM entry is set at all, which LoneUnmappedAdapter receives.
  for (int com = 1; com <= PortMapping::kComPorts; ++com) any_mapped |= !mapping.entry(com).empty();
  std::optional<platform::SerialPortInfo> lone = platform::LoneUnmappedAdapter(devices, any_mapped);
  if (!lone) return "";
  return "No COM port is mapped, and one USB serial adapter is attached: " + ChoiceLabel(*lone) +
         ". COM1 still opens /dev/ttyS0: choose the adapter for the COM port you use.";
}

}  // namespace zelvo::shell
