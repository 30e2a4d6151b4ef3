#pragma once

#include <memory>

namespace zelvo::platform {

// Keeps SIGPIPE from ending the program while the network library writes to a connection that
// the server has closed: the write fails instead, which the connection reports. On POSIX
// systems (posix_sigpipe_guard.cpp) the signal is blocked on this thread for the guard's life
// and a SIGPIPE raised meanwhile is taken off again; the program's own handling of the signal
// is left as it is. Windows sockets raise no signal (win32_sigpipe_guard.cpp).
class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace zelvo::platform
