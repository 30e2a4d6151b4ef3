#pragma once

#include <string>
#include <vector>

#include "platform/serial/port_names.h"
#include "platform/serial/serial_port_list.h"
#include "platform/system/user_context.h"

namespace zelvo::cli {

// "zelvogdb-cli doctor": what a user checks before asking for help, each as a value. Nothing is
// sent to a box or written to a port: a device is opened and closed again, a network port is
// connected to and closed, within a bound.

enum class DoctorVerdict {
  kOk,
  kWarning,   // worth knowing, but a Connect still works
  kBlocking,  // a Connect on that port fails until it is seen to
};

struct DoctorCheck {
  std::string check;  // what was checked: "version", "profile", "COM1", "update files", ...
  DoctorVerdict verdict = DoctorVerdict::kOk;
  std::string detail;  // what was found
  std::string todo;    // what to do about it; empty when nothing
};

// What the checks look at, gathered once (CurrentDoctorSetting) or made up by a test.
struct DoctorSetting {
  std::string version;       // the program's
  std::string profile_path;  // the window program's profile file
  bool profile_exists = false;
  std::string profile_error;                      // the profile exists but cannot be read: why
  platform::ComPortMap profile_ports;             // its [Ports] mapping
  platform::ComPortMap environment_ports;         // ZELVO_COMn, which come before the profile's
  std::vector<std::string> ports;                 // ports named on the command line (--port)
  std::vector<platform::SerialPortInfo> devices;  // the serial devices present
  std::vector<std::string> update_dirs;           // where update files are looked for, in order
  platform::WindowDisplay display;
  int network_bound_ms = 3000;  // the most a network port's check may take
};

// The setting of this machine and user now: the profile at `profile_path` and its mapping, the
// environment, the devices present, the update directories, the display.
DoctorSetting CurrentDoctorSetting(const std::string& profile_path,
                                   const std::vector<std::string>& ports);

// Runs every check, in the order: version, profile, each port a Connect would use (the mapped
// COM ports and the ports given; COM1 when there are none), the serial devices present, the
// update files, the display.
std::vector<DoctorCheck> RunDoctorChecks(const DoctorSetting& setting);

// 0 when nothing blocks a Connect, kExitFailed otherwise.
int DoctorExitStatus(const std::vector<DoctorCheck>& checks);

// The checks as lines for a terminal: the verdict, the check, what was found and, below it,
// what to do; then one line on whether anything blocks a Connect.
std::string DoctorText(const std::vector<DoctorCheck>& checks);
// The checks as JSON lines ({"event":"check",...}) and a result line.
std::string DoctorJson(const std::vector<DoctorCheck>& checks, const std::string& version);

const char* VerdictName(DoctorVerdict verdict);  // "ok", "warning", "blocking"

}  // namespace zelvo::cli
