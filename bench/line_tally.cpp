/*
 * Measures link traffic for the benchmark through the process's line tracer. Writes arrive as
 * encoded request frames; received frames arrive decoded and are encoded again to size them. For
 * each request answered by a frame, the tally records the elapsed time less the line time and the
 * processing time as the excess. The callback keeps the state of the one outstanding request,
 * which a reply or a failed receive clears.
 */
#include "bench/line_tally.h"

#include <chrono>
#include <vector>

#include "link/frame_codec.h"
#include "link/line_trace.h"

namespace zelvo::bench {
namespace {

// The steady clock never goes back; only differences of its values are used.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Example: a 3-byte message with one DLE and a check byte that is not DLE gives 2 + 4 + 2 + 1 = 9
// bytes.
size_t EncodedFrameSize(const uint8_t* message, size_t n) {
  size_t size = 2;  // DLE STX
  uint8_t check = 0;
  for (size_t i = 0; i < n; ++i) {
    size += message[i] == kDle ? 2 : 1;
    check ^= message[i];
  }
  size += 2;                      // DLE ETX
  // The check byte is the XOR of all message bytes.
  size += check == kDle ? 2 : 1;  // the check byte, doubled when it is DLE
  return size;
}

namespace {

// The first `count` message bytes of an encoded frame (DLE STX, then the message with every DLE
// doubled); fewer when the frame ends before.
std::vector<uint8_t> MessageStart(const uint8_t* frame, size_t n, size_t count) {
  std::vector<uint8_t> message;
  // Starts at 2, past DLE STX, and folds each doubled DLE back into one byte.
  for (size_t i = 2; i < n && message.size() < count; ++i) {
    if (frame[i] == kDle) {
      // A DLE followed by anything but DLE, or at the very end, ends the message.
      if (i + 1 >= n || frame[i + 1] != kDle) break;  // DLE ETX: the frame has ended
      ++i;
    }
    message.push_back(frame[i]);
  }
  return message;
}

}  // namespace

uint8_t RequestOpcode(const uint8_t* frame, size_t n) {
  // Header (2 bytes), then the opcode.
  std::vector<uint8_t> message = MessageStart(frame, n, 3);
  // A frame too short gives 0, the same as an opcode of 0.
  return message.size() == 3 ? message[2] : 0;
}

uint64_t RequestFlashBytes(const uint8_t* frame, size_t n) {
  // Header, opcode, address (4 bytes), count (2 bytes, big-endian).
  std::vector<uint8_t> message = MessageStart(frame, n, 9);
  if (message.size() != 9 || (message[2] != 'h' && message[2] != 'e')) return 0;
  // The count is big-endian: bytes 0x01, 0x00 give 256.
  return uint64_t{message[7]} << 8 | message[8];
}

uint64_t LineTimeUs(uint64_t bytes, uint32_t rate) {
  if (rate == 0) return 0;
  // Ten bits per byte, truncated to whole microseconds: 1200 bytes at 9600 baud give 1200 × 10 ×
  // 1,000,000 / 9600 = 1,250,000 µs.
  return bytes * 10 * 1'000'000 / rate;
}

uint64_t LineFloorUs(const LineCounts& counts, uint32_t rate, uint32_t processing_ms_per_request,
                     uint32_t processing_us_per_flash_byte) {
  return LineTimeUs(counts.total_bytes(), rate) +
         counts.host_writes * uint64_t{processing_ms_per_request} * 1000 +
         counts.flash_bytes * processing_us_per_flash_byte;
}

ScopedLineTally::ScopedLineTally(uint32_t rate, uint32_t processing_ms,
                                 uint32_t processing_us_per_byte)
    : rate_(rate), processing_ms_(processing_ms), processing_us_per_byte_(processing_us_per_byte) {
  // The callback holds `this`; copying is deleted, and Stop or the destructor removes the callback
  // before the object goes away.
  SetLineTracer([this](const LineTraceEvent& event) {
    int64_t now_us = NowUs();
    switch (event.kind) {
      case LineTraceEvent::Kind::kWrite:
        ++counts_.host_writes;
        counts_.host_bytes += event.bytes.size();
        // A second write before a reply replaces the waiting request, and the first one gets no
        // excess entry.
        request_written_us_ = now_us;
        request_bytes_ = event.bytes.size();
        request_opcode_ = RequestOpcode(event.bytes.data(), event.bytes.size());
        request_flash_bytes_ = RequestFlashBytes(event.bytes.data(), event.bytes.size());
        counts_.flash_bytes += request_flash_bytes_;
        break;
      case LineTraceEvent::Kind::kFrameReceived: {
        size_t reply_bytes = EncodedFrameSize(event.bytes.data(), event.bytes.size());
        ++counts_.reply_frames;
        counts_.reply_bytes += reply_bytes;
        // A frame with no request waiting is counted but adds no excess. Example: a 20-byte
        // request and a 30-byte reply at 9600 baud expect 52,083 + 2,000 µs with no flash bytes;
        // the excess may be negative.
        if (request_bytes_ != 0) {
          int64_t expected = static_cast<int64_t>(LineTimeUs(request_bytes_ + reply_bytes, rate_) +
                                                  uint64_t{processing_ms_} * 1000 +
                                                  request_flash_bytes_ * processing_us_per_byte_);
          counts_.excess_us.push_back(now_us - request_written_us_ - expected);
          counts_.excess_opcodes.push_back(request_opcode_);
        }
        request_bytes_ = 0;
        break;
      }
      case LineTraceEvent::Kind::kReceiveFailed:
        ++counts_.failed_receives;
        // Dropping the waiting request keeps the next frame from being measured against it.
        request_bytes_ = 0;
        break;
    }
  });
}

ScopedLineTally::~ScopedLineTally() {
  Stop();
}

void ScopedLineTally::Stop() {
  // Guarded by running_, so a destructor after Stop does not remove a tracer that a later tally
  // installed.
  if (running_) SetLineTracer(nullptr);
  running_ = false;
}

}  // namespace zelvo::bench
