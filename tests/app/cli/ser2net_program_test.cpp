// The built zelvogdb-cli reaching simulated boxes through the real ser2net (RFC 2217 over TCP,
// and inside TLS) on 127.0.0.1: each box's zelvo9-sim on a pty, ser2net serving that pty.
// The simulated box reads the host's rate from its pty's settings, so a rate change that did
// not cross the network leaves the box unable to understand the host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/app/cli/cli_process.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_directory.h"
#include "tools/update_images.h"

namespace zelvo::cli {
namespace {

using testing::CliRun;
using testing::EnvironmentWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunCli;
using zelvo::testing::FindSer2net;
using zelvo::testing::FreeLoopbackPort;
using zelvo::testing::Ser2netPort;
using zelvo::testing::Ser2netProcess;
using zelvo::testing::SimProcess;

// Size of the firmware image written for every test.
constexpr size_t kFirmwareBytes = 8 * 1024;

// SetUp fails the test when ser2net cannot be found; otherwise it writes a firmware image of
// version 105 and a logic image of version 12, named by UpdateFileName, into a temporary directory
// that Env makes the update directory.
class Ser2netTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FindSer2net().empty()) << "ser2net is not installed: scripts/install-deps.sh";
    tools::FirmwareImageOptions firmware;
    firmware.version = 105;
    firmware.size = kFirmwareBytes;
    ASSERT_TRUE(tools::WriteUpdateFile(dir_.path().string(), tools::UpdateFileName("ZV9SWDGD", 105),
                                       tools::MakeFirmwareImage(firmware)->text));
    ASSERT_TRUE(tools::WriteUpdateFile(dir_.path().string(), tools::UpdateFileName("SWDJED20", 12),
                                       tools::MakeLogicImage("SWDJED20", 12).text));
  }

  std::vector<std::string> Env() {
    return EnvironmentWith({{"ZELVO_UPDATE_DIR", dir_.path().string()}, {"ZELVO_COM1", ""}});
  }

  // The simulated box (started with `sim_args`) served in clear by `ser2net` on a free loopback
  // port, which `port` receives.
  void ServeBox(SimProcess& sim, const std::vector<std::string>& sim_args, Ser2netProcess& ser2net,
                unsigned& port) {
    // Fatal assertions here return from this helper only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test when the box or ser2net fails to start.
    std::string pty = sim.Start(ZELVO9_SIM_PATH, sim_args);
    ASSERT_THAT(pty, ::testing::StartsWith("/dev/"));
    port = FreeLoopbackPort();
    ASSERT_TRUE(ser2net.Start({Ser2netPort{port, pty, "", ""}}));
  }

  // A certificate and key for 127.0.0.1, made now; returns false when openssl fails.
  bool MakeCertificate() {
    // Both files go into the test's temporary directory.
    key_ = dir_.PathOf("server.key");
    cert_ = dir_.PathOf("server.pem");
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key_ + " -out " + cert_ + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  static std::string Url(unsigned port, bool tls = false) {
    return std::string(tls ? "rfc2217+tls://" : "rfc2217://") + "127.0.0.1:" + std::to_string(port);
  }

  zelvo::testing::TempDirectory dir_{"zelvo-ser2net"};
  std::string key_;
  std::string cert_;
};

TEST_F(Ser2netTest, ConnectsAtEachOfTheFiveSpeedsAndUpdatesErasesAndTransmits) {
  SimProcess sim;
  Ser2netProcess ser2net;
  unsigned port = 0;
  // Each speed is a separate run against the same box; since the box reads the rate from its pty,
  // each passing connect shows the rate reached it through ser2net.
  ASSERT_NO_FATAL_FAILURE(ServeBox(sim, {"--pace"}, ser2net, port));

  for (const char* speed : {"9600", "19200", "38400", "57600", "115200"}) {
    CliRun run = RunCli({"info", "--port", Url(port), "--speed", speed, "--trace"}, Env());
    EXPECT_EQ(run.exit_code, 0) << speed << "\n" << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("Connecting to ZELVO Loader passed!")) << speed;
  }
  // The same box is then updated with verification, erased with --yes and given a full network
  // setup, each at its own speed.
  CliRun update = RunCli({"update", "--port", Url(port), "--speed", "115200", "--verify"}, Env());
  EXPECT_EQ(update.exit_code, 0) << update.out << update.err;
  EXPECT_THAT(update.out, HasSubstr("Updating firmware and logic passed!"));

  CliRun erase = RunCli({"erase", "--port", Url(port), "--speed", "57600", "--yes"}, Env());
  EXPECT_EQ(erase.exit_code, 0) << erase.out << erase.err;
  EXPECT_THAT(erase.out, HasSubstr("Erasing Flash and EPLD passed!"));

  CliRun transmit = RunCli({"transmit", "--port", Url(port), "--speed", "115200", "--ip",
                            "192.168.1.10", "--mask", "255.255.255.0", "--gateway", "192.168.1.254",
                            "--config-host", "192.168.1.1", "--config-file", "zelvo.cfg"},
                           Env());
  EXPECT_EQ(transmit.exit_code, 0) << transmit.out << transmit.err;
  EXPECT_THAT(transmit.out, HasSubstr("Writing setup data passed"));
}

TEST_F(Ser2netTest, TlsUpdatesWithTheServersAuthorityAndRefusesAnUntrustedServerUnspoken) {
  ASSERT_TRUE(MakeCertificate()) << "openssl req failed";
  SimProcess sim;
  std::string pty = sim.Start(ZELVO9_SIM_PATH, {});
  ASSERT_THAT(pty, ::testing::StartsWith("/dev/"));
  Ser2netProcess ser2net;
  // The pty is served over TLS with the key and certificate just made.
  Ser2netPort served{FreeLoopbackPort(), pty, key_, cert_};
  ASSERT_TRUE(ser2net.Start({served}));

  CliRun update = RunCli(
      {"update", "--port", Url(served.port, true) + "?ca=" + cert_, "--speed", "115200"}, Env());
  EXPECT_EQ(update.exit_code, 0) << update.out << update.err;
  EXPECT_THAT(update.out, HasSubstr("Updating firmware and logic passed!"));

  // The system's authorities do not know the test's certificate; a name the certificate is not
  // made out for is refused as well. Neither run writes a byte towards the box.
  const std::vector<std::string> untrusted = {
      Url(served.port, true),
      "rfc2217+tls://localhost:" + std::to_string(served.port) + "?ca=" + cert_};
  // The second URL names localhost, which the certificate does not cover: it carries only the IP
  // address 127.0.0.1.
  for (const std::string& port : untrusted) {
    CliRun run = RunCli({"info", "--port", port, "--trace"}, Env());
    // Both runs end with exit code 3, and with --trace no "->" may appear in the error output.
    EXPECT_EQ(run.exit_code, 3) << port << "\n" << run.out << run.err;
    EXPECT_THAT(run.out + run.err, HasSubstr("certificate is not trusted")) << port;
    EXPECT_THAT(run.err, Not(HasSubstr("->"))) << "nothing is written: " << port;
  }
}

TEST_F(Ser2netTest, Ser2netKilledInTheMiddleOfAnUpdateFailsItAndANewConnectWorksOnceItIsBack) {
  SimProcess sim;
  Ser2netProcess ser2net;
  unsigned port = 0;
  ASSERT_NO_FATAL_FAILURE(ServeBox(sim, {"--pace"}, ser2net, port));

  // At 9600 baud the update runs for several seconds; ser2net dies a second and a half in.
  std::thread killer([&] {
    // SIGKILL gives ser2net no chance to handle the signal; the thread is joined before any result
    // is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ser2net.Stop(SIGKILL);
  });
  const auto started = std::chrono::steady_clock::now();
  CliRun update = RunCli({"update", "--port", Url(port), "--speed", "9600"}, Env());
  const auto took = std::chrono::steady_clock::now() - started;
  killer.join();
  // A lost connection must fail the update with exit code 1 and print no passed message.
  EXPECT_EQ(update.exit_code, 1) << update.out << update.err;
  EXPECT_THAT(update.out, HasSubstr("failed"));
  EXPECT_THAT(update.out, Not(HasSubstr("Updating firmware and logic passed!")));
  EXPECT_LT(took, std::chrono::seconds(25)) << "a hang guard, not a timing target";

  // After Restart, a new info run on the same URL must connect again.
  ASSERT_TRUE(ser2net.Restart());
  CliRun info = RunCli({"info", "--port", Url(port), "--speed", "115200"}, Env());
  EXPECT_EQ(info.exit_code, 0) << info.out << info.err;
  EXPECT_THAT(info.out, HasSubstr("Connecting to ZELVO Loader passed!"));
}

TEST_F(Ser2netTest, TwoBoxesBehindTwoPortsUpdateInParallel) {
  SimProcess first;
  SimProcess second;
  // Different serial numbers let the output tell the two boxes apart.
  std::string first_pty = first.Start(ZELVO9_SIM_PATH, {"--serial", "AAAA1111"});
  std::string second_pty = second.Start(ZELVO9_SIM_PATH, {"--serial", "BBBB2222"});
  ASSERT_THAT(first_pty, ::testing::StartsWith("/dev/"));
  ASSERT_THAT(second_pty, ::testing::StartsWith("/dev/"));
  Ser2netProcess ser2net;
  unsigned first_port = FreeLoopbackPort();
  unsigned second_port = FreeLoopbackPort();
  ASSERT_NE(first_port, second_port);
  // One ser2net process serves both ptys, each on its own loopback port.
  ASSERT_TRUE(ser2net.Start(
      {Ser2netPort{first_port, first_pty, "", ""}, Ser2netPort{second_port, second_pty, "", ""}}));

  // The two URLs are joined with a comma into one --port, and neither box may fail.
  CliRun run = RunCli({"update", "--port", Url(first_port) + "," + Url(second_port), "--speed",
                       "115200", "--verify"},
                      Env());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("AAAA1111"));
  EXPECT_THAT(run.out, HasSubstr("BBBB2222"));
  EXPECT_THAT(run.out, Not(HasSubstr("failed")));
}

TEST_F(Ser2netTest, ANetworkPortThatCannotBeUsedIsNamedWithItsCause) {
  // Nothing listens on the port: refused, at once, nothing sent.
  const auto started = std::chrono::steady_clock::now();
  // A free loopback port that nothing listens on: the refused connect gives exit code 3, the same
  // code as an untrusted certificate.
  CliRun refused = RunCli({"info", "--port", Url(FreeLoopbackPort()), "--trace"}, Env());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "a hang guard";
  EXPECT_EQ(refused.exit_code, 3) << refused.out << refused.err;
  EXPECT_THAT(refused.out + refused.err, HasSubstr("refused the connection"));
  EXPECT_THAT(refused.err, Not(HasSubstr("->")));

  // A malformed name is a usage error: nothing is tried.
  CliRun malformed = RunCli({"info", "--port", "rfc2217://127.0.0.1"}, Env());
  // A URL without :port is malformed, exit code 2, the code for usage errors elsewhere in these
  // tests too.
  EXPECT_EQ(malformed.exit_code, 2);
  EXPECT_THAT(malformed.err, HasSubstr("has no port"));
}

}  // namespace
}  // namespace zelvo::cli
