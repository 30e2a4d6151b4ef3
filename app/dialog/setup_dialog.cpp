#include "app/dialog/setup_dialog.h"

#include "app/dialog/setup_dialog_template.h"
#include "loader/device_identity.h"
#include "netsetup/ip_address.h"

namespace zelvo {
namespace {

namespace id = zelvo::setup_dialog;
using platform::MessageButtons;
using platform::MessageIcon;

}  // namespace

CSetupDlg::CSetupDlg(platform::ui::DialogWindow& window) : Dialog(window), session_(window) {
  OnCommand(id::kConnectButton, [this] { OnConnect(); });
  OnCommand(id::kTransmitButton, [this] { OnTransmit(); });
  OnCommand(id::kCurrentButton, [this] { OnCurrent(); });
  OnCommand(id::kUpdateButton, [this] { OnUpdate(); });
  OnCommand(id::kEraseButton, [this] { OnErase(); });
}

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
  if (dx.from_controls() && !dx.failed() && ParseIpAddress(box_ip_address) == kInvalidIpAddress) {
    feedback().MessageBox(kInvalidIpAddressText, platform::kApplicationTitle,
                          MessageIcon::kExclamation, MessageButtons::kOk);
    dx.Fail();
  }
}

void CSetupDlg::OnInitDialog() {
  Dialog::OnInitDialog();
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
  if (connect_button_ != nullptr) connect_button_->EnableWindow(true);
  for (platform::ui::PushButton* b :
       {current_button_, transmit_button_, update_button_, erase_button_}) {
    if (b != nullptr) b->EnableWindow(false);
  }
}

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
  const ConnectOutcome outcome = session_.Connect(ComPortTarget(port_index, port_mapping_),
                                                  speed_index, explain_connect_failure_);
  connect_failure_ = outcome.failure;
  TakeIdentity();
  if (!outcome.connected()) return;
  UpdateData(false);
  ShowCurrentVersions();
  connected_ = true;
  if (connect_button_ != nullptr) connect_button_->EnableWindow(false);
  for (platform::ui::PushButton* b : {current_button_, erase_button_, transmit_button_}) {
    if (b != nullptr) b->EnableWindow(true);
  }
  ApplyUpdateRule();
}

void CSetupDlg::OnCurrent() {
  if (!session_.ReadIdentity().ok()) return;
  TakeIdentity();
  UpdateData(false);
  ShowCurrentVersions();
  ApplyUpdateRule();
}

void CSetupDlg::OnUpdate() {
  const UpdateOutcome outcome = session_.Update(fast_update_);
  TakeIdentity();
  if (outcome.passed()) {
    UpdateData(false);
    ApplyUpdateRule();
  }
  if (firmware_current_display_ != nullptr) {
    firmware_current_display_->SetWindowText(FormatVersion(firmware_current_version));
  }
  if (logic_current_display_ != nullptr) {
    logic_current_display_->SetWindowText(FormatVersion(logic_current_version));
  }
}

void CSetupDlg::OnErase() {
  const EraseOutcome outcome = session_.Erase();
  if (outcome.declined) return;
  TakeIdentity();
  if (outcome.passed()) {
    UpdateData(false);
    if (update_button_ != nullptr) update_button_->EnableWindow(true);
  }
  // This program's own spelling on these two displays after an erase ("unkown", kept as it is).
  if (firmware_current_display_ != nullptr) firmware_current_display_->SetWindowText("unkown");
  if (logic_current_display_ != nullptr) logic_current_display_->SetWindowText("unkown");
}

void CSetupDlg::OnTransmit() {
  if (!UpdateData(true)) return;
  session_.Transmit(
      {box_ip_address, subnet_mask, default_gateway, config_host_ip_address, config_file_name});
}

void CSetupDlg::OnOK() {
  session_.StartFirmwareAndClose();
  if (UpdateData(true)) EndDialog(platform::ui::kIdOk);
}

void CSetupDlg::OnCancel() {
  session_.StartFirmwareAndClose();
  EndDialog(platform::ui::kIdCancel);
}

}  // namespace zelvo
