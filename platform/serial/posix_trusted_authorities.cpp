#include <unistd.h>

#include "platform/serial/trusted_authorities.h"

namespace zelvo::platform {
namespace {

// The system's trusted authorities (Debian's ca-certificates): a folder of hashed names.
constexpr char kSystemAuthorities[] = "/etc/ssl/certs/";

}  // namespace

TrustedAuthorities::TrustedAuthorities(const std::string& ca_file) {
  std::string location = ca_file.empty() ? kSystemAuthorities : ca_file;
  if (::access(location.c_str(), R_OK) != 0) {
    why_ = "cannot read the CA file " + location;
    return;
  }
  location_ = location;
}

TrustedAuthorities::~TrustedAuthorities() = default;

}  // namespace zelvo::platform
