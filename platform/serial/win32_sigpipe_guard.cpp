// Windows sockets report a write to a closed connection as an error of the write, never as a
// signal: nothing to guard.
#include "platform/serial/sigpipe_guard.h"

namespace zelvo::platform {

struct SigpipeGuard::Saved {};

SigpipeGuard::SigpipeGuard() = default;
SigpipeGuard::~SigpipeGuard() = default;

}  // namespace zelvo::platform
