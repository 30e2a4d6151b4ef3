#pragma once

// What starting ser2net on the loopback interface needs, for the tests and the benchmark alike:
// the program, a free port on 127.0.0.1, and whether something listens there yet.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zelvo::tools {

// ser2net on PATH, or where Debian puts it; empty when it is not installed.
inline std::string FindSer2net() {
  std::string dirs = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  dirs += ":/usr/sbin:/usr/local/sbin";
  std::istringstream list(dirs);
  for (std::string dir; std::getline(list, dir, ':');) {
    if (dir.empty()) continue;
    std::string path = dir + "/ser2net";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A TCP port on 127.0.0.1 that nothing listens on at the moment.
inline unsigned FreeLoopbackPort() {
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

// True once something listens on 127.0.0.1:port (within `ms`). Read from /proc rather than
// tried with a connection, which ser2net would count as a client of the port.
inline bool ListensWithin(unsigned port, int ms) {
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  for (int waited = 0; waited < ms; waited += 20) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (local == wanted && state == "0A") return true;
    }
    ::usleep(20'000);
  }
  return false;
}

}  // namespace zelvo::tools
