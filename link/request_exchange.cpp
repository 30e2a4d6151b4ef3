#include "link/request_exchange.h"

#include <array>
#include <cstring>

#include "link/frame_codec.h"
#include "link/serial_channel.h"

namespace zelvo {
namespace {

// The exchange's module-wide state: one request at a time per process.
struct ExchangeState {
  uint8_t sequence = 0;
  uint8_t flag = kExchangeFlag;
  // How the box numbers its replies: the number of its last reply that answered the request's
  // own command with the exchange flag, less the request's number (0 for a box that echoes; a
  // box that counts its replies moves on by one with every reply lost on the line).
  uint8_t offset = 0;
  // Where a retry was answered with a number further on: the offset the box has moved to if it
  // counts its replies (or a late reply's, if not); taken on once two replies in a row, each
  // echoing its command in its first attempt, confirm it.
  int moved_offset = -1;
  int moved_confirmations = 0;
  // The commands whose replies the box has numbered that way, with a number other than 0 (which a
  // box that always sends 0 matches by chance), since the last reply to them that was numbered
  // otherwise.
  std::array<bool, 256> numbered{};
  uint8_t send[kFrameCapacity] = {};
  uint8_t receive[kFrameCapacity] = {};
  uint8_t kept[kFrameCapacity] = {};
};

ExchangeState& State() {
  static ExchangeState state;
  return state;
}

constexpr int kAttempts = 3;
// The most late replies one receive passes over: those of the earlier attempts of the last few
// requests. Each arrives as soon as the box sends it, so they cost no waiting of their own.
constexpr int kMostLateReplies = 8;

uint8_t SequenceOf(uint8_t header0) {
  return header0 >> 6;
}

// A complete reply: a header, and as many content bytes as the header announces.
bool WellFormed(const uint8_t* message, int r) {
  return r >= 2 && r - 2 == (message[0] & 7) * 256 + message[1];
}

// How far a reply's number is ahead of the request's, modulo 4.
int Ahead(uint8_t header0, uint8_t sequence) {
  return (SequenceOf(header0) - sequence) & 3;
}

// Whether a well-formed reply, received in the given attempt, looks like a late answer to an
// earlier request: the box has shown how it numbers the replies to this command, and the reply
// carries the exchange flag and another number than this request could be answered with. That is
// the number the box would give it, or, from a box that counts its replies, one more for every
// earlier attempt whose reply may have been lost. A box that fills the header otherwise is never
// second-guessed.
bool LooksLate(const ExchangeState& st, const uint8_t* message, uint8_t sequence, uint8_t opcode,
               int attempt) {
  if (!st.numbered[opcode] || (message[0] & kExchangeFlag) == 0) return false;
  const int ahead = Ahead(message[0], sequence);
  if (((ahead - st.offset) & 3) <= attempt) return false;
  return st.moved_offset < 0 || ((ahead - st.moved_offset) & 3) > attempt;
}

// Learns from a reply accepted in the given attempt how the box numbers its replies. A number as
// expected, other than 0, shows that the box numbers this command's replies that way (also when
// the reply does not echo the opcode, as LoaderCheck's does not). One further on by no more than
// the earlier attempts may come from a box that counts its replies and has lost some on the line,
// or be a late reply: replies that carry it confirm it. Any other number in a reply that echoes
// this command shows that the box does not number its replies that way; in a late answer to
// another command, taken after all, it tells nothing.
void NoteNumbering(ExchangeState& st, const uint8_t* message, int r, uint8_t sequence,
                   uint8_t opcode, int attempt) {
  const bool echoes_opcode = r > 2 && message[2] == opcode;
  if ((message[0] & kExchangeFlag) == 0) {
    if (echoes_opcode) st.numbered[opcode] = false;
    return;
  }
  const int ahead = Ahead(message[0], sequence);
  const int further = (ahead - st.offset) & 3;
  if (further == 0) {
    st.moved_offset = -1;
    if (SequenceOf(message[0]) != 0) st.numbered[opcode] = true;
  } else if (ahead == st.moved_offset) {
    if (attempt == 0 && echoes_opcode && ++st.moved_confirmations == 2) {
      st.offset = static_cast<uint8_t>(ahead);
      st.moved_offset = -1;
    }
  } else if (further <= attempt) {
    st.moved_offset = ahead;
    st.moved_confirmations = 0;
  } else if (echoes_opcode) {
    st.numbered[opcode] = false;
  }
}

// Receives one reply into the receive buffer; returns its message length, or -1 when no
// well-formed reply came. A reply that looks like an earlier request's late answer is kept
// while the receive listens on for the current one; when nothing better comes in time, the kept
// reply is taken after all, as any other reply would be.
int ReceiveReply(ExchangeState& st, uint32_t timeout, uint8_t sequence, uint8_t opcode,
                 int attempt) {
  int r = ReceiveFrame(st.receive, kFrameCapacity, timeout);
  if (!WellFormed(st.receive, r)) return -1;
  if (!LooksLate(st, st.receive, sequence, opcode, attempt)) return r;
  const int kept = r;
  std::memcpy(st.kept, st.receive, static_cast<size_t>(kept));
  for (int more = 0; more < kMostLateReplies; ++more) {
    r = ReceiveFrame(st.receive, kFrameCapacity, timeout);
    if (!WellFormed(st.receive, r)) break;
    if (!LooksLate(st, st.receive, sequence, opcode, attempt)) return r;
  }
  std::memcpy(st.receive, st.kept, static_cast<size_t>(kept));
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
  st.offset = 0;
  st.moved_offset = -1;
  st.moved_confirmations = 0;
  st.numbered.fill(false);
}

int Exchange(const uint8_t* content, size_t n, uint8_t* replyOut, size_t capacity,
             uint32_t extraMs) {
  if (SerialChannel::OpenFlag() == 0) return kNotConnected;
  if (n > kMaxRequestContent) return kRequestTooLong;

  ExchangeState& st = State();
  const uint8_t sequence = st.sequence % 4;
  const uint8_t opcode = n > 0 ? content[0] : 0;
  st.send[0] = static_cast<uint8_t>((n >> 8) | (sequence << 6) | st.flag);
  st.send[1] = static_cast<uint8_t>(n & 0xFF);
  ++st.sequence;
  if (n > 0) std::memcpy(st.send + 2, content, n);

  int received = -1;
  int attempt = 0;
  for (; attempt < kAttempts && received < 0; ++attempt) {
    SerialChannel::PurgeReceive();
    if (SendFrame(st.send, n + 2) != 0) continue;
    uint32_t timeout = ReplyTimeout(n, SerialChannel::CurrentRate(), extraMs);
    received = ReceiveReply(st, timeout, sequence, opcode, attempt);
  }
  if (received < 0) return kNoValidReply;
  NoteNumbering(st, st.receive, received, sequence, opcode, attempt - 1);

  size_t length = static_cast<size_t>(received - 2);
  if (length > capacity) return kReplyTooLong;
  if (length > 0) std::memcpy(replyOut, st.receive + 2, length);
  return static_cast<int>(length);
}

}  // namespace zelvo
