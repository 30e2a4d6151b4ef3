#include "link/request_exchange.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "link/frame_codec.h"
#include "link/serial_channel.h"

namespace zelvo {
namespace {

// Replies are taken as they come: a well-formed reply is the answer, whatever its header's
// sequence bits and flag say, with one exception. A reply that comes after its deadline is still
// on the line when the next request waits for its answer, and would be taken for it. So, once the
// box has proved that it echoes the request's number and flag (its last kTrustedRun replies in a
// row did, covering all four numbers, which a box that sends a constant or random number does
// not do), a reply carrying the number of an earlier request that may still be answered (one of
// its attempts went unanswered, and its number has not come round again) is passed over while the
// receive listens on; when nothing else comes in time it is taken after all, and the request's own
// reply is owed in its turn. A reply taken that does not echo, and was not such a late one,
// withdraws the trust. On a clean line no request owes a reply, so nothing is ever passed over,
// whatever the box puts in its headers.
constexpr int kTrustedRun = 4;

// The exchange's module-wide state: one request at a time per process.
struct ExchangeState {
  uint8_t sequence = 0;
  uint8_t flag = kExchangeFlag;
  int echo_run = 0;               // replies in a row, up to kTrustedRun, that echoed
  std::array<uint8_t, 4> owed{};  // per number: attempts that may still be answered late
  uint8_t send[kFrameCapacity] = {};
  uint8_t receive[kFrameCapacity] = {};
  uint8_t kept[kFrameCapacity] = {};
};

ExchangeState& State() {
  static ExchangeState state;
  return state;
}

constexpr int kAttempts = 3;

uint8_t SequenceOf(uint8_t header0) {
  return header0 >> 6;
}

// A complete reply: a header, and as many content bytes as the header announces.
bool WellFormed(const uint8_t* message, int r) {
  return r >= 2 && r - 2 == (message[0] & 7) * 256 + message[1];
}

bool Echoes(uint8_t header0, uint8_t sequence) {
  return (header0 & kExchangeFlag) != 0 && SequenceOf(header0) == sequence;
}

// Whether a well-formed reply is taken for an earlier request's late answer (see above).
bool LooksLate(const ExchangeState& st, uint8_t header0, uint8_t sequence) {
  return st.echo_run >= kTrustedRun && (header0 & kExchangeFlag) != 0 &&
         SequenceOf(header0) != sequence && st.owed[SequenceOf(header0)] > 0;
}

// Receives one reply into the receive buffer; returns its message length, or -1 when no
// well-formed reply came. A reply that looks late is kept while the receive listens on; each one
// settles an owed answer, so the receive listens on at most as often as answers are owed. When
// the kept reply is taken after all, `took_kept` says so.
int ReceiveReply(ExchangeState& st, uint32_t timeout, uint8_t sequence, bool& took_kept) {
  int kept = 0;
  for (;;) {
    const int r = ReceiveFrame(st.receive, kFrameCapacity, timeout);
    if (!WellFormed(st.receive, r)) break;
    if (!LooksLate(st, st.receive[0], sequence)) return r;
    --st.owed[SequenceOf(st.receive[0])];
    if (kept == 0) {
      kept = r;
      std::memcpy(st.kept, st.receive, static_cast<size_t>(kept));
    }
  }
  if (kept == 0) return -1;
  std::memcpy(st.receive, st.kept, static_cast<size_t>(kept));
  took_kept = true;
  return kept;
}

}  // namespace

uint32_t ReplyTimeout(size_t n, uint32_t rate, uint32_t extraMs) {
  if (rate == 0) rate = 1;  // never divide by zero, whatever the port reports
  uint32_t line = (static_cast<uint32_t>(n + 2 + kFrameCapacity) * 10000u) / rate;
  return line + extraMs + 200u;
}

void ResetExchange() {
  ExchangeState& st = State();
  st.sequence = 0;
  st.flag = kExchangeFlag;
  st.echo_run = 0;
  st.owed.fill(0);
}

int Exchange(const uint8_t* content, size_t n, uint8_t* replyOut, size_t capacity,
             uint32_t extraMs) {
  if (SerialChannel::OpenFlag() == 0) return kNotConnected;
  if (n > kMaxRequestContent) return kRequestTooLong;

  ExchangeState& st = State();
  const uint8_t sequence = st.sequence % 4;
  st.send[0] = static_cast<uint8_t>((n >> 8) | (sequence << 6) | st.flag);
  st.send[1] = static_cast<uint8_t>(n & 0xFF);
  ++st.sequence;
  if (n > 0) std::memcpy(st.send + 2, content, n);

  int received = -1;
  bool took_kept = false;
  uint8_t unanswered = 0;
  for (int attempt = 0; attempt < kAttempts && received < 0; ++attempt) {
    SerialChannel::PurgeReceive();
    if (SendFrame(st.send, n + 2) != 0) continue;
    uint32_t timeout = ReplyTimeout(n, SerialChannel::CurrentRate(), extraMs);
    received = ReceiveReply(st, timeout, sequence, took_kept);
    if (received < 0 || took_kept) ++unanswered;
  }
  st.owed[sequence] = unanswered;
  if (received < 0) return kNoValidReply;
  if (!took_kept) {
    st.echo_run = Echoes(st.receive[0], sequence) ? std::min(st.echo_run + 1, kTrustedRun) : 0;
  }

  size_t length = static_cast<size_t>(received - 2);
  if (length > capacity) return kReplyTooLong;
  if (length > 0) std::memcpy(replyOut, st.receive + 2, length);
  return static_cast<int>(length);
}

}  // namespace zelvo
