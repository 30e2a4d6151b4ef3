/*
 * Drives the serial channel against the link fixture's simulated line, peer and virtual clock:
 * opening and exclusivity, rate changes, timed single-byte reads, writes, receive purges, a
 * vanished device and closing. Each test opens the channel itself, then checks both what the
 * channel reports and what the simulated line saw, such as its rate, its logged writes and whether
 * it is still held.
 */
#include "link/serial_channel.h"

#include <gtest/gtest.h>

#include "tests/support/link_fixture.h"

namespace zelvo {
namespace {

using testing::LinkFixture;

// Adds nothing to the fixture; every test here opens the port itself.
class SerialChannelTest : public LinkFixture {};

TEST_F(SerialChannelTest, PortThatDoesNotExistGivesPortUnavailableAndLeavesNothingOpen) {
  // A failed open reports kPortUnavailable, while LastOpenError keeps the platform's finer reason,
  // here kNotFound.
  EXPECT_EQ(SerialChannel::Open("/dev/zelvo-no-such-port"), kPortUnavailable);
  EXPECT_FALSE(SerialChannel::PortIsOpen());
  EXPECT_EQ(SerialChannel::LastOpenError(), platform::OpenError::kNotFound);
}

TEST_F(SerialChannelTest, OpensAt9600WithoutSettingTheOpenFlag) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  EXPECT_TRUE(SerialChannel::PortIsOpen());
  EXPECT_EQ(SerialChannel::CurrentRate(), 9600u);
  EXPECT_EQ(line_.rate(), 9600u);
  // Opening alone leaves the open flag at 0; the flag marks a complete connection, which CloseLink
  // relies on further down.
  EXPECT_EQ(SerialChannel::OpenFlag(), 0);
}

TEST_F(SerialChannelTest, OpenIsExclusive) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  // The second open fails with kBusy, and the fixture's own direct open of the line fails too, so
  // the failed attempt did not release the first handle.
  EXPECT_EQ(SerialChannel::Open("\\\\.\\COM1"), kPortUnavailable);
  EXPECT_EQ(SerialChannel::LastOpenError(), platform::OpenError::kBusy);
  EXPECT_FALSE(line_.Open().device) << "the line must still be held by the first open";
}

TEST_F(SerialChannelTest, RefusedRateGivesPortUnavailable) {
  line_.RefuseRate(115200);
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  // A refused rate gives kPortUnavailable without closing the port; CurrentRate keeps the last
  // accepted rate, 57600, also after the refused 0.
  EXPECT_EQ(SerialChannel::SetRate(115200), kPortUnavailable);
  EXPECT_EQ(SerialChannel::SetRate(57600), 0);
  EXPECT_EQ(line_.rate(), 57600u);
  EXPECT_EQ(SerialChannel::SetRate(0), kPortUnavailable) << "no line runs at 0 baud";
  EXPECT_EQ(SerialChannel::CurrentRate(), 57600u);
}

TEST_F(SerialChannelTest, MissingByteIsReportedAfterTheDeadlinePlusTheReadBound) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  uint32_t start = clock_.Now();
  uint8_t byte = 0;
  EXPECT_EQ(SerialChannel::ReadByte(200, byte), kReadTimeout);
  uint32_t elapsed = clock_.Now() - start;
  // After the 200 ms deadline comes a final read of up to the port's read bound, so a missing byte
  // is reported 110 to 220 ms past the deadline.
  EXPECT_GE(elapsed, 310u);
  EXPECT_LE(elapsed, 420u);
}

TEST_F(SerialChannelTest, ByteThatArrivesWithinTheDeadlineIsRead) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  // This byte comes 50 ms after the 200 ms deadline, inside that final read, so it is still
  // returned.
  peer_.Inject({0x5A}, clock_.Now() + 250);
  uint8_t byte = 0;
  EXPECT_EQ(SerialChannel::ReadByte(200, byte), 0);
  EXPECT_EQ(byte, 0x5A);
}

TEST_F(SerialChannelTest, VanishedDeviceGivesPortFailed) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  line_.Unplug();
  uint8_t byte = 0;
  EXPECT_EQ(SerialChannel::ReadByte(200, byte), kPortFailed);
  const uint8_t data[] = {1, 2, 3};
  EXPECT_EQ(SerialChannel::Write(data, 3), kWriteFailed);
}

TEST_F(SerialChannelTest, AVanishedDeviceIsLostUntilThePortIsClosedAQuietOneIsNot) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  uint8_t byte = 0;
  // Neither a short write nor a read timeout counts as a vanished device; PortLost stays false
  // until the unplugged line is written to.
  line_.ShortenWrites(1);
  const uint8_t data[] = {1, 2, 3};
  EXPECT_EQ(SerialChannel::Write(data, 3), kWriteFailed);
  EXPECT_EQ(SerialChannel::ReadByte(200, byte), kReadTimeout);
  EXPECT_FALSE(SerialChannel::PortLost()) << "a quiet line and a short write lose nothing";

  line_.Unplug();
  EXPECT_EQ(SerialChannel::Write(data, 3), kWriteFailed);
  EXPECT_TRUE(SerialChannel::PortLost()) << "a write to a vanished device";
  // ClosePort clears the lost state as well as closing the port.
  SerialChannel::ClosePort();
  EXPECT_FALSE(SerialChannel::PortLost());
  EXPECT_FALSE(SerialChannel::PortIsOpen());
}

TEST_F(SerialChannelTest, AVanishedDeviceIsLostOnARead) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  line_.Unplug();
  uint8_t byte = 0;
  EXPECT_EQ(SerialChannel::ReadByte(200, byte), kPortFailed);
  EXPECT_TRUE(SerialChannel::PortLost());
}

TEST_F(SerialChannelTest, ShortWriteFailsAndLeavesThePortUsable) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  line_.ShortenWrites(1);
  const uint8_t data[] = {1, 2, 3};
  EXPECT_EQ(SerialChannel::Write(data, 3), kWriteFailed);
  // After one short write the next full write succeeds and the line logs all three bytes.
  EXPECT_EQ(SerialChannel::Write(data, 3), 0);
  EXPECT_EQ(line_.writes().back().bytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(SerialChannelTest, PurgeDropsWhatHasArrivedOnly) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  // Only the first byte has arrived when the purge runs; the second is due 50 ms later, so the
  // read returns it.
  peer_.Inject({0x01}, clock_.Now());
  peer_.Inject({0x02}, clock_.Now() + 50);
  SerialChannel::PurgeReceive();
  uint8_t byte = 0;
  ASSERT_EQ(SerialChannel::ReadByte(200, byte), 0);
  EXPECT_EQ(byte, 0x02);
}

TEST_F(SerialChannelTest, CloseLinkClosesOnlyACompleteConnection) {
  ASSERT_EQ(SerialChannel::Open("\\\\.\\COM1"), 0);
  // With the open flag clear, CloseLink leaves the port open; with the flag at 1 it closes the
  // port and resets the flag, and a third call keeps the line closed.
  CloseLink();
  EXPECT_TRUE(SerialChannel::PortIsOpen()) << "the open flag was clear: nothing to close";
  SerialChannel::SetOpenFlag(1);
  CloseLink();
  EXPECT_FALSE(SerialChannel::PortIsOpen());
  EXPECT_EQ(SerialChannel::OpenFlag(), 0);
  CloseLink();
  EXPECT_FALSE(line_.is_open());
}

TEST_F(SerialChannelTest, BusyWaitWaitsTheFullTimeAcrossTheTickWrap) {
  // The clock starts 256 ticks before the 32-bit counter wraps, so the 300 ms wait crosses the
  // wrap; unsigned subtraction still gives the true elapsed time.
  platform::VirtualClock near_wrap(0xFFFFFF00u);
  platform::ScopedTickSource use(near_wrap);
  BusyWait(300);
  uint32_t elapsed = near_wrap.Now() - 0xFFFFFF00u;
  EXPECT_GE(elapsed, 300u);
  EXPECT_LT(elapsed, 310u);
}

TEST(PortNames, DeviceNameAndRateFollowTheUsersChoice) {
  // The name uses the index plus one, so index 18 is COM19.
  EXPECT_EQ(PortDeviceName(0), "\\\\.\\COM1");
  EXPECT_EQ(PortDeviceName(18), "\\\\.\\COM19");
  // Indexes 0 to 4 step from 9600 to 115200; 5 and -1 fall outside and give 9600.
  const std::pair<int, uint32_t> rates[] = {{0, 9600},   {1, 19200}, {2, 38400}, {3, 57600},
                                            {4, 115200}, {5, 9600},  {-1, 9600}};
  for (auto [index, rate] : rates) EXPECT_EQ(RateForSpeedIndex(index), rate) << index;
}

}  // namespace
}  // namespace zelvo
