// Checks of a port on POSIX systems: an open of the terminal device, a TCP connect.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/serial/host_lookup.h"
#include "platform/serial/port_probe.h"

namespace zelvo::platform {
namespace {

PortProbeResult Probe(PortProbe status, std::string detail = "") {
  return {status, std::move(detail)};
}

}  // namespace

PortProbeResult ProbeSerialDevice(const std::string& path) {
  // As the link opens it, but without taking it: no exclusive mode, no line settings.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // O_NONBLOCK in the open above keeps it from waiting on a modem line; a failed open is sorted by
  // errno into the probe's statuses.
  if (fd < 0) {
    const int err = errno;
    switch (err) {
      case EACCES:
      case EPERM:
        return Probe(PortProbe::kPermission, std::strerror(err));
      case EBUSY:
        // The exclusive mode of another holder refuses everyone else.
        return Probe(PortProbe::kHeld, std::strerror(err));
      case ENOENT:
      case ENXIO:
      case ENODEV:
      case ENOTDIR:
        return Probe(PortProbe::kNotFound, std::strerror(err));
      // Any other errno, EISDIR for instance, counts as a device that is no serial port.
      default:
        return Probe(PortProbe::kNotSerial, std::strerror(err));
    }
  }
  PortProbeResult result = Probe(PortProbe::kFree);
  termios tio{};
  int exclusive = 0;
  // tcgetattr fails on anything that is not a terminal, such as a regular file that opened fine.
  if (::tcgetattr(fd, &tio) != 0) {
    result = Probe(PortProbe::kNotSerial, std::strerror(errno));
  } else if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    // Held in exclusive mode, which lets the privileged in: the link refuses it all the same.
    result = Probe(PortProbe::kHeld, "the device is in exclusive use");
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The non-blocking flock fails at once if another program holds the lock; a lock taken here is
    // released at once, so the probe leaves nothing held.
    result = Probe(PortProbe::kHeld, "the device is locked by another program");
  } else {
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return result;
}

NetworkProbeResult ProbeTcpPort(const std::string& host, unsigned port, int ms) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the lookup and every connect; a negative ms counts as 0.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  // The lookup may use all of ms; what is left after it bounds the connects.
  HostLookup lookup = LookupHost(host, ms);
  if (lookup.status != HostLookup::Status::kFound) {
    // A lookup that timed out is reported as an unknown host too, with the lookup's words.
    return {NetworkProbe::kHostUnknown, lookup.why};
  }
  // Stays the answer when no address has a usable form.
  NetworkProbeResult result{NetworkProbe::kUnreachable, "no address of " + host + " answered"};
  for (const ResolvedAddress& resolved : lookup.addresses) {
    sockaddr_storage address{};
    socklen_t length = 0;
    // Each address is rebuilt as a sockaddr from its bytes; an entry of the wrong size is skipped.
    if (resolved.family == ResolvedAddress::Family::kIpv4 && resolved.bytes.size() == 4) {
      auto* in = reinterpret_cast<sockaddr_in*>(&address);
      in->sin_family = AF_INET;
      std::memcpy(&in->sin_addr, resolved.bytes.data(), 4);
      in->sin_port = htons(port);
      length = sizeof(sockaddr_in);
    } else if (resolved.family == ResolvedAddress::Family::kIpv6 &&
               resolved.bytes.size() == sizeof(sockaddr_in6)) {
      std::memcpy(&address, resolved.bytes.data(), sizeof(sockaddr_in6));
      // The copied sockaddr_in6 keeps its scope id; only the port is set, in network order.
      reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port);
      length = sizeof(sockaddr_in6);
    } else {
      continue;
    }
    // Non-blocking, so connect returns EINPROGRESS instead of waiting and poll bounds the wait.
    int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      result.detail = std::strerror(errno);
      continue;
    }
    int err = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      err = errno;
      if (err == EINPROGRESS) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd waiting{fd, POLLOUT, 0};
        // Once the deadline has passed, poll is not called and the attempt counts as timed out.
        int ready = left > 0 ? ::poll(&waiting, 1, static_cast<int>(left)) : 0;
        if (ready <= 0) {
          err = ETIMEDOUT;
        } else {
          socklen_t size = sizeof err;
          // When the socket turns writable, SO_ERROR holds the connect's outcome: 0 for connected,
          // or an error such as ECONNREFUSED.
          if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) err = errno;
        }
      }
    }
    ::close(fd);
    // The first address that connects decides the result.
    if (err == 0) return {NetworkProbe::kReachable, ""};
    // A refusal is kept over later failures: an IPv4 refusal followed by an IPv6 timeout still
    // reports kRefused.
    if (err == ECONNREFUSED) {
      result = {NetworkProbe::kRefused, std::strerror(err)};
    } else if (result.status != NetworkProbe::kRefused) {
      result = {NetworkProbe::kUnreachable, err == ETIMEDOUT
                                                ? "no answer within " + std::to_string(ms) + " ms"
                                                : std::string(std::strerror(err))};
    }
    // Once the deadline has passed, later addresses are not tried.
    if (Clock::now() >= deadline) break;
  }
  return result;
}

}  // namespace zelvo::platform
