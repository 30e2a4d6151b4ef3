/*
 * Builds a listing of the serial devices present, each with the COM numbers that open it, plus the
 * COM mappings that match no listed device, and renders it as an aligned table or as JSON lines.
 * MakePortListing takes the device list and the mapping lookup, path comparison and existence test
 * as functions, so it can run without real hardware; CurrentPortListing supplies the live ones.
 * Both renderers end with the lone-adapter hint, which UnmappedPortHint also reuses after a failed
 * connect.
 */
#include "app/cli/port_listing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/session/json_text.h"
#include "app/session/usb_port_selector.h"
#include "platform/serial/network_port_name.h"
#include "platform/serial/port_names.h"

namespace zelvo::cli {
namespace {

// Joins the numbers with commas, each prefixed "COM": {2, 5} gives "COM2,COM5", and an empty list
// gives "-".
std::string ComList(const std::vector<int>& coms) {
  std::string text;
  for (int com : coms) text += (text.empty() ? "COM" : ",COM") + std::to_string(com);
  return text.empty() ? "-" : text;
}

std::string OrDash(const std::string& text) {
  return text.empty() ? "-" : text;
}

// Pads to `width` plus one separating space, so a text at or over the width still keeps one space
// before the next column: "COM" at width 6 becomes 7 characters.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size() + 1, ' ');
}

}  // namespace

bool DevicePathExists(const std::string& path) {
  // The error_code overload makes a file system error count as absent instead of throwing.
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::string UsbIds(const platform::SerialPortInfo& info) {
  // A negative id means it is not known, and then neither id is shown.
  if (info.usb_vendor < 0 || info.usb_product < 0) return "";
  char ids[16];
  // Each id is masked to 16 bits so it fits four hex digits and the buffer: vendor 0x403 and
  // product 0x6001 give "0403:6001".
  std::snprintf(ids, sizeof ids, "%04x:%04x", info.usb_vendor & 0xFFFF, info.usb_product & 0xFFFF);
  return ids;
}

PortListing MakePortListing(const std::vector<platform::SerialPortInfo>& devices,
                            const std::function<std::optional<std::string>(int)>& mapped,
                            const std::function<bool(const std::string&, const std::string&)>& same,
                            const std::function<bool(const std::string&)>& exists) {
  PortListing listing;
  // Devices keep the input order and start with no COM numbers.
  for (const platform::SerialPortInfo& info : devices) listing.devices.push_back({info, {}});
  bool any_mapped = false;
  for (int com = 1; com <= platform::kComPortCount; ++com) {
    std::optional<std::string> port = mapped(com);
    if (!port) {
      // Unmapped, COMn opens /dev/ttyS(n-1): shown where that device is present.
      std::string fallback = "/dev/ttyS" + std::to_string(com - 1);
      for (PortListing::Device& d : listing.devices) {
        // An unmapped COM3 falls back to /dev/ttyS2, and every device that `same` matches to that
        // path gets the number.
        if (same(fallback, d.info.path)) d.coms.push_back(com);
      }
      continue;
    }
    // Any mapped COM sets this, even one that points at a network port or a missing device.
    any_mapped = true;
    // A USB selector stands for the one adapter present that it matches.
    std::string opens = *port;
    if (IsUsbPortSelector(opens)) {
      // When the selector resolves to no attached device, the selector text itself is compared as
      // it stands.
      if (UsbPortResolution usb = ResolveUsbPortSelector(opens, devices); usb.device) {
        opens = usb.device->path;
      }
    }
    auto device = std::find_if(listing.devices.begin(), listing.devices.end(), [&](auto& d) {
      // A network name never matches a device; otherwise either the device path or its stable name
      // may match.
      return !platform::HasNetworkScheme(opens) &&
             (same(opens, d.info.path) ||
              (!d.info.stable_name.empty() && same(opens, d.info.stable_name)));
    });
    if (device != listing.devices.end()) {
      device->coms.push_back(com);
    } else {
      // The mapping records the configured text rather than the resolved one, and a network port
      // is never checked for presence; with no `exists` given, the file system is asked.
      const bool network = platform::HasNetworkScheme(*port);
      listing.other_mappings.push_back(
          {com, *port, network, !network && (exists ? exists(*port) : DevicePathExists(*port))});
    }
  }
  listing.lone_adapter = platform::LoneUnmappedAdapter(devices, any_mapped);
  return listing;
}

std::string LoneAdapterHint(const PortListing& listing) {
  if (!listing.lone_adapter) return "";
  const platform::SerialPortInfo& a = *listing.lone_adapter;
  // The suggested mapping uses the stable name when one is known, and the device path otherwise.
  std::string name = a.stable_name.empty() ? a.path : a.stable_name;
  return "No COM port is mapped, and one USB serial adapter is attached: " + a.path +
         (a.description.empty() ? "" : " (" + a.description + ")") +
         ". COM1 still opens /dev/ttyS0. To use the adapter, map it: ZELVO_COM1=" + name +
         ", or COM1=" + name +
         " under [Ports] in ~/.config/zelvogdb/zelvogdb-setup.INI (Setup > Ports... in the "
         "window), or give --port " +
         a.path + ".";
}

std::string PortTable(const PortListing& listing) {
  std::string text;
  if (listing.devices.empty()) {
    text += "No serial devices found.\n";
  } else {
    // The path column is at least as wide as "DEVICE" and as wide as the longest path.
    size_t path_width = 6;
    for (const auto& d : listing.devices) path_width = std::max(path_width, d.info.path.size());
    text += Padded("DEVICE", path_width) + Padded("COM", 6) + Padded("USB ID", 9) +
            Padded("SERIAL", 12) + "DESCRIPTION\n";
    for (const auto& d : listing.devices) {
      text += Padded(d.info.path, path_width) + Padded(ComList(d.coms), 6) +
              Padded(OrDash(UsbIds(d.info)), 9) + Padded(OrDash(d.info.serial_number), 12) +
              OrDash(d.info.description) + "\n";
      // The stable name goes on its own indented line so that it does not widen the columns.
      if (!d.info.stable_name.empty()) text += "    stable name: " + d.info.stable_name + "\n";
    }
  }
  for (const PortListing::Mapping& m : listing.other_mappings) {
    text += "COM" + std::to_string(m.com) + " is mapped to " + m.port +
            (m.network   ? " (a serial port on the network)"
             : m.present ? " (present, not listed as a serial port: a pty or another device)"
                         : " (not present)") +
            "\n";
  }
  if (std::string hint = LoneAdapterHint(listing); !hint.empty()) text += hint + "\n";
  return text;
}

std::string PortJson(const PortListing& listing) {
  std::string text;
  for (const auto& d : listing.devices) {
    JsonLine line;
    line.Add("event", "port")
        .Add("path", d.info.path)
        .Add("stable_name", d.info.stable_name)
        .Add("description", d.info.description)
        .Add("usb", d.info.usb)
        .Add("usb_id", UsbIds(d.info))
        .Add("serial_number", d.info.serial_number)
        .Add("manufacturer", d.info.manufacturer)
        .Add("com", d.coms.empty() ? "" : ComList(d.coms));
    text += line.Text() + "\n";
  }
  for (const PortListing::Mapping& m : listing.other_mappings) {
    text += JsonLine()
                .Add("event", "mapping")
                .Add("com", "COM" + std::to_string(m.com))
                .Add("port", m.port)
                .Add("network", m.network)
                .Add("present", m.present)
                .Text() +
            "\n";
  }
  if (std::string hint = LoneAdapterHint(listing); !hint.empty()) {
    text += JsonLine().Add("event", "hint").Add("text", hint).Text() + "\n";
  }
  return text;
}

bool SameDevicePath(const std::string& a, const std::string& b) {
  std::error_code error_a;
  std::error_code error_b;
  // weakly_canonical resolves links along the existing part of the path, so a by-id link and its
  // target compare equal.
  auto canonical_a = std::filesystem::weakly_canonical(a, error_a);
  auto canonical_b = std::filesystem::weakly_canonical(b, error_b);
  // If either path cannot be resolved, the plain strings are compared.
  if (error_a || error_b) return a == b;
  return canonical_a == canonical_b;
}

PortListing CurrentPortListing(const platform::ComPortMap& com_ports) {
  return MakePortListing(
      platform::ListSerialPorts(),
      [&com_ports](int com) { return platform::MappedPortName(com, com_ports); }, SameDevicePath);
}

std::string UnmappedPortHint(const PortTarget& port, const platform::ComPortMap& com_ports) {
  // com_index counts from zero and stands for COM com_index+1; an index outside the COM range
  // gives no hint.
  if (port.com_index < 0 || port.com_index >= platform::kComPortCount) return "";
  if (platform::MappedPortName(port.com_index + 1, com_ports)) return "";
  // A full listing of the devices is built only once the COM port is known to be unmapped.
  return LoneAdapterHint(CurrentPortListing(com_ports));
}

}  // namespace zelvo::cli
