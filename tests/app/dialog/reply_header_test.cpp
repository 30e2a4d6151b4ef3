// The dialog's commands against boxes that fill their replies' sequence bits and exchange flag in
// each of the ways a loader may: every request is sent as often as with an echoing box, and
// every command ends as it does there, at the same moment.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/dialog/setup_dialog.h"
#include "app/dialog/setup_dialog_template.h"
#include "firmware/firmware_update.h"
#include "platform/ui/headless_dialog_window.h"
#include "tests/support/box_fixture.h"
#include "tests/support/dialog_values.h"
#include "tests/support/update_dir.h"

namespace zelvo {
namespace {

using platform::MessageAnswer;
using sim::ReplyHeader;

struct HeaderCase {
  const char* name;
  ReplyHeader header;
  uint8_t bits = 0xD0;  // for the constant and fixed-on-failure boxes
};

const HeaderCase kHeaderCases[] = {{"echo", ReplyHeader::kEcho},
                                   {"zero", ReplyHeader::kZero},
                                   {"echo_some", ReplyHeader::kEchoSome},
                                   {"counter", ReplyHeader::kCounter},
                                   {"constant_D0", ReplyHeader::kConstant, 0xD0},
                                   {"constant_50", ReplyHeader::kConstant, 0x50},
                                   {"random", ReplyHeader::kRandom},
                                   {"fixed_on_failure", ReplyHeader::kFixedOnFailure, 0x10}};

// What one run of the commands left behind, to be compared between header behaviours.
struct Outcome {
  std::vector<std::string> statuses;
  std::vector<std::string> messages;
  size_t sends = 0;     // frames the host wrote after the connect
  size_t requests = 0;  // requests the box carried out after the connect
  uint32_t elapsed = 0;
  bool operator==(const Outcome&) const = default;
};

class ReplyHeaderTest : public testing::BoxFixture,
                        public ::testing::WithParamInterface<HeaderCase> {
 protected:
  ReplyHeaderTest() : window_(zelvo::SetupDialogTemplate()) {
    updates_.Firmware(105, 8192);
    updates_.Logic(12);
  }

  // Connects a fresh box with the given header behaviour and runs `commands` on the dialog.
  template <typename Commands>
  Outcome Run(const HeaderCase& header, Commands commands, int lost_reply_of = 0,
              const sim::Faults& flash_faults = {}) {
    ResetLastProgressPercentForTesting();
    box_ = sim::Box();
    box_.faults() = flash_faults;
    box_.faults().reply_header = header.header;
    box_.faults().reply_header_bits = header.bits;
    CSetupDlg dlg(window_);
    testing::FillDialogValues(dlg);
    dlg.Initialise();
    dlg.OnConnect();
    EXPECT_TRUE(dlg.connected());
    // Lost replies: the box carries the request out, but its answer never reaches the host.
    if (lost_reply_of != 0) box_.faults().drop_replies = {1, static_cast<uint8_t>(lost_reply_of)};
    window_.ClearEvents();
    box_.ClearRequests();
    line_.ClearLog();
    const uint32_t start = clock_.Now();
    commands(dlg);
    Outcome out;
    out.elapsed = clock_.Now() - start;
    out.statuses = window_.StatusTexts();
    out.messages = window_.MessageTexts();
    out.sends = line_.writes().size();
    out.requests = box_.requests().size();
    CloseLink();
    return out;
  }

  testing::UpdateDir updates_;
  platform::ui::HeadlessDialogWindow window_;
};

TEST_P(ReplyHeaderTest, UpdateEraseAndTransmitSendEachRequestOnceAndPass) {
  auto all = [this](CSetupDlg& dlg) {
    dlg.OnUpdate();
    EXPECT_EQ(window_.recorder().status(), "Updating firmware and logic passed!");
    dlg.OnTransmit();
    EXPECT_EQ(window_.recorder().status(), "Writing setup data passed");
    window_.Answer(MessageAnswer::kYes);
    dlg.OnErase();
    EXPECT_EQ(window_.recorder().status(), "Erasing Flash and EPLD passed!");
  };
  Outcome echo = Run(kHeaderCases[0], all);
  Outcome other = Run(GetParam(), all);
  EXPECT_EQ(other.sends, other.requests) << "no request was sent twice";
  EXPECT_EQ(other, echo);
}

TEST_P(ReplyHeaderTest, ALostReplyCostsOneRetryAndNothingElse) {
  struct Lost {
    uint8_t opcode;
    void (CSetupDlg::*command)();
    const char* passed;
  };
  const Lost cases[] = {{'h', &CSetupDlg::OnUpdate, "Updating firmware and logic passed!"},
                        {'l', &CSetupDlg::OnUpdate, "Updating firmware and logic passed!"},
                        {'h', &CSetupDlg::OnTransmit, "Writing setup data passed"},
                        {'d', &CSetupDlg::OnCurrent, "Reading current versions passed!"},
                        {'r', &CSetupDlg::OnCurrent, "Reading current versions passed!"}};
  for (const Lost& lost : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(lost.opcode)));
    auto command = [&](CSetupDlg& dlg) {
      (dlg.*lost.command)();
      EXPECT_EQ(window_.recorder().status(), lost.passed);
    };
    Outcome intact = Run(kHeaderCases[0], command);
    Outcome echo = Run(kHeaderCases[0], command, lost.opcode);
    Outcome other = Run(GetParam(), command, lost.opcode);
    EXPECT_EQ(echo.sends, intact.sends + 1) << "one retry, for the lost reply";
    EXPECT_EQ(other, echo);
  }
}

TEST_P(ReplyHeaderTest, FailuresAreReportedAsAtOnceAsWithAnEchoingBox) {
  // A flash sector that cannot be erased, and one that cannot be programmed: the box answers
  // with a failure, which a box may number otherwise than its good replies.
  sim::Faults erase_fails;
  erase_fails.failing_erase_sectors = {0x01080000};
  sim::Faults program_fails;
  program_fails.failing_program_at = 0x01040100;
  auto update = [this](CSetupDlg& dlg) {
    dlg.OnUpdate();
    EXPECT_EQ(window_.recorder().status(), "Updating firmware and logic failed!");
  };
  auto erase = [this](CSetupDlg& dlg) {
    window_.Answer(MessageAnswer::kYes);
    dlg.OnErase();
    EXPECT_EQ(window_.recorder().status(), "Erasing Flash and EPLD failed!");
  };
  for (const sim::Faults& faults : {erase_fails, program_fails}) {
    Outcome echo = Run(kHeaderCases[0], update, 0, faults);
    Outcome other = Run(GetParam(), update, 0, faults);
    EXPECT_EQ(other.sends, other.requests) << "no request was sent twice";
    EXPECT_EQ(other, echo);
  }
  Outcome echo = Run(kHeaderCases[0], erase, 0, erase_fails);
  Outcome other = Run(GetParam(), erase, 0, erase_fails);
  EXPECT_EQ(other, echo);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ReplyHeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvo
