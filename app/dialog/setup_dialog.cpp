/*
 * Drives the Update/Setup dialog: each button's handler calls one BoxSession command, copies the
 * box's identity from the session into the dialog's public fields, refreshes displays and button
 * states, and appends a history record. DoDataExchange moves the fields to and from the controls
 * and refuses a box address that does not parse; Connect and Transmit read the controls first so
 * they act on what the user typed. Only Connect is enabled at first; a successful Connect disables
 * it and enables Current, Erase and Transmit, while Update follows the session's UpdateNeeded or
 * is enabled after an erase that passed.
 */
#include "app/dialog/setup_dialog.h"

#include "app/dialog/setup_dialog_template.h"
#include "app/session/box_history.h"
#include "app/session/connect_failure.h"
#include "app/session/history_file.h"
#include "loader/device_identity.h"
#include "netsetup/ip_address.h"
#include "version/version.h"

namespace zelvo {
namespace {

namespace id = zelvo::setup_dialog;
using platform::MessageButtons;
using platform::MessageIcon;

}  // namespace

// Registered at construction, so the handlers are in place before OnInitDialog runs.
CSetupDlg::CSetupDlg(platform::ui::DialogWindow& window) : Dialog(window), session_(window) {
  OnCommand(id::kConnectButton, [this] { OnConnect(); });
  OnCommand(id::kTransmitButton, [this] { OnTransmit(); });
  OnCommand(id::kCurrentButton, [this] { OnCurrent(); });
  OnCommand(id::kUpdateButton, [this] { OnUpdate(); });
  OnCommand(id::kEraseButton, [this] { OnErase(); });
}

// Copies the seven settings in; serial_number, mac_address and the version fields are not part of
// SetupValues and keep their values.
void CSetupDlg::SetValues(const SetupValues& values) {
  speed_index = values.speed_index;
  port_index = values.port_index;
  box_ip_address = values.box_ip_address;
  config_host_ip_address = values.config_host_ip_address;
  config_file_name = values.config_file_name;
  subnet_mask = values.subnet_mask;
  default_gateway = values.default_gateway;
}

// Built by position with speed index first, the same order CopySetupValues uses, so a change to
// SetupValues' member order must be made in both places.
SetupValues CSetupDlg::Values() const {
  return SetupValues{speed_index,      port_index,  box_ip_address, config_host_ip_address,
                     config_file_name, subnet_mask, default_gateway};
}

// Every control pointer bound here starts as null, and every use of one in this dialog checks it
// first; the four address edits are limited to kAddressChars, the configuration file name is not.
void CSetupDlg::DoDataExchange(platform::ui::DataExchange& dx) {
  dx.BindControl(id::kEraseButton, erase_button_);
  dx.BindControl(id::kTransmitButton, transmit_button_);
  dx.BindControl(id::kConnectButton, connect_button_);
  dx.BindControl(id::kCurrentButton, current_button_);
  dx.CBIndex(id::kPortList, port_index);
  dx.CBIndex(id::kSpeedList, speed_index);
  dx.BindControl(id::kUpdateButton, update_button_);
  dx.BindControl(id::kLoaderCurrentDisplay, loader_current_display_);
  dx.BindControl(id::kStatusLine, status_line_);
  dx.BindControl(id::kLogicNewestDisplay, logic_newest_display_);
  dx.BindControl(id::kLogicCurrentDisplay, logic_current_display_);
  dx.BindControl(id::kFirmwareNewestDisplay, firmware_newest_display_);
  dx.BindControl(id::kFirmwareCurrentDisplay, firmware_current_display_);
  dx.Text(id::kBoxIpAddressEdit, box_ip_address);
  dx.MaxChars(kAddressChars);
  dx.Text(id::kHostIpAddressEdit, config_host_ip_address);
  dx.MaxChars(kAddressChars);
  dx.Text(id::kConfigFileNameEdit, config_file_name);
  dx.Text(id::kSerialNumberDisplay, serial_number);
  dx.Text(id::kSubnetMaskEdit, subnet_mask);
  dx.MaxChars(kAddressChars);
  dx.Text(id::kDefaultGatewayEdit, default_gateway);
  dx.MaxChars(kAddressChars);
  dx.Text(id::kMacAddressDisplay, mac_address);
  // Only when reading from the controls and only if no earlier exchange failed; only the box
  // address is checked, and an unparsable one shows a message and fails the exchange, which makes
  // Connect, Transmit and OK stop before doing anything.
  if (dx.from_controls() && !dx.failed() && ParseIpAddress(box_ip_address) == kInvalidIpAddress) {
    feedback().MessageBox(kInvalidIpAddressText, platform::kApplicationTitle,
                          MessageIcon::kExclamation, MessageButtons::kOk);
    dx.Fail();
  }
}

void CSetupDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  // Clears the current versions and fills only the newest-version displays; the current displays
  // are written by ShowCurrentVersions after a Connect.
  SetStatus("");
  loader_version = 0;
  firmware_current_version = 0;
  logic_current_version = 0;
  const NewestVersions& newest = session_.LookUpNewestVersions();
  firmware_newest_version = newest.firmware;
  logic_newest_version = newest.logic;
  if (firmware_newest_display_ != nullptr) {
    firmware_newest_display_->SetWindowText(FormatVersion(firmware_newest_version));
  }
  if (logic_newest_display_ != nullptr) {
    logic_newest_display_->SetWindowText(FormatVersion(logic_newest_version));
  }
  // Only Connect starts enabled; the four box commands wait for a successful Connect.
  if (connect_button_ != nullptr) connect_button_->EnableWindow(true);
  for (platform::ui::PushButton* b :
       {current_button_, transmit_button_, update_button_, erase_button_}) {
    if (b != nullptr) b->EnableWindow(false);
  }
}

// The MAC text here is derived from the serial number by MacAddressText, whereas NoteHistory
// records the session's own mac_address.
void CSetupDlg::TakeIdentity() {
  const DeviceIdentity& identity = session_.identity();
  loader_version = identity.loader_version;
  firmware_current_version = identity.firmware_version;
  logic_current_version = identity.logic_version;
  serial_number = identity.serial_number;
  mac_address = MacAddressText(serial_number);
}

void CSetupDlg::ShowCurrentVersions() {
  if (loader_current_display_ != nullptr) {
    loader_current_display_->SetWindowText(FormatVersion(loader_version));
  }
  if (firmware_current_display_ != nullptr) {
    firmware_current_display_->SetWindowText(FormatVersion(firmware_current_version));
  }
  if (logic_current_display_ != nullptr) {
    logic_current_display_->SetWindowText(FormatVersion(logic_current_version));
  }
}

void CSetupDlg::ApplyUpdateRule() {
  if (update_button_ != nullptr) update_button_->EnableWindow(session_.UpdateNeeded());
}

void CSetupDlg::OnConnect() {
  if (!UpdateData(true)) return;
  const auto started = std::chrono::steady_clock::now();
  // The port index is mapped through the profile's port map, so a COM name can open a different
  // device than its default.
  const ConnectOutcome outcome = session_.Connect(ComPortTarget(port_index, port_mapping_),
                                                  speed_index, explain_connect_failure_);
  // The failure and identity are taken even when Connect fails, so NoteHistory and
  // connect_failure() describe this attempt.
  connect_failure_ = outcome.failure;
  TakeIdentity();
  NoteHistory("connect", outcome.connected() ? "passed" : "not connected", session_.identity(),
              nullptr, started);
  // On failure the buttons stay as they were and the controls are not refreshed.
  if (!outcome.connected()) return;
  UpdateData(false);
  ShowCurrentVersions();
  connected_ = true;
  if (connect_button_ != nullptr) connect_button_->EnableWindow(false);
  // Update is left to ApplyUpdateRule, which enables it only when the session reports an update is
  // needed.
  for (platform::ui::PushButton* b : {current_button_, erase_button_, transmit_button_}) {
    if (b != nullptr) b->EnableWindow(true);
  }
  ApplyUpdateRule();
}

void CSetupDlg::OnCurrent() {
  // A failed read changes nothing in the dialog and adds no history line.
  if (!session_.ReadIdentity().ok()) return;
  TakeIdentity();
  UpdateData(false);
  ShowCurrentVersions();
  ApplyUpdateRule();
}

void CSetupDlg::OnUpdate() {
  const auto started = std::chrono::steady_clock::now();
  // Update does not read the controls first; it works from the session's state.
  const UpdateOutcome outcome = session_.Update(fast_update_);
  TakeIdentity();
  // The history's before-versions come from the outcome, the after-versions from the session's
  // identity.
  NoteHistory("update", outcome.passed() ? "passed" : "failed", outcome.before, &outcome, started);
  if (outcome.passed()) {
    UpdateData(false);
    ApplyUpdateRule();
  }
  // The text fields and the Update rule are refreshed only on success, but the firmware and logic
  // displays are rewritten in either case from the identity just taken; the loader display is not
  // touched.
  if (firmware_current_display_ != nullptr) {
    firmware_current_display_->SetWindowText(FormatVersion(firmware_current_version));
  }
  if (logic_current_display_ != nullptr) {
    logic_current_display_->SetWindowText(FormatVersion(logic_current_version));
  }
}

void CSetupDlg::OnErase() {
  const auto started = std::chrono::steady_clock::now();
  // Captured before Erase so the history line shows what the box held beforehand.
  const DeviceIdentity before = session_.identity();
  const EraseOutcome outcome = session_.Erase();
  const char* result = outcome.declined ? "declined" : outcome.passed() ? "passed" : "failed";
  NoteHistory("erase", result, before, nullptr, started);
  // A declined erase leaves the dialog as it was apart from its history line.
  if (outcome.declined) return;
  TakeIdentity();
  if (outcome.passed()) {
    UpdateData(false);
    // After an erase that passed, Update is enabled outright rather than through ApplyUpdateRule.
    if (update_button_ != nullptr) update_button_->EnableWindow(true);
  }
  // This program's own spelling on these two displays after an erase ("unkown", kept as it is).
  if (firmware_current_display_ != nullptr) firmware_current_display_->SetWindowText("unkown");
  if (logic_current_display_ != nullptr) logic_current_display_->SetWindowText("unkown");
}

void CSetupDlg::OnTransmit() {
  if (!UpdateData(true)) return;
  const auto started = std::chrono::steady_clock::now();
  // Sends the five address and file fields as they stand after the controls are read; no display
  // changes afterwards.
  const TransmitOutcome outcome = session_.Transmit(
      {box_ip_address, subnet_mask, default_gateway, config_host_ip_address, config_file_name});
  NoteHistory("transmit", outcome.passed() ? "passed" : "failed", session_.identity(), nullptr,
              started);
}

void CSetupDlg::NoteHistory(const std::string& command, const std::string& result,
                            const DeviceIdentity& before, const UpdateOutcome* update,
                            std::chrono::steady_clock::time_point started) {
  // Without a history path no record is built at all.
  if (history_path_.empty()) return;
  const PortTarget port = ComPortTarget(port_index, port_mapping_);
  HistoryRecord record;
  // Elapsed steady time is subtracted from the wall clock, so the record carries when the command
  // began, not when it ended.
  record.time =
      IsoUtcTime(std::chrono::system_clock::now() - (std::chrono::steady_clock::now() - started));
  record.program = "zelvogdb-setup";
  record.version = ProgramVersion();
  record.command = command;
  record.port = port.named;
  record.device = port.device;
  record.adapter_serial = AdapterSerialOf(port.device);
  const DeviceIdentity& now = session_.identity();
  // A failed connect has no box to describe, so serial, MAC and versions stay empty and the cause
  // is filled from the last connect failure instead.
  if (result != "not connected") {
    record.serial_number = now.serial_number;
    record.mac_address = session_.mac_address();
    record.before = VersionsOf(before);
    record.after = VersionsOf(now);
  }
  if (update != nullptr) NoteUpdateFiles(*update, session_.newest(), now.serial_number, record);
  // Set only for updates, whatever fast_update_ holds during other commands.
  record.fast = command == "update" && fast_update_;
  record.result = result;
  // Any result other than "passed", "declined" included, is recorded with exit code 1.
  record.exit_code = result == "passed" ? 0 : 1;
  if (result == "not connected") record.cause = ConnectFailureCause(connect_failure_);
  record.duration_ms = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - started)
                                                 .count());
  // An empty return means the line was written; otherwise it holds the error text.
  const std::string failed = AppendToHistory(history_path_, record);
  // Said once per dialog: the commands go on as they would without a history.
  if (!failed.empty() && !history_failure_shown_) {
    history_failure_shown_ = true;
    feedback().MessageBox("The history " + history_path_ + " could not be written: " + failed,
                          platform::kApplicationTitle, platform::MessageIcon::kExclamation,
                          platform::MessageButtons::kOk);
  }
}

void CSetupDlg::OnOK() {
  // StartFirmwareAndClose runs first, whether or not the exchange that follows succeeds; only a
  // successful exchange ends the dialog.
  session_.StartFirmwareAndClose();
  if (UpdateData(true)) EndDialog(platform::ui::kIdOk);
}

void CSetupDlg::OnCancel() {
  // Cancel ends without reading the controls, so edits since the last exchange are not taken back.
  session_.StartFirmwareAndClose();
  EndDialog(platform::ui::kIdCancel);
}

}  // namespace zelvo
