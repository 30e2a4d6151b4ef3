/*
 * Keeps the process's one serial port and its settings in a static state that every call below
 * reads or changes. Open fills it, while ClosePort and CloseLink empty it. Reads and writes mark
 * the port lost when the device cannot clear its error. A stop check installed by SetStopCheck
 * cuts short writes, read waits and busy waits. The open flag is kept apart from the port:
 * CloseLink closes only while the flag is set, whereas ClosePort ignores it.
 */
#include "link/serial_channel.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "link/line_trace.h"
#include "platform/serial/port_names.h"
#include "platform/system/tick_clock.h"

namespace zelvo {
namespace {

// The process's one serial port channel.
struct ChannelState {
  std::unique_ptr<platform::SerialDevice> port;
  uint32_t current_rate = 9600;
  int open_flag = 0;
  bool lost = false;  // the port has gone (see PortLost)
  platform::OpenError last_open_error = platform::OpenError::kNone;
  std::string last_open_detail;
};

ChannelState& Channel() {
  static ChannelState state;
  return state;
}

std::function<bool()>& StopCheck() {
  static std::function<bool()> check;
  return check;
}

// Longest single sleep of a busy wait, so that a wait never overshoots by much.
constexpr uint32_t kBusyWaitSliceMs = 5;

}  // namespace

namespace SerialChannel {

int Open(const std::string& name) {
  ChannelState& ch = Channel();
  if (ch.port) {
    // The one channel already holds a port: a second open is refused like any busy port.
    ch.last_open_error = platform::OpenError::kBusy;
    ch.last_open_detail = platform::DescribeOpenError(ch.last_open_error);
    return kPortUnavailable;
  }
  platform::OpenResult opened = platform::OpenSerialDevice(platform::DevicePathForPortName(name));
  ch.last_open_error = opened.error;
  ch.last_open_detail = opened.detail;
  if (!opened.device) return kPortUnavailable;
  ch.port = std::move(opened.device);
  ch.lost = false;
  // Each newly opened port is recorded at 9600, whatever rate the previous port had.
  ch.current_rate = 9600;
  return 0;
}

void ClosePort() {
  Channel().port.reset();
  Channel().lost = false;
}

int SetRate(uint32_t rate) {
  ChannelState& ch = Channel();
  if (!ch.port) return kPortUnavailable;
  // A rate of 0 is no line speed (a box that confirms it is broken); the exchange divides by the
  // current rate, so it is refused and never recorded.
  if (rate == 0) return kPortUnavailable;
  // The rate is recorded before the device accepts it, so after a refusal CurrentRate still
  // reports the refused rate.
  ch.current_rate = rate;
  return ch.port->SetRate(rate) ? 0 : kPortUnavailable;
}

int Write(const uint8_t* bytes, size_t count) {
  ChannelState& ch = Channel();
  if (!ch.port || StopRequested()) return kWriteFailed;
  TraceLine(LineTraceEvent::Kind::kWrite, bytes, count, 0);
  long written = ch.port->Write(bytes, count);
  if (written < 0) {
    // Only a failed write whose error cannot be cleared marks the port lost; a short write just
    // fails.
    if (!ch.port->ClearError()) ch.lost = true;
    return kWriteFailed;
  }
  return static_cast<size_t>(written) == count ? 0 : kWriteFailed;
}

int ReadByte(uint32_t timeoutMs, uint8_t& byte) {
  ChannelState& ch = Channel();
  if (!ch.port) return kPortFailed;
  using Read = platform::SerialDevice::Read;
  // A byte already waiting is returned without reading the clock; only an empty port starts the
  // wait.
  if (ch.port->ReadOne(byte) == Read::kByte) return 0;
  uint32_t start = platform::TickCount();
  for (;;) {
    if (!ch.port->ClearError()) {
      ch.lost = true;
      return kPortFailed;
    }
    // The wait ends only once more than timeoutMs ticks have passed, so a timeout of 0 still polls
    // until the tick moves; unsigned subtraction keeps this right across the counter's wrap.
    if (platform::TickCount() - start > timeoutMs || StopRequested()) return kReadTimeout;
    if (ch.port->ReadOne(byte) == Read::kByte) return 0;
  }
}

void PurgeReceive() {
  ChannelState& ch = Channel();
  if (ch.port) ch.port->PurgeReceive();
}

int OpenFlag() {
  return Channel().open_flag;
}
void SetOpenFlag(int flag) {
  Channel().open_flag = flag;
}
uint32_t CurrentRate() {
  return Channel().current_rate;
}
bool PortIsOpen() {
  return Channel().port != nullptr;
}
bool PortLost() {
  return Channel().lost;
}
platform::OpenError LastOpenError() {
  return Channel().last_open_error;
}
const std::string& LastOpenDetail() {
  return Channel().last_open_detail;
}

}  // namespace SerialChannel

void SetStopCheck(std::function<bool()> check) {
  StopCheck() = std::move(check);
}

bool StopRequested() {
  const std::function<bool()>& check = StopCheck();
  return check && check();
}

void CloseLink() {
  ChannelState& ch = Channel();
  if (ch.open_flag != 0) {
    ch.port.reset();
    ch.lost = false;
    ch.open_flag = 0;
  }
}

void BusyWait(uint32_t ms) {
  platform::TickSource& ticks = platform::Ticks();
  uint32_t start = ticks.Now();
  for (;;) {
    // Unsigned subtraction keeps elapsed right across the tick wrap, and each sleep is capped at 5
    // ms so a stop request is noticed soon: a 12 ms wait sleeps 5, 5, then 2.
    uint32_t elapsed = ticks.Now() - start;
    if (elapsed >= ms || StopRequested()) return;
    uint32_t left = ms - elapsed;
    ticks.Sleep(left < kBusyWaitSliceMs ? left : kBusyWaitSliceMs);
  }
}

std::string PortDeviceName(int portIndex) {
  char name[32];
  // Index 0 gives COM1, index 3 gives COM4.
  std::snprintf(name, sizeof name, "\\\\.\\COM%i", portIndex + 1);
  return name;
}

uint32_t RateForSpeedIndex(int speedIndex) {
  // Only indices 1 to 4 read SpeedTable; index 0 and anything out of range give 9600.
  return speedIndex >= 1 && speedIndex <= 4 ? SpeedTable[speedIndex] : 9600;
}

}  // namespace zelvo
