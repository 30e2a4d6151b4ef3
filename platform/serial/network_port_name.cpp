#include "platform/serial/network_port_name.h"

#include <cctype>

namespace zelvo::platform {
namespace {

// sizeof of these arrays counts the terminating NUL, hence the "- 1" where the prefix is cut off.
constexpr char kPlain[] = "rfc2217://";
constexpr char kTls[] = "rfc2217+tls://";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::optional<NetworkPortName> Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return std::nullopt;
}

// Only text is lowered, so word must be written in lower case: "TCP" and "Tcp" both match "tcp".
bool SameWord(const std::string& text, const std::string& word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return true;
}

}  // namespace

bool HasNetworkScheme(const std::string& name) {
  return StartsWith(name, kPlain) || StartsWith(name, kTls);
}

std::optional<NetworkPortName> ParseNetworkPortName(const std::string& name, std::string* error) {
  NetworkPortName parsed;
  std::string rest;
  if (StartsWith(name, kPlain)) {
    rest = name.substr(sizeof kPlain - 1);
  } else if (StartsWith(name, kTls)) {
    rest = name.substr(sizeof kTls - 1);
    parsed.tls = true;
  } else {
    return Fail(error, "'" + name + "' is no rfc2217:// or rfc2217+tls:// port name");
  }
  const std::string usage = "write it as " + std::string(parsed.tls ? kTls : kPlain) + "HOST:PORT";

  // Everything after the first '?' is the option; "?ca=" with nothing after it is size 3 and
  // refused.
  if (size_t query = rest.find('?'); query != std::string::npos) {
    std::string option = rest.substr(query + 1);
    rest.erase(query);
    if (!parsed.tls) return Fail(error, "'" + name + "': options belong to rfc2217+tls:// only");
    if (option.rfind("ca=", 0) != 0 || option.size() == 3) {
      return Fail(error, "'" + name + "': the only option is ?ca=FILE");
    }
    // The file name is kept as written, with no check that it exists.
    parsed.ca_file = option.substr(3);
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();

  size_t colon = std::string::npos;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    // For "[::1]:4000" close is 4 and rest[5] is ':', so colon becomes 5 and host "::1"; "[::1]"
    // with no port fails here.
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      return Fail(error, "'" + name + "': " + usage);
    }
    parsed.host = rest.substr(1, close - 1);
    colon = close + 1;
  } else {
    // Splitting at the last colon, a host that still has a colon can only be an unbracketed IPv6
    // address.
    colon = rest.rfind(':');
    if (colon == std::string::npos) return Fail(error, "'" + name + "' has no port: " + usage);
    parsed.host = rest.substr(0, colon);
    if (parsed.host.find(':') != std::string::npos) {
      return Fail(error, "'" + name + "': an IPv6 address goes in brackets, as [::1]:PORT");
    }
  }
  if (parsed.host.empty()) return Fail(error, "'" + name + "' has no host: " + usage);
  // Words that the network library reads as part of an address ("ipv4,HOST", "tcp,HOST"): a
  // host of that name would be an address family or a protocol to it, never the host.
  for (const char* word : {"ipv4", "ipv6", "ipv6n4", "tcp", "udp", "sctp", "unix"}) {
    if (SameWord(parsed.host, word)) {
      return Fail(error, "'" + name + "': '" + parsed.host +
                             "' is no host name here (a word of the network library's address "
                             "syntax): write the host's address instead");
    }
  }
  for (char c : parsed.host) {
    if (c == ',' || c == '/' || c == '(' || c == ')' || c == ' ' || c == '@') {
      return Fail(error, "'" + name + "': the host name has a character no host name has");
    }
  }
  std::string digits = rest.substr(colon + 1);
  // At most five digits keeps stoul far from overflow; "99999" passes here and the range check
  // below stops it, as it stops "0".
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return Fail(error, "'" + name + "': the port is no number: " + usage);
  }
  parsed.port = static_cast<unsigned>(std::stoul(digits));
  if (parsed.port < 1 || parsed.port > 65535) {
    return Fail(error, "'" + name + "': the port must be 1 to 65535");
  }
  return parsed;
}

}  // namespace zelvo::platform
