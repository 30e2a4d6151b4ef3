// The child-process helpers themselves, where they go wrong in ways the tests that use them
// would not show: a program that prints no path, one that does not end when told to, ser2net
// on ports of its own choosing.
#include <pty.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/ser2net_process.h"
#include "tests/support/sim_process.h"

namespace zelvo::testing {
namespace {

using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;

// Each case is a shell script that fails in its own way before any path line: it exits at once,
// exits after a partial line with no newline, prints nothing, or prints 5000 x's, which passes the
// 4096-byte cap on the first line.
TEST(SimProcessStart, AProgramWithoutAPathLineFailsWithItsReasonAndItsExitStatus) {
  struct Case {
    const char* script;  // for /bin/sh -c
    int wait_ms;
    const char* reason;
    int exit_status;
  };
  // In the last two cases Start itself ends the shell with SIGTERM after the wait. A child ended
  // by a signal has no exit code, so its expected status is -1.
  const Case cases[] = {
      {"exit 3", 5000, "ended before it printed a pty path", 3},
      {"printf no-newline; exit 4", 5000, "ended before it printed a pty path", 4},
      {"exec sleep 30", 300, "printed no pty path within 300 ms", -1},
      {"head -c 5000 /dev/zero | tr '\\0' x; exec sleep 30", 5000, "first line too long", -1},
  };
  for (const Case& c : cases) {
    SimProcess sim;
    const auto started = Clock::now();
    EXPECT_EQ(sim.Start("/bin/sh", {"-c", c.script}, c.wait_ms), "") << c.script;
    // Ten seconds is far beyond every case's wait, so this fails only when Start blocks well past
    // its own wait_ms.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(10)) << "a hang guard: " << c.script;
    EXPECT_THAT(sim.error(), HasSubstr(c.reason)) << c.script;
    EXPECT_FALSE(sim.running()) << "stopped when it failed: " << c.script;
    EXPECT_EQ(sim.exit_status(), c.exit_status) << c.script;
  }

  // The spawn of a path that does not exist fails, so no child is made and the error names the
  // program.
  SimProcess missing;
  EXPECT_EQ(missing.Start("/nonexistent/zelvo9-sim", {}), "");
  EXPECT_THAT(missing.error(), HasSubstr("cannot start /nonexistent/zelvo9-sim"));
}

TEST(SimProcessStop, AProgramThatIgnoresTheSignalIsKilledAfterTheWait) {
  SimProcess sim;
  ASSERT_EQ(
      sim.Start("/bin/sh", {"-c", "trap '' TERM; echo /dev/pts/x; while :; do sleep 1; done"}),
      "/dev/pts/x");
  // The counters come from /proc/<pid>/io, which can be read only while the child runs; echoing
  // the path is what makes wchar nonzero.
  uint64_t read_bytes = 0;
  uint64_t written_bytes = 0;
  EXPECT_TRUE(sim.ReadIoCounters(read_bytes, written_bytes));
  EXPECT_GT(written_bytes, 0u) << "it wrote its path";

  const auto started = Clock::now();
  // The shell ignores SIGTERM, so Stop sends SIGKILL once its 300 ms have passed, and death by a
  // signal gives -1.
  EXPECT_EQ(sim.Stop(SIGTERM, 300), -1) << "killed, not ended by itself";
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10)) << "a hang guard";
  EXPECT_FALSE(sim.running());
  // Once the child has been reaped its pid is no longer tracked, so no counters are read.
  EXPECT_FALSE(sim.ReadIoCounters(read_bytes, written_bytes));
  EXPECT_EQ(sim.Stop(), -1) << "the status of its last end";
}

TEST(SimProcessStop, GivesTheExitStatusAndTheRestOfTheOutput) {
  SimProcess sim;
  // Start takes only the first line; the rest stays in the pipe for RestOfOutput.
  ASSERT_EQ(sim.Start("/bin/sh", {"-c", "echo first; echo second; echo third; exit 7"}), "first");
  // Reading goes on until end of file, which comes once the shell exits and its end of the pipe
  // closes.
  EXPECT_EQ(sim.RestOfOutput(), "second\nthird\n");
  EXPECT_EQ(sim.Stop(0), 7);
  EXPECT_EQ(sim.exit_status(), 7);

  // After Stop has reaped the child the object is no longer running, so the same SimProcess can
  // start another one.
  ASSERT_EQ(sim.Start("/bin/sh", {"-c", "echo again; exec sleep 30"}), "again")
      << "started anew once it has ended";
  EXPECT_EQ(sim.Start("/bin/sh", {"-c", "echo twice"}), "");
  EXPECT_THAT(sim.error(), HasSubstr("already running"));
  EXPECT_EQ(sim.Stop(), -1) << "ended by SIGTERM";
}

// ser2net serving two ptys on ports it chose: both listen, on different ports, and again on the
// same ones after a restart.
TEST(Ser2netProcessStart, PortsLeftOpenAreFreeOnesKeptAcrossARestart) {
  ASSERT_FALSE(FindSer2net().empty()) << "ser2net is not installed: scripts/install-deps.sh";
  // openpty makes two pty pairs, and their slave names are the devices ser2net serves.
  int master[2];
  int slave[2];
  char names[2][64];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(::openpty(&master[i], &slave[i], names[i], nullptr, nullptr), 0);
  }
  {
    Ser2netProcess ser2net;
    Ser2netPort first;
    first.device = names[0];
    Ser2netPort second;
    second.device = names[1];
    // Setting low_latency on one port covers the tcp(nodelay) and chardelay lines of the
    // configuration.
    second.low_latency = true;
    ASSERT_TRUE(ser2net.Start({first, second})) << ser2net.error();
    ASSERT_NE(ser2net.port(0), 0u);
    ASSERT_NE(ser2net.port(1), 0u);
    EXPECT_NE(ser2net.port(0), ser2net.port(1));
    EXPECT_EQ(ser2net.url(1), "rfc2217://127.0.0.1:" + std::to_string(ser2net.port(1)));
    // running() is still true, so this Start is refused before it touches ports_.
    EXPECT_FALSE(ser2net.Start({first})) << "one at a time";

    // Restart reuses ports_, whose ports are all nonzero by now, so no new free ports are drawn.
    const unsigned before[2] = {ser2net.port(0), ser2net.port(1)};
    ser2net.Stop(SIGKILL);
    EXPECT_FALSE(ser2net.running());
    ASSERT_TRUE(ser2net.Restart()) << ser2net.error();
    EXPECT_EQ(ser2net.port(0), before[0]);
    EXPECT_EQ(ser2net.port(1), before[1]);
    // A wait of 0 ms still scans /proc/net/tcp once, and Restart has already waited for every port
    // to listen.
    EXPECT_TRUE(ListensWithin(before[0], 0));
    EXPECT_TRUE(ListensWithin(before[1], 0));
  }
  for (int i = 0; i < 2; ++i) {
    ::close(master[i]);
    ::close(slave[i]);
  }
}

}  // namespace
}  // namespace zelvo::testing
