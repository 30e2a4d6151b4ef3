// The dialog's commands against boxes that fill their replies' sequence bits and exchange flag in
// each of the ways a loader may: every request is sent as often as with an echoing box, and
// every command ends as it does there, at the same moment.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/setup_dialog.h"
#include "app/setup_dialog_template.h"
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
};

const HeaderCase kHeaderCases[] = {{"echo", ReplyHeader::kEcho},
                                   {"zero", ReplyHeader::kZero},
                                   {"echo_some", ReplyHeader::kEchoSome},
                                   {"counter", ReplyHeader::kCounter}};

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
  Outcome Run(ReplyHeader header, Commands commands, int lost_reply_of = 0) {
    ResetLastProgressPercentForTesting();
    box_ = sim::Box();
    box_.faults().reply_header = header;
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
  Outcome echo = Run(ReplyHeader::kEcho, all);
  Outcome other = Run(GetParam().header, all);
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
    Outcome intact = Run(ReplyHeader::kEcho, command);
    Outcome echo = Run(ReplyHeader::kEcho, command, lost.opcode);
    Outcome other = Run(GetParam().header, command, lost.opcode);
    EXPECT_EQ(echo.sends, intact.sends + 1) << "one retry, for the lost reply";
    EXPECT_EQ(other, echo);
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, ReplyHeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvo
