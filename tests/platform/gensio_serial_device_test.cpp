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

#include <openssl/ssl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/serial/host_lookup.h"
#include "platform/serial/network_port_name.h"
#include "platform/serial/serial_device.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/temp_directory.h"

// gensio 2.6 keeps the record of a line-setting request that the server never answers because
// it closed the connection (ser2net turning a second client away); 24 bytes per such open.
extern "C" const char* __lsan_default_suppressions() {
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
      {"rfc2217+tls://10.0.0.2:3001?ca=/my certs/ca (lab).pem", true, "10.0.0.2", 3001, true,
       "/my certs/ca (lab).pem"},
      {"rfc2217://ipv4:47070", false, "", 0, false, ""},
      {"rfc2217://IPv6:47070", false, "", 0, false, ""},
      {"rfc2217://ipv6n4:47070", false, "", 0, false, ""},
      {"rfc2217://tcp:47070", false, "", 0, false, ""},
      {"rfc2217://udp:47070", false, "", 0, false, ""},
      {"rfc2217://sctp:47070", false, "", 0, false, ""},
      {"rfc2217://unix:47070", false, "", 0, false, ""},
      {"rfc2217://ipv4x:47070", true, "ipv4x", 47070, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(HasNetworkScheme(c.name)) << c.name;
    std::string error;
    std::optional<NetworkPortName> parsed = ParseNetworkPortName(c.name, &error);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.name << ": " << error;
    if (!parsed) {
      EXPECT_FALSE(error.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(parsed->host, c.host) << c.name;
    EXPECT_EQ(parsed->port, c.port) << c.name;
    EXPECT_EQ(parsed->tls, c.tls) << c.name;
    EXPECT_EQ(parsed->ca_file, c.ca) << c.name;
  }
  EXPECT_FALSE(HasNetworkScheme("/dev/ttyUSB0"));
  EXPECT_FALSE(HasNetworkScheme("telnet://host:23"));
}

// A listening TCP socket on 127.0.0.1 and a free port, which `port` receives; with
// `receive_buffer`, that small a receive buffer, so that a client's output backs up soon.
int ListenOnLoopback(unsigned& port, int receive_buffer = 0) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receive_buffer > 0) {
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 4);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return listener;
}

// A TCP server on 127.0.0.1 that is no RFC 2217 server: it answers every connection with
// `answer` (called with what it has received so far; empty: echo it).
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<std::string(const std::string&)> answer)
      : answer_(std::move(answer)) {
    listener_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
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
  mutable std::mutex mutex_;
  std::string received_;
};

TEST(Rfc2217Open, NamesWhyAServerCannotBeUsed) {
  const auto within = [](auto open) {
    const auto started = std::chrono::steady_clock::now();
    OpenResult result = open();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
        << "a hang guard";
    return result;
  };

  OpenResult refused = within([] { return OpenSerialDevice(Url(FreeLoopbackPort())); });
  EXPECT_EQ(refused.device, nullptr);
  EXPECT_EQ(refused.error, OpenError::kRefused);
  EXPECT_THAT(refused.detail, HasSubstr("refused"));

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
  EXPECT_EQ(plain.received().find("\xff\xfb\x2c"), std::string::npos) << "no telnet in clear";

  OpenResult malformed = OpenSerialDevice("rfc2217://127.0.0.1");
  EXPECT_EQ(malformed.device, nullptr);
  EXPECT_THAT(malformed.detail, HasSubstr("has no port"));
}

// An RFC 2217 server of the test's own that takes every line setting except a rate above
// `top`, for which it confirms `top` instead (a port that cannot go faster). The request with
// the number `unanswered` (counted from 0 over everything received, the first WILL COM-PORT
// included) gets no answer at all.
std::string ComPortServerAnswer(const std::string& received, size_t& answered, uint32_t top,
                                size_t unanswered = SIZE_MAX) {
  constexpr char kIac = '\xff';
  constexpr char kSb = '\xfa';
  constexpr char kSe = '\xf0';
  constexpr char kWill = '\xfb';
  constexpr char kDo = '\xfd';
  constexpr char kComPort = 44;
  std::string reply;
  size_t seen = 0;
  for (size_t i = 0; i + 2 < received.size(); ++i) {
    if (received[i] != kIac) continue;
    if (received[i + 1] == kWill && received[i + 2] == kComPort) {
      if (seen++ >= answered) reply += std::string{kIac, kDo, kComPort};
      continue;
    }
    if (received[i + 1] != kSb || received[i + 2] != kComPort) continue;
    size_t end = received.find(std::string{kIac, kSe}, i + 3);
    if (end == std::string::npos) break;
    std::string body = received.substr(i + 3, end - i - 3);
    size_t index = seen++;
    if (index < answered || index == unanswered || body.empty()) continue;
    if (body[0] == 1 && body.size() == 5) {  // SET-BAUDRATE
      uint32_t rate = (uint32_t{static_cast<uint8_t>(body[1])} << 24) |
                      (uint32_t{static_cast<uint8_t>(body[2])} << 16) |
                      (uint32_t{static_cast<uint8_t>(body[3])} << 8) |
                      static_cast<uint8_t>(body[4]);
      if (rate > top) rate = top;
      body = {1, static_cast<char>(rate >> 24), static_cast<char>(rate >> 16),
              static_cast<char>(rate >> 8), static_cast<char>(rate)};
    }
    body[0] = static_cast<char>(body[0] + 100);
    reply += std::string{kIac, kSb, kComPort} + body + std::string{kIac, kSe};
  }
  answered = seen;
  return reply.empty() ? "<quiet>" : reply;
}

TEST(Rfc2217Open, ARateTheServerDoesNotConfirmIsRefused) {
  size_t answered = 0;
  LoopbackServer server(
      [&](const std::string& received) { return ComPortServerAnswer(received, answered, 57600); });
  OpenResult opened = OpenSerialDevice(Url(server.port()));
  ASSERT_NE(opened.device, nullptr) << opened.detail;
  EXPECT_TRUE(opened.device->SetRate(38400));
  EXPECT_TRUE(opened.device->SetRate(57600));
  EXPECT_FALSE(opened.device->SetRate(115200)) << "the server confirmed 57600";
  EXPECT_TRUE(opened.device->ClearError()) << "a refused rate leaves the port usable";
  EXPECT_TRUE(opened.device->SetRate(9600));
}

// ser2net serving a pty whose other end the test holds: what the backend does to the line is
// seen on the pty itself.
class Rfc2217PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(zelvo::testing::FindSer2net().empty()) << "ser2net is not installed";
    char name[64];
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    port_ = FreeLoopbackPort();
    ASSERT_TRUE(ser2net_.Start({Ser2netPort{port_, name, "", ""}}));
  }
  void TearDown() override {
    ser2net_.Stop(SIGTERM);
    ::close(master_);
    ::close(slave_);
  }

  speed_t PtyRate() {
    termios tio{};
    ::tcgetattr(slave_, &tio);
    return ::cfgetospeed(&tio);
  }

  zelvo::testing::TempDirectory dir_{"zelvo-rfc2217"};
  Ser2netProcess ser2net_;
  int master_ = -1;
  int slave_ = -1;
  unsigned port_ = 0;
};

TEST_F(Rfc2217PtyTest, EveryRateReachesThePortAndBytesCrossBothWays) {
  OpenResult opened = OpenSerialDevice(Url(port_));
  ASSERT_NE(opened.device, nullptr) << opened.detail;
  SerialDevice& device = *opened.device;
  EXPECT_EQ(PtyRate(), B9600);

  const std::pair<uint32_t, speed_t> rates[] = {
      {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {9600, B9600}};
  for (const auto& [baud, speed] : rates) {
    ASSERT_TRUE(device.SetRate(baud)) << baud;
    EXPECT_EQ(PtyRate(), speed) << baud;
  }

  // Telnet's IAC byte (0xFF) and the frame bytes cross unchanged.
  const uint8_t block[] = {0x10, 0x02, 0xFF, 0x00, 0xFF, 0xFF, 0x10, 0x03, 0x0D, 0x0A};
  ASSERT_EQ(device.Write(block, sizeof block), static_cast<long>(sizeof block));
  std::string seen;
  for (int i = 0; i < 50 && seen.size() < sizeof block; ++i) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 100) != 1) continue;
    char buffer[64];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(seen, std::string(reinterpret_cast<const char*>(block), sizeof block));

  ASSERT_EQ(::write(master_, "\xff\x01\x02", 3), 3);
  std::string got;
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
  EXPECT_EQ(second.error, OpenError::kBusy) << second.detail;

  ser2net_.Stop(SIGKILL);
  uint8_t byte = 0;
  SerialDevice::Read read = SerialDevice::Read::kNothing;
  for (int i = 0; i < 30 && read == SerialDevice::Read::kNothing; ++i) {
    read = first.device->ReadOne(byte);
  }
  EXPECT_EQ(read, SerialDevice::Read::kFailed);
  EXPECT_FALSE(first.device->ClearError());
  EXPECT_FALSE(first.device->SetRate(9600));
  const uint8_t ping[] = {0x10, 0x02, 0x00, 0x01, 0x01, 0x10, 0x03, 0x00};
  EXPECT_EQ(first.device->Write(ping, sizeof ping), -1);
}

TEST(Rfc2217Open, OneUnansweredRateChangeEndsTheConnectionAndANewOpenStartsAfresh) {
  // The server leaves the first rate change after the open (request 6: WILL COM-PORT and the
  // open's five line settings come first) unanswered and answers everything else.
  size_t answered = 0;
  LoopbackServer server([&](const std::string& received) {
    return ComPortServerAnswer(received, answered, 115200, 6);
  });
  OpenResult opened = OpenSerialDevice(Url(server.port()));
  ASSERT_NE(opened.device, nullptr) << opened.detail;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(opened.device->SetRate(19200));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
  // Answers are matched to requests in order, so this connection would take the next answer
  // for the request before: the port counts as gone, as a pulled adapter does.
  EXPECT_FALSE(opened.device->ClearError());
  uint8_t byte = 0;
  EXPECT_EQ(opened.device->ReadOne(byte), SerialDevice::Read::kFailed);
  opened.device.reset();

  OpenResult again = OpenSerialDevice(Url(server.port()));
  ASSERT_NE(again.device, nullptr) << again.detail;
  for (uint32_t rate : {19200u, 115200u, 9600u}) EXPECT_TRUE(again.device->SetRate(rate)) << rate;
  EXPECT_TRUE(again.device->ClearError());
}

// Resident memory of this process, in KiB.
long ResidentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// An RFC 2217 server that answers the open's line settings (WILL COM-PORT and five settings)
// and then turns hostile: it reads nothing more, and with `floods` it sends without end. Its
// receive buffer is small, so that a client's output backs up soon.
class HostileServer {
 public:
  explicit HostileServer(bool floods) : floods_(floods) {
    listener_ = ListenOnLoopback(port_, 4096);
    thread_ = std::thread([this] { Serve(); });
  }
  ~HostileServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  unsigned port() const { return port_; }
  size_t sent() const { return sent_; }

 private:
  void Serve() {
    int client = -1;
    while (!stop_ && client < 0) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) == 1) client = ::accept(listener_, nullptr, nullptr);
    }
    if (client < 0) return;
    std::string received;
    size_t answered = 0;
    while (!stop_ && answered < 6) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      char buffer[512];
      ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
      std::string reply = ComPortServerAnswer(received, answered, 115200);
      if (reply != "<quiet>") (void)!::write(client, reply.data(), reply.size());
    }
    const std::string flood(4096, 'z');
    while (!stop_) {
      pollfd p{client, static_cast<short>(floods_ ? POLLOUT : 0), 0};
      if (::poll(&p, 1, 20) == 1 && (p.revents & POLLOUT)) {
        ssize_t n = ::send(client, flood.data(), flood.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) sent_ += static_cast<size_t>(n);
      }
    }
    ::close(client);
  }

  bool floods_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> sent_{0};
  std::thread thread_;
};

using Millis = std::chrono::milliseconds;
Millis Since(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - started);
}

// Writes 100-byte blocks until one is not taken whole within its bound (10 * 100 + 100 ms),
// each write checked against that bound (with room for a loaded machine); the last count.
long FillUntilBlocked(SerialDevice& device) {
  const std::vector<uint8_t> block(100, 0x55);
  long written = 0;
  for (int i = 0; i < 200000; ++i) {
    const auto started = std::chrono::steady_clock::now();
    written = device.Write(block.data(), block.size());
    EXPECT_LT(Since(started), Millis(1100 + 500)) << "write " << i;
    if (written != 100) break;
  }
  return written;
}

TEST(Rfc2217Hostile, AFloodingServerThatReadsNothingHoldsNoWaitPastItsBoundNorMemoryPastTheCap) {
  HostileServer server(true);
  const long resident_before = ResidentKib();
  OpenResult opened = OpenSerialDevice(Url(server.port()));
  ASSERT_NE(opened.device, nullptr) << opened.detail;
  SerialDevice& device = *opened.device;

  uint8_t byte = 0;
  ASSERT_EQ(device.ReadOne(byte), SerialDevice::Read::kByte);
  EXPECT_EQ(byte, 'z');
  EXPECT_LT(FillUntilBlocked(device), 100) << "the server reads nothing: output must back up";

  auto started = std::chrono::steady_clock::now();
  device.PurgeReceive();
  EXPECT_LT(Since(started), Millis(110 + 500)) << "the purge is bounded";

  started = std::chrono::steady_clock::now();
  EXPECT_FALSE(device.SetRate(19200)) << "the server never reads the request";
  EXPECT_LT(Since(started), Millis(1000 + 500));
  EXPECT_FALSE(device.ClearError());

  EXPECT_GT(server.sent(), size_t{256 * 1024}) << "the flood reached this end";
  // The input holds 64 KiB at most; the rest stays with TCP. 64 MiB leaves room for the
  // library's and the allocator's own.
  EXPECT_LT(ResidentKib() - resident_before, 64 * 1024) << "KiB";
  started = std::chrono::steady_clock::now();
  opened.device.reset();
  EXPECT_LT(Since(started), Millis(1000 + 500)) << "the close gives up in time";
}

// The run that found it fails under the address sanitizer (the sanitizer preset runs this test):
// the telnet layer of a connection whose close was given up times the unanswered request out
// five seconds after it was made, while another connection runs the event loop.
TEST(Rfc2217Hostile, AGivenUpCloseLeavesNothingTheLibraryStillReportsInto) {
  HostileServer server(false);
  {
    OpenResult opened = OpenSerialDevice(Url(server.port()));
    ASSERT_NE(opened.device, nullptr) << opened.detail;
    EXPECT_LT(FillUntilBlocked(*opened.device), 100);
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(opened.device->SetRate(115200));
    EXPECT_LT(Since(started), Millis(1000 + 500));
    started = std::chrono::steady_clock::now();
    opened.device.reset();
    EXPECT_LT(Since(started), Millis(1000 + 500)) << "output still queued: the close gives up";
  }
  size_t answered = 0;
  LoopbackServer other(
      [&](const std::string& received) { return ComPortServerAnswer(received, answered, 115200); });
  OpenResult second = OpenSerialDevice(Url(other.port()));
  ASSERT_NE(second.device, nullptr) << second.detail;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  uint8_t byte = 0;
  while (std::chrono::steady_clock::now() < until) {
    EXPECT_EQ(second.device->ReadOne(byte), SerialDevice::Read::kNothing);
  }
  EXPECT_TRUE(second.device->SetRate(57600));
}

TEST(Rfc2217Open, PurgeDropsEverythingThatHasArrived) {
  // 20000 bytes when the client sends 'P', six more when it sends 'Q'.
  size_t answered = 0;
  LoopbackServer server([&](const std::string& received) {
    if (received.back() == 'P') return std::string(20000, 'x');
    if (received.back() == 'Q') return std::string("abcdef");
    return ComPortServerAnswer(received, answered, 115200);
  });
  OpenResult opened = OpenSerialDevice(Url(server.port()));
  ASSERT_NE(opened.device, nullptr) << opened.detail;
  SerialDevice& device = *opened.device;
  const uint8_t p = 'P';
  ASSERT_EQ(device.Write(&p, 1), 1);
  uint8_t byte = 0;
  ASSERT_EQ(device.ReadOne(byte), SerialDevice::Read::kByte);
  std::this_thread::sleep_for(Millis(300));  // the rest of the 20000 has reached this machine
  device.PurgeReceive();
  const uint8_t q = 'Q';
  ASSERT_EQ(device.Write(&q, 1), 1);
  std::string got;
  for (int i = 0; i < 20 && got.size() < 6; ++i) {
    if (device.ReadOne(byte) == SerialDevice::Read::kByte) got.push_back(static_cast<char>(byte));
  }
  while (device.ReadOne(byte) == SerialDevice::Read::kByte) got.push_back(static_cast<char>(byte));
  ASSERT_EQ(got.size(), 6u) << "bytes left from before the purge";
  EXPECT_EQ(got, "abcdef");
}

TEST(Rfc2217HostLookup, AResolverThatDoesNotAnswerHoldsTheCallerOnlyForTheBound) {
  const auto started = std::chrono::steady_clock::now();
  HostLookup dead = LookupHost("box-server", 300, [](const std::string&, auto&, std::string&) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return -1;
  });
  EXPECT_LT(Since(started), Millis(300 + 500));
  EXPECT_EQ(dead.status, HostLookup::Status::kTimedOut);
  EXPECT_THAT(dead.why, HasSubstr("name resolver"));

  HostLookup address = LookupHost("127.0.0.1", 300);
  ASSERT_EQ(address.status, HostLookup::Status::kFound);
  ASSERT_FALSE(address.addresses.empty());
  EXPECT_EQ(address.addresses[0].family, ResolvedAddress::Family::kIpv4);
  EXPECT_EQ(address.addresses[0].bytes, (std::vector<unsigned char>{127, 0, 0, 1}));
  HostLookup unknown =
      LookupHost("box-server", 300, [](const std::string&, auto&, std::string& why) {
        why = "Name or service not known";
        return -2;
      });
  EXPECT_EQ(unknown.status, HostLookup::Status::kUnknown);
  EXPECT_EQ(unknown.why, "Name or service not known");
}

// Server certificates made by openssl for the TLS cases.
class Rfc2217TlsTest : public Rfc2217PtyTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(zelvo::testing::FindSer2net().empty()) << "ser2net is not installed";
    ASSERT_TRUE(MakeCertificate("server", "127.0.0.1")) << "openssl req failed";
    ASSERT_TRUE(MakeCertificate("other", "127.0.0.1"));
    char name[64];
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    port_ = FreeLoopbackPort();
    ASSERT_TRUE(ser2net_.Start({Ser2netPort{port_, name, Path("server.key"), Path("server.pem")}}));
  }
  std::string Path(const std::string& file) { return (dir_.path() / file).string(); }
  bool MakeCertificate(const std::string& stem, const std::string& ip) {
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=" + ip +
                          " -addext subjectAltName=IP:" + ip + " -keyout " + Path(stem + ".key") +
                          " -out " + Path(stem + ".pem") + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  void Copy(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(Path(from), Path(to));
  }
  std::string TlsUrl(const std::string& ca) {
    return "rfc2217+tls://127.0.0.1:" + std::to_string(port_) + "?ca=" + ca;
  }
};

TEST_F(Rfc2217TlsTest, TheCaFileNameIsAFileNameAndNothingElse) {
  // Names that read as the library's options after a blank, where both the file before the
  // blank and the whole name hold a certificate that never issued the server's: the server is
  // refused. Neither may the failed verification be waved through nor the client be turned into
  // a TLS server.
  Copy("other.pem", "x");
  for (const char* trailer : {" allow-authfail", " mode=server", " allow-authfail=true"}) {
    Copy("other.pem", std::string("x") + trailer);
    const auto started = std::chrono::steady_clock::now();
    OpenResult refused = OpenSerialDevice(TlsUrl(Path("x") + trailer));
    EXPECT_EQ(refused.device, nullptr) << trailer;
    EXPECT_EQ(refused.error, OpenError::kUntrusted) << trailer << ": " << refused.detail;
    EXPECT_LT(Since(started), Millis(3000 + 500)) << trailer;
    // The verification itself refuses it, not a later check of the certificate's name.
    EXPECT_THAT(refused.detail, HasSubstr("Certificate is not valid")) << trailer;
  }

  // Blanks and the option syntax's other characters are part of the name.
  Copy("server.pem", "the server's ca, (1).pem");
  OpenResult opened = OpenSerialDevice(TlsUrl(Path("the server's ca, (1).pem")));
  ASSERT_NE(opened.device, nullptr) << opened.detail;
  EXPECT_TRUE(opened.device->SetRate(57600));
}

// A TLS server of the test's own: it completes the handshake (allowing versions up to
// `newest`) and closes at once.
class TlsCloser {
 public:
  TlsCloser(const std::string& cert, const std::string& key, int newest) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_security_level(ctx_, 0);
    SSL_CTX_set_min_proto_version(ctx_, TLS1_VERSION);
    SSL_CTX_set_max_proto_version(ctx_, newest);
    SSL_CTX_set_cipher_list(ctx_, "ALL:@SECLEVEL=0");
    SSL_CTX_use_certificate_file(ctx_, cert.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM);
    listener_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TlsCloser() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(ctx_);
  }
  unsigned port() const { return port_; }
  bool handshake_done() const { return handshakes_ > 0; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      timeval limit{3, 0};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, client);
      if (SSL_accept(ssl) == 1) {
        ++handshakes_;
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      ::close(client);
    }
  }

  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> handshakes_{0};
  std::thread thread_;
};

TEST_F(Rfc2217TlsTest, WhatWentWrongIsNamed) {
  {
    TlsCloser closer(Path("server.pem"), Path("server.key"), TLS1_3_VERSION);
    OpenResult closed = OpenSerialDevice(
        "rfc2217+tls://127.0.0.1:" + std::to_string(closer.port()) + "?ca=" + Path("server.pem"));
    EXPECT_TRUE(closer.handshake_done());
    EXPECT_EQ(closed.device, nullptr);
    EXPECT_NE(closed.error, OpenError::kBusy) << closed.detail;
    EXPECT_THAT(closed.detail, HasSubstr("closed the connection")) << closed.detail;
  }
  for (int old : {TLS1_VERSION, TLS1_1_VERSION}) {
    TlsCloser closer(Path("server.pem"), Path("server.key"), old);
    OpenResult refused = OpenSerialDevice(
        "rfc2217+tls://127.0.0.1:" + std::to_string(closer.port()) + "?ca=" + Path("server.pem"));
    EXPECT_EQ(refused.device, nullptr);
    EXPECT_FALSE(closer.handshake_done()) << old;
    EXPECT_EQ(refused.error, OpenError::kTlsFailed) << old << ": " << refused.detail;
    EXPECT_THAT(refused.detail, HasSubstr("TLS")) << refused.detail;
  }
  for (const char* malformed : {"rfc2217://127.0.0.1", "rfc2217://ipv4:47070", "rfc2217://[::1"}) {
    OpenResult named = OpenSerialDevice(malformed);
    EXPECT_EQ(named.device, nullptr);
    EXPECT_EQ(named.error, OpenError::kBadName) << malformed;
    EXPECT_THAT(named.detail, HasSubstr("malformed")) << named.detail;
  }
}

}  // namespace
}  // namespace zelvo::platform
