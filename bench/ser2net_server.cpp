/*
 * Starts ser2net so that a serial device is reachable as an RFC 2217 telnet port on loopback.
 * Start writes a YAML configuration into a new temporary directory, spawns ser2net on it with its
 * output discarded, and waits for the port to listen; url() then names that port. The destructor
 * stops the process and removes the directory, after a successful start or after a failed one.
 */
#include "bench/ser2net_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/loopback_server.h"

extern char** environ;

namespace zelvo::bench {
using tools::FindSer2net;
using tools::FreeLoopbackPort;

Ser2netServer::~Ser2netServer() {
  // SIGTERM, then waitpid to reap the child so it is not left as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

bool Ser2netServer::Start(const std::string& device, std::string& error) {
  std::string program = FindSer2net();
  if (program.empty()) {
    error = "ser2net is not installed (scripts/install-deps.sh installs it)";
    return false;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a directory for ser2net's configuration";
    return false;
  }
  dir_ = pattern;
  port_ = FreeLoopbackPort();
  std::string config = dir_ + "/ser2net.yaml";
  std::ofstream(config) << "%YAML 1.1\n---\nconnection: &box\n"
                        << "  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1," << port_ << "\n"
                        << "  connector: serialdev," << device << ",9600n81,local\n"
                        << "  options:\n    max-connections: 1\n    mdns: false\n"
                        << "    chardelay: false\n";
  // "-n" keeps ser2net in the foreground, so pid_ is the process that the destructor signals.
  std::vector<std::string> args = {program, "-n", "-c", config, "-P", dir_ + "/ser2net.pid"};
  std::vector<char*> argv;
  // The pointers point into `args`, which outlives the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  int failed = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    // Reset so the destructor does not signal a process that never started.
    pid_ = -1;
    error = "cannot start " + program;
    return false;
  }
  // On a timeout the process keeps running until the destructor stops it.
  if (tools::ListensWithin(port_, 5000)) return true;
  error = "ser2net does not listen on 127.0.0.1:" + std::to_string(port_);
  return false;
}

std::string Ser2netServer::url() const {
  return "rfc2217://127.0.0.1:" + std::to_string(port_);
}

}  // namespace zelvo::bench
