/*
 * Blocks SIGPIPE on the constructing thread for the guard's life. On destruction it takes off a
 * SIGPIPE that became pending meanwhile, then restores the saved mask. Saved records whether one
 * was already pending, so an earlier signal is left for the program.
 */
#include <pthread.h>
#include <signal.h>

#include "platform/serial/sigpipe_guard.h"

namespace zelvo::platform {

struct SigpipeGuard::Saved {
  sigset_t old;
  bool was_pending = false;
};

SigpipeGuard::SigpipeGuard() : saved_(std::make_unique<Saved>()) {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  saved_->was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe, &saved_->old);
}

SigpipeGuard::~SigpipeGuard() {
  sigset_t pending;
  sigpending(&pending);
  if (!saved_->was_pending && sigismember(&pending, SIGPIPE) == 1) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    timespec none{0, 0};
    // A zero timeout takes the pending signal without waiting.
    sigtimedwait(&pipe, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &saved_->old, nullptr);
}

}  // namespace zelvo::platform
