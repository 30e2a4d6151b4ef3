// The network backend against what it meets on 127.0.0.1: nothing listening, servers that are
// no RFC 2217 servers, and the real ser2net serving a pty that the test holds the other end of.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/network_port_name.h"
#include "platform/serial_device.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/temp_directory.h"

// gensio 2.6 keeps the record of a line-setting request that the server never answers because
// it closed the connection (ser2net turning a second client away); 24 bytes per such open.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer reads one suppression per line in the leak:pattern form. It finds this function
  // by its unmangled name, which is why the declaration needs C linkage.
  return "leak:sergensio_baud\n";
}

namespace zelvo::platform {
namespace {

using ::testing::HasSubstr;
using zelvo::testing::FreeLoopbackPort;
using zelvo::testing::Ser2netPort;
using zelvo::testing::Ser2netProcess;

std::string Url(unsigned port) {
  return "rfc2217://127.0.0.1:" + std::to_string(port);
}

TEST(NetworkPortName, ReadsTheSchemesHostsPortsAndTheAuthorityFile) {
  struct Case {
    const char* name;
    bool valid;
    const char* host;
    unsigned port;
    bool tls;
    const char* ca;
  };
  // Accepted names have a host and a port from 1 to 65535; an IPv6 host must be bracketed, a
  // trailing slash is allowed, and ca= is taken only with the tls scheme. The refused ones lack a
  // host or port, have port 0, 65536 or a non-digit, a bare IPv6 host, a comma in the host, or a
  // query key that scheme does not accept.
  const Case cases[] = {
      {"rfc2217://box-server:2000", true, "box-server", 2000, false, ""},
      {"rfc2217://192.168.1.5:7001/", true, "192.168.1.5", 7001, false, ""},
      {"rfc2217://[::1]:2217", true, "::1", 2217, false, ""},
      {"rfc2217+tls://lab.example.org:3001", true, "lab.example.org", 3001, true, ""},
      {"rfc2217+tls://10.0.0.2:3001?ca=/etc/zelvo/ca.pem", true, "10.0.0.2", 3001, true,
       "/etc/zelvo/ca.pem"},
      {"rfc2217://host", false, "", 0, false, ""},
      {"rfc2217://:2000", false, "", 0, false, ""},
      {"rfc2217://host:0", false, "", 0, false, ""},
      {"rfc2217://host:65536", false, "", 0, false, ""},
      {"rfc2217://host:20x0", false, "", 0, false, ""},
      {"rfc2217://::1:2217", false, "", 0, false, ""},
      {"rfc2217://host,tcp:2000", false, "", 0, false, ""},
      {"rfc2217://host:2000?ca=/x", false, "", 0, false, ""},
      {"rfc2217+tls://host:2000?cert=/x", false, "", 0, false, ""},
  };
  for (const Case& c : cases) {
    // Every case, valid or not, carries one of the network schemes, so only parsing tells them
    // apart.
    EXPECT_TRUE(HasNetworkScheme(c.name)) << c.name;
    std::string error;
    std::optional<NetworkPortName> parsed = ParseNetworkPortName(c.name, &error);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.name << ": " << error;
    if (!parsed) {
      // Each refusal must come with a reason in error.
      EXPECT_FALSE(error.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(parsed->host, c.host) << c.name;
    EXPECT_EQ(parsed->port, c.port) << c.name;
    EXPECT_EQ(parsed->tls, c.tls) << c.name;
    EXPECT_EQ(parsed->ca_file, c.ca) << c.name;
  }
  // HasNetworkScheme goes by the scheme alone: a device path and a telnet URL are not network port
  // names.
  EXPECT_FALSE(HasNetworkScheme("/dev/ttyUSB0"));
  EXPECT_FALSE(HasNetworkScheme("telnet://host:23"));
}

// A TCP server on 127.0.0.1 that is no RFC 2217 server: it answers every connection with
// `answer` (called with what it has received so far; empty: echo it).
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<std::string(const std::string&)> answer)
      : answer_(std::move(answer)) {
    // The zero-initialised address binds port 0 on loopback, so the system picks a free port,
    // which getsockname reads back. The serving thread starts last, after port_ is set.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    // Serve checks stop_ at least once per 20 ms poll timeout, so join returns soon. The listener
    // is closed only after the thread has finished with it.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  unsigned port() const { return port_; }
  // Everything a client has sent.
  std::string received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  // Serves one client at a time: it polls the listener and accepts while no client is connected,
  // and otherwise polls the client. Each read is appended to received_ and answer_ is called with
  // everything so far, so an answer can depend on the whole conversation. A read of zero bytes or
  // an error closes the client.
  void Serve() {
    int client = -1;
    while (!stop_) {
      pollfd p{client >= 0 ? client : listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      if (client < 0) {
        client = ::accept(listener_, nullptr, nullptr);
        continue;
      }
      char buffer[512];
      ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(client);
        client = -1;
        continue;
      }
      std::string got(buffer, static_cast<size_t>(n));
      std::string reply;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_ += got;
        reply = answer_(received_);
      }
      // An empty answer echoes just this read's bytes. "<quiet>" sends nothing and keeps the
      // connection. "<close>" drops the client, who then sees the connection end.
      if (reply.empty()) reply = got;
      if (reply == "<quiet>") continue;
      if (reply != "<close>") {
        (void)!::write(client, reply.data(), reply.size());
      } else {
        ::close(client);
        client = -1;
      }
    }
    if (client >= 0) ::close(client);
  }

  std::function<std::string(const std::string&)> answer_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Mutable so that the const received() can lock it while Serve writes on the other thread.
  mutable std::mutex mutex_;
  std::string received_;
};

TEST(Rfc2217Open, NamesWhyAServerCannotBeUsed) {
  // Runs one open and fails the test if the open took 10 seconds or more, so an open that waits
  // too long on a server that never answers properly is reported.
  const auto within = [](auto open) {
    const auto started = std::chrono::steady_clock::now();
    OpenResult result = open();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
        << "a hang guard";
    return result;
  };

  // FreeLoopbackPort gives a port where nothing listens, so the connection is refused outright.
  OpenResult refused = within([] { return OpenSerialDevice(Url(FreeLoopbackPort())); });
  EXPECT_EQ(refused.device, nullptr);
  EXPECT_EQ(refused.error, OpenError::kRefused);
  EXPECT_THAT(refused.detail, HasSubstr("refused"));

  // The echo server returns every byte the client sends, and the open must still tell that no RFC
  // 2217 server answered.
  LoopbackServer echo([](const std::string&) { return std::string(); });
  OpenResult echoed = within([&] { return OpenSerialDevice(Url(echo.port())); });
  EXPECT_EQ(echoed.device, nullptr);
  EXPECT_EQ(echoed.error, OpenError::kNotRfc2217);
  EXPECT_THAT(echoed.detail, HasSubstr("not an RFC 2217 serial server"));

  LoopbackServer http([](const std::string&) {
    return std::string("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
  });
  OpenResult web = within([&] { return OpenSerialDevice(Url(http.port())); });
  EXPECT_EQ(web.device, nullptr);
  EXPECT_EQ(web.error, OpenError::kNotRfc2217);

  // A TLS port on a server that speaks no TLS: nothing of the box's traffic is sent in clear.
  LoopbackServer plain([](const std::string&) { return std::string("<close>"); });
  OpenResult untrusted = within(
      [&] { return OpenSerialDevice("rfc2217+tls://127.0.0.1:" + std::to_string(plain.port())); });
  EXPECT_EQ(untrusted.device, nullptr);
  EXPECT_NE(untrusted.error, OpenError::kNone);
  // The searched bytes are the kIac, kWill, kComPort sequence that ComPortServerAnswer matches
  // below. Their absence shows the client began no telnet negotiation in clear on a TLS name.
  EXPECT_EQ(plain.received().find("\xff\xfb\x2c"), std::string::npos) << "no telnet in clear";

  // This name appears among the invalid parsing cases above, and the open must refuse it with a
  // message about the missing port.
  OpenResult malformed = OpenSerialDevice("rfc2217://127.0.0.1");
  EXPECT_EQ(malformed.device, nullptr);
  EXPECT_THAT(malformed.detail, HasSubstr("has no port"));
}

// An RFC 2217 server of the test's own that takes every line setting except a rate above
// `top`, for which it confirms `top` instead (a port that cannot go faster).
std::string ComPortServerAnswer(const std::string& received, size_t& answered, uint32_t top) {
  constexpr char kIac = '\xff';
  constexpr char kSb = '\xfa';
  constexpr char kSe = '\xf0';
  constexpr char kWill = '\xfb';
  constexpr char kDo = '\xfd';
  constexpr char kComPort = 44;
  std::string reply;
  // answered counts the offers and subnegotiations already replied to on earlier calls. Each call
  // rescans all of received, so seen counts entries as they are met and only those past answered
  // get a reply.
  size_t seen = 0;
  // The loop bound leaves room to look at three bytes. A subnegotiation whose closing kIac kSe has
  // not arrived yet stops the scan before it is counted, so a later call answers it.
  for (size_t i = 0; i + 2 < received.size(); ++i) {
    if (received[i] != kIac) continue;
    if (received[i + 1] == kWill && received[i + 2] == kComPort) {
      // The client's offer of the com-port option is accepted with kDo.
      if (seen++ >= answered) reply += std::string{kIac, kDo, kComPort};
      continue;
    }
    if (received[i + 1] != kSb || received[i + 2] != kComPort) continue;
    size_t end = received.find(std::string{kIac, kSe}, i + 3);
    if (end == std::string::npos) break;
    std::string body = received.substr(i + 3, end - i - 3);
    if (seen++ < answered || body.empty()) continue;
    // A SET-BAUDRATE body is the command byte followed by the rate as four big-endian bytes. For
    // example, 115200 arrives as 00 01 C2 00, and with top 57600 the reply carries 00 00 E1 00.
    if (body[0] == 1 && body.size() == 5) {  // SET-BAUDRATE
      uint32_t rate = (uint32_t{static_cast<uint8_t>(body[1])} << 24) |
                      (uint32_t{static_cast<uint8_t>(body[2])} << 16) |
                      (uint32_t{static_cast<uint8_t>(body[3])} << 8) |
                      static_cast<uint8_t>(body[4]);
      if (rate > top) rate = top;
      body = {1, static_cast<char>(rate >> 24), static_cast<char>(rate >> 16),
              static_cast<char>(rate >> 8), static_cast<char>(rate)};
    }
    // Adding 100 to the command code marks the body as the server's answer to that command, as RFC
    // 2217 does. Every other setting is confirmed exactly as sent.
    body[0] = static_cast<char>(body[0] + 100);
    reply += std::string{kIac, kSb, kComPort} + body + std::string{kIac, kSe};
  }
  answered = seen;
  // With nothing new to answer the server stays silent instead of echoing.
  return reply.empty() ? "<quiet>" : reply;
}

TEST(Rfc2217Open, ARateTheServerDoesNotConfirmIsRefused) {
  size_t answered = 0;
  LoopbackServer server(
      [&](const std::string& received) { return ComPortServerAnswer(received, answered, 57600); });
  OpenResult opened = OpenSerialDevice(Url(server.port()));
  ASSERT_NE(opened.device, nullptr) << opened.detail;
  // Rates up to top are confirmed as asked. 115200 is answered with 57600, so SetRate must compare
  // the confirmed rate with the one it asked for.
  EXPECT_TRUE(opened.device->SetRate(38400));
  EXPECT_TRUE(opened.device->SetRate(57600));
  EXPECT_FALSE(opened.device->SetRate(115200)) << "the server confirmed 57600";
  EXPECT_TRUE(opened.device->ClearError()) << "a refused rate leaves the port usable";
  // A lower rate after the refusal shows that negotiation still works on the same connection.
  EXPECT_TRUE(opened.device->SetRate(9600));
}

// ser2net serving a pty whose other end the test holds: what the backend does to the line is
// seen on the pty itself.
class Rfc2217PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(zelvo::testing::FindSer2net().empty()) << "ser2net is not installed";
    char name[64];
    // openpty hands back both ends and the slave's name, which ser2net is then given as its
    // device.
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    port_ = FreeLoopbackPort();
    ASSERT_TRUE(ser2net_.Start({Ser2netPort{port_, name, "", ""}}));
  }
  void TearDown() override {
    // SIGTERM lets ser2net end cleanly, and the pty ends are closed only after it has stopped
    // serving them.
    ser2net_.Stop(SIGTERM);
    ::close(master_);
    ::close(slave_);
  }

  // Reads the output speed ser2net set on the slave, which is how the test sees the rate the
  // backend asked for.
  speed_t PtyRate() {
    termios tio{};
    ::tcgetattr(slave_, &tio);
    return ::cfgetospeed(&tio);
  }

  zelvo::testing::TempDirectory dir_{"zelvo-rfc2217"};
  // Declared after dir_, so the directory exists before the process object is built from its path.
  Ser2netProcess ser2net_{dir_.path().string()};
  int master_ = -1;
  int slave_ = -1;
  unsigned port_ = 0;
};

TEST_F(Rfc2217PtyTest, EveryRateReachesThePortAndBytesCrossBothWays) {
  OpenResult opened = OpenSerialDevice(Url(port_));
  ASSERT_NE(opened.device, nullptr) << opened.detail;
  SerialDevice& device = *opened.device;
  // A freshly opened port is at 9600 before any SetRate.
  EXPECT_EQ(PtyRate(), B9600);

  const std::pair<uint32_t, speed_t> rates[] = {
      {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {9600, B9600}};
  for (const auto& [baud, speed] : rates) {
    ASSERT_TRUE(device.SetRate(baud)) << baud;
    EXPECT_EQ(PtyRate(), speed) << baud;
  }

  // Telnet's IAC byte (0xFF) and the frame bytes cross unchanged.
  const uint8_t block[] = {0x10, 0x02, 0xFF, 0x00, 0xFF, 0xFF, 0x10, 0x03, 0x0D, 0x0A};
  // The count is of payload bytes. Whatever escaping telnet needs on the wire must show neither in
  // it nor on the pty.
  ASSERT_EQ(device.Write(block, sizeof block), static_cast<long>(sizeof block));
  std::string seen;
  // Up to 50 polls of 100 ms each, so the block may arrive over several reads within about five
  // seconds.
  for (int i = 0; i < 50 && seen.size() < sizeof block; ++i) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 100) != 1) continue;
    char buffer[64];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(seen, std::string(reinterpret_cast<const char*>(block), sizeof block));

  // A 0xFF sent from the port side must also arrive as a single byte.
  ASSERT_EQ(::write(master_, "\xff\x01\x02", 3), 3);
  std::string got;
  // ReadOne may return kNothing while bytes are still in transit, so it is tried up to 50 times.
  for (int i = 0; i < 50 && got.size() < 3; ++i) {
    uint8_t byte = 0;
    if (device.ReadOne(byte) == SerialDevice::Read::kByte) got.push_back(static_cast<char>(byte));
  }
  EXPECT_EQ(got, "\xff\x01\x02");

  // Nothing arriving: a read comes back empty, the connection still usable.
  uint8_t byte = 0;
  EXPECT_EQ(device.ReadOne(byte), SerialDevice::Read::kNothing);
  EXPECT_TRUE(device.ClearError());
}

TEST_F(Rfc2217PtyTest, ThePortIsExclusiveAndAServerThatDiesLeavesAFailedDevice) {
  OpenResult first = OpenSerialDevice(Url(port_));
  ASSERT_NE(first.device, nullptr) << first.detail;
  OpenResult second = OpenSerialDevice(Url(port_));
  EXPECT_EQ(second.device, nullptr);
  // Only one client may hold the port, so the second connection is turned away and reported as
  // busy.
  EXPECT_EQ(second.error, OpenError::kBusy) << second.detail;

  // SIGKILL gives the server no chance to close cleanly, so the connection is simply lost.
  ser2net_.Stop(SIGKILL);
  uint8_t byte = 0;
  SerialDevice::Read read = SerialDevice::Read::kNothing;
  // Reads come back empty until the backend notices the lost connection, and up to 30 tries allow
  // for that.
  for (int i = 0; i < 30 && read == SerialDevice::Read::kNothing; ++i) {
    read = first.device->ReadOne(byte);
  }
  EXPECT_EQ(read, SerialDevice::Read::kFailed);
  // After the failure every operation fails: ClearError cannot recover the device, SetRate returns
  // false and Write returns -1.
  EXPECT_FALSE(first.device->ClearError());
  EXPECT_FALSE(first.device->SetRate(9600));
  const uint8_t ping[] = {0x10, 0x02, 0x00, 0x01, 0x01, 0x10, 0x03, 0x00};
  EXPECT_EQ(first.device->Write(ping, sizeof ping), -1);
}

}  // namespace
}  // namespace zelvo::platform
