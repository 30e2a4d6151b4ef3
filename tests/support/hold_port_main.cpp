// zelvo-hold-port: opens a serial port as the link does and holds it, so that a test can see
// what another program meets on a port that is in use. Prints "held" once the port is open,
// then keeps it for the given seconds (default 30) and exits 0; exits 1 when it cannot open it.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "platform/serial/port_names.h"
#include "platform/serial/serial_device.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: zelvo-hold-port <port> [seconds]\n";
    return 2;
  }
  const int seconds = argc > 2 ? std::stoi(argv[2]) : 30;
  zelvo::platform::OpenResult opened =
      zelvo::platform::OpenSerialDevice(zelvo::platform::DevicePathForPortName(argv[1]));
  if (!opened.device) {
    std::cout << "not held: " << opened.detail << std::endl;
    return 1;
  }
  std::cout << "held" << std::endl;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return 0;
}
