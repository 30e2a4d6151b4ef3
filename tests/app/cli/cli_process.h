#pragma once

// Runs the built zelvogdb-cli program as a child process, as a user's shell would, with a hang
// guard on every wait. The simulated box it talks to is tests/support/sim_process.h.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace zelvo::cli::testing {

// A bound against a program that hangs; no test comes near it when all is well.
constexpr int kHangGuardMs = 30000;

// The environment of this process with `overrides` set (an empty value removes a variable).
inline std::vector<std::string> EnvironmentWith(
    const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (overrides.count(name) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : overrides) {
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  return env;
}

inline std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct CliRun {
  int exit_code = -1;  // -1: killed by a signal or by the hang guard
  std::string out;
  std::string err;
};

// A signal sent to the program once its stdout holds a text, as a user's Ctrl-C would be.
struct SignalWhen {
  std::string text;  // empty: none
  int signal = SIGINT;
};

// Runs zelvogdb-cli with `args` and the environment `env` (EnvironmentWith), its stdin on
// /dev/null unless `stdin_fd` is given, and its stdout on a pipe unless `stdout_fd` is given
// (then `out` stays empty and the caller reads that fd). Sends `when.signal` once stdout holds
// `when.text`. Waits for it to end.
inline CliRun RunCli(std::vector<std::string> args, std::vector<std::string> env, int stdin_fd = -1,
                     int stdout_fd = -1, const SignalWhen& when = {}) {
  CliRun run;
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, stdout_fd >= 0 ? stdout_fd : out_pipe[1],
                                   STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  args.insert(args.begin(), ZELVOGDB_CLI_PATH);
  std::vector<char*> argv = CStrings(args);
  std::vector<char*> envp = CStrings(env);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, ZELVOGDB_CLI_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (failed != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
  bool signalled = when.text.empty();
  int fds[2] = {out_pipe[0], err_pipe[0]};
  std::string* texts[2] = {&run.out, &run.err};
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd polled[2];
    int n = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0) continue;
      polled[n] = {fds[i], POLLIN, 0};
      which[n++] = i;
    }
    if (std::chrono::steady_clock::now() > deadline || poll(polled, n, 1000) < 0) {
      kill(pid, SIGKILL);
      break;
    }
    for (int k = 0; k < n; ++k) {
      if (polled[k].revents == 0) continue;
      char buffer[4096];
      ssize_t got = read(fds[which[k]], buffer, sizeof buffer);
      if (got > 0) {
        texts[which[k]]->append(buffer, static_cast<size_t>(got));
        if (!signalled && run.out.find(when.text) != std::string::npos) {
          kill(pid, when.signal);
          signalled = true;
        }
      } else {
        close(fds[which[k]]);
        fds[which[k]] = -1;
      }
    }
  }
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace zelvo::cli::testing
