// The power cut after request k of an Update, a fast Update, an Erase and a Transmit, on the
// simulated box, in-process on a virtual clock: the box must never show a version it does not
// hold in full, and the same command run once more from a new connection must leave the box
// exactly as an uncut run does.
//
// CI runs a sample of the cut points: every request of the erases, the first and last 100 flash
// writes, the marker, every boundary between two kinds of request (the steps of the logic
// sequence among them), every request of Erase and Transmit, and 200 other points drawn with a
// fixed seed. ZELVO_CUT_SWEEP=full cuts after every request (scripts/cut-sweep.sh), with the
// firmware size from ZELVO_CUT_SWEEP_FIRMWARE_BYTES (16 KiB unless set).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/dialog/setup_dialog.h"
#include "app/dialog/setup_dialog_template.h"
#include "firmware/firmware_update.h"
#include "link/serial_channel.h"
#include "platform/ui/headless_dialog_window.h"
#include "sim/box.h"
#include "sim/flash_memory.h"
#include "tests/support/box_fixture.h"
#include "tests/support/dialog_values.h"
#include "tests/support/update_dir.h"

namespace zelvo {
namespace {

constexpr uint32_t kFirmwareStart = 0x01040000;
constexpr uint32_t kFirmwareEnd = 0x01100000;

bool FullSweep() {
  const char* mode = std::getenv("ZELVO_CUT_SWEEP");
  return mode != nullptr && std::string(mode) == "full";
}

size_t FirmwareBytes() {
  const char* bytes = std::getenv("ZELVO_CUT_SWEEP_FIRMWARE_BYTES");
  return bytes != nullptr ? static_cast<size_t>(std::strtoul(bytes, nullptr, 10)) : 16 * 1024;
}

// What the box keeps through a power cut.
struct BoxState {
  std::vector<uint8_t> flash;
  std::array<std::string, sim::LogicDevice::kRows> rows;
  std::string signature;

  bool operator==(const BoxState&) const = default;

  static BoxState Of(const sim::Box& box) {
    BoxState state;
    state.flash = box.flash().contents();
    for (int r = 0; r < sim::LogicDevice::kRows; ++r) state.rows[r] = box.logic().row(r);
    state.signature = box.logic().signature();
    return state;
  }
  void RestoreInto(sim::Box& box) const {
    box.flash().Store(sim::FlashMemory::kBase, flash.data(), flash.size());
    for (int r = 0; r < sim::LogicDevice::kRows; ++r) box.logic().RestoreRow(r, rows[r]);
    box.logic().RestoreSignature(signature);
  }
  std::vector<uint8_t> FirmwareSectors() const {
    return {flash.begin() + (kFirmwareStart - sim::FlashMemory::kBase),
            flash.begin() + (kFirmwareEnd - sim::FlashMemory::kBase)};
  }
};

// A box with the versions it shows and what it must then hold: the states before and after an
// uncut run.
struct Truth {
  uint16_t firmware = 0;
  uint16_t logic = 0;
  BoxState state;
};

enum class Command { kUpdate, kFastUpdate, kErase, kTransmit };

const char* Name(Command command) {
  switch (command) {
    case Command::kUpdate:
      return "Update";
    case Command::kFastUpdate:
      return "fast Update";
    case Command::kErase:
      return "Erase";
    case Command::kTransmit:
      return "Transmit";
  }
  return "";
}

const char* PassedText(Command command) {
  switch (command) {
    case Command::kUpdate:
    case Command::kFastUpdate:
      return "Updating firmware and logic passed!";
    case Command::kErase:
      return "Erasing Flash and EPLD passed!";
    case Command::kTransmit:
      return "Writing setup data passed";
  }
  return "";
}

class PowerCutTest : public testing::BoxFixture {
 protected:
  PowerCutTest() { ResetLastProgressPercentForTesting(); }

  // Runs `command` from a new connection, the power cut after the command's `cut_after`-th
  // request (0: no cut). Returns the command's last status text.
  std::string Run(Command command, int cut_after = 0) {
    CloseLink();
    platform::ui::HeadlessDialogWindow window(SetupDialogTemplate());
    CSetupDlg dlg(window);
    testing::FillDialogValues(dlg);
    dlg.Initialise();
    dlg.UseFastUpdate(command == Command::kFastUpdate);
    dlg.OnConnect();
    EXPECT_TRUE(dlg.connected()) << window.recorder().status();
    if (!dlg.connected()) return {};
    box_.ClearRequests();
    if (cut_after > 0) box_.faults().power_cut_after_requests = box_.requests_handled() + cut_after;
    switch (command) {
      case Command::kUpdate:
      case Command::kFastUpdate:
        dlg.OnUpdate();
        break;
      case Command::kErase:
        window.Answer(platform::MessageAnswer::kYes);
        dlg.OnErase();
        break;
      case Command::kTransmit:
        dlg.OnTransmit();
        break;
    }
    std::string status = window.recorder().status();
    CloseLink();
    return status;
  }

  // The box as it was before the command, powered up afresh.
  void StartFrom(const BoxState& state) {
    state.RestoreInto(box_);
    box_.faults() = {};
    box_.RestartAfterPowerCut();
  }

  // Whether what the box shows is what it holds: a firmware version only with exactly the
  // firmware sectors of that version, a logic version only with every row of that version.
  ::testing::AssertionResult ShowsOnlyWhatItHolds(const Truth& before, const Truth& after) {
    const uint16_t firmware = box_.firmware_raw_version();
    const BoxState now = BoxState::Of(box_);
    if (firmware != 0) {
      const Truth* t = firmware == after.firmware    ? &after
                       : firmware == before.firmware ? &before
                                                     : nullptr;
      if (t == nullptr) return ::testing::AssertionFailure() << "firmware " << firmware;
      if (now.FirmwareSectors() != t->state.FirmwareSectors()) {
        return ::testing::AssertionFailure()
               << "shows firmware " << firmware << " without holding exactly its flash";
      }
    }
    const uint16_t logic = box_.logic_raw_version();
    if (logic != 0) {
      const Truth* t = logic == after.logic ? &after : logic == before.logic ? &before : nullptr;
      if (t == nullptr) return ::testing::AssertionFailure() << "logic " << logic;
      if (now.rows != t->state.rows) {
        return ::testing::AssertionFailure()
               << "shows logic " << logic << " without every row of it";
      }
    }
    return ::testing::AssertionSuccess();
  }

  Truth Capture() {
    return {box_.firmware_raw_version(), box_.logic_raw_version(), BoxState::Of(box_)};
  }

  // The cut points for a command whose uncut run sent `ops` (the opcodes in order).
  static std::vector<int> CutPoints(const std::vector<uint8_t>& ops, bool all) {
    const int n = static_cast<int>(ops.size());
    std::set<int> points;
    if (all || n <= 250) {
      for (int k = 1; k <= n; ++k) points.insert(k);
      return {points.begin(), points.end()};
    }
    std::vector<int> writes;
    for (int k = 1; k <= n; ++k) {
      const uint8_t op = ops[k - 1];
      if (op == 'g') points.insert(k);  // every erase
      if (op == 'h') writes.push_back(k);
      // Every boundary between two kinds of request: the steps of the logic sequence, the end
      // of the erases, the marker after the records, the identity read at the end.
      if (k == 1 || k == n || ops[k - 2] != op || ops[k] != op) points.insert(k);
    }
    for (size_t i = 0; i < writes.size(); ++i) {
      if (i < 100 || i + 100 >= writes.size()) points.insert(writes[i]);  // the marker is last
    }
    std::vector<int> others;
    for (int k = 1; k <= n; ++k) {
      if (!points.contains(k)) others.push_back(k);
    }
    std::mt19937 rng(20261213);
    std::shuffle(others.begin(), others.end(), rng);
    others.resize(std::min<size_t>(others.size(), 200));
    points.insert(others.begin(), others.end());
    return {points.begin(), points.end()};
  }

  // Sweeps `command` from the box state `before`; returns the number of cut points.
  size_t Sweep(Command command, const Truth& before) {
    SCOPED_TRACE(Name(command));
    StartFrom(before.state);
    EXPECT_EQ(Run(command), PassedText(command));
    std::vector<uint8_t> ops;
    for (const sim::LoggedRequest& r : box_.requests()) ops.push_back(r.opcode);
    const Truth after = Capture();
    EXPECT_NE(after.state, before.state) << "the command changes the box";

    const std::vector<int> points = CutPoints(ops, FullSweep());
    const auto start = std::chrono::steady_clock::now();
    int failures = 0;
    for (int k : points) {
      StartFrom(before.state);
      Run(command, k);
      EXPECT_TRUE(box_.powered_off()) << "cut after request " << k;
      const ::testing::AssertionResult honest = ShowsOnlyWhatItHolds(before, after);
      EXPECT_TRUE(honest) << "cut after request " << k << " ('" << char(ops[k - 1]) << "')";
      box_.RestartAfterPowerCut();
      const std::string status = Run(command);
      const bool same = BoxState::Of(box_) == after.state;
      EXPECT_EQ(status, PassedText(command)) << "second run after the cut after request " << k;
      EXPECT_TRUE(same) << "second run after the cut after request " << k << " ('"
                        << char(ops[k - 1]) << "') leaves another box";
      if (!honest || !same || status != PassedText(command)) {
        if (++failures >= 5) break;
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-12s requests %5zu  cut points %5zu  failures %d  %.1f s\n", Name(command),
                ops.size(), points.size(), failures, seconds);
    return points.size();
  }

  testing::UpdateDir updates_;
};

TEST_F(PowerCutTest, NoCutLeavesABoxThatShowsWhatItDoesNotHoldAndTheSecondRunFinishesTheJob) {
  // The box holds firmware 1.04 and logic 0.11, each written by an uncut update; the files
  // beside the program are then 1.05 and 0.12.
  updates_.Firmware(104, FirmwareBytes());
  updates_.Logic(11);
  const Truth erased = Capture();
  ASSERT_EQ(Run(Command::kUpdate), PassedText(Command::kUpdate));
  ASSERT_EQ(Run(Command::kTransmit), PassedText(Command::kTransmit));
  const Truth old_versions = Capture();
  ASSERT_NE(old_versions.firmware, 0);
  ASSERT_NE(old_versions.logic, 0);
  updates_.Firmware(105, FirmwareBytes());
  updates_.Logic(12);
  std::printf("firmware %zu bytes, %s sweep\n", FirmwareBytes(), FullSweep() ? "full" : "sample");

  const size_t update_points = Sweep(Command::kUpdate, old_versions);
  EXPECT_GE(update_points, 400u);
  Sweep(Command::kFastUpdate, old_versions);
  Sweep(Command::kErase, old_versions);
  // A record written over an older one with other values (the old one was for the same box).
  Truth other_record = old_versions;
  other_record.state.flash[0x8000 + 10] = 0x00;
  Sweep(Command::kTransmit, other_record);
  Sweep(Command::kTransmit, erased);
}

}  // namespace
}  // namespace zelvo
