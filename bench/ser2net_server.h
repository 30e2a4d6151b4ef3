#pragma once

#include <sys/types.h>

#include <string>

namespace zelvo::bench {

// ser2net serving one device to RFC 2217 clients on 127.0.0.1, on a free port, for the
// benchmark's runs through the network. Stopped (SIGTERM) when the object goes.
class Ser2netServer {
 public:
  Ser2netServer() = default;
  ~Ser2netServer();
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  // Starts ser2net (found on PATH or in /usr/sbin) for `device`; false with `error` set when it
  // cannot be started or does not listen within five seconds.
  bool Start(const std::string& device, std::string& error);
  // The port name that reaches the device: rfc2217://127.0.0.1:PORT.
  std::string url() const;

 private:
  pid_t pid_ = -1;
  unsigned port_ = 0;
  std::string dir_;
};

}  // namespace zelvo::bench
