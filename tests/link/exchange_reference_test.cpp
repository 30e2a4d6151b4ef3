// The request exchange beside a reference written step by step from the protocol's own rules
// (take any reply whose length field agrees; never look at its sequence bits or flag), both run
// on the same scripted boxes on a virtual clock. On a clean line the two must be
// indistinguishable for every way a box may fill its replies' headers: the same bytes written at
// the same moments, the same results, the same time taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "link/request_exchange.h"
#include "link/serial_channel.h"
#include "platform/serial/inprocess_serial_line.h"
#include "platform/serial/port_names.h"
#include "platform/system/tick_clock.h"
#include "tests/support/scripted_peer.h"

namespace zelvo {
namespace {

using testing::Bytes;

// The exchange as the protocol states it: header, purge, send, one receive per attempt, the
// length check, three attempts.
class ReferenceExchange {
 public:
  int operator()(const uint8_t* content, size_t n, uint8_t* replyOut, size_t capacity,
                 uint32_t extraMs) {
    if (SerialChannel::OpenFlag() == 0) return kNotConnected;
    if (n > kMaxRequestContent) return kRequestTooLong;
    uint8_t send[kFrameCapacity];
    send[0] = static_cast<uint8_t>((n >> 8) | ((sequence_ % 4) << 6) | kExchangeFlag);
    send[1] = static_cast<uint8_t>(n & 0xFF);
    ++sequence_;
    std::memcpy(send + 2, content, n);
    uint8_t receive[kFrameCapacity];
    for (int attempt = 0; attempt < 3; ++attempt) {
      SerialChannel::PurgeReceive();
      if (SendFrame(send, n + 2) != 0) continue;
      const uint32_t timeout = ReplyTimeout(n, SerialChannel::CurrentRate(), extraMs);
      const int r = ReceiveFrame(receive, kFrameCapacity, timeout);
      if (r > 0 && r - 2 == (receive[0] & 7) * 256 + receive[1]) {
        if (static_cast<size_t>(r - 2) > capacity) return kReplyTooLong;
        std::memcpy(replyOut, receive + 2, static_cast<size_t>(r - 2));
        return r - 2;
      }
    }
    return kNoValidReply;
  }

 private:
  uint8_t sequence_ = 0;
};

// How a box fills bits 3 to 7 of its replies' first header byte.
enum class Header {
  kEcho,
  kZero,
  kEchoSome,        // echoes 'r' and 'd' only, 0 otherwise
  kCounter,         // the flag and a count of its own replies
  kConstantD0,      // number 3 and the flag, always
  kConstant50,      // number 1 and the flag, always
  kRandom,          // a random number and flag
  kFixedOnFailure,  // echoes, but a failure's reply carries 0x10
};

// What goes wrong on the line: the box's reply to the k-th request it receives (counting from 0,
// retries included) is lost, or comes `delay_ms` late.
struct LineFaults {
  std::set<int> lost;
  std::map<int, uint32_t> late;
};

// A box that works on a request for kWorkMs and then answers, one byte per ms, never two replies
// at once (a reply queued behind another takes its kWorkMs after that one). 'g' reports a failure
// for every fifth sector address it is given.
class HeaderBox : public platform::LinePeer {
 public:
  HeaderBox(Header header, LineFaults faults) : header_(header), faults_(std::move(faults)) {}

  void OnHostBytes(const uint8_t* data, size_t count, uint32_t, uint32_t start) override {
    const Bytes request = testing::Unframed(Bytes(data, data + count));
    if (request.size() < 3) return;
    const int index = received_++;
    const uint8_t opcode = request[2];
    Bytes content = {opcode};
    bool failure = false;
    if (opcode == 'g') {
      failure = request.size() >= 7 && request[6] % 5 == 4;
      content.push_back(failure ? 1 : 0);
    } else if (opcode == 'h') {
      content.insert(content.end(), {0, 1, 2, 3, 4});
    } else if (opcode == 'r') {
      content = {'R'};
    } else if (opcode == 'd') {
      content = {'d', 0, 105, 0, 0, 0, 0, '1', '2', '3', '4', '5', '6', '7', '8'};
    }
    Bytes message = {HeaderBits(request[0], opcode, failure), uint8_t(content.size())};
    message.insert(message.end(), content.begin(), content.end());
    if (faults_.lost.contains(index)) return;
    const uint32_t late = faults_.late.contains(index) ? faults_.late.at(index) : 0;
    const uint32_t at = std::max(start + kWorkMs + late, last_sent_ + kWorkMs);
    const Bytes frame = testing::Framed(message);
    for (size_t i = 0; i < frame.size(); ++i) out_.push_back({at + uint32_t(i), frame[i]});
    last_sent_ = at + static_cast<uint32_t>(frame.size());
  }
  void TakeOutput(std::vector<platform::TimedByte>& out) override {
    out.insert(out.end(), out_.begin(), out_.end());
    out_.clear();
  }

 private:
  uint8_t HeaderBits(uint8_t request0, uint8_t opcode, bool failure) {
    const uint8_t echoed = request0 & 0xD0;
    switch (header_) {
      case Header::kEcho:
        return echoed;
      case Header::kZero:
        return 0;
      case Header::kEchoSome:
        return opcode == 'r' || opcode == 'd' ? echoed : 0;
      case Header::kCounter:
        return static_cast<uint8_t>(0x10 | ((counter_++ & 3) << 6));
      case Header::kConstantD0:
        return 0xD0;
      case Header::kConstant50:
        return 0x50;
      case Header::kRandom:
        return static_cast<uint8_t>(random_() & 0xD0);
      case Header::kFixedOnFailure:
        return failure ? 0x10 : echoed;
    }
    return echoed;
  }

  static constexpr uint32_t kWorkMs = 20;
  Header header_;
  LineFaults faults_;
  uint32_t last_sent_ = 0;
  int received_ = 0;
  uint8_t counter_ = 0;
  std::mt19937 random_{7};
  std::vector<platform::TimedByte> out_;
};

// A mixed run of requests: the commands of an update, a few identity reads, failing erases.
std::vector<Bytes> Requests() {
  std::vector<Bytes> requests;
  for (uint8_t i = 0; i < 120; ++i) {
    switch (i % 6) {
      case 0:
        requests.push_back({'g', 0x01, 0x04, 0x00, i});
        break;
      case 3:
        requests.push_back({'r'});
        break;
      case 5:
        requests.push_back({'d'});
        break;
      default:
        requests.push_back({'h', 0x01, 0x04, 0x00, i, 0x00, 0x04, 1, 2, 3, 4});
    }
  }
  return requests;
}

struct Outcome {
  std::vector<std::pair<uint32_t, Bytes>> writes;  // each frame the host wrote, with its tick
  std::vector<Bytes> results;                      // each request's result code and reply
  uint32_t elapsed = 0;
};

// Runs the requests over `exchange` against a fresh box on a fresh line at 115200 baud.
template <typename ExchangeFn>
Outcome RunRequests(Header header, const LineFaults& faults, ExchangeFn exchange) {
  platform::VirtualClock clock(1000);
  platform::ScopedTickSource ticks(clock);
  HeaderBox box(header, faults);
  platform::InProcessSerialLine line(box);
  line.Register(platform::DevicePathForPortName("\\\\.\\COM1"));
  EXPECT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  EXPECT_EQ(SerialChannel::SetRate(115200), 0);
  ResetExchange();
  SerialChannel::SetOpenFlag(1);
  line.ClearLog();
  const uint32_t start = clock.Now();
  Outcome run;
  for (const Bytes& request : Requests()) {
    uint8_t reply[kFrameCapacity];
    const int rc = exchange(request.data(), request.size(), reply, sizeof reply, 10);
    Bytes result = {static_cast<uint8_t>(rc & 0xFF), static_cast<uint8_t>((rc >> 8) & 0xFF)};
    if (rc > 0) result.insert(result.end(), reply, reply + rc);
    run.results.push_back(result);
  }
  run.elapsed = clock.Now() - start;
  for (const auto& w : line.writes()) run.writes.emplace_back(w.tick, w.bytes);
  CloseLink();
  SerialChannel::ClosePort();
  return run;
}

struct HeaderCase {
  const char* name;
  Header header;
};

const HeaderCase kAllBoxes[] = {{"echo", Header::kEcho},
                                {"zero", Header::kZero},
                                {"echo_some", Header::kEchoSome},
                                {"counter", Header::kCounter},
                                {"constant_D0", Header::kConstantD0},
                                {"constant_50", Header::kConstant50},
                                {"random", Header::kRandom},
                                {"fixed_on_failure", Header::kFixedOnFailure}};

class ExchangeReferenceTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ExchangeReferenceTest, OnACleanLineEveryBoxIsServedExactlyAsTheReferenceServesIt) {
  const Outcome reference = RunRequests(GetParam().header, {}, ReferenceExchange());
  const Outcome real = RunRequests(GetParam().header, {}, Exchange);
  ASSERT_EQ(reference.writes.size(), Requests().size()) << "each request is sent once";
  EXPECT_EQ(real.writes, reference.writes) << "the same bytes at the same moments";
  EXPECT_EQ(real.results, reference.results);
  EXPECT_EQ(real.elapsed, reference.elapsed);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ExchangeReferenceTest, ::testing::ValuesIn(kAllBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// Lost and late replies all over the line (a late one 600 to 800 ms late, arriving while the
// retry waits), so that every sequence number has a request that owes a reply at some point. Before
// the first fault the echoing box has echoed a run of requests.
LineFaults FaultyLine() {
  LineFaults faults;
  for (int i = 10; i < 120; i += 13) faults.lost.insert(i);
  for (int i = 17; i < 120; i += 17) faults.late[i] = 600 + 100 * static_cast<uint32_t>(i % 3);
  return faults;
}

TEST(ExchangeReference, BoxesThatDoNotEchoAreServedAsTheReferenceServesThemOnAFaultyLineToo) {
  for (Header header : {Header::kZero, Header::kEchoSome, Header::kConstantD0, Header::kConstant50,
                        Header::kCounter}) {
    SCOPED_TRACE(static_cast<int>(header));
    const Outcome reference = RunRequests(header, FaultyLine(), ReferenceExchange());
    const Outcome real = RunRequests(header, FaultyLine(), Exchange);
    EXPECT_EQ(real.writes, reference.writes);
    EXPECT_EQ(real.results, reference.results);
    EXPECT_EQ(real.elapsed, reference.elapsed);
  }
}

TEST(ExchangeReference, AnEchoingBoxGetsEachLateReplyPassedOverAndEveryAnswerRight) {
  const LineFaults faults = FaultyLine();
  const Outcome reference = RunRequests(Header::kEcho, faults, ReferenceExchange());
  const Outcome real = RunRequests(Header::kEcho, faults, Exchange);
  const Outcome clean = RunRequests(Header::kEcho, {}, Exchange);
  // Every request gets its own reply: the results are those of a clean line.
  EXPECT_EQ(real.results, clean.results);
  EXPECT_NE(reference.results, clean.results) << "the reference takes late replies for others";
  // Each lost or late reply costs at most one retry and its wait, and nothing else: a reply
  // passed over is followed at once by the one it stood in front of, unless that one was lost
  // too; then the receive listens on for one timeout and takes the reply it passed over.
  EXPECT_LE(real.writes.size(), clean.writes.size() + faults.lost.size() + faults.late.size());
  uint32_t bound = clean.elapsed;
  for (size_t i = 0; i < faults.lost.size(); ++i) bound += ReplyTimeout(11, 115200, 10) + 220;
  for (const auto& [index, late_ms] : faults.late) bound += late_ms + 60;
  EXPECT_LE(real.elapsed, bound);
}

// Figures for every box on the faulty line: the time taken and the answers that belong to another
// request, beside the reference's. No box gets more wrong answers than the reference gives it.
TEST(ExchangeReference, OnAFaultyLineNoBoxGetsMoreWrongAnswersThanFromTheReference) {
  for (const HeaderCase& box : kAllBoxes) {
    const Outcome clean = RunRequests(box.header, {}, Exchange);
    const Outcome reference = RunRequests(box.header, FaultyLine(), ReferenceExchange());
    const Outcome real = RunRequests(box.header, FaultyLine(), Exchange);
    auto wrong = [&clean](const Outcome& run) {
      size_t count = 0;
      for (size_t i = 0; i < run.results.size(); ++i) count += run.results[i] != clean.results[i];
      return count;
    };
    std::printf(
        "[faulty line, %-16s] reference %5u ms, %2zu wrong, %zu sends; exchange %5u ms, "
        "%2zu wrong, %zu sends\n",
        box.name, reference.elapsed, wrong(reference), reference.writes.size(), real.elapsed,
        wrong(real), real.writes.size());
    EXPECT_LE(wrong(real), wrong(reference)) << box.name;
  }
}

}  // namespace
}  // namespace zelvo
