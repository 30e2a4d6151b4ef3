#pragma once

#include <string>

namespace zelvo::platform {

// The certificate authorities a TLS connection to a network port trusts, where the network
// library reads them: the CA file the user named, or, without one, the system's trusted
// authorities (posix_trusted_authorities.cpp: the system's folder of them;
// win32_trusted_authorities.cpp: the ROOT store's certificates, written for the library to a
// file of this process's own, removed again with the object).
class TrustedAuthorities {
 public:
  explicit TrustedAuthorities(const std::string& ca_file);
  ~TrustedAuthorities();
  TrustedAuthorities(const TrustedAuthorities&) = delete;
  TrustedAuthorities& operator=(const TrustedAuthorities&) = delete;

  // The file, or the folder (ending in the system's separator), to give the library; empty when
  // the authorities cannot be had, and why() says why.
  const std::string& location() const { return location_; }
  const std::string& why() const { return why_; }

 private:
  std::string location_;
  std::string why_;
  std::string written_;  // a file made here, removed by the destructor
};

}  // namespace zelvo::platform
