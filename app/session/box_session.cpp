/*
 * Carries out BoxSession's commands on the box through the process's one link. Each command sets a
 * SessionStage before it touches the box and goes back to kNone only once that step succeeds, so
 * after a failure or stop, stage() names the step that broke off. Status texts and message boxes
 * go through the DialogFeedback, and results return as outcome structs. Update and UpdateNeeded
 * compare newest_ (filled by LookUpNewestVersions) with identity_ (filled by Connect, ReadIdentity
 * or Update), so those calls come first.
 */
#include "app/session/box_session.h"

#include <cctype>

#include "firmware/firmware_update.h"
#include "firmware/update_files.h"
#include "link/loader_handshake.h"
#include "link/serial_channel.h"
#include "loader/loader_commands.h"
#include "logic/logic_sequences.h"
#include "netsetup/ip_address.h"
#include "netsetup/setup_block.h"
#include "platform/files/text_file.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/wait_cursor_level.h"

namespace zelvo {
namespace {

using platform::MessageButtons;
using platform::MessageIcon;

constexpr int kConnectAttempts = 10;

// What a user can do about an update file that could not be read to its end.
std::string UnreadableFileText(const std::string& why) {
  return "The update file could not be read (" + why +
         "): check the disk, or copy the update files again.";
}

}  // namespace

std::optional<std::string> RefuseNetworkValues(const NetworkValues& values) {
  // Length is checked first, in the dialog's field order, and the first address that is too long
  // is the refusal. Only the box address is then parsed, and the configuration file name is not
  // checked at all.
  for (const std::string* address : {&values.box_ip_address, &values.config_host_ip_address,
                                     &values.subnet_mask, &values.default_gateway}) {
    if (address->size() > kAddressChars) return platform::ui::TooManyCharactersText(kAddressChars);
  }
  if (ParseIpAddress(values.box_ip_address) == kInvalidIpAddress) return kInvalidIpAddressText;
  return std::nullopt;
}

const NewestVersions& BoxSession::LookUpNewestVersions() {
  newest_.firmware = NewestUpdateVersion(kFirmwareStem);
  newest_.logic = NewestUpdateVersion(kLogicStem);
  return newest_;
}

bool BoxSession::UpdateNeeded() const {
  return newest_.firmware != identity_.firmware_version || newest_.logic != identity_.logic_version;
}

int BoxSession::ReadIdentityInto(DeviceIdentity& identity) {
  return ReadDeviceIdentity(identity);
}

ConnectOutcome BoxSession::Connect(const PortTarget& port, int speed_index, bool explain_failure) {
  ConnectOutcome outcome;
  platform::WaitCursorLevel wait(*feedback_);
  SetStatus("Connecting to ZELVO Loader ...");
  // Zeroes the versions first, so a failed connect does not keep the previous box's versions.
  identity_.loader_version = 0;
  identity_.firmware_version = 0;
  identity_.logic_version = 0;
  stage_ = SessionStage::kConnecting;
  int rc = 0;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    // Checked before every attempt, so a stop cuts the ten attempts short and shows no message.
    if (StopRequested()) {
      // Told to stop (Ctrl-C in a terminal): no more attempts and no message box.
      wait.End();
      CloseLink();
      outcome.result = ConnectOutcome::Result::kStopped;
      return outcome;
    }
    ConnectFailure& failure = outcome.failure;
    // Reset on each attempt, so the outcome describes only the last attempt.
    failure = ConnectFailure();
    failure.port_index = port.com_index;
    failure.port_named = port.named;
    failure.device = port.device;
    // A port that cannot be resolved ends the loop at once: retrying cannot change the refusal.
    if (!port.refusal.empty()) {
      // Nothing to open: a USB selector that matches no attached adapter, or several.
      failure.link_result = rc = kPortUnavailable;
      failure.open_error = platform::OpenError::kNotFound;
      failure.open_detail = port.refusal;
      break;
    }
    std::function<void(uint32_t)> on_try;
    if (on_progress_) {
      // Captures `attempt` so the progress callback counts from 1, giving 1 of 10 through 10 of
      // 10.
      on_try = [this, attempt](uint32_t rate) {
        on_progress_(ConnectProgress{attempt + 1, kConnectAttempts, rate});
      };
    }
    rc = ConnectChannel(port.device, RateForSpeedIndex(speed_index), on_try);
    failure.link_result = rc;
    if (rc != 0) {
      failure.open_error = SerialChannel::LastOpenError();
      failure.open_detail = SerialChannel::LastOpenDetail();
    }
    // The identity is read only over an opened channel, and its result becomes `rc`. Any failure
    // closes the link before the next attempt.
    if (rc == 0) rc = failure.identity_result = ReadIdentityInto(identity_);
    if (rc == 0) break;
    CloseLink();
  }
  wait.End();
  // A stop that arrives during a failing last attempt counts as stopped, with no message box.
  if (rc != 0 && StopRequested()) {
    CloseLink();
    outcome.result = ConnectOutcome::Result::kStopped;
    return outcome;
  }
  // A channel and identity read that work but report loader version 0 count as no box (kNoBox).
  // Every other failure counts as kFailed.
  if (rc != 0 || identity_.loader_version == 0) {
    outcome.failure.no_box = rc == 0;
    outcome.result = rc == 0 ? ConnectOutcome::Result::kNoBox : ConnectOutcome::Result::kFailed;
    CloseLink();
    std::string message =
        rc != 0 ? "Cannot connect to ZELVO loader!" : "There is no ZELVO9 connected!";
    if (rc != 0 && explain_failure) {
      std::string cause = ConnectFailureCause(outcome.failure);
      // Capitalizes the cause's first letter so it reads as a sentence beneath the message.
      cause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cause[0])));
      message += "\n\n" + cause + ".";
    }
    feedback_->ShowMessage(message);
    SetStatus("Connecting to ZELVO loader failed!");
    return outcome;
  }
  // Reached only on success. On every failure the stage stays kConnecting.
  stage_ = SessionStage::kNone;
  SetStatus("Connecting to ZELVO Loader passed!");
  outcome.result = ConnectOutcome::Result::kConnected;
  return outcome;
}

IdentityOutcome BoxSession::ReadIdentity() {
  IdentityOutcome outcome;
  platform::WaitCursorLevel wait(*feedback_);
  SetStatus("Reading current versions, please wait.");
  stage_ = SessionStage::kReadingIdentity;
  outcome.result = ReadIdentityInto(identity_);
  // On failure the stage stays kReadingIdentity.
  if (outcome.ok()) stage_ = SessionStage::kNone;
  wait.End();
  if (outcome.ok()) {
    SetStatus("Reading current versions passed!");
  } else {
    feedback_->ShowMessage("Communication with ZELVO failed!");
    SetStatus("Reading current versions failed!");
  }
  return outcome;
}

int BoxSession::UpdateFirmwarePart(bool fast, UpdateOutcome& outcome) {
  int rc = 0;
  std::string reason;
  try {
    // `fast` picks block writes, otherwise the firmware is written record by record.
    rc = UpdateFirmware(newest_.firmware, feedback_->Status(),
                        fast ? FirmwareWriteMode::kBlocks : FirmwareWriteMode::kRecordByRecord);
  } catch (const platform::FileException& e) {
    // The file could not be read to its end (a vanished disk, say): a failed update, told in
    // the one message box, with what to do about it.
    outcome.unreadable_file = e.what();
    // A read error becomes kUpdateFileUnusable, and its advice goes in the same single message box
    // as the failure.
    reason = "\n\n" + UnreadableFileText(e.what());
    rc = kUpdateFileUnusable;
  }
  if (rc != 0) feedback_->ShowMessage("Firmware update failed!" + reason);
  return rc;
}

bool BoxSession::UpdateLogicPart(UpdateOutcome& outcome) {
  try {
    return LogicUpdateSequence(newest_.logic, identity_.serial_number, *feedback_);
  } catch (const platform::FileException& e) {
    outcome.unreadable_file = e.what();
    feedback_->ShowMessage(UnreadableFileText(e.what()));
    return false;
  }
}

UpdateOutcome BoxSession::Update(bool fast) {
  UpdateOutcome outcome;
  // Copied before anything is written, so the outcome keeps the box as it was.
  outcome.before = identity_;
  platform::WaitCursorLevel wait(*feedback_);
  if (newest_.firmware != identity_.firmware_version) {
    outcome.firmware_written = true;
    stage_ = SessionStage::kWritingFirmware;
    outcome.firmware_result = UpdateFirmwarePart(fast, outcome);
    if (outcome.firmware_result == 0) stage_ = SessionStage::kNone;
  }
  // Logic is written only after the firmware succeeded or was skipped; a skipped firmware leaves
  // `firmware_result` at 0.
  if (outcome.firmware_result == 0 && newest_.logic != identity_.logic_version) {
    outcome.logic_written = true;
    stage_ = SessionStage::kWritingLogic;
    outcome.logic_ok = UpdateLogicPart(outcome);
    if (outcome.logic_ok) stage_ = SessionStage::kNone;
  }
  // The identity is re-read only when both parts succeeded. If neither part differed, nothing is
  // written and only this read runs.
  if (outcome.firmware_result == 0 && outcome.logic_ok) {
    stage_ = SessionStage::kReadingIdentity;
    outcome.identity_result = ReadIdentityInto(identity_);
    if (outcome.identity_result == 0) stage_ = SessionStage::kNone;
  }
  if (outcome.passed()) {
    SetStatus("Updating firmware and logic passed!");
  } else {
    SetStatus("Updating firmware and logic failed!");
    // After a failure the versions are zeroed, so they differ from any nonzero newest version and
    // UpdateNeeded reports true.
    identity_.firmware_version = 0;
    identity_.logic_version = 0;
  }
  return outcome;
}

VerifyOutcome BoxSession::VerifyNewestFirmware() {
  stage_ = SessionStage::kVerifying;
  VerifyOutcome outcome = VerifyFirmware(newest_.firmware, feedback_->Status());
  // Any result other than kEqual leaves the stage at kVerifying.
  if (outcome.status == VerifyStatus::kEqual) stage_ = SessionStage::kNone;
  return outcome;
}

EraseOutcome BoxSession::Erase() {
  EraseOutcome outcome;
  if (feedback_->MessageBox("Erase Flash and EPLD?", platform::kApplicationTitle,
                            MessageIcon::kExclamation,
                            MessageButtons::kYesNo) != platform::MessageAnswer::kYes) {
    // Answering No returns before any stage or status change.
    outcome.declined = true;
    return outcome;
  }
  platform::WaitCursorLevel wait(*feedback_);
  SetStatus("Erasing Flash and EPLD ...");
  stage_ = SessionStage::kErasingLogic;
  outcome.logic_ok = LogicEraseSequence(*feedback_);
  // Zeroed whatever the logic erase returned, since the device may be partly erased.
  identity_.logic_version = 0;
  SetStatus("Erasing all flash sectors ...");
  // After a stop request the stage stays kErasingLogic, but the flash erase is still called.
  if (!StopRequested()) stage_ = SessionStage::kErasingFlash;
  outcome.flash_result = EraseAllFlash();
  identity_.firmware_version = 0;
  if (outcome.passed()) stage_ = SessionStage::kNone;
  SetStatus(outcome.passed() ? "Erasing Flash and EPLD passed!" : "Erasing Flash and EPLD failed!");
  return outcome;
}

TransmitOutcome BoxSession::Transmit(const NetworkValues& values) {
  TransmitOutcome outcome;
  platform::WaitCursorLevel wait(*feedback_);
  SetStatus("Writing setup data ....");
  stage_ = SessionStage::kWritingSetup;
  outcome.result =
      WriteSetupBlock(values.config_host_ip_address, values.box_ip_address, values.subnet_mask,
                      values.default_gateway, values.config_file_name);
  // On failure the stage stays kWritingSetup, and the message box comes after the wait cursor
  // ends.
  if (outcome.passed()) stage_ = SessionStage::kNone;
  wait.End();
  if (outcome.passed()) {
    SetStatus("Writing setup data passed");
  } else {
    SetStatus("Writing setup data failed!");
    feedback_->MessageBox("Transfer failed!", "Error", MessageIcon::kExclamation,
                          MessageButtons::kOk);
  }
  return outcome;
}

int BoxSession::StartFirmwareAndClose() {
  platform::WaitCursorLevel wait(*feedback_);
  SetStatus("Starting firmware please wait....");
  stage_ = SessionStage::kStarting;
  const int result = StartFirmware();
  if (result == 0) stage_ = SessionStage::kNone;
  // The link is closed whether or not the start succeeded. Only a result of 0 clears the stage.
  CloseLink();
  return result;
}

}  // namespace zelvo
