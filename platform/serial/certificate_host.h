#pragma once

#include <string>

namespace zelvo::platform {

// True when the PEM certificate `pem` is made out for `host`: an IP address must be among its
// IP subject alternative names, a host name must match one of its DNS names (or, without any,
// its common name), by the usual rules for wildcards.
bool CertificateNamesHost(const std::string& pem, const std::string& host);

}  // namespace zelvo::platform
