// Only the kernel's termios2 interface lives in this file: <asm/termbits.h> cannot be combined
// with the C library's <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/serial/posix_serial_device.h"

namespace zelvo::platform {
namespace {

// The kernel's code for a standard rate, or BOTHER for any other.
unsigned RateCode(unsigned baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return BOTHER;
  }
}

}  // namespace

bool SetLineRate(int fd, unsigned baud) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  // Both directions, every time: a direction left marked as custom would keep its old rate.
  const unsigned code = RateCode(baud);
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= code | (code << IBSHIFT);
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  if (ioctl(fd, TCSETS2, &tio) != 0) return false;
  // A driver may round the rate; one that cannot come close enough has refused it.
  LineRates got = ReadLineRates(fd);
  auto close_enough = [baud](unsigned rate) {
    unsigned diff = rate > baud ? rate - baud : baud - rate;
    return diff * 50 <= baud;  // within 2 %
  };
  return close_enough(got.input) && close_enough(got.output);
}

LineRates ReadLineRates(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return {};
  return {tio.c_ispeed, tio.c_ospeed};
}

}  // namespace zelvo::platform
