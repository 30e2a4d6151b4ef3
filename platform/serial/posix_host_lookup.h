#pragma once

#include <sys/socket.h>

#include <functional>
#include <string>
#include <vector>

namespace zelvo::platform {

// One address a host name resolved to (IPv4 or IPv6), port not set.
struct ResolvedAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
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

}  // namespace zelvo::platform
