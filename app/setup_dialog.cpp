/*
 * Runs the Update/Setup dialog for a ZELVO9 box. It connects over the loader link, reads the box's
 * identity and versions, updates or erases firmware and logic, writes the network setup block, and
 * starts the firmware when the dialog closes. DoDataExchange binds the fields to controls:
 * UpdateData(true) pulls them in and fails on an invalid box IP address, while UpdateData(false)
 * pushes them out. Every button but Connect starts disabled and is enabled only after OnConnect
 * succeeds. Update is enabled only while the newest versions differ from those read from the box.
 * Each long operation holds a WaitCursorLevel for its duration.
 */
#include "app/setup_dialog.h"

#include <cctype>

#include "app/setup_dialog_template.h"
#include "firmware/firmware_update.h"
#include "firmware/update_files.h"
#include "link/loader_handshake.h"
#include "link/serial_channel.h"
#include "loader/device_identity.h"
#include "loader/loader_commands.h"
#include "logic/logic_sequences.h"
#include "netsetup/ip_address.h"
#include "netsetup/setup_block.h"
#include "platform/files/text_file.h"
#include "platform/ui/wait_cursor_level.h"

namespace zelvo {
namespace {

namespace id = zelvo::setup_dialog;
using platform::MessageButtons;
using platform::MessageIcon;

// OnConnect tries opening the link and reading the identity up to this many times, closing the
// link after each failed try.
constexpr int kConnectAttempts = 10;
constexpr size_t kAddressChars = 15;

// One level of the counted wait cursor, ended when the scope is left by any way.
}  // namespace

CSetupDlg::CSetupDlg(platform::ui::DialogWindow& window) : Dialog(window) {
  OnCommand(id::kConnectButton, [this] { OnConnect(); });
  OnCommand(id::kTransmitButton, [this] { OnTransmit(); });
  OnCommand(id::kCurrentButton, [this] { OnCurrent(); });
  OnCommand(id::kUpdateButton, [this] { OnUpdate(); });
  OnCommand(id::kEraseButton, [this] { OnErase(); });
}

// Only the stored settings pass through SetValues and Values. The serial number and MAC address
// are read from the box instead.
void CSetupDlg::SetValues(const SetupValues& values) {
  speed_index = values.speed_index;
  port_index = values.port_index;
  box_ip_address = values.box_ip_address;
  config_host_ip_address = values.config_host_ip_address;
  config_file_name = values.config_file_name;
  subnet_mask = values.subnet_mask;
  default_gateway = values.default_gateway;
}

SetupValues CSetupDlg::Values() const {
  return SetupValues{speed_index,      port_index,  box_ip_address, config_host_ip_address,
                     config_file_name, subnet_mask, default_gateway};
}

void CSetupDlg::DoDataExchange(platform::ui::DataExchange& dx) {
  dx.BindControl(id::kEraseButton, erase_button_);
  dx.BindControl(id::kTransmitButton, transmit_button_);
  dx.BindControl(id::kConnectButton, connect_button_);
  dx.BindControl(id::kCurrentButton, current_button_);
  // CBIndex binds the position of the selected list entry, so these fields are list positions that
  // are passed on as they are.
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
  // Each MaxChars call applies to the control bound just before it, which is why one follows each
  // address edit.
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
  // The check runs only when reading from the controls and only if no earlier step failed. Only
  // the box address is checked. Fail makes UpdateData(true) return false, so OnConnect and
  // OnTransmit stop before acting.
  if (dx.from_controls() && !dx.failed() && ParseIpAddress(box_ip_address) == kInvalidIpAddress) {
    feedback().MessageBox("Invalid IP address!", platform::kApplicationTitle,
                          MessageIcon::kExclamation, MessageButtons::kOk);
    dx.Fail();
  }
}

void CSetupDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  SetStatus("");
  // Zero marks a version not yet read. OnConnect relies on this: after a successful read, a
  // loader_version of 0 means no box answered.
  loader_version = 0;
  firmware_current_version = 0;
  logic_current_version = 0;
  // The newest versions come from the update files present and are read once, when the dialog
  // opens.
  firmware_newest_version = NewestUpdateVersion("ZV9SWDGD");
  logic_newest_version = NewestUpdateVersion("SWDJED20");
  if (firmware_newest_display_ != nullptr) {
    firmware_newest_display_->SetWindowText(FormatVersion(firmware_newest_version));
  }
  if (logic_newest_display_ != nullptr) {
    logic_newest_display_->SetWindowText(FormatVersion(logic_newest_version));
  }
  if (connect_button_ != nullptr) connect_button_->EnableWindow(true);
  for (platform::ui::PushButton* b :
       {current_button_, transmit_button_, update_button_, erase_button_}) {
    if (b != nullptr) b->EnableWindow(false);
  }
}

// ReadIdentity passes the current values in and copies all four back whatever `rc` is. The MAC
// address text is always derived from the serial number just read.
int CSetupDlg::ReadIdentity() {
  DeviceIdentity identity{loader_version, firmware_current_version, logic_current_version,
                          serial_number};
  int rc = ReadDeviceIdentity(identity);
  loader_version = identity.loader_version;
  firmware_current_version = identity.firmware_version;
  logic_current_version = identity.logic_version;
  serial_number = identity.serial_number;
  mac_address = MacAddressText(serial_number);
  return rc;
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

bool CSetupDlg::UpdateNeeded() const {
  // Any difference counts, not only an older box version: a box newer than the files also enables
  // Update.
  return firmware_newest_version != firmware_current_version ||
         logic_newest_version != logic_current_version;
}

void CSetupDlg::ApplyUpdateRule() {
  if (update_button_ != nullptr) update_button_->EnableWindow(UpdateNeeded());
}

void CSetupDlg::OnConnect() {
  if (!UpdateData(true)) return;
  platform::WaitCursorLevel wait(feedback());
  SetStatus("Connecting to ZELVO Loader ...");
  int rc = 0;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    // The failure record is reset on each attempt, so after the loop it describes only the last
    // one.
    connect_failure_ = ConnectFailure();
    connect_failure_.port_index = port_index;
    rc = OpenLoaderLink(port_index, speed_index);
    connect_failure_.link_result = rc;
    if (rc != 0) {
      connect_failure_.open_error = SerialChannel::LastOpenError();
      connect_failure_.open_detail = SerialChannel::LastOpenDetail();
    }
    // The identity is read only over an opened link. Its result replaces `rc`, so 0 means both the
    // open and the read succeeded.
    if (rc == 0) rc = connect_failure_.identity_result = ReadIdentity();
    if (rc == 0) {
      // Pushes the serial number and MAC address just read into their displays.
      UpdateData(false);
      ShowCurrentVersions();
      break;
    }
    CloseLink();
  }
  wait.End();
  // A successful read that reports loader version 0 means no box answered, and only that case sets
  // `no_box`.
  if (rc != 0 || loader_version == 0) {
    connect_failure_.no_box = rc == 0;
    CloseLink();
    std::string message =
        rc != 0 ? "Cannot connect to ZELVO loader!" : "There is no ZELVO9 connected!";
    if (rc != 0 && explain_connect_failure_) {
      std::string cause = ConnectFailureCause(connect_failure_);
      // The cause is appended as a sentence, so its first letter is raised to a capital.
      cause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cause[0])));
      message += "\n\n" + cause + ".";
    }
    feedback().ShowMessage(message);
    SetStatus("Connecting to ZELVO loader failed!");
    return;
  }
  SetStatus("Connecting to ZELVO Loader passed!");
  ShowCurrentVersions();
  connected_ = true;
  if (connect_button_ != nullptr) connect_button_->EnableWindow(false);
  for (platform::ui::PushButton* b : {current_button_, erase_button_, transmit_button_}) {
    if (b != nullptr) b->EnableWindow(true);
  }
  // Leaves Update disabled unless one of the versions differs.
  ApplyUpdateRule();
}

void CSetupDlg::OnCurrent() {
  platform::WaitCursorLevel wait(feedback());
  SetStatus("Reading current versions, please wait.");
  int rc = ReadIdentity();
  if (rc == 0) {
    UpdateData(false);
    ShowCurrentVersions();
  }
  wait.End();
  if (rc == 0) {
    SetStatus("Reading current versions passed!");
    ApplyUpdateRule();
  } else {
    feedback().ShowMessage("Communication with ZELVO failed!");
    SetStatus("Reading current versions failed!");
  }
}

namespace {

// What a user can do about an update file that could not be read to its end.
std::string UnreadableFileText(const platform::FileException& e) {
  return std::string("The update file could not be read (") + e.what() +
         "): check the disk, or copy the update files again.";
}

}  // namespace

// A file error becomes kUpdateFileUnusable, so the caller sees a nonzero result like any failed
// write. The single message box is shown here, not by the caller.
int CSetupDlg::UpdateFirmwarePart() {
  int rc = 0;
  std::string reason;
  try {
    rc = UpdateFirmware(
        firmware_newest_version, feedback().Status(),
        fast_update_ ? FirmwareWriteMode::kBlocks : FirmwareWriteMode::kRecordByRecord);
  } catch (const platform::FileException& e) {
    // The file could not be read to its end (a vanished disk, say): a failed update, told in
    // the one message box, with what to do about it.
    reason = "\n\n" + UnreadableFileText(e);
    rc = kUpdateFileUnusable;
  }
  if (rc != 0) feedback().ShowMessage("Firmware update failed!" + reason);
  return rc;
}

bool CSetupDlg::UpdateLogicPart() {
  try {
    return LogicUpdateSequence(logic_newest_version, serial_number, feedback());
  } catch (const platform::FileException& e) {
    feedback().ShowMessage(UnreadableFileText(e));
    return false;
  }
}

void CSetupDlg::OnUpdate() {
  platform::WaitCursorLevel wait(feedback());
  int firmware_result = 0;
  bool logic_ok = true;
  int identity_result = 0;
  // Firmware goes first, and logic is updated only if the firmware step succeeded or was not
  // needed. A part already at its newest version is skipped.
  if (firmware_newest_version != firmware_current_version) firmware_result = UpdateFirmwarePart();
  if (firmware_result == 0 && logic_newest_version != logic_current_version) {
    logic_ok = UpdateLogicPart();
  }
  // The identity is read again so the displays show what the box reports after the update.
  if (firmware_result == 0 && logic_ok) identity_result = ReadIdentity();
  if (firmware_result == 0 && logic_ok && identity_result == 0) {
    UpdateData(false);
    SetStatus("Updating firmware and logic passed!");
    ApplyUpdateRule();
  } else {
    SetStatus("Updating firmware and logic failed!");
    // After any failure both current versions are shown as 0. ApplyUpdateRule is not called on
    // this path, so the Update button keeps its state.
    firmware_current_version = 0;
    logic_current_version = 0;
  }
  if (firmware_current_display_ != nullptr) {
    firmware_current_display_->SetWindowText(FormatVersion(firmware_current_version));
  }
  if (logic_current_display_ != nullptr) {
    logic_current_display_->SetWindowText(FormatVersion(logic_current_version));
  }
}

void CSetupDlg::OnErase() {
  if (feedback().MessageBox("Erase Flash and EPLD?", platform::kApplicationTitle,
                            MessageIcon::kExclamation,
                            MessageButtons::kYesNo) != platform::MessageAnswer::kYes) {
    return;
  }
  platform::WaitCursorLevel wait(feedback());
  SetStatus("Erasing Flash and EPLD ...");
  // The flash erase runs even when the logic erase fails, and both versions become 0 whatever the
  // outcome.
  bool logic_ok = LogicEraseSequence(feedback());
  logic_current_version = 0;
  SetStatus("Erasing all flash sectors ...");
  int flash_result = EraseAllFlash();
  firmware_current_version = 0;
  if (flash_result == 0 && logic_ok) {
    UpdateData(false);
    SetStatus("Erasing Flash and EPLD passed!");
    // After a successful erase, Update is enabled directly rather than through ApplyUpdateRule.
    if (update_button_ != nullptr) update_button_->EnableWindow(true);
  } else {
    SetStatus("Erasing Flash and EPLD failed!");
  }
  // This program's own spelling on these two displays after an erase ("unkown", kept as it is).
  if (firmware_current_display_ != nullptr) firmware_current_display_->SetWindowText("unkown");
  if (logic_current_display_ != nullptr) logic_current_display_->SetWindowText("unkown");
}

void CSetupDlg::OnTransmit() {
  // The addresses are pulled from the controls first, and an invalid box IP address stops the
  // transfer here.
  if (!UpdateData(true)) return;
  platform::WaitCursorLevel wait(feedback());
  SetStatus("Writing setup data ....");
  int rc = WriteSetupBlock(config_host_ip_address, box_ip_address, subnet_mask, default_gateway,
                           config_file_name);
  wait.End();
  if (rc == 0) {
    SetStatus("Writing setup data passed");
  } else {
    SetStatus("Writing setup data failed!");
    feedback().MessageBox("Transfer failed!", "Error", MessageIcon::kExclamation,
                          MessageButtons::kOk);
  }
}

// The firmware is started and the link closed before the values are validated. If validation then
// fails, the dialog stays open with the link closed. The inner scope ends the wait cursor before
// any message box appears.
void CSetupDlg::OnOK() {
  {
    platform::WaitCursorLevel wait(feedback());
    SetStatus("Starting firmware please wait....");
    StartFirmware();
    CloseLink();
  }
  if (UpdateData(true)) EndDialog(platform::ui::kIdOk);
}

void CSetupDlg::OnCancel() {
  {
    platform::WaitCursorLevel wait(feedback());
    SetStatus("Starting firmware please wait....");
    // Cancel also starts the firmware and closes the link, as OK does, but skips validating the
    // fields.
    StartFirmware();
    CloseLink();
  }
  EndDialog(platform::ui::kIdCancel);
}

}  // namespace zelvo
