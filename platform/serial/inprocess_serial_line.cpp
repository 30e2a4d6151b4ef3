/*
 * A serial line that lives inside the process: Open hands out a Device as the host end, which
 * passes each write to the LinePeer and reads the peer's timed bytes through the line's pending_
 * queue. Device keeps no state but a failure flag and a reference to the line, so rate, faults,
 * logs and pending bytes all live in the line, which must outlive any Device it opened. Register
 * makes Open reachable by path. Only one Device is open at a time, and destroying it lets the next
 * Open succeed. Reads sleep on Ticks() until a byte's arrival tick, waiting no longer than
 * kReadBoundMs.
 */
#include "platform/serial/inprocess_serial_line.h"

#include "platform/system/tick_clock.h"

namespace zelvo::platform {

class InProcessSerialLine::Device final : public SerialDevice {
 public:
  explicit Device(InProcessSerialLine& line) : line_(line) {}
  // Clearing open_ is what lets the next Open through instead of answering busy.
  ~Device() override { line_.open_ = false; }

  bool SetRate(uint32_t baud) override {
    if (line_.unplugged_ || line_.refused_rates_.contains(baud)) return false;
    line_.rate_ = baud;
    return true;
  }

  long Write(const uint8_t* data, size_t count) override {
    if (line_.unplugged_) {
      failed_ = true;
      return -1;
    }
    size_t taken = count;
    // Each of the next short_writes_ non-empty writes loses its last byte, for example
    // ShortenWrites(2) and three 5-byte writes take 4, 4 and 5 bytes; an empty write does not use
    // one up.
    if (line_.short_writes_ > 0 && count > 0) {
      --line_.short_writes_;
      taken = count - 1;
    }
    uint32_t now = TickCount();
    line_.writes_.push_back({now, line_.rate_, std::vector<uint8_t>(data, data + taken)});
    // The peer sees only the bytes taken, at the rate set now and starting at this tick, matching
    // what the log records.
    line_.peer_->OnHostBytes(data, taken, line_.rate_, now);
    return static_cast<long>(taken);
  }

  Read ReadOne(uint8_t& byte) override {
    // A failure sticks until ClearError, even after Replug, as a real port's error state does.
    if (line_.unplugged_ || failed_) {
      failed_ = true;
      return Read::kFailed;
    }
    Fetch();
    uint32_t now = TickCount();
    if (!line_.pending_.empty()) {
      // The unsigned difference read as signed survives tick wrap: due at 5 with now 10 gives -5,
      // so 0 and an immediate byte; due at 40 with now 10 gives a 30-tick sleep if that is within
      // the bound.
      uint32_t wait = line_.pending_.front().tick - now;
      if (static_cast<int32_t>(wait) <= 0) wait = 0;
      if (wait <= kReadBoundMs) {
        if (wait > 0) Ticks().Sleep(wait);
        byte = line_.pending_.front().byte;
        line_.pending_.pop_front();
        return Read::kByte;
      }
    }
    // A byte due later than the bound stays queued and the read costs the full bound, like a port
    // timeout.
    Ticks().Sleep(kReadBoundMs);
    return Read::kNothing;
  }

  bool ClearError() override {
    if (line_.unplugged_) return false;
    failed_ = false;
    return true;
  }

  void PurgeReceive() override {
    ++line_.purges_;
    Fetch();
    uint32_t now = TickCount();
    // Only bytes that have already arrived are dropped; those due later are still on the line and
    // stay.
    while (!line_.pending_.empty() &&
           static_cast<int32_t>(line_.pending_.front().tick - now) <= 0) {
      line_.pending_.pop_front();
    }
  }

 private:
  void Fetch() {
    std::vector<TimedByte> fresh;
    line_.peer_->TakeOutput(fresh);
    line_.pending_.insert(line_.pending_.end(), fresh.begin(), fresh.end());
  }

  InProcessSerialLine& line_;
  bool failed_ = false;
};

InProcessSerialLine::~InProcessSerialLine() {
  Unregister();
}

void InProcessSerialLine::Register(const std::string& path) {
  Unregister();
  path_ = path;
  // The opener captures this, which is why the destructor unregisters before the line goes away.
  RegisterInProcessDevice(path, [this] { return Open(); });
}

void InProcessSerialLine::Unregister() {
  if (!path_.empty()) UnregisterInProcessDevice(path_);
  path_.clear();
}

OpenResult InProcessSerialLine::Open() {
  OpenResult result;
  if (open_error_ != OpenError::kNone) {
    result.error = open_error_;
    result.detail = DescribeOpenError(open_error_);
    return result;
  }
  // A fault set by FailOpens wins over busy and unplugged; unplugged wins over busy.
  if (open_ || unplugged_) {
    result.error = unplugged_ ? OpenError::kNotFound : OpenError::kBusy;
    result.detail = DescribeOpenError(result.error);
    return result;
  }
  open_ = true;
  ++opens_;
  // Each open starts again at 9600 baud, whatever the previous Device set.
  rate_ = 9600;
  // Whatever arrived while nobody listened is gone.
  pending_.clear();
  // Output the peer produced while the line was closed is taken and thrown away, so the first read
  // sees only bytes sent after this open.
  std::vector<TimedByte> stale;
  peer_->TakeOutput(stale);
  result.device = std::make_unique<Device>(*this);
  return result;
}

std::vector<uint8_t> InProcessSerialLine::WrittenBytes() const {
  std::vector<uint8_t> all;
  for (const Write& w : writes_) all.insert(all.end(), w.bytes.begin(), w.bytes.end());
  return all;
}

void InProcessSerialLine::ClearLog() {
  writes_.clear();
  purges_ = 0;
  // Faults and pending bytes are left as they are; only the record of what the host did is reset.
  opens_ = 0;
}

}  // namespace zelvo::platform
