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

extern char** environ;

namespace zelvo::bench {
namespace {

std::string FindSer2net() {
  std::string dirs = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  std::istringstream list(dirs + ":/usr/sbin:/usr/local/sbin");
  for (std::string dir; std::getline(list, dir, ':');) {
    std::string path = dir + "/ser2net";
    if (!dir.empty() && ::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

unsigned FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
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

// Read from /proc: a trial connection would count as ser2net's one client.
bool Listens(unsigned port) {
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

}  // namespace

Ser2netServer::~Ser2netServer() {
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
  std::vector<std::string> args = {program, "-n", "-c", config, "-P", dir_ + "/ser2net.pid"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  int failed = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    pid_ = -1;
    error = "cannot start " + program;
    return false;
  }
  for (int waited = 0; waited < 5000; waited += 20) {
    if (Listens(port_)) return true;
    ::usleep(20'000);
  }
  error = "ser2net does not listen on 127.0.0.1:" + std::to_string(port_);
  return false;
}

std::string Ser2netServer::url() const {
  return "rfc2217://127.0.0.1:" + std::to_string(port_);
}

}  // namespace zelvo::bench
