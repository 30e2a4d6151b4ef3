#pragma once

// The real ser2net, serving serial devices (the simulated box's pty) to RFC 2217 clients on
// 127.0.0.1 only, with a configuration of its own in a directory of its own. For the tests and
// the benchmark's runs through the network. POSIX systems only.
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace zelvo::testing {

// ser2net on PATH, or where Debian puts it; empty when it is not installed.
std::string FindSer2net();

// A TCP port on 127.0.0.1 that nothing listens on at the moment; 0 when none can be had.
unsigned FreeLoopbackPort();

// True once something listens on 127.0.0.1:port (within `ms`). Read from /proc rather than
// tried with a connection, which ser2net would count as a client of the port.
bool ListensWithin(unsigned port, int ms);

// One serial device served by ser2net: its accepter's gensio stack and its device.
struct Ser2netPort {
  unsigned port = 0;  // 0: a free port on 127.0.0.1, chosen when ser2net starts
  std::string device;
  std::string tls_key;  // both set: TLS in front of telnet
  std::string tls_cert;
  // TCP without Nagle's delay and no character delay on the serial side: the benchmark's timing.
  bool low_latency = false;
};

class Ser2netProcess {
 public:
  // How long ser2net may take to listen on all its ports.
  static constexpr int kListenWaitMs = 5000;
  // A bound against a ser2net that does not end when told to.
  static constexpr int kStopGuardMs = 10000;

  Ser2netProcess() = default;
  // Stops ser2net (SIGTERM) and removes its directory.
  ~Ser2netProcess() { Stop(SIGTERM); }
  Ser2netProcess(const Ser2netProcess&) = delete;
  Ser2netProcess& operator=(const Ser2netProcess&) = delete;

  // Writes the configuration and starts ser2net; true once every port accepts connections,
  // false with the reason in error() otherwise. Ports given as 0 get a free one each.
  bool Start(const std::vector<Ser2netPort>& ports);

  // Starts it again with the same ports, after Stop.
  bool Restart();

  // Ends it with `signal` (SIGKILL: as a crash would) and waits for it; SIGKILL after
  // kStopGuardMs when it is still there.
  void Stop(int signal = SIGTERM);

  // The TCP port of the `index`th device, and the port name that reaches it:
  // rfc2217://127.0.0.1:PORT.
  unsigned port(size_t index = 0) const;
  std::string url(size_t index = 0) const;

  const std::string& error() const { return error_; }
  bool running() const { return pid_ > 0; }

 private:
  TempDirectory dir_{"zelvo-ser2net"};
  std::vector<Ser2netPort> ports_;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace zelvo::testing
