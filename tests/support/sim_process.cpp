/*
 * Runs a program as a child with its standard output on a pipe and takes the first line of that
 * output as its pty path. Start spawns the child and reads the pipe one byte at a time until it
 * meets a newline, a timeout, the end of output or the 4096-byte cap; on any failure it stops the
 * child again. Stop and Kill reap the child through Collected, which records the exit status (-1
 * unless the child exited by itself) and its CPU times, and closes the pipe. RestOfOutput reads
 * what follows the path line, and StateFlash reads flash bytes back from a state file.
 */
#include "tests/support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace zelvo::testing {
namespace {

constexpr size_t kFirstLineCap = 4096;
// Caps RestOfOutput at 1 MiB.
constexpr size_t kRestOfOutputCap = 1 << 20;

using Clock = std::chrono::steady_clock;

uint64_t Microseconds(const timeval& t) {
  return static_cast<uint64_t>(t.tv_sec) * 1'000'000 + static_cast<uint64_t>(t.tv_usec);
}

// Milliseconds left until `deadline`, at least 0.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits at most `ms` for `fd` to have something to read (or its end); false on a timeout.
bool ReadableWithin(int fd, int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    // An interrupted poll is retried with only the time that is left, so signals cannot stretch
    // the wait.
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Collects a child that has been sent SIGKILL.
pid_t WaitBlocking(pid_t pid, int& status, rusage& usage) {
  pid_t done = -1;
  do {
    // Blocks with no WNOHANG, which is sound only because SIGKILL is sure to end the child. An
    // interrupted wait is retried.
    done = ::wait4(pid, &status, 0, &usage);
  } while (done < 0 && errno == EINTR);
  return done;
}

}  // namespace

SimProcess::~SimProcess() {
  Stop();
}

std::string SimProcess::Start(const std::string& program, const std::vector<std::string>& args,
                              int wait_ms) {
  error_.clear();
  path_.clear();
  if (running()) {
    error_ = "the simulator is already running";
    return "";
  }
  // Close-on-exec: neither this child nor any later one holds on to the pipe, so the read end
  // sees the end of the output when the simulator ends.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return "";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is redirected; the child's standard error stays shared with the test
  // process.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);

  std::vector<std::string> argv_strings;
  argv_strings.push_back(program);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    error_ = "cannot start " + program + ": " + std::strerror(spawned);
    return "";
  }
  pid_ = pid;
  output_ = pipe_fds[0];
  // Cleared for the new child, so a status from an earlier run cannot be read as this one's.
  exit_status_ = -1;
  cpu_ = {};

  // The first line of its output is the pty path.
  std::string line;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (!ReadableWithin(output_, MillisecondsLeft(deadline))) {
      error_ = program + " printed no pty path within " + std::to_string(wait_ms) + " ms";
      break;
    }
    char c = 0;
    // Reads a single byte at a time so that nothing past the newline is consumed; that output
    // stays in the pipe for RestOfOutput.
    ssize_t n = ::read(output_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = program + " ended before it printed a pty path";
      break;
    }
    if (c == '\n') {
      path_ = line;
      return path_;
    }
    // The cap is checked before appending, so a line may hold up to 4096 bytes; for example, 5000
    // bytes with no newline fail on the 4097th.
    if (line.size() >= kFirstLineCap) {
      error_ = program + " printed no pty path (first line too long)";
      break;
    }
    line.push_back(c);
  }
  // The child is stopped with the same wait it was given, and error_ keeps the reason set above.
  Stop(SIGTERM, wait_ms);
  return "";
}

int SimProcess::Stop(int signal, int wait_ms) {
  // A child that is not running is not waited for again; the status of its last end is returned.
  if (!running()) return exit_status_;
  // A signal of 0 sends nothing and only waits, for a child that is expected to end by itself.
  if (signal != 0) ::kill(pid_, signal);
  int status = 0;
  rusage usage{};
  pid_t done = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    // wait4 also fills usage with the child's CPU times, which Collected keeps.
    done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done < 0 && errno == EINTR) done = 0;
    if (done != 0 || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    // It did not end in time: ended here, and counted as not having exited by itself.
    ::kill(pid_, SIGKILL);
    done = WaitBlocking(pid_, status, usage);
  }
  // A failed reap is passed as -1, which Collected turns into exit status -1.
  Collected(done == pid_ ? status : -1, usage);
  return exit_status_;
}

void SimProcess::Kill() {
  if (!running()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  rusage usage{};
  pid_t done = WaitBlocking(pid_, status, usage);
  Collected(done == pid_ ? status : -1, usage);
}

void SimProcess::Collected(int status, const rusage& usage) {
  // exit 7 gives 7. A child ended by SIGTERM or SIGKILL is not WIFEXITED and gives -1, just like a
  // failed reap.
  exit_status_ = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  cpu_ = {Microseconds(usage.ru_utime), Microseconds(usage.ru_stime)};
  pid_ = -1;
  if (output_ >= 0) ::close(output_);
  output_ = -1;
}

std::string SimProcess::RestOfOutput() {
  std::string text;
  if (output_ < 0) return text;
  char buffer[4096];
  // Each wait is bounded by kHangGuardMs, so a child that stays alive without printing cannot
  // block the caller forever.
  while (text.size() < kRestOfOutputCap && ReadableWithin(output_, kHangGuardMs)) {
    ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  // The last read can pass the cap by up to 4095 bytes; those are cut off here.
  if (text.size() > kRestOfOutputCap) text.resize(kRestOfOutputCap);
  return text;
}

bool SimProcess::ReadIoCounters(uint64_t& read_bytes, uint64_t& written_bytes) const {
  if (!running()) return false;
  // rchar and wchar count every byte moved through read- and write-like calls, pipes and ptys
  // included, not only disk traffic.
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  bool have_read = false;
  bool have_written = false;
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") {
      read_bytes = value;
      have_read = true;
    } else if (key == "wchar:") {
      written_bytes = value;
      have_written = true;
    }
  }
  // False unless both keys were found, for example when the file could not be opened.
  return have_read && have_written;
}

std::vector<uint8_t> StateFlash(const std::string& state_path, uint32_t address, size_t count) {
  // Bytes that no flash line covers stay 0xFF.
  std::vector<uint8_t> bytes(count, 0xFF);
  std::ifstream in(state_path);
  for (std::string key, line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string start_hex, data_hex;
    // Only lines of the form "flash <start hex> <data hex>" are used, and a start or data field
    // that is not hex makes std::stoul throw. Later lines overwrite earlier ones.
    if (!(fields >> key >> start_hex >> data_hex) || key != "flash") continue;
    uint32_t start = static_cast<uint32_t>(std::stoul(start_hex, nullptr, 16));
    // Two hex digits make one byte, and an odd last digit is ignored. For example, "flash 100
    // ABCD" read with address 0x101 and count 4 gives {0xCD, 0xFF, 0xFF, 0xFF}: 0xAB lies at
    // 0x100, before the range.
    for (size_t i = 0; i + 1 < data_hex.size(); i += 2) {
      uint32_t at = start + static_cast<uint32_t>(i / 2);
      if (at >= address && at < address + count) {
        bytes[at - address] = static_cast<uint8_t>(std::stoul(data_hex.substr(i, 2), nullptr, 16));
      }
    }
  }
  return bytes;
}

}  // namespace zelvo::testing
