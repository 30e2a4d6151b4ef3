/*
 * POSIX side of ChildProcesses. Start spawns each child with both output pipes, and each Child in
 * State keeps its pid and two read ends. Next polls every read end that is still open and returns
 * one chunk or one end of a stream per call. A stream's fd becomes -1 when it ends, and Next
 * returns false once all are -1. Wait then reaps the child and sets its pid to -1. The destructor
 * closes the fds that are still open and reaps the children that were not waited for.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system/child_processes.h"

// Passed to posix_spawn so that children inherit this process's environment.
extern char** environ;

namespace zelvo::platform {
namespace {

// Setting the fd to -1 makes a second call harmless, and Next treats -1 as a stream that has
// ended.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

struct ChildProcesses::State {
  struct Child {
    pid_t pid = -1;
    int fds[2] = {-1, -1};  // stdout and stderr, read ends
  };
  std::vector<Child> children;
  std::function<bool()> interrupted;
  // Once true, interrupted() is not asked again and SIGTERM is not sent twice.
  bool forwarded = false;

  // Tells the running children to stop, once, when this process has been told to.
  void ForwardInterrupt() {
    if (forwarded || !interrupted || !interrupted()) return;
    forwarded = true;
    for (Child& child : children) {
      // Children already reaped by Wait have pid -1 and are skipped.
      if (child.pid > 0) ::kill(child.pid, SIGTERM);
    }
  }
};

// How often Next looks at the interrupt check while no child writes.
constexpr int kInterruptPollMs = 200;

ChildProcesses::ChildProcesses() : state_(std::make_unique<State>()) {}

ChildProcesses::~ChildProcesses() {
  for (State::Child& child : state_->children) {
    // The read ends are closed before waiting, so a child still writing gets an error instead of
    // blocking on a full pipe while waitpid waits for it.
    for (int& fd : child.fds) CloseFd(fd);
    if (child.pid > 0) {
      int status = 0;
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
}

long ChildProcesses::Start(const std::string& program, const std::vector<std::string>& args,
                           std::string& error) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  // O_CLOEXEC keeps these ends out of later children, so an earlier child's stream can still reach
  // its end. dup2 clears the flag on the child's fds 1 and 2.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int& fd : out_pipe) CloseFd(fd);
    for (int& fd : err_pipe) CloseFd(fd);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);

  // The program path becomes argv[0]. argv_text must stay alive until posix_spawn returns, because
  // argv points into its strings.
  std::vector<std::string> argv_text = args;
  argv_text.insert(argv_text.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  State::Child child;
  // posix_spawn returns its error number instead of setting errno, which is why strerror takes
  // `failed`.
  int failed = ::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends whether or not the spawn worked, so a read end reports end of
  // file once the child's copies are closed.
  CloseFd(out_pipe[1]);
  CloseFd(err_pipe[1]);
  if (failed != 0) {
    error = "cannot start " + program + ": " + std::strerror(failed);
    CloseFd(out_pipe[0]);
    CloseFd(err_pipe[0]);
    return -1;
  }
  child.fds[kStdout] = out_pipe[0];
  child.fds[kStderr] = err_pipe[0];
  state_->children.push_back(child);
  // A child's number is its index in `children`.
  return static_cast<long>(state_->children.size() - 1);
}

void ChildProcesses::WhenInterrupted(std::function<bool()> interrupted) {
  state_->interrupted = std::move(interrupted);
}

bool ChildProcesses::Next(Output& output) {
  for (;;) {
    state_->ForwardInterrupt();
    std::vector<pollfd> polled;
    std::vector<std::pair<size_t, int>> owners;  // (child, stream) of each polled fd
    for (size_t i = 0; i < state_->children.size(); ++i) {
      for (int s : {kStdout, kStderr}) {
        if (state_->children[i].fds[s] < 0) continue;
        polled.push_back({state_->children[i].fds[s], POLLIN, 0});
        owners.emplace_back(i, s);
      }
    }
    if (polled.empty()) return false;
    // While an interrupt check is set and not yet acted on, poll wakes every 200 ms to ask it;
    // otherwise poll blocks until some fd is ready. A signal interrupts poll with EINTR, which
    // loops back and asks at once.
    const int slice = state_->interrupted && !state_->forwarded ? kInterruptPollMs : -1;
    if (::poll(polled.data(), polled.size(), slice) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (size_t k = 0; k < polled.size(); ++k) {
      // POLLHUP also shows up in revents, and read then returns 0, which marks the end.
      if (polled[k].revents == 0) continue;
      auto [child, s] = owners[k];
      int& fd = state_->children[child].fds[s];
      char buffer[4096];
      // Only the first ready fd in child order is read; the others stay ready and are picked up on
      // later calls.
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      output.child = child;
      output.stream = static_cast<Stream>(s);
      output.bytes.clear();
      // Both end of file (0) and any read error other than EINTR or EAGAIN end the stream.
      output.ended = n <= 0;
      if (n > 0) {
        output.bytes.assign(buffer, static_cast<size_t>(n));
      } else {
        CloseFd(fd);
      }
      return true;
    }
  }
}

ChildProcesses::Ending ChildProcesses::Wait(size_t child) {
  Ending ending;
  State::Child& c = state_->children[child];
  // A child already waited for (pid -1) yields the default Ending: exited false, code -1.
  if (c.pid <= 0) return ending;
  int status = 0;
  while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Setting the pid to -1 keeps the destructor and later calls from waiting again.
  c.pid = -1;
  // For example, exit(3) gives exited true and code 3. Death by SIGTERM gives signal SIGTERM, and
  // code stays -1.
  if (WIFEXITED(status)) {
    ending.exited = true;
    ending.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    ending.signal = WTERMSIG(status);
  }
  return ending;
}

}  // namespace zelvo::platform
