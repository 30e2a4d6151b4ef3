#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/session/connect_failure.h"
#include "app/session/port_target.h"
#include "firmware/firmware_verify.h"
#include "loader/device_identity.h"
#include "platform/ui/dialog_feedback.h"

namespace zelvo {

// The newest update files' versions beside the program (0: none).
struct NewestVersions {
  uint16_t firmware = 0;
  uint16_t logic = 0;
};

// Where Connect stands: attempt `attempt` of `attempts` (counted from 1), pinging the loader at
// `rate` baud.
struct ConnectProgress {
  int attempt = 0;
  int attempts = 0;
  uint32_t rate = 0;
};

// What the session was doing to the box when its last command broke off; kNone once a command
// has come to its end. A front end tells from it what state a stopped command left the box in.
enum class SessionStage {
  kNone,
  kConnecting,       // nothing has been written
  kReadingIdentity,  // nothing has been written
  kWritingFirmware,  // flash sectors erased or partly programmed: no valid firmware
  kWritingLogic,     // the logic device erased or partly programmed
  kVerifying,        // the firmware read back: nothing has been written
  kErasingLogic,     // the logic device partly erased
  kErasingFlash,     // flash sectors partly erased: no valid firmware
  kWritingSetup,     // the setup record partly written
  kStarting,         // the firmware asked to start
};

struct ConnectOutcome {
  enum class Result {
    kConnected,  // the link is open and the identity read
    kNoBox,      // an identity was read, with loader version 0: the link is closed again
    kFailed,     // no attempt got as far: the link is closed
    kStopped,    // the link was told to stop (see SetStopCheck): the link is closed, nothing said
  };
  Result result = Result::kFailed;
  ConnectFailure failure;  // what the last attempt found out, when not connected
  bool connected() const { return result == Result::kConnected; }
};

struct IdentityOutcome {
  int result = 0;  // ReadDeviceIdentity's
  bool ok() const { return result == 0; }
};

struct UpdateOutcome {
  bool firmware_written = false;  // the firmware differed from the newest file and was written
  bool logic_written = false;     // likewise the logic device
  int firmware_result = 0;        // UpdateFirmware's, or kUpdateFileUnusable for a read error
  bool logic_ok = true;           // the logic sequence's
  int identity_result = 0;        // the identity read at the end
  std::string unreadable_file;    // the system's words for an update file that broke off
  DeviceIdentity before;          // the box as it was before the update
  bool passed() const { return firmware_result == 0 && logic_ok && identity_result == 0; }
};

struct EraseOutcome {
  bool declined = false;  // the question was answered No: nothing was done
  bool logic_ok = false;
  int flash_result = 0;
  bool passed() const { return !declined && logic_ok && flash_result == 0; }
};

struct TransmitOutcome {
  int result = 0;  // WriteSetupBlock's
  bool passed() const { return result == 0; }
};

// The network setup record's five values as the user gave them.
struct NetworkValues {
  std::string box_ip_address;
  std::string subnet_mask;
  std::string default_gateway;
  std::string config_host_ip_address;
  std::string config_file_name;
};

// The dialog's checks of the values it takes: each of the four addresses at most kAddressChars
// characters (in the order of the dialog's fields), then the box IP address a dotted IPv4
// address. The first refusal as the dialog words it, or nullopt.
inline constexpr size_t kAddressChars = 15;
inline constexpr const char* kInvalidIpAddressText = "Invalid IP address!";
std::optional<std::string> RefuseNetworkValues(const NetworkValues& values);

// The box's commands for every front end: the window's Update/Setup dialog, the terminal front
// end, the benchmark. Each command runs on the one link of the process, shows its status texts,
// percentages and message boxes through `feedback` (the texts the dialog has always shown), keeps
// the box's identity, and returns what happened as a value. Front ends decide on these values,
// never on the texts.
class BoxSession {
 public:
  explicit BoxSession(platform::DialogFeedback& feedback) : feedback_(&feedback) {}

  // The newest update files beside the program, looked up afresh.
  const NewestVersions& LookUpNewestVersions();
  const NewestVersions& newest() const { return newest_; }

  // Opens the link to `port` at the speed of `speed_index` and reads the identity: up to ten
  // attempts. When none succeeds, or the box answers with loader version 0, says so in a message
  // box (with the cause below it when `explain_failure`) and leaves the link closed.
  ConnectOutcome Connect(const PortTarget& port, int speed_index, bool explain_failure);
  // Reads the identity again ("Current").
  IdentityOutcome ReadIdentity();
  // Writes the newest firmware where it differs from the box's, then the newest logic where it
  // differs, then reads the identity again. `fast`: the firmware in large blocks.
  UpdateOutcome Update(bool fast);
  // Reads the newest firmware back from flash and compares it with what the file must leave.
  VerifyOutcome VerifyNewestFirmware();
  // Asks "Erase Flash and EPLD?"; on Yes erases the logic device and every flash sector.
  EraseOutcome Erase();
  // Writes the network setup record and reads it back.
  TransmitOutcome Transmit(const NetworkValues& values);
  // Tells the box to start its firmware and closes the link: StartFirmware's result.
  int StartFirmwareAndClose();

  // Called before every ping of Connect's attempts; the window does without.
  void SetConnectProgress(std::function<void(const ConnectProgress&)> on_progress) {
    on_progress_ = std::move(on_progress);
  }
  // What the last command was doing when it broke off, or kNone.
  SessionStage stage() const { return stage_; }

  const DeviceIdentity& identity() const { return identity_; }
  std::string mac_address() const { return MacAddressText(identity_.serial_number); }
  // Whether the newest files differ from what the box holds (the Update button's rule).
  bool UpdateNeeded() const;

 private:
  void SetStatus(const std::string& text) const { feedback_->Status().SetText(text); }
  int ReadIdentityInto(DeviceIdentity& identity);
  int UpdateFirmwarePart(bool fast, UpdateOutcome& outcome);
  bool UpdateLogicPart(UpdateOutcome& outcome);

  platform::DialogFeedback* feedback_;
  std::function<void(const ConnectProgress&)> on_progress_;
  SessionStage stage_ = SessionStage::kNone;
  NewestVersions newest_;
  DeviceIdentity identity_;
};

}  // namespace zelvo
