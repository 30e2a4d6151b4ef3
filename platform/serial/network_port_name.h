#pragma once

#include <optional>
#include <string>

namespace zelvo::platform {

// A serial port served over the network by an RFC 2217 server (ser2net, for instance):
//   rfc2217://HOST:PORT              telnet with the RFC 2217 COM-PORT option, in clear
//   rfc2217+tls://HOST:PORT          the same inside TLS; the server's certificate must verify
//                                    against the system's trusted authorities and name HOST
//   rfc2217+tls://HOST:PORT?ca=FILE  ... against the authorities in FILE (PEM) instead
// HOST is a name, an IPv4 address or an IPv6 address in brackets ("[::1]").
struct NetworkPortName {
  std::string host;
  unsigned port = 0;
  bool tls = false;
  std::string ca_file;  // empty: the system's trusted authorities
};

// True for a name with one of the schemes above, well formed or not: such a name is never a
// device path.
bool HasNetworkScheme(const std::string& name);

// The parts of a network port name; nullopt with `error` set when it is malformed.
std::optional<NetworkPortName> ParseNetworkPortName(const std::string& name, std::string* error);

}  // namespace zelvo::platform
