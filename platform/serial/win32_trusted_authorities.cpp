// The trusted authorities on Windows: the certificates of the system's ROOT store (what
// Windows itself trusts), which the network library's TLS layer can read only from a file: they
// go, as PEM, into a file of this process's own in the temporary folder for as long as the
// object lives.
#include <windows.h>

// (After <windows.h>, which it needs.)
#include <wincrypt.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <fstream>
#include <string>

#include "platform/serial/trusted_authorities.h"

namespace zelvo::platform {
namespace {

// Returns an empty string both for empty input and when the conversion fails, because the first
// call then reports 0 characters and the second call is skipped.
std::wstring Wide(const std::string& utf8) {
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  }
  return wide;
}

// Mirrors Wide: the first call only measures the UTF-8 length in bytes, and the second fills a
// string of exactly that size.
std::string Utf8(const std::wstring& wide) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                          nullptr, nullptr);
  }
  return utf8;
}

// Checks readability by really opening the file for reading and closing it again, so a missing
// file, a directory or a denied file all make it false.
bool Readable(const std::string& path) {
  HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

// The ROOT store's certificates as PEM text; how many went in.
size_t RootStorePem(std::string& pem) {
  // Store 0 is the current provider, and "ROOT" holds the trusted root authorities as this user
  // sees them.
  HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
  if (store == nullptr) return 0;
  BIO* out = BIO_new(BIO_s_mem());
  size_t count = 0;
  if (out != nullptr) {
    for (PCCERT_CONTEXT c = ::CertEnumCertificatesInStore(store, nullptr); c != nullptr;
         c = ::CertEnumCertificatesInStore(store, c)) {
      // Only X.509 encodings can be handed to d2i_X509; entries in any other encoding are skipped.
      if (c->dwCertEncodingType != X509_ASN_ENCODING) continue;
      const unsigned char* der = c->pbCertEncoded;
      X509* certificate = d2i_X509(nullptr, &der, static_cast<long>(c->cbCertEncoded));
      // A certificate OpenSSL cannot parse is skipped rather than ending the whole export, so the
      // count covers only the certificates actually written as PEM.
      if (certificate == nullptr) continue;
      if (PEM_write_bio_X509(out, certificate) == 1) ++count;
      X509_free(certificate);
    }
    char* data = nullptr;
    // The memory BIO still owns `data`, so the text is copied into `pem` before BIO_free releases
    // it.
    long length = BIO_get_mem_data(out, &data);
    if (length > 0) pem.assign(data, static_cast<size_t>(length));
    BIO_free(out);
  }
  ::CertCloseStore(store, 0);
  return count;
}

}  // namespace

TrustedAuthorities::TrustedAuthorities(const std::string& ca_file) {
  // A caller's file is used in place and never copied, so `written_` stays empty and the
  // destructor never deletes a file it did not make.
  if (!ca_file.empty()) {
    if (!Readable(ca_file)) {
      why_ = "cannot read the CA file " + ca_file;
      return;
    }
    location_ = ca_file;
    return;
  }
  std::string pem;
  if (RootStorePem(pem) == 0) {
    why_ = "the system's certificate store holds no trusted authorities";
    return;
  }
  // The counter is shared by every object in the process, so two objects alive together get
  // different files.
  static std::atomic<unsigned> made{0};
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns the required size when the buffer is too small, so a value above MAX_PATH
  // means the folder did not fit.
  if (length == 0 || length > MAX_PATH) {
    why_ = "no temporary folder for the system's trusted authorities";
    return;
  }
  // The process id and counter make the name unique, so process 4242's second object writes
  // ...\zelvogdb-authorities-4242-2.pem.
  std::wstring path = std::wstring(folder, length) + L"zelvogdb-authorities-" +
                      std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made) +
                      L".pem";
  {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(pem.data(), static_cast<std::streamsize>(pem.size()));
    out.close();
    // The stream is checked after close so that a failed final flush also counts, and a partly
    // written file is removed.
    if (!out) {
      ::DeleteFileW(path.c_str());
      why_ = "cannot write the system's trusted authorities to the temporary folder";
      return;
    }
  }
  written_ = Utf8(path);
  location_ = written_;
}

TrustedAuthorities::~TrustedAuthorities() {
  // Only the file this object wrote itself is deleted.
  if (!written_.empty()) ::DeleteFileW(Wide(written_).c_str());
}

}  // namespace zelvo::platform
