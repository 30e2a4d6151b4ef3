// The box session's outcomes, which the front ends decide on: each command against the simulated
// box, on the paths that pass and on those that fail.
#include "app/session/box_session.h"

#include <gtest/gtest.h>

#include "firmware/firmware_update.h"
#include "link/request_exchange.h"
#include "link/serial_channel.h"
#include "loader/loader_commands.h"
#include "platform/ui/recording_feedback.h"
#include "tests/support/box_contents.h"
#include "tests/support/box_fixture.h"
#include "tests/support/update_dir.h"

namespace zelvo {
namespace {

using platform::MessageAnswer;
using Texts = std::vector<std::string>;

class BoxSessionTest : public testing::BoxFixture {
 protected:
  BoxSessionTest() {
    updates_.Firmware(105, 4096);
    updates_.Logic(12);
    session_.LookUpNewestVersions();
  }
  ConnectOutcome ConnectCom1() { return session_.Connect(ComPortTarget(0, {}), 4, true); }

  testing::UpdateDir updates_;
  platform::RecordingFeedback feedback_;
  BoxSession session_{feedback_};
};

TEST_F(BoxSessionTest, ConnectReadsTheIdentityOrSaysWhyNot) {
  ConnectOutcome connected = ConnectCom1();
  ASSERT_EQ(connected.result, ConnectOutcome::Result::kConnected);
  EXPECT_EQ(session_.identity().serial_number, "12345678");
  EXPECT_EQ(session_.identity().loader_version, 105);
  EXPECT_EQ(session_.mac_address(), "0A1B2C123456");
  EXPECT_TRUE(session_.UpdateNeeded()) << "the box has neither file's version";
  EXPECT_EQ(feedback_.status(), "Connecting to ZELVO Loader passed!");
  CloseLink();

  // A silent box: every attempt fails, and the failure names the port as it was named.
  box_.faults().silent = true;
  feedback_.Clear();
  ConnectOutcome failed = session_.Connect(
      {"/dev/zelvo-box", platform::DevicePathForPortName("COM1"), -1, ""}, 4, false);
  EXPECT_EQ(failed.result, ConnectOutcome::Result::kFailed);
  EXPECT_EQ(failed.failure.link_result, kNoValidReply);
  EXPECT_EQ(failed.failure.port_named, "/dev/zelvo-box");
  EXPECT_EQ(feedback_.MessageTexts(), Texts{"Cannot connect to ZELVO loader!"});
  EXPECT_FALSE(SerialChannel::PortIsOpen());

  // A loader that reports version 0.
  box_.faults().silent = false;
  box_.set_loader_version(0);
  ConnectOutcome no_box = ConnectCom1();
  EXPECT_EQ(no_box.result, ConnectOutcome::Result::kNoBox);
  EXPECT_TRUE(no_box.failure.no_box);
  EXPECT_FALSE(SerialChannel::PortIsOpen());
}

// A port whose USB selector matched no adapter, or several, opens nothing, even where a box
// would answer: the message says why.
TEST_F(BoxSessionTest, ConnectOpensNothingForARefusedPort) {
  PortTarget refused = ComPortTarget(0, {});
  refused.refusal = "COM1 is mapped to usb:0403:6001, but no USB serial adapter matches";
  ConnectOutcome failed = session_.Connect(refused, 4, true);
  EXPECT_EQ(failed.result, ConnectOutcome::Result::kFailed);
  EXPECT_EQ(failed.failure.link_result, kPortUnavailable);
  EXPECT_EQ(ConnectFailureCause(failed.failure), refused.refusal);
  EXPECT_EQ(feedback_.MessageTexts(),
            Texts{"Cannot connect to ZELVO loader!\n\nCOM1 is mapped to usb:0403:6001, but no USB "
                  "serial adapter matches."});
  EXPECT_TRUE(box_.requests().empty());
  EXPECT_FALSE(SerialChannel::PortIsOpen());
}

TEST_F(BoxSessionTest, UpdateSaysWhatItWroteAndHowItEnded) {
  ASSERT_TRUE(ConnectCom1().connected());
  UpdateOutcome update = session_.Update(false);
  EXPECT_TRUE(update.passed());
  EXPECT_TRUE(update.firmware_written);
  EXPECT_TRUE(update.logic_written);
  EXPECT_EQ(update.before.firmware_version, 0);
  EXPECT_EQ(session_.identity().firmware_version, 105);
  EXPECT_EQ(session_.identity().logic_version, 12);
  EXPECT_FALSE(session_.UpdateNeeded());

  // Nothing to write: only the identity is read.
  box_.ClearRequests();
  UpdateOutcome again = session_.Update(false);
  EXPECT_TRUE(again.passed());
  EXPECT_FALSE(again.firmware_written);
  EXPECT_FALSE(again.logic_written);
  EXPECT_EQ(box_.requests().size(), 2u) << "LoaderCheck and ReadIdentity";

  // A sector that cannot be erased: the update fails with the loader's code, and the box's
  // versions count as unknown.
  testing::GiveBoxVersions(box_, 104, 11);
  ASSERT_TRUE(session_.ReadIdentity().ok());
  box_.faults().failing_erase_sectors = {0x01080000};
  UpdateOutcome failed = session_.Update(false);
  EXPECT_FALSE(failed.passed());
  EXPECT_EQ(failed.firmware_result, kEraseFailed);
  EXPECT_FALSE(failed.logic_written) << "the logic is not touched after a failed firmware";
  EXPECT_EQ(session_.identity().firmware_version, 0);
  EXPECT_EQ(session_.identity().logic_version, 0);
  EXPECT_EQ(feedback_.status(), "Updating firmware and logic failed!");
}

// Requests of `opcode` the box has handled since the log was last cleared.
size_t Handled(const sim::Box& box, uint8_t opcode) {
  size_t n = 0;
  for (const sim::LoggedRequest& r : box.requests()) n += r.opcode == opcode ? 1 : 0;
  return n;
}

TEST_F(BoxSessionTest, AStopRequestEndsTheCommandAtOnceAndTheStageSaysWhatWasCutShort) {
  struct Case {
    const char* name;
    uint8_t stop_after_opcode;  // the stop comes once the box has handled two of these
    SessionStage stage;
  };
  const Case cases[] = {
      {"update", sim::kOpProgramFlash, SessionStage::kWritingFirmware},
      {"erase", sim::kOpEraseFlashSector, SessionStage::kErasingFlash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ConnectCom1().connected());
    box_.ClearRequests();
    const uint8_t opcode = c.stop_after_opcode;
    SetStopCheck([&] { return Handled(box_, opcode) >= 2; });
    bool passed = std::string(c.name) == "update" ? session_.Update(false).passed()
                                                  : session_.Erase().passed();
    const size_t sent_after_stop = box_.requests().size();
    EXPECT_FALSE(passed);
    EXPECT_EQ(Handled(box_, opcode), 2u) << "nothing more reached the box";
    EXPECT_EQ(session_.stage(), c.stage);
    // Leaving sends nothing either.
    session_.StartFirmwareAndClose();
    EXPECT_EQ(box_.requests().size(), sent_after_stop);
    SetStopCheck(nullptr);
    CloseLink();
  }

  // Told to stop before it connects: no attempt, no message, the link closed.
  feedback_.Clear();
  SetStopCheck([] { return true; });
  EXPECT_EQ(ConnectCom1().result, ConnectOutcome::Result::kStopped);
  SetStopCheck(nullptr);
  EXPECT_TRUE(feedback_.MessageTexts().empty());
  EXPECT_FALSE(SerialChannel::PortIsOpen());
  EXPECT_EQ(session_.stage(), SessionStage::kConnecting);

  // A command that comes to its end leaves no stage behind.
  ASSERT_TRUE(ConnectCom1().connected());
  EXPECT_EQ(session_.stage(), SessionStage::kNone);
}

TEST_F(BoxSessionTest, EraseDeclinedSendsNothingAndSaysSo) {
  ASSERT_TRUE(ConnectCom1().connected());
  box_.ClearRequests();
  feedback_.Answer(MessageAnswer::kNo);
  EraseOutcome declined = session_.Erase();
  EXPECT_TRUE(declined.declined);
  EXPECT_FALSE(declined.passed());
  EXPECT_TRUE(box_.requests().empty());

  feedback_.Answer(MessageAnswer::kYes);
  EraseOutcome erased = session_.Erase();
  EXPECT_FALSE(erased.declined);
  EXPECT_TRUE(erased.passed());
  EXPECT_EQ(session_.identity().firmware_version, 0);
}

TEST_F(BoxSessionTest, TransmitAndStartReportTheLoadersResults) {
  ASSERT_TRUE(ConnectCom1().connected());
  const NetworkValues values{"192.168.1.10", "255.255.255.0", "192.168.1.254", "192.168.1.1",
                             "zelvo.cfg"};
  EXPECT_TRUE(session_.Transmit(values).passed());
  box_.faults().failing_programs = 3;
  TransmitOutcome failed = session_.Transmit(values);
  EXPECT_FALSE(failed.passed());
  EXPECT_NE(failed.result, 0);

  EXPECT_EQ(session_.StartFirmwareAndClose(), 0);
  EXPECT_EQ(box_.requests().back().opcode, 'q');
  EXPECT_FALSE(SerialChannel::PortIsOpen());
  EXPECT_EQ(session_.StartFirmwareAndClose(), kNotConnected) << "no link: nothing is sent";
}

TEST(NetworkValuesCheck, RefusesAsTheDialogRefuses) {
  const NetworkValues good{"192.168.1.10", "255.255.255.0", "192.168.1.254", "192.168.1.1", "f"};
  EXPECT_EQ(RefuseNetworkValues(good), std::nullopt);
  struct Case {
    NetworkValues values;
    const char* refusal;
  };
  const Case cases[] = {
      {{"255.255.255.255", "", "", "", ""}, "Invalid IP address!"},
      {{"10.1.2", "", "", "", ""}, "Invalid IP address!"},
      {{"192.168.1.10", "255.255.255.2555", "", "", ""},
       "Please enter no more than 15 characters."},
      {{"192.168.100.1000", "", "", "", ""}, "Please enter no more than 15 characters."},
      {{"192.168.1.10", "", "", "1234567890123456", ""},
       "Please enter no more than 15 characters."},
  };
  for (const Case& c : cases) EXPECT_EQ(RefuseNetworkValues(c.values), c.refusal);
  // The configuration file name has no limit of its own.
  NetworkValues long_name = good;
  long_name.config_file_name = std::string(40, 'x');
  EXPECT_EQ(RefuseNetworkValues(long_name), std::nullopt);
}

}  // namespace
}  // namespace zelvo
