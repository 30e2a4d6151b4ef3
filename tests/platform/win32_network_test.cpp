// The network backend as the Windows build has it: the system's trusted authorities from the
// certificate store, and the connection's failures with their causes. (Whole sessions through
// ser2net run under Wine in scripts/windows-tests.sh.)
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/serial/host_lookup.h"
#include "platform/serial/network_serial_device.h"
#include "platform/serial/trusted_authorities.h"
#include "tests/support/temp_directory.h"

namespace zelvo::platform {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Binary mode returns the file's bytes untranslated; a file that cannot be opened gives an empty
// string.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A loopback port that nothing listens on: bound for a moment to learn a free one.
unsigned ClosedLoopbackPort() {
  WSADATA data;
  // WSAStartup must come before any socket call in this process; if it fails, 0 is returned, which
  // the caller asserts against.
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  unsigned port = 0;
  // Binding to port 0 lets the system choose a free loopback port, and getsockname reads back
  // which one it chose.
  if (s != INVALID_SOCKET &&
      ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // Closing the socket frees the port again, so nothing is listening there when the test connects
  // to it.
  if (s != INVALID_SOCKET) ::closesocket(s);
  ::WSACleanup();
  return port;
}

TEST(Win32TrustedAuthoritiesTest, TheRootStoreGoesIntoAFileOfItsOwnForAsLongAsItIsNeeded) {
  std::string location;
  {
    // An empty name asks for the system's root store, written out as PEM to a file the object
    // owns; why() explains an empty location.
    TrustedAuthorities system("");
    ASSERT_FALSE(system.location().empty()) << system.why();
    location = system.location();
    const std::string pem = ReadWhole(std::filesystem::u8path(location));
    EXPECT_THAT(pem, StartsWith("-----BEGIN CERTIFICATE-----"));
    EXPECT_THAT(pem, HasSubstr("-----END CERTIFICATE-----"));
    // Two at once do not share a file.
    TrustedAuthorities other("");
    EXPECT_NE(other.location(), location);
  }
  // Both objects were destroyed at the end of the scope, and their temporary file must have gone
  // with them.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(location)))
      << "left behind: " << location;
}

TEST(Win32TrustedAuthoritiesTest, TheUsersFileIsTakenAsItStandsAndAMissingOneIsNamed) {
  zelvo::testing::TempDirectory dir{"zelvo-authorities"};
  const std::string file = dir.PathOf("lab.pem");
  std::ofstream(file) << "-----BEGIN CERTIFICATE-----\n";
  // A named file is used at its own path and not checked for content: this one holds only a BEGIN
  // line.
  TrustedAuthorities named(file);
  EXPECT_EQ(named.location(), file);
  TrustedAuthorities missing(dir.PathOf("missing.pem"));
  EXPECT_TRUE(missing.location().empty());
  EXPECT_THAT(missing.why(), HasSubstr("missing.pem"));
  EXPECT_TRUE(std::filesystem::exists(file)) << "the user's file is the user's";
}

TEST(Win32NetworkTest, AddressesAreLookedUpAndFailuresKeepTheirCause) {
  // A literal IPv4 address comes back as its four bytes, most significant first.
  HostLookup loopback = LookupHost("127.0.0.1", 1000);
  ASSERT_EQ(loopback.status, HostLookup::Status::kFound) << loopback.why;
  EXPECT_EQ(loopback.addresses[0].bytes, (std::vector<unsigned char>{127, 0, 0, 1}));

  const unsigned port = ClosedLoopbackPort();
  ASSERT_NE(port, 0u);
  // The plain scheme at a port nobody listens on must fail with kRefused and a detail that names
  // the refusal.
  OpenResult refused = OpenRfc2217SerialDevice("rfc2217://127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(refused.device, nullptr);
  EXPECT_EQ(refused.error, OpenError::kRefused) << refused.detail;
  EXPECT_THAT(refused.detail, HasSubstr("refused the connection"));

  // The tls scheme with an authority file that does not exist must report kUntrusted and name the
  // file, even though the port is also closed.
  OpenResult no_ca = OpenRfc2217SerialDevice("rfc2217+tls://127.0.0.1:" + std::to_string(port) +
                                             "?ca=C:\\no\\such\\folder\\lab.pem");
  EXPECT_EQ(no_ca.error, OpenError::kUntrusted) << no_ca.detail;
  EXPECT_THAT(no_ca.detail, HasSubstr("lab.pem"));
}

}  // namespace
}  // namespace zelvo::platform
