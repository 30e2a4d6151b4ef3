#pragma once

#include <string>

#include "platform/serial/serial_device.h"

namespace zelvo::platform {

// The network backend: a serial port served by an RFC 2217 server (ser2net, for instance),
// named as platform/serial/network_port_name.h describes. gensio_serial_device.cpp reaches it
// through the gensio library (telnet with the COM-PORT option over TCP, or over TLS over TCP);
// the same file serves the Windows build (gensio built for mingw-w64).
//
// It keeps the serial-device contract: the open configures 8N1 at 9600 baud without flow
// control on the server's port and fails unless the server confirms it; a rate change is the
// server's SET-BAUDRATE and counts only when the server confirms that very rate; ReadOne waits
// at most 110 ms; a write hands the whole block to the connection within 10 * n + 100 ms;
// PurgeReceive drops what has arrived at this end. DTR and RTS are left to the server's
// configuration (a pty never answers a request for them). The server gives its port to one
// connection at a time, which makes the open exclusive.
//
// With TLS nothing is sent until the server's certificate has verified and names the host.
OpenResult OpenRfc2217SerialDevice(const std::string& name);

}  // namespace zelvo::platform
