#pragma once

#include <string>

#include "platform/serial/serial_device.h"

namespace zelvo::platform {

// Opens a serial device of the operating system by its path or name: a termios device on
// POSIX systems (posix_serial_device.cpp), a COM port such as "\\.\COM1" on Windows
// (win32_serial_device.cpp). The build links exactly one of them.
OpenResult OpenNativeSerialDevice(const std::string& path);

}  // namespace zelvo::platform
