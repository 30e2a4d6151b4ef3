#pragma once

#include <string>

#include "platform/serial/serial_device.h"

namespace zelvo::platform {

// The termios backend: real serial ports and pseudo-terminals.
OpenResult OpenPosixSerialDevice(const std::string& path);

// Sets the rate of both directions, any rate the driver accepts (the standard rates by their
// codes, others as custom rates); false when the driver refuses or rounds it by more than 2 %.
// Kept apart, with ReadLineRates, because the kernel header they need clashes with <termios.h>.
bool SetLineRate(int fd, unsigned baud);

// The rates both directions of the terminal `fd` are set to (0 when they cannot be read).
struct LineRates {
  unsigned input = 0;
  unsigned output = 0;
};
LineRates ReadLineRates(int fd);

}  // namespace zelvo::platform
