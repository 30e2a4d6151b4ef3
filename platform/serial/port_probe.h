#pragma once

#include <string>

namespace zelvo::platform {

// What a check of a port finds, without using it: the device is opened and closed again;
// nothing is written to it and its line settings stay as they are (the system itself may raise
// a real port's modem lines while it is open, as at every open).
enum class PortProbe {
  kFree,        // it opens: a Connect may use it
  kHeld,        // another program holds it
  kNotFound,    // no such device
  kPermission,  // no access rights
  kNotSerial,   // it exists but is no serial device
};

struct PortProbeResult {
  PortProbe status = PortProbe::kNotFound;
  std::string detail;  // the system's own words where it gave any
};

// Opens the device at `path` (as the link would name it) to see whether a Connect could, and
// closes it at once. posix_port_probe.cpp, win32_port_probe.cpp.
PortProbeResult ProbeSerialDevice(const std::string& path);

// What a check of a serial port on the network finds: a TCP connection made within the bound
// and closed at once, without a byte sent.
enum class NetworkProbe {
  kReachable,    // something accepts connections there
  kHostUnknown,  // the host name does not resolve (or not in time)
  kRefused,      // nothing listens on that port
  kUnreachable,  // no answer within the bound, or no route
  kUnavailable,  // this build has no network ports
};

struct NetworkProbeResult {
  NetworkProbe status = NetworkProbe::kUnreachable;
  std::string detail;
};

// Resolves `host` and connects to `port` on its addresses in turn, all within `ms` milliseconds.
NetworkProbeResult ProbeTcpPort(const std::string& host, unsigned port, int ms);

}  // namespace zelvo::platform
