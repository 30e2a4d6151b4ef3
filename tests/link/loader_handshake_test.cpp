/*
 * These tests run OpenLoaderLink against the BoxFixture's scripted box on a virtual clock. The
 * first argument picks the port and the second indexes SpeedTable, where 4 is 115200 in these
 * tests. The handshake wakes and pings the box at the wanted rate first. Failing that, it searches
 * SpeedTable from the bottom, sends a set-speed request at the rate that answered, and finishes
 * with a final ping at the new rate. The tests check each write with its rate, the requests the
 * box understood, the resulting port rate and open flag, the return codes, and that every failure
 * leaves the port closed.
 */
#include "link/loader_handshake.h"

#include <gtest/gtest.h>

#include "link/request_exchange.h"
#include "link/serial_channel.h"
#include "tests/support/box_fixture.h"
#include "tests/support/scripted_peer.h"

namespace zelvo {
namespace {

using testing::Bytes;

class LoaderHandshakeTest : public testing::BoxFixture {
 protected:
  // (opcode, rate) of every request the box understood.
  std::vector<std::pair<uint8_t, uint32_t>> Understood() const {
    std::vector<std::pair<uint8_t, uint32_t>> seen;
    for (const auto& r : box_.requests()) seen.push_back({r.opcode, r.baud});
    return seen;
  }
  // (bytes, rate) of every write on the line.
  std::vector<std::pair<Bytes, uint32_t>> Written() const {
    std::vector<std::pair<Bytes, uint32_t>> seen;
    for (const auto& w : line_.writes()) seen.push_back({w.bytes, w.baud});
    return seen;
  }
  // These wake-up bytes precede each ping at a given rate, but not the final ping.
  static inline const Bytes kWake = {0xDB, 0xDE};
  // This is the exact ping frame the host writes. The box logs it as opcode 0x01.
  static inline const Bytes kPing = {0x10, 0x02, 0x00, 0x01, 0x01, 0x10, 0x03, 0x00};
};

// The box already listens at the wanted rate, so the first ping answers and no set-speed request
// is sent.
TEST_F(LoaderHandshakeTest, LoaderAtTheWantedRateAnswersTheFirstPingAndNoSpeedIsSet) {
  box_.set_listen_rate(115200);
  ASSERT_EQ(OpenLoaderLink(0, 4), 0);
  EXPECT_EQ(Understood(), (std::vector<std::pair<uint8_t, uint32_t>>{{0x01, 115200}}));
  EXPECT_EQ(Written(), (std::vector<std::pair<Bytes, uint32_t>>{{kWake, 115200}, {kPing, 115200}}));
  EXPECT_EQ(SerialChannel::OpenFlag(), 1);
  EXPECT_EQ(SerialChannel::CurrentRate(), 115200u);

  // The first request of the connection: sequence 0, exchange flag set.
  uint8_t reply[1500];
  const uint8_t check[] = {'r'};
  ASSERT_GE(Exchange(check, 1, reply, sizeof reply, 10), 0);
  EXPECT_EQ(box_.requests().back().header0, 0x10);
}

TEST_F(LoaderHandshakeTest, LoaderAt38400IsFoundAndMovedTo115200) {
  box_.set_listen_rate(38400);
  ASSERT_EQ(OpenLoaderLink(0, 4), 0);
  // The set-speed request is written at the rate where the loader was found (38400), and its
  // payload names the new rate.
  const Bytes set_speed_115200 = {0x10, 0x02, 0x00, 0x05, 0x03, 0x00,
                                  0x01, 0xC2, 0x00, 0x10, 0x03, 0xC5};
  EXPECT_EQ(Written(), (std::vector<std::pair<Bytes, uint32_t>>{
                           {kWake, 115200},
                           {kPing, 115200},  // the wanted rate first
                           {kWake, 9600},
                           {kPing, 9600},  // then the search from the bottom
                           {kWake, 19200},
                           {kPing, 19200},
                           {kWake, 38400},
                           {kPing, 38400},  // found
                           {set_speed_115200, 38400},
                           {kPing, 115200}}));  // the final ping, without wake-up bytes
  EXPECT_EQ(box_.listen_rate(), 115200u);
  EXPECT_EQ(SerialChannel::CurrentRate(), 115200u);
  EXPECT_EQ(SerialChannel::OpenFlag(), 1);
}

// A port that refuses 115200 lowers the wanted rate to 57600. The ping at 115200 writes nothing,
// and the 9600 ping goes unheard. So index 0 is the ping heard at 19200 and index 1 is the
// set-speed request, whose four payload bytes hold the rate most significant first (0x0000E100 is
// 57600).
TEST_F(LoaderHandshakeTest, PortThatRefuses115200IsNeverSearchedThere) {
  line_.RefuseRate(115200);
  box_.set_listen_rate(19200);
  ASSERT_EQ(OpenLoaderLink(0, 4), 0);
  ASSERT_FALSE(box_.requests().empty());
  const auto& set_speed = box_.requests()[1];
  EXPECT_EQ(set_speed.opcode, 0x03);
  EXPECT_EQ(set_speed.payload, (Bytes{0x00, 0x00, 0xE1, 0x00})) << "lowered to 57600";
  EXPECT_EQ(SerialChannel::CurrentRate(), 57600u);
}

TEST_F(LoaderHandshakeTest, SilentBoxGivesNoValidReplyAfterTryingEveryRateTheSearchMayUse) {
  line_.RefuseRate(115200);
  box_.faults().silent = true;
  EXPECT_EQ(OpenLoaderLink(0, 4), kNoValidReply);
  std::vector<uint32_t> ping_rates;
  for (const auto& w : line_.writes()) {
    if (w.bytes == kPing) ping_rates.push_back(w.baud);
  }
  // The lowered wanted rate is tried first, then the search runs 9600, 19200, 38400 and 57600, and
  // 115200 is skipped every time.
  EXPECT_EQ(ping_rates, (std::vector<uint32_t>{57600, 9600, 19200, 38400, 57600}));
  EXPECT_FALSE(SerialChannel::PortIsOpen());
  EXPECT_FALSE(line_.is_open());
}

// The port takes the rate the loader's reply confirms, even when that differs from the rate
// requested.
TEST_F(LoaderHandshakeTest, PortFollowsTheRateTheLoaderConfirms) {
  box_.faults().confirm_rate = 57600;
  ASSERT_EQ(OpenLoaderLink(0, 4), 0);
  EXPECT_EQ(SerialChannel::CurrentRate(), 57600u);
  EXPECT_EQ(line_.rate(), 57600u);
}

TEST_F(LoaderHandshakeTest, SetSpeedReplyOfAnotherLengthFailsAndClosesThePort) {
  // A set-speed reply that is one byte shorter or one byte longer both fail. Each failure closes
  // the port and clears the open flag.
  for (int length : {6, 8}) {
    box_.set_listen_rate(9600);
    box_.faults().setspeed_reply_length = length;
    EXPECT_EQ(OpenLoaderLink(0, 4), kPortUnavailable) << length;
    EXPECT_FALSE(line_.is_open());
    EXPECT_EQ(SerialChannel::OpenFlag(), 0);
  }
}

// The handshake's timing against a silent box, on a port that refuses 38400: every ping comes
// 300 ms after its wake-up bytes, and its reply is given up 330 ms later (200 ms for the reply,
// after the port's first empty read of 110 ms, in reads of 110 ms). A try at a rate the port
// refuses writes nothing but still pauses its 300 ms.
TEST_F(LoaderHandshakeTest, TimelineOfASearchThatFindsNothing) {
  box_.faults().silent = true;
  line_.RefuseRate(38400);
  const uint32_t start = clock_.Now();
  EXPECT_EQ(OpenLoaderLink(0, 4), kNoValidReply);
  const uint32_t end = clock_.Now();
  struct At {
    uint32_t ms;
    Bytes bytes;
    uint32_t baud;
    bool operator==(const At&) const = default;
  };
  std::vector<At> written;
  for (const auto& w : line_.writes()) written.push_back({w.tick - start, w.bytes, w.baud});
  // Each rate takes 630 ms: the ping comes 300 ms after the wake-up bytes, and it is given up 330
  // ms after that. The refused 38400 writes nothing but still costs its 300 ms pause (1890 to
  // 2190). The search ends with 115200 again, so the wanted rate is tried twice.
  const std::vector<At> expected = {
      {0, kWake, 115200},    {300, kPing, 115200},  // the wanted rate first
      {630, kWake, 9600},    {930, kPing, 9600},    // then the search
      {1260, kWake, 19200},  {1560, kPing, 19200},  // 38400 refused: 1890 to 2190
      {2190, kWake, 57600},  {2490, kPing, 57600},  //
      {2820, kWake, 115200}, {3120, kPing, 115200}};
  EXPECT_EQ(written, expected);
  // The last ping at 3120 plus its 330 ms wait gives 3450.
  EXPECT_EQ(end - start, 3450u);
  EXPECT_FALSE(line_.is_open());
}

TEST_F(LoaderHandshakeTest, UnansweredFinalPingGivesThreeAndClosesThePort) {
  box_.faults().no_final_ping = true;
  // When every step succeeds except the final ping, the call returns its own code,
  // kFinalPingFailed, and still closes the port.
  EXPECT_EQ(OpenLoaderLink(0, 4), kFinalPingFailed);
  EXPECT_FALSE(line_.is_open());
  EXPECT_EQ(SerialChannel::OpenFlag(), 0);
}

TEST_F(LoaderHandshakeTest, PortThatCannotBeOpenedGivesPortUnavailable) {
  // The kind of open failure is kept and can be read back through LastOpenError.
  line_.FailOpens(platform::OpenError::kPermission);
  EXPECT_EQ(OpenLoaderLink(0, 4), kPortUnavailable);
  EXPECT_EQ(SerialChannel::LastOpenError(), platform::OpenError::kPermission);
  // The port at index 1 has no line behind it, so opening it fails too.
  EXPECT_EQ(OpenLoaderLink(1, 4), kPortUnavailable) << "COM2 is wired to nothing";
}

TEST_F(LoaderHandshakeTest, ConnectsAtEveryWantedSpeedFromALoaderAtAnySpeed) {
  // All 25 pairs of loader rate and wanted rate are tried. CloseLink between pairs makes each
  // handshake start from a closed link, and afterwards both the port and the box must sit at the
  // wanted rate.
  for (int from = 0; from < 5; ++from) {
    for (int to = 0; to < 5; ++to) {
      box_.set_listen_rate(SpeedTable[from]);
      ASSERT_EQ(OpenLoaderLink(0, to), 0) << SpeedTable[from] << " -> " << SpeedTable[to];
      EXPECT_EQ(SerialChannel::CurrentRate(), SpeedTable[to]);
      EXPECT_EQ(box_.listen_rate(), SpeedTable[to]);
      CloseLink();
    }
  }
}

}  // namespace
}  // namespace zelvo
