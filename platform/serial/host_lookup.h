#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zelvo::platform {

// One address a host name resolved to, port not set, in the form the network library takes it.
struct ResolvedAddress {
  enum class Family { kIpv4, kIpv6 };
  Family family = Family::kIpv4;
  // IPv4: the address's 4 bytes in network order. IPv6: the whole of the system's sockaddr_in6,
  // so that a link-local address keeps its scope.
  std::vector<unsigned char> bytes;
};

struct HostLookup {
  enum class Status { kFound, kUnknown, kTimedOut };
  Status status = Status::kUnknown;
  std::vector<ResolvedAddress> addresses;
  std::string why;  // the resolver's words when nothing was found
};

// Resolves `host` to its TCP addresses: 0 and the addresses, or the resolver's error code with
// its words. The system resolver (getaddrinfo) when none is given.
using Resolver =
    std::function<int(const std::string& host, std::vector<ResolvedAddress>&, std::string& why)>;

// Looks `host` up within `ms` milliseconds. An IP address is taken as it stands; a name is
// resolved on a helper thread, so that a resolver that does not answer (a dead DNS server)
// holds the caller up no longer than `ms`; its late answer is dropped.
HostLookup LookupHost(const std::string& host, int ms, Resolver resolver = {});

// The system's resolver (posix_host_lookup.cpp, win32_host_lookup.cpp): 0 and the IPv4 and
// IPv6 addresses of `host`, or a non-zero code and the resolver's words. With `numeric_only`,
// only an address written out is taken and no name service is asked.
int SystemResolve(const std::string& host, bool numeric_only, std::vector<ResolvedAddress>& found,
                  std::string& why);

}  // namespace zelvo::platform
