/*
 * Reads one PEM certificate with OpenSSL and reports whether it names the given host, matching it
 * first as an IP address and otherwise as a host name.
 */
#include "platform/serial/certificate_host.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zelvo::platform {

bool CertificateNamesHost(const std::string& pem, const std::string& host) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return false;
  X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (certificate == nullptr) return false;
  int matched = X509_check_ip_asc(certificate, host.c_str(), 0);
  // A negative result means the text is not an IP address; only 1 counts as a match below.
  if (matched < 0) {
    // Not an IP address: a host name.
    matched = X509_check_host(certificate, host.data(), host.size(),
                              X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr);
  }
  X509_free(certificate);
  return matched == 1;
}

}  // namespace zelvo::platform
