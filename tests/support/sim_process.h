#pragma once

// The zelvo9-sim program as a child process, for the tests that go through a real serial device
// and for the update benchmark. POSIX systems only.
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::testing {

// CPU time a child process used over its whole run, in microseconds, as collected when it ends.
struct ChildCpuTime {
  uint64_t user_us = 0;
  uint64_t system_us = 0;
};

// The simulated box serving a pty of its own. The program prints the pty's path on its first
// line and serves until it is stopped (on SIGTERM it saves its state file on the way out) or
// until it ends by itself. Whatever still runs when the object goes is stopped as Stop() does.
class SimProcess {
 public:
  // A bound against a program that hangs; nothing waits for it to pass when all is well.
  static constexpr int kHangGuardMs = 30000;

  SimProcess() = default;
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Starts `program` with `args` and waits at most `wait_ms` for the first line of its output:
  // the pty's path (or the first line of what it prints instead, its help text). Returns that
  // line; an empty text, with the reason in error(), when no line comes. The program is stopped
  // then.
  std::string Start(const std::string& program, const std::vector<std::string>& args,
                    int wait_ms = kHangGuardMs);

  // Sends `signal` (0: none, for a program that ends by itself) and waits at most `wait_ms` for
  // the program to end; after that it is killed. Returns its exit status: -1 when a signal ended
  // it or it did not end in time. When it no longer runs: the status of its last end.
  int Stop(int signal = SIGTERM, int wait_ms = kHangGuardMs);

  // Ends the program at once, as a pulled plug would (SIGKILL: no save), and collects it.
  void Kill();

  // What the program prints after its first line, until it closes its output or nothing comes
  // within the hang guard; at most 1 MiB.
  std::string RestOfOutput();

  // The bytes the running program has read and written through system calls so far (rchar and
  // wchar of /proc/PID/io): what it took from the pty and put on it, apart from a few bytes of
  // its own start-up. false when they cannot be read.
  bool ReadIoCounters(uint64_t& read_bytes, uint64_t& written_bytes) const;

  // The first line of the program's output, empty when the program did not start.
  const std::string& path() const { return path_; }
  // Why the last Start failed.
  const std::string& error() const { return error_; }
  bool running() const { return pid_ > 0; }
  // The exit status of its last end, -1 when it was ended by a signal or never ran.
  int exit_status() const { return exit_status_; }
  // Its CPU time, known once it has ended.
  const ChildCpuTime& cpu() const { return cpu_; }

 private:
  // Keeps what the ended child left: `status` as wait4 gives it, its resource usage.
  void Collected(int status, const rusage& usage);

  pid_t pid_ = -1;
  int output_ = -1;  // read end of the child's stdout
  std::string path_;
  std::string error_;
  int exit_status_ = -1;
  ChildCpuTime cpu_;
};

// The flash bytes the state file of a zelvo9-sim (--state) holds from `address` on, `count` of
// them (0xFF where it says nothing).
std::vector<uint8_t> StateFlash(const std::string& state_path, uint32_t address, size_t count);

}  // namespace zelvo::testing
