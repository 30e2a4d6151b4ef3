#include "tests/support/ser2net_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace zelvo::testing {

// The directories in PATH are searched first, in order. The sbin directories are appended because
// PATH often leaves them out, and empty entries are skipped.
std::string FindSer2net() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  dirs += ":/usr/sbin:/usr/local/sbin";
  std::istringstream list(dirs);
  for (std::string dir; std::getline(list, dir, ':');) {
    if (dir.empty()) continue;
    std::string program = dir + "/ser2net";
    if (::access(program.c_str(), X_OK) == 0) return program;
  }
  return "";
}

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket is
// then closed, so the port is free only as of this call.
unsigned FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  unsigned port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool ListensWithin(unsigned port, int ms) {
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // Discards the header line of the table.
    std::getline(table, line);
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // 0A is the kernel's number for the LISTEN state.
      if (local == wanted && state == "0A") return true;
    }
    // The deadline is checked only after a full scan, so ms of 0 still reads the table once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Ser2netProcess::Start(const std::vector<Ser2netPort>& ports) {
  error_.clear();
  if (running()) {
    error_ = "ser2net is already running";
    return false;
  }
  std::string program = FindSer2net();
  if (program.empty()) {
    error_ = "ser2net is not installed (scripts/install-deps.sh installs it)";
    return false;
  }
  if (dir_.path().empty()) {
    error_ = "cannot make a directory for ser2net's configuration";
    return false;
  }
  // Ports left to us: each a free one, and no two the same.
  ports_ = ports;
  for (Ser2netPort& p : ports_) {
    // Up to 100 draws per device. A candidate is dropped when it is 0 or already held by another
    // entry, including a port the caller set, so two devices never share a port.
    for (int attempt = 0; p.port == 0 && attempt < 100; ++attempt) {
      unsigned candidate = FreeLoopbackPort();
      bool taken = std::any_of(ports_.begin(), ports_.end(),
                               [&](const Ser2netPort& other) { return other.port == candidate; });
      if (candidate != 0 && !taken) p.port = candidate;
    }
    if (p.port == 0) {
      error_ = "no free port on 127.0.0.1 for ser2net";
      return false;
    }
  }

  std::string config = dir_.PathOf("ser2net.yaml");
  std::ofstream yaml(config);
  yaml << "%YAML 1.1\n---\n";
  int n = 0;
  for (const Ser2netPort& p : ports_) {
    std::string stack = "telnet(rfc2217),";
    // A TLS key puts ssl between telnet and tcp in the accepter's stack.
    if (!p.tls_key.empty()) stack += "ssl(key=" + p.tls_key + ",cert=" + p.tls_cert + "),";
    stack += p.low_latency ? "tcp(nodelay)," : "tcp,";
    // Each device gets its own connection, anchored box1, box2 and so on, with at most one client
    // and no mDNS. Its serial side is opened at 9600n81.
    yaml << "connection: &box" << ++n << "\n"
         << "  accepter: " << stack << "127.0.0.1," << p.port << "\n"
         << "  connector: serialdev," << p.device << ",9600n81,local\n"
         << "  options:\n    max-connections: 1\n    mdns: false\n";
    if (p.low_latency) yaml << "    chardelay: false\n";
  }
  yaml.close();
  if (!yaml) {
    error_ = "cannot write " + config;
    return false;
  }

  // -n keeps ser2net in the foreground, so the spawned pid is ser2net itself and can be signalled
  // and reaped; -c names the configuration and -P the pid file.
  std::vector<std::string> args = {program, "-n", "-c", config, "-P", dir_.PathOf("ser2net.pid")};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // All three standard streams go to /dev/null, so nothing ser2net prints reaches the test's
  // output.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    error_ = "cannot start " + program + ": " + std::strerror(failed);
    return false;
  }
  // pid_ is set before the listen wait, so the destructor's Stop still ends the child if a port
  // never opens.
  pid_ = pid;
  for (const Ser2netPort& p : ports_) {
    if (!ListensWithin(p.port, kListenWaitMs)) {
      error_ = "ser2net does not listen on 127.0.0.1:" + std::to_string(p.port);
      return false;
    }
  }
  return true;
}

bool Ser2netProcess::Restart() {
  // Passes a copy because Start assigns its argument to ports_. The ports in it are already
  // nonzero and are kept as they are.
  return Start(std::vector<Ser2netPort>(ports_));
}

void Ser2netProcess::Stop(int signal) {
  if (!running()) return;
  ::kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGuardMs);
  pid_t done = 0;
  for (;;) {
    // Polls without blocking every 10 ms until the child is reaped or the guard ends; an
    // interrupted wait counts as not done yet.
    done = ::waitpid(pid_, nullptr, WNOHANG);
    if (done < 0 && errno == EINTR) done = 0;
    if (done != 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still there after the guard, so it is killed and reaped with a blocking wait, leaving no
  // zombie.
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

unsigned Ser2netProcess::port(size_t index) const {
  // An index past the last device gives 0, and url then ends in port 0.
  return index < ports_.size() ? ports_[index].port : 0;
}

std::string Ser2netProcess::url(size_t index) const {
  return "rfc2217://127.0.0.1:" + std::to_string(port(index));
}

}  // namespace zelvo::testing
