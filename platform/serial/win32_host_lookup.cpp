// The system's resolver on Windows: getaddrinfo of Windows Sockets, with its error words from
// the system's message table.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include "platform/serial/host_lookup.h"

namespace zelvo::platform {
namespace {

// Windows Sockets must be started before the first lookup; it stays started for the process.
bool SocketsStarted() {
  // Run once under C++ static initialization rules; a failed WSAStartup is remembered and never
  // retried.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

std::string SystemWords(int code) {
  char text[512] = {};
  // FormatMessageA returns the count of characters written, or 0 when the code has no message,
  // which leaves words empty.
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string words(text, length);
  // Strips trailing periods and line ends; for example, text ending in ".\r\n" loses all three
  // characters.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  return words.empty() ? "error " + std::to_string(code) : words;
}

}  // namespace

// Returns 0 on success or a Windows Sockets code with why filled in. Addresses are appended to
// found, which is not cleared first.
int SystemResolve(const std::string& host, bool numeric_only, std::vector<ResolvedAddress>& found,
                  std::string& why) {
  if (!SocketsStarted()) {
    why = "Windows Sockets cannot start";
    return WSASYSNOTREADY;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // With AI_NUMERICHOST, getaddrinfo accepts only a literal address and asks no resolver.
  hints.ai_flags = numeric_only ? AI_NUMERICHOST : 0;
  addrinfo* list = nullptr;
  int err = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (err != 0) {
    why = SystemWords(err);
    return err;
  }
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    ResolvedAddress address;
    // Entries of another family, or with an address too short for it, are skipped.
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      const auto* bytes = reinterpret_cast<const unsigned char*>(&in->sin_addr);
      address.family = ResolvedAddress::Family::kIpv4;
      address.bytes.assign(bytes, bytes + sizeof in->sin_addr);
    } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(a->ai_addr);
      address.family = ResolvedAddress::Family::kIpv6;
      // Copies the whole sockaddr_in6 (port, flow info and scope id included), not just its 16
      // address bytes.
      address.bytes.assign(bytes, bytes + sizeof(sockaddr_in6));
    } else {
      continue;
    }
    found.push_back(std::move(address));
  }
  ::freeaddrinfo(list);
  // A successful lookup that leaves found empty is reported as host not found.
  if (found.empty()) {
    why = "no IPv4 or IPv6 address";
    return WSAHOST_NOT_FOUND;
  }
  return 0;
}

}  // namespace zelvo::platform
