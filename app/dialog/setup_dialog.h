#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "app/document/settings_document.h"
#include "app/session/box_session.h"
#include "platform/serial/port_names.h"
#include "platform/ui/controls.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog.h"

namespace zelvo {

// The "ZELVO9 Update/Setup" dialog: all work on the box. Built on a window made from template
// 104 (headless in tests and in the terminal front end, wxWidgets on the desktop), filled with
// the settings document's seven values before it runs.
class CSetupDlg : public platform::ui::Dialog {
 public:
  explicit CSetupDlg(platform::ui::DialogWindow& window);

  // The dialog's values, in declaration order.
  int port_index = -1;
  int speed_index = -1;
  std::string box_ip_address;
  std::string config_host_ip_address;
  std::string config_file_name;
  std::string serial_number;
  std::string subnet_mask;
  std::string default_gateway;
  std::string mac_address;
  uint16_t loader_version = 0;
  uint16_t firmware_current_version = 0;
  uint16_t logic_current_version = 0;
  uint16_t firmware_newest_version = 0;
  uint16_t logic_newest_version = 0;

  // The seven values a settings document hands in before the dialog runs and takes back after
  // OK.
  void SetValues(const SetupValues& values);
  SetupValues Values() const;

  // The commands behind the buttons (and OK, Cancel and the Escape key).
  void OnConnect();
  void OnCurrent();
  void OnUpdate();
  void OnErase();
  void OnTransmit();
  void OnOK() override;
  void OnCancel() override;

  // Update writes the firmware in blocks of up to 1488 bytes per request instead of one request
  // per record (FirmwareWriteMode::kBlocks): the same flash in far fewer requests, for a loader
  // that takes large requests. Off unless set.
  void UseFastUpdate(bool on) { fast_update_ = on; }
  bool fast_update() const { return fast_update_; }
  // Keeps a history: one line for each Connect, Update, Erase and Transmit, appended to the file
  // at `path` (app/session/box_history.h). Empty: none, as unless set.
  void KeepHistory(std::string path) { history_path_ = std::move(path); }
  // What COM1 to COM19 open (the profile's [Ports] section; platform/port_names.h).
  void SetComPortMap(platform::ComPortMap mapping) { port_mapping_ = std::move(mapping); }

  // True once a Connect has succeeded (Connect is disabled from then on).
  bool connected() const { return connected_; }
  // What the link found out in the last attempt of the last Connect that failed.
  const ConnectFailure& connect_failure() const { return connect_failure_; }
  // Whether "Cannot connect to ZELVO loader!" says below it what the link found out (the
  // window's message box does; the terminal front end says it in a line of its own).
  void set_explain_connect_failure(bool on) { explain_connect_failure_ = on; }
  // Initialises the dialog as opening its window does; for front ends that drive the commands
  // without running the window modally.
  void Initialise() { OnInitDialog(); }

 protected:
  void DoDataExchange(platform::ui::DataExchange& dx) override;
  void OnInitDialog() override;

 private:
  platform::DialogFeedback& feedback() const { return window(); }
  void SetStatus(const std::string& text) const { feedback().Status().SetText(text); }
  // The dialog's copy of the box's identity, from the session's.
  void TakeIdentity();
  void ShowCurrentVersions();
  void ApplyUpdateRule();
  // Appends the history's line of a command that began at `started`.
  void NoteHistory(const std::string& command, const std::string& result,
                   const DeviceIdentity& before, const UpdateOutcome* update,
                   std::chrono::steady_clock::time_point started);

  platform::ui::PushButton* erase_button_ = nullptr;
  platform::ui::PushButton* transmit_button_ = nullptr;
  platform::ui::PushButton* connect_button_ = nullptr;
  platform::ui::PushButton* current_button_ = nullptr;
  platform::ui::PushButton* update_button_ = nullptr;
  platform::ui::StaticText* loader_current_display_ = nullptr;
  platform::ui::StaticText* status_line_ = nullptr;
  platform::ui::StaticText* logic_newest_display_ = nullptr;
  platform::ui::StaticText* logic_current_display_ = nullptr;
  platform::ui::StaticText* firmware_newest_display_ = nullptr;
  platform::ui::StaticText* firmware_current_display_ = nullptr;
  BoxSession session_;
  platform::ComPortMap port_mapping_;
  bool connected_ = false;
  ConnectFailure connect_failure_;
  bool explain_connect_failure_ = false;
  bool fast_update_ = false;
  std::string history_path_;
  bool history_failure_shown_ = false;
};

}  // namespace zelvo
