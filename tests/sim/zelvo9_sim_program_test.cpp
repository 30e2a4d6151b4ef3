// Runs the built zelvo9-sim program and talks to it through its pty as a host would.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sim/box_wire.h"
#include "tests/support/sim_process.h"

namespace zelvo::sim {
namespace {

using testing::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using zelvo::testing::SimProcess;

// A bound against a program that hangs; no test waits for it to pass.
constexpr int kHangGuardMs = 10000;

// The host's end of the simulator's pty, opened as a host opens its serial port.
class HostEnd {
 public:
  HostEnd() = default;
  ~HostEnd() {
    if (fd_ >= 0) close(fd_);
  }
  HostEnd(const HostEnd&) = delete;
  HostEnd& operator=(const HostEnd&) = delete;

  // Opens the pty raw, 8N1, at `speed`.
  bool Open(const std::string& path, speed_t speed) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0) return false;
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) return false;
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return tcsetattr(fd_, TCSANOW, &tio) == 0;
  }

  // Writes a frame and reads until one whole reply frame has come.
  std::vector<Bytes> Ask(const Bytes& message) {
    Bytes frame = testing::Framed(message);
    if (write(fd_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return {};
    Bytes line;
    std::vector<Bytes> replies;
    uint8_t buffer[512];
    while (replies.empty() && ReadyWithin(fd_)) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      line.insert(line.end(), buffer, buffer + n);
      replies = testing::Unframe(line);
    }
    return replies;
  }

  // True once the host side reads end of file or the hang-up of the pty.
  bool SeesHangUp() {
    uint8_t byte = 0;
    while (ReadyWithin(fd_)) {
      if (read(fd_, &byte, 1) <= 0) return true;
    }
    return false;
  }

 private:
  static bool ReadyWithin(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, kHangGuardMs) == 1;
  }

  int fd_ = -1;
};

const Bytes kPing = {0x00, 0x01, 0x01};

TEST(SimProgram, AnswersAPingOnItsPtyAndEndsCleanlyOnSigterm) {
  SimProcess sim;
  HostEnd host;
  std::string path = sim.Start(ZELVO9_SIM_PATH, {});
  ASSERT_THAT(path, ::testing::StartsWith("/dev/pts/"));
  ASSERT_TRUE(host.Open(path, B9600));
  EXPECT_THAT(host.Ask(kPing), ElementsAre(kPing));
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

TEST(SimProgram, ListensAtTheRateItWasGivenAndStopsOnSigint) {
  SimProcess sim;
  HostEnd host;
  std::string path = sim.Start(ZELVO9_SIM_PATH, {"--rate", "19200", "--pace"});
  ASSERT_TRUE(host.Open(path, B19200));
  EXPECT_THAT(host.Ask(kPing), ElementsAre(kPing));
  EXPECT_EQ(sim.Stop(SIGINT), 0);
}

TEST(SimProgram, ClosesThePtyAfterItsLastRequest) {
  SimProcess sim;
  HostEnd host;
  std::string path = sim.Start(ZELVO9_SIM_PATH, {"--exit-after-requests", "1"});
  ASSERT_TRUE(host.Open(path, B9600));
  EXPECT_THAT(host.Ask(kPing), ElementsAre(kPing));
  EXPECT_TRUE(host.SeesHangUp());
  EXPECT_EQ(sim.Stop(0), 0);
}

TEST(SimProgram, KeepsWhatWasProgrammedForTheNextRun) {
  std::string state = ::testing::TempDir() + "zelvo9_sim_program_" + std::to_string(getpid());
  std::remove(state.c_str());
  const Bytes program = {'h', 0x01, 0x00, 0x80, 0x00, 0x00, 0x02, 0x12, 0x34};
  const Bytes read = {'e', 0x01, 0x00, 0x80, 0x00, 0x00, 0x02};
  {
    SimProcess sim;
    HostEnd host;
    ASSERT_TRUE(host.Open(sim.Start(ZELVO9_SIM_PATH, {"--state", state}), B9600));
    std::vector<Bytes> replies = host.Ask(testing::ExchangeMessage(program));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0][3], 0) << "status";
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
  }
  {
    SimProcess sim;
    HostEnd host;
    ASSERT_TRUE(host.Open(sim.Start(ZELVO9_SIM_PATH, {"--state", state}), B9600));
    EXPECT_THAT(
        host.Ask(testing::ExchangeMessage(read)),
        ElementsAre(ElementsAre(0x10, 0x09, 'e', 0x01, 0x00, 0x80, 0x00, 0x00, 0x02, 0x12, 0x34)));
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
  }
  std::remove(state.c_str());
}

TEST(SimProgram, HelpListsTheOptions) {
  SimProcess sim;
  std::string text = sim.Start(ZELVO9_SIM_PATH, {"--help"});
  text += '\n';
  text += sim.RestOfOutput();
  EXPECT_EQ(sim.Stop(0), 0);
  EXPECT_THAT(text, HasSubstr("--refuse-rate"));
  EXPECT_THAT(text, HasSubstr("--exit-after-requests"));
}

}  // namespace
}  // namespace zelvo::sim
