// The system's resolver on POSIX systems: getaddrinfo.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/serial/host_lookup.h"

namespace zelvo::platform {

int SystemResolve(const std::string& host, bool numeric_only, std::vector<ResolvedAddress>& found,
                  std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Asking for TCP streams only keeps each address from appearing once per socket type.
  hints.ai_protocol = IPPROTO_TCP;
  // AI_NUMERICHOST makes getaddrinfo refuse any name without asking the name service, which lets
  // LookupHost take a written address without a helper thread.
  hints.ai_flags = numeric_only ? AI_NUMERICHOST : 0;
  addrinfo* list = nullptr;
  int err = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (err != 0) {
    why = ::gai_strerror(err);
    return err;
  }
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    ResolvedAddress address;
    // The length check keeps the cast within what getaddrinfo returned; other families are
    // skipped.
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      const auto* bytes = reinterpret_cast<const unsigned char*>(&in->sin_addr);
      address.family = ResolvedAddress::Family::kIpv4;
      address.bytes.assign(bytes, bytes + sizeof in->sin_addr);
    } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(a->ai_addr);
      address.family = ResolvedAddress::Family::kIpv6;
      // The whole sockaddr_in6 is kept so its scope id survives; ProbeTcpPort overwrites only the
      // port.
      address.bytes.assign(bytes, bytes + sizeof(sockaddr_in6));
    } else {
      continue;
    }
    found.push_back(std::move(address));
  }
  ::freeaddrinfo(list);
  // This catches a list holding only other families: it is reported as EAI_NONAME so the caller
  // sees a failure, not an empty success.
  if (found.empty()) {
    why = "no IPv4 or IPv6 address";
    return EAI_NONAME;
  }
  return 0;
}

}  // namespace zelvo::platform
