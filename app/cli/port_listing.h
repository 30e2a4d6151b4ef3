#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/session/port_target.h"
#include "platform/serial/port_names.h"
#include "platform/serial/serial_port_list.h"

namespace zelvo::cli {

// What "zelvogdb-cli ports" shows: the serial devices present, with what identifies each and
// the COM names mapped to it, then the COM names mapped to anything else (a network port, a
// device that is not there).
//
// `mapped(n)` is what COMn (1 to 19) is mapped to, nullopt when it is not (platform/
// port_names.h: MappedPortName); an unmapped COMn opens /dev/ttyS(n-1). `same(a, b)` tells whether
// two paths name one device; `exists(path)` whether a device path is there at all (a pty, say,
// which the list of serial ports leaves out), by default the file system's answer.
struct PortListing {
  struct Device {
    platform::SerialPortInfo info;
    std::vector<int> coms;  // the COM numbers mapped to it
  };
  struct Mapping {
    int com = 0;
    std::string port;
    bool network = false;  // rfc2217:// or rfc2217+tls://
    bool present = false;  // a device path that exists, though not listed as a serial port
  };
  std::vector<Device> devices;
  std::vector<Mapping> other_mappings;
  // Set when no COM name is mapped and exactly one USB serial adapter is attached: the
  // adapter, which COM1 does not open until it is mapped.
  std::optional<platform::SerialPortInfo> lone_adapter;
};

PortListing MakePortListing(const std::vector<platform::SerialPortInfo>& devices,
                            const std::function<std::optional<std::string>(int)>& mapped,
                            const std::function<bool(const std::string&, const std::string&)>& same,
                            const std::function<bool(const std::string&)>& exists = {});

// The listing as a table with a line per device, then the other mappings and the hint.
std::string PortTable(const PortListing& listing);
// The listing as JSON lines: {"event":"port",...} per device, {"event":"mapping",...} per other
// mapping, and {"event":"hint",...} for a lone adapter.
std::string PortJson(const PortListing& listing);
// What to do about a lone adapter (empty without one).
std::string LoneAdapterHint(const PortListing& listing);

// Two paths name one device when they lead to the same file (a by-id link and its target).
bool SameDevicePath(const std::string& a, const std::string& b);

// The listing of the devices present now and the COM mapping in use (ZELVO_COMn, then the
// profile's, `com_ports`).
PortListing CurrentPortListing(const platform::ComPortMap& com_ports);

// For a Connect that failed on a COM port: when that COM port is not mapped and a lone USB
// adapter is attached, what to do about it (LoneAdapterHint); empty otherwise.
std::string UnmappedPortHint(const PortTarget& port, const platform::ComPortMap& com_ports);

// Whether something is there at `path` (a device node, a pty, a link to one).
bool DevicePathExists(const std::string& path);

// "0403:6001", or "" when the ids are not known.
std::string UsbIds(const platform::SerialPortInfo& info);

}  // namespace zelvo::cli
