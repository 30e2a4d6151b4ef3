#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zelvo::testing {

// While it lives, the calling thread meets file permission bits and a terminal's exclusive mode
// (TIOCEXCL) as every user but root does: root's capabilities that pass them (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH, CAP_SYS_ADMIN) leave its effective set, stay permitted and come back when
// the object goes. For any other user it changes nothing. It binds this thread only and no
// program it starts (a program started by root gets them all again), so a test of other programs
// as a user who is not root runs in the "nonroot" part of run-tests.sh instead.
class AsUnprivilegedUser {
 public:
  AsUnprivilegedUser() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_SYS_ADMIN}) {
      lowered[capability / 32].effective &= ~(1u << (capability % 32));
    }
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~AsUnprivilegedUser() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
  AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

  // False when the capabilities could not be taken (a test then cannot show what it means to).
  bool ok() const { return lowered_ || geteuid() != 0; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

}  // namespace zelvo::testing
