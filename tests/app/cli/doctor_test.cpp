// zelvogdb-cli doctor's checks against real ptys, files and sockets on this machine.
#include "app/cli/doctor.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli/exit_codes.h"
#include "app/session/json_text.h"
#include "tests/support/as_unprivileged_user.h"

namespace zelvo::cli {
namespace {

using ::testing::HasSubstr;

// A pty whose master side the test reads, to see whether anything was written to the port.
class Pty {
 public:
  // The master is non-blocking and not a controlling terminal. On any failure the constructor
  // returns early, leaving holder_ at -1, so ok() reports false.
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    path_ = ::ptsname(master_);
    // Kept open, so that the master reads "nothing yet" rather than a hang-up.
    holder_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  // Exclusive mode is cleared before closing, in case a test left TIOCEXCL set on the slave.
  ~Pty() {
    if (holder_ >= 0) {
      ::ioctl(holder_, TIOCNXCL);
      ::close(holder_);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return master_ >= 0 && holder_ >= 0; }
  const std::string& path() const { return path_; }
  int holder() const { return holder_; }
  // The bytes written to the port so far.
  std::string Written() const {
    // read on the non-blocking master returns -1 once nothing is buffered, so this ends at once
    // with whatever the port was sent.
    std::string bytes;
    char buffer[256];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  }

 private:
  // master_ is the test's end; holder_ is an open slave fd that keeps the port from hanging up and
  // is used to set exclusive mode.
  int master_ = -1;
  int holder_ = -1;
  std::string path_;
};

class DoctorTest : public ::testing::Test {
 protected:
  // The process id plus a counter makes the directory unique across parallel test processes and
  // across fixtures in one process. The update directory keeps its trailing slash, which appears
  // verbatim in the doctor's messages.
  DoctorTest() {
    static int serial = 0;
    dir_ = (std::filesystem::temp_directory_path() /
            ("zelvo-doctor-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial)))
               .string();
    std::filesystem::create_directories(dir_ + "/updates");
    setting_.version = "9.8.7";
    setting_.profile_path = dir_ + "/zelvogdb-setup.INI";
    setting_.update_dirs = {dir_ + "/updates/"};
    // A display value is present here. The missing-display test empties it to get a warning.
    setting_.display = {true, "DISPLAY=:0"};
    setting_.network_bound_ms = 2000;
  }
  // The error_code overload keeps remove_all from throwing in a destructor.
  ~DoctorTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The check named `name`; fails the test when there is none.
  static DoctorCheck Find(const std::vector<DoctorCheck>& checks, const std::string& name) {
    // After ADD_FAILURE a default check is returned so the caller's remaining expectations still
    // run.
    for (const DoctorCheck& c : checks) {
      if (c.check == name) return c;
    }
    ADD_FAILURE() << "no check " << name;
    return {};
  }

  std::string dir_;
  DoctorSetting setting_;
};

// Each case maps COM3 in the profile to the pty or to a missing path, then sets up its situation.
// It runs the checks, restores the pty, and confirms that no byte reached the port.
TEST_F(DoctorTest, ADevicePortIsFreeHeldMissingOrRefusedAndNothingIsWrittenToIt) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  enum class Situation { kFree, kHeld, kMissing, kNoPermission };
  struct Case {
    Situation situation;
    bool privileged;  // as root with all its capabilities, where it runs as root
    DoctorVerdict verdict;
    const char* says;
    const char* todo;
  };
  const Case cases[] = {
      {Situation::kFree, false, DoctorVerdict::kOk, "is present and free", ""},
      {Situation::kFree, true, DoctorVerdict::kOk, "is present and free", ""},
      {Situation::kHeld, false, DoctorVerdict::kBlocking, "is held by another program",
       "end the other program"},
      // Root gets past another holder's exclusive mode; the link would refuse it all the same.
      {Situation::kHeld, true, DoctorVerdict::kBlocking, "is held by another program",
       "end the other program"},
      {Situation::kMissing, false, DoctorVerdict::kBlocking, "is not present",
       "zelvogdb-cli ports"},
      {Situation::kNoPermission, false, DoctorVerdict::kBlocking, "cannot be opened: no permission",
       "sudo adduser $USER "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // This path is never created, so it is missing.
    const std::string path = c.situation == Situation::kMissing ? dir_ + "/ttyUSB9" : pty.path();
    setting_.profile_exists = true;
    setting_.profile_ports = {{3, path}};
    if (c.situation == Situation::kHeld) {
      // With TIOCEXCL on the holder, a further open of the slave fails for a process without
      // root's capabilities.
      ASSERT_EQ(::ioctl(pty.holder(), TIOCEXCL), 0);
    }
    if (c.situation == Situation::kNoPermission) {
      // Mode 0 denies the open to a non-root user and shows as "c---------" in the detail.
      ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    }
    std::vector<DoctorCheck> checks;
    // Runs with the test process's own identity, root or not.
    if (c.privileged) {
      checks = RunDoctorChecks(setting_);
    } else {
      // Root passes permission bits and exclusive mode; the check must see what every other
      // user sees.
      testing::AsUnprivilegedUser unprivileged;
      ASSERT_TRUE(unprivileged.ok());
      checks = RunDoctorChecks(setting_);
    }
    ::ioctl(pty.holder(), TIOCNXCL);
    ::chmod(pty.path().c_str(), 0620);

    DoctorCheck com3 = Find(checks, "COM3");
    EXPECT_EQ(com3.verdict, c.verdict) << com3.detail;
    EXPECT_THAT(com3.detail, HasSubstr(path + " (from [Ports] in the profile) " + c.says));
    EXPECT_THAT(com3.todo, HasSubstr(c.todo));
    // A blocking verdict fails the run; any other lets it pass.
    EXPECT_EQ(DoctorExitStatus(checks),
              c.verdict == DoctorVerdict::kBlocking ? kExitFailed : kExitPassed);
    EXPECT_EQ(Find(checks, "profile").detail,
              setting_.profile_path + ": [Ports] maps COM3=" + path);
    if (c.situation == Situation::kNoPermission) {
      // The user's groups are named, beside the device's owner and mode.
      EXPECT_THAT(com3.detail, HasSubstr(" is in the groups "));
      EXPECT_THAT(com3.detail, HasSubstr("c---------"));
    }
    EXPECT_EQ(pty.Written(), "") << "the check wrote to the port";
  }
}

// ZELVO_COM1 from the environment wins over the profile's missing path for COM1. A port given
// directly is checked under its own path and blocks because it does not exist.
TEST_F(DoctorTest, TheEnvironmentsMappingComesFirstAndAPortGivenIsCheckedToo) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  setting_.profile_ports = {{1, dir_ + "/gone"}};
  setting_.environment_ports = {{1, pty.path()}};
  setting_.ports = {dir_ + "/ttyACM7"};
  std::vector<DoctorCheck> checks = RunDoctorChecks(setting_);
  DoctorCheck com1 = Find(checks, "COM1");
  EXPECT_EQ(com1.verdict, DoctorVerdict::kOk);
  EXPECT_THAT(com1.detail, HasSubstr(pty.path() + " (from ZELVO_COM1) is present"));
  DoctorCheck given = Find(checks, dir_ + "/ttyACM7");
  EXPECT_EQ(given.verdict, DoctorVerdict::kBlocking);
  EXPECT_EQ(DoctorExitStatus(checks), kExitFailed);

  // Nothing mapped and nothing given: what a Connect with a new document opens, COM1.
  setting_.profile_ports.clear();
  setting_.environment_ports.clear();
  setting_.ports.clear();
  EXPECT_THAT(Find(RunDoctorChecks(setting_), "COM1").detail,
              HasSubstr("/dev/ttyS0 (not mapped: the default)"));
}

// Three network ports are checked. One is bound but not listening and refuses, one listens, and
// one has a host under .invalid, which never resolves. The run must stay bounded, and the accepted
// connection must see no bytes.
TEST_F(DoctorTest, ANetworkPortIsConnectedToWithinTheBoundAndSentNothing) {
  // A port bound but not listening refuses connections, and no other program can take it.
  int closed = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname reads which one.
  ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string refused_port = std::to_string(ntohs(address.sin_port));

  int listening = ::socket(AF_INET, SOCK_STREAM, 0);
  // The address is reused with the port reset so the listening socket gets its own free port on
  // loopback.
  address.sin_port = 0;
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 4), 0);
  ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string open_port = std::to_string(ntohs(address.sin_port));

  // COM4 uses the tls scheme yet must only be connected to: the recv below proves no handshake
  // bytes were sent.
  setting_.environment_ports = {{2, "rfc2217://127.0.0.1:" + refused_port},
                                {4, "rfc2217+tls://127.0.0.1:" + open_port},
                                {5, "rfc2217://no-such-host.invalid:2000"}};
  const auto started = std::chrono::steady_clock::now();
  std::vector<DoctorCheck> checks = RunDoctorChecks(setting_);
  const auto took = std::chrono::steady_clock::now() - started;
  // Bounded: each network check within its 2 s, with room for a slow machine.
  EXPECT_LT(took, std::chrono::seconds(20));

  DoctorCheck refused = Find(checks, "COM2");
  EXPECT_EQ(refused.verdict, DoctorVerdict::kBlocking);
  EXPECT_THAT(refused.detail,
              HasSubstr("nothing accepts connections on 127.0.0.1:" + refused_port));
  DoctorCheck reached = Find(checks, "COM4");
  EXPECT_EQ(reached.verdict, DoctorVerdict::kOk) << reached.detail;
  EXPECT_THAT(reached.detail, HasSubstr("accepts connections"));
  EXPECT_EQ(Find(checks, "COM5").verdict, DoctorVerdict::kBlocking);
  EXPECT_EQ(DoctorExitStatus(checks), kExitFailed);

  // The connection that was made: closed without a byte.
  int accepted = ::accept(listening, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  char byte = 0;
  EXPECT_EQ(::recv(accepted, &byte, 1, 0), 0) << "bytes were sent";
  ::close(accepted);
  ::close(listening);
  ::close(closed);
}

// With no update files, both update checks only warn and the exit status still passes.
TEST_F(DoctorTest, UpdateFilesAreNamedWithTheirVersionAndPlaceAndTheirLackOnlyWarns) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  setting_.profile_ports = {{1, pty.path()}};
  std::vector<DoctorCheck> none = RunDoctorChecks(setting_);
  EXPECT_EQ(Find(none, "firmware update").verdict, DoctorVerdict::kWarning);
  EXPECT_THAT(Find(none, "firmware update").detail,
              HasSubstr("no firmware update file (ZV9SWDGD.nnn) in " + dir_ + "/updates/"));
  EXPECT_EQ(Find(none, "logic update").verdict, DoctorVerdict::kWarning);
  EXPECT_EQ(DoctorExitStatus(none), kExitPassed) << "a Connect needs no update files";

  const std::string second = dir_ + "/more/";
  std::filesystem::create_directories(second);
  setting_.update_dirs.push_back(second);
  // The version comes from the three-digit extension: .105 is 1.05 and .012 is 0.12. The highest
  // version is reported and the others follow "also". A .txt file is not counted.
  for (const std::string& file : {dir_ + "/updates/ZV9SWDGD.104", second + "ZV9SWDGD.105",
                                  second + "SWDJED21.012", dir_ + "/updates/ZV9SWDGD.txt"}) {
    // The temporary stream writes one byte and closes at the end of the statement.
    std::ofstream(file) << "x";
  }
  std::vector<DoctorCheck> found = RunDoctorChecks(setting_);
  DoctorCheck firmware = Find(found, "firmware update");
  EXPECT_EQ(firmware.verdict, DoctorVerdict::kOk);
  EXPECT_EQ(firmware.detail, "ZV9SWDGD.105 (version 1.05) in " + second +
                                 "; also ZV9SWDGD.104 in " + dir_ + "/updates/");
  EXPECT_EQ(Find(found, "logic update").detail, "SWDJED21.012 (version 0.12) in " + second);
}

// COM1 maps to a missing device and the display value is empty. The text report must name the
// blocking check and its remedy. The JSON has one object per check plus a final result, with COM1
// third in the check order.
TEST_F(DoctorTest, AMissingDisplayWarnsAndTheOutputSaysWhatBlocks) {
  setting_.environment_ports = {{1, dir_ + "/ttyUSB0"}};
  setting_.display = {true, ""};
  std::vector<DoctorCheck> checks = RunDoctorChecks(setting_);
  EXPECT_EQ(Find(checks, "display").verdict, DoctorVerdict::kWarning);
  EXPECT_THAT(Find(checks, "display").todo, HasSubstr("xvfb-run"));
  EXPECT_EQ(Find(checks, "version").detail, "zelvogdb-cli 9.8.7");

  std::string text = DoctorText(checks);
  EXPECT_THAT(text, HasSubstr("blocking  COM1 "));
  EXPECT_THAT(text, HasSubstr("what to do: attach the box's serial adapter"));
  EXPECT_THAT(text, HasSubstr("1 check blocks a Connect"));

  std::istringstream lines(DoctorJson(checks, "9.8.7"));
  std::vector<JsonObject> objects;
  for (std::string line; std::getline(lines, line);) {
    std::optional<JsonObject> object = ParseJsonObject(line);
    ASSERT_TRUE(object) << line;
    objects.push_back(*object);
  }
  ASSERT_EQ(objects.size(), checks.size() + 1);
  EXPECT_EQ(JsonString(objects[2], "check"), "COM1");
  EXPECT_EQ(JsonString(objects[2], "verdict"), "blocking");
  EXPECT_EQ(JsonString(objects.back(), "event"), "result");
  EXPECT_FALSE(JsonTrue(objects.back(), "passed"));

  setting_.environment_ports.clear();
  // With a present, free pty for COM1, nothing blocks and only warnings remain.
  setting_.ports = {};
  Pty pty;
  ASSERT_TRUE(pty.ok());
  setting_.environment_ports = {{1, pty.path()}};
  EXPECT_THAT(DoctorText(RunDoctorChecks(setting_)),
              HasSubstr("Nothing blocks a Connect (4 warnings).\n"));
}

}  // namespace
}  // namespace zelvo::cli
