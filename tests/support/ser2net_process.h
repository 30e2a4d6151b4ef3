#pragma once

// The real ser2net, serving serial devices (the simulated box's pty) to RFC 2217 clients on
// 127.0.0.1 only, configured by the test with a YAML file of its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/loopback_server.h"

extern char** environ;

namespace zelvo::testing {

using tools::FindSer2net;
using tools::FreeLoopbackPort;
using tools::ListensWithin;

// One serial device served by ser2net: its accepter's gensio stack and its device.
struct Ser2netPort {
  unsigned port = 0;
  std::string device;
  std::string tls_key;  // both set: TLS in front of telnet
  std::string tls_cert;
};

class Ser2netProcess {
 public:
  // `dir` takes the configuration file.
  explicit Ser2netProcess(std::string dir) : dir_(std::move(dir)) {}
  ~Ser2netProcess() { Stop(SIGTERM); }
  Ser2netProcess(const Ser2netProcess&) = delete;
  Ser2netProcess& operator=(const Ser2netProcess&) = delete;

  // Writes the configuration and starts ser2net; true once every port accepts connections.
  bool Start(const std::vector<Ser2netPort>& ports) {
    ports_ = ports;
    std::string program = FindSer2net();
    if (program.empty()) return false;
    std::string config = dir_ + "/ser2net.yaml";
    std::ofstream yaml(config);
    yaml << "%YAML 1.1\n---\n";
    int n = 0;
    for (const Ser2netPort& p : ports) {
      std::string stack = "telnet(rfc2217),";
      if (!p.tls_key.empty()) stack += "ssl(key=" + p.tls_key + ",cert=" + p.tls_cert + "),";
      yaml << "connection: &box" << ++n << "\n"
           << "  accepter: " << stack << "tcp,127.0.0.1," << p.port << "\n"
           << "  connector: serialdev," << p.device << ",9600n81,local\n"
           << "  options:\n    max-connections: 1\n    mdns: false\n";
    }
    yaml.close();
    std::vector<std::string> args = {program, "-n", "-c", config, "-P", dir_ + "/ser2net.pid"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      pid_ = -1;
      return false;
    }
    for (const Ser2netPort& p : ports) {
      if (!ListensWithin(p.port, 5000)) return false;
    }
    return true;
  }

  // Starts it again with the same ports, after Stop.
  bool Restart() { return Start(std::vector<Ser2netPort>(ports_)); }

  // Ends it with `signal` (SIGKILL: as a crash would) and waits for it.
  void Stop(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  std::string dir_;
  std::vector<Ser2netPort> ports_;
  pid_t pid_ = -1;
};

}  // namespace zelvo::testing
