/*
 * Builds the doctor report in three stages. CurrentDoctorSetting gathers this machine's state once
 * into a DoctorSetting. RunDoctorChecks turns that setting into an ordered list of DoctorCheck
 * values. DoctorText or DoctorJson renders the list, and DoctorExitStatus picks the exit code from
 * whether any check blocks. The port checks and update-file checks probe devices, network ports
 * and directories as they run; the other checks read only the setting.
 */
#include "app/cli/doctor.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "app/cli/exit_codes.h"
#include "app/session/json_text.h"
#include "app/session/port_target.h"
#include "firmware/update_files.h"
#include "loader/device_identity.h"
#include "platform/files/dir_search.h"
#include "platform/files/profile_file.h"
#include "platform/files/update_dirs.h"
#include "platform/serial/network_port_name.h"
#include "platform/serial/port_probe.h"
#include "platform/system/host_user.h"
#include "version/version.h"

namespace zelvo::cli {
namespace {

DoctorCheck Check(std::string check, DoctorVerdict verdict, std::string detail,
                  std::string todo = "") {
  return {std::move(check), verdict, std::move(detail), std::move(todo)};
}

// The separator goes only between items, so {"a","b"} with ", " gives "a, b"; one item comes back
// alone, and no items give an empty string.
std::string Joined(const std::vector<std::string>& items, const std::string& between) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
  return text;
}

// COM ports mapped to an empty string are left out, so a mapping where every value is empty yields
// an empty text.
std::string MappingText(const platform::ComPortMap& mapping) {
  std::vector<std::string> entries;
  for (const auto& [com, port] : mapping) {
    if (!port.empty()) entries.push_back(platform::ComPortName(com) + "=" + port);
  }
  return Joined(entries, ", ");
}

// An unreadable profile is tested before a missing one, and it is only a warning, because a
// Connect still works without its mapping.
DoctorCheck ProfileCheck(const DoctorSetting& s) {
  if (!s.profile_error.empty()) {
    return Check("profile", DoctorVerdict::kWarning,
                 s.profile_path + " cannot be read (" + s.profile_error +
                     "): its [Ports] mapping is not used",
                 "make the file readable for you, or remove it (the window program writes it "
                 "again)");
  }
  if (!s.profile_exists) {
    return Check("profile", DoctorVerdict::kOk,
                 s.profile_path + " is not there yet: no COM port is mapped in it");
  }
  std::string mapping = MappingText(s.profile_ports);
  return Check(
      "profile", DoctorVerdict::kOk,
      s.profile_path + ": " + (mapping.empty() ? "no [Ports] mapping" : "[Ports] maps " + mapping));
}

// Names the group that owns the device; when that group is unknown or root, it suggests dialout
// instead.
std::string PermissionTodo(const std::string& path) {
  std::string group = platform::DeviceGroupName(path);
  if (group.empty() || group == "root") group = "dialout";
  return "add yourself to the group " + group + ": sudo adduser $USER " + group +
         ", then log out and in again (or run: newgrp " + group + ")";
}

DoctorCheck DeviceCheck(const std::string& name, const std::string& opens,
                        const std::string& path) {
  // The label is the device path followed by where its mapping came from, e.g. "/dev/x (from
  // ZELVO_COM2)", or the bare path when `opens` is empty.
  const std::string what = path + (opens.empty() ? "" : " " + opens);
  const platform::PortProbeResult probe = platform::ProbeSerialDevice(path);
  const std::string words = probe.detail.empty() ? "" : " (" + probe.detail + ")";
  switch (probe.status) {
    case platform::PortProbe::kFree:
      return Check(name, DoctorVerdict::kOk, what + " is present and free");
    case platform::PortProbe::kHeld:
      return Check(name, DoctorVerdict::kBlocking, what + " is held by another program" + words,
                   "end the other program that has it open (a terminal program, another "
                   "zelvogdb-setup or zelvogdb-cli, a modem manager), then Connect again");
    case platform::PortProbe::kNotFound:
      return Check(name, DoctorVerdict::kBlocking, what + " is not present" + words,
                   platform::DevicePathsCanBeNamed()
                       ? "attach the box's serial adapter, or map " + name +
                             " to a device that is present (zelvogdb-cli ports lists them)"
                       : "attach the box's serial adapter, or choose the COM port it has "
                         "(zelvogdb-cli ports lists them)");
    case platform::PortProbe::kPermission: {
      std::string access = platform::DeviceAccessText(path);
      std::vector<std::string> groups = platform::UserGroupNames();
      std::string user = platform::UserName();
      return Check(name, DoctorVerdict::kBlocking,
                   what + " cannot be opened: no permission" +
                       (access.empty() ? "" : " (" + access + ")") + "; " +
                       (user.empty() ? "you are" : "user " + user + " is") + " in the groups " +
                       (groups.empty() ? "(none)" : Joined(groups, ", ")),
                   PermissionTodo(path));
    }
    case platform::PortProbe::kNotSerial:
      return Check(name, DoctorVerdict::kBlocking, what + " is no serial device" + words,
                   "map " + name + " to the serial adapter's device (zelvogdb-cli ports)");
  }
  // Reached only for a status value the switch does not list; it stays blocking, with the bare
  // label as its detail.
  return Check(name, DoctorVerdict::kBlocking, what);
}

DoctorCheck NetworkCheck(const std::string& name, const std::string& opens, const std::string& port,
                         int bound_ms) {
  const std::string what = port + (opens.empty() ? "" : " " + opens);
  std::string malformed;
  // The name is parsed before any probe, so a malformed name never opens a connection and only
  // says why it is malformed.
  std::optional<platform::NetworkPortName> parsed =
      platform::ParseNetworkPortName(port, &malformed);
  if (!parsed) {
    return Check(name, DoctorVerdict::kBlocking, what + " is malformed: " + malformed,
                 "write it as rfc2217://HOST:PORT or rfc2217+tls://HOST:PORT");
  }
  const std::string at = parsed->host + ":" + std::to_string(parsed->port);
  // The probe waits at most `bound_ms`, so an unreachable host cannot stall the whole report.
  const platform::NetworkProbeResult probe =
      platform::ProbeTcpPort(parsed->host, parsed->port, bound_ms);
  const std::string words = probe.detail.empty() ? "" : " (" + probe.detail + ")";
  switch (probe.status) {
    case platform::NetworkProbe::kReachable:
      return Check(name, DoctorVerdict::kOk,
                   what + ": " + at + " accepts connections (nothing was sent)");
    case platform::NetworkProbe::kHostUnknown:
      return Check(name, DoctorVerdict::kBlocking,
                   what + ": the host " + parsed->host + " does not resolve" + words,
                   "check the host's name, or give its IP address");
    case platform::NetworkProbe::kRefused:
      return Check(name, DoctorVerdict::kBlocking,
                   what + ": nothing accepts connections on " + at + words,
                   "start the RFC 2217 server (ser2net) on that machine, or check the port "
                   "number in its configuration");
    case platform::NetworkProbe::kUnreachable:
      return Check(name, DoctorVerdict::kBlocking, what + ": " + at + " cannot be reached" + words,
                   "check that the machine is on and reachable from here (a firewall, a VPN)");
    case platform::NetworkProbe::kUnavailable:
      return Check(name, DoctorVerdict::kBlocking, what + words,
                   "serve the box to a Linux machine, or attach it to this computer's COM port");
  }
  // Fallback for a status the switch does not list, kept blocking like the device case.
  return Check(name, DoctorVerdict::kBlocking, what);
}

// A port a Connect would use, checked by what it opens.
DoctorCheck PortCheck(const std::string& name, const std::string& opens, const std::string& device,
                      int bound_ms) {
  // Only the name's scheme decides between a TCP probe and a device probe.
  if (platform::HasNetworkScheme(device)) return NetworkCheck(name, opens, device, bound_ms);
  return DeviceCheck(name, opens, device);
}

std::vector<DoctorCheck> PortChecks(const DoctorSetting& s) {
  // What an unmapped COM port opens: a default device, or where COM names are the system's own
  // ports, that port.
  const std::string unmapped =
      platform::DevicePathsCanBeNamed() ? "(not mapped: the default)" : "(the system's own port)";
  std::vector<DoctorCheck> checks;
  // Starts from the profile's mapping and lays the environment over it, so ZELVO_COMn wins for the
  // same COM. An empty environment value leaves the profile's entry in place.
  platform::ComPortMap mapping = s.profile_ports;
  for (const auto& [com, port] : s.environment_ports) {
    if (!port.empty()) mapping[com] = port;
  }
  // A device opened by several names is probed once. For example, --port /dev/x when COM2 already
  // maps to /dev/x adds no second check.
  std::vector<std::string> seen;  // what is opened, each checked once
  for (const auto& [com, port] : mapping) {
    if (port.empty()) continue;
    // Labels the source the same way the merge above chose it: the environment counts only when
    // its value is non-empty.
    const bool from_environment =
        s.environment_ports.count(com) != 0 && !s.environment_ports.at(com).empty();
    const std::string name = platform::ComPortName(com);
    checks.push_back(PortCheck(
        name, from_environment ? "(from ZELVO_" + name + ")" : "(from [Ports] in the profile)",
        port, s.network_bound_ms));
    seen.push_back(port);
  }
  for (const std::string& named : s.ports) {
    // Named ports resolve against the merged mapping, so a COM name given here opens the same
    // device a Connect would.
    std::optional<PortTarget> target = ResolvePort(named, mapping);
    if (!target) {
      checks.push_back(Check(named, DoctorVerdict::kBlocking, named + " is no port",
                             "give COM1 to COM19, a device path or rfc2217://HOST:PORT"));
      continue;
    }
    if (std::find(seen.begin(), seen.end(), target->device) != seen.end()) continue;
    seen.push_back(target->device);
    // A COM name whose device differs from the name itself was resolved to its unmapped target, so
    // it gets the unmapped label; a device path or a network name gets no label.
    const bool default_device = target->com_index >= 0 && target->device != named;
    checks.push_back(
        PortCheck(named, default_device ? unmapped : "", target->device, s.network_bound_ms));
  }
  // With nothing mapped and no --port given, checks the port a fresh Connect would use: COM index
  // 0, which is COM1.
  if (checks.empty()) {
    // What a Connect with a new document's settings opens.
    PortTarget com1 = ComPortTarget(0, mapping);
    checks.push_back(PortCheck("COM1", unmapped, com1.device, s.network_bound_ms));
  }
  return checks;
}

DoctorCheck DevicesCheck(const DoctorSetting& s) {
  // No listed devices is only a warning, since a pty or a network port needs no adapter.
  if (s.devices.empty()) {
    return Check("serial devices", DoctorVerdict::kWarning, "no serial device is listed",
                 "attach the box's serial adapter; a pty or a network port works without one");
  }
  std::vector<std::string> names;
  for (const platform::SerialPortInfo& d : s.devices) {
    names.push_back(d.path + (d.description.empty() ? "" : " (" + d.description + ")"));
  }
  return Check("serial devices", DoctorVerdict::kOk,
               std::to_string(s.devices.size()) + " present: " + Joined(names, ", "));
}

// The newest update file of each stem and where it lies, the first place holding that version;
// then the other files found: "ZV9SWDGD.105 (version 1.05) in /opt/z/bin/; also ZV9SWDGD.104 in
// /home/me/.local/share/zelvogdb/updates/".
DoctorCheck UpdateFilesCheck(const DoctorSetting& s, const std::string& check,
                             const std::vector<std::string>& stems, const std::string& kind) {
  std::vector<std::string> found;
  std::vector<std::string> others;
  for (const std::string& stem : stems) {
    // A newest value of 0 means no usable file was found for this stem; extensions that
    // VersionFromExtension turns into 0 are skipped.
    uint16_t newest = 0;
    std::string newest_file;
    std::vector<std::string> files;
    for (const std::string& dir : s.update_dirs) {
      // The pattern matches the stem followed by any three-character extension, and
      // `substr(stem.size())` hands the ".nnn" part to VersionFromExtension.
      for (const std::string& name : platform::FindMatchingEntries(dir + stem + ".???")) {
        const uint16_t version = VersionFromExtension(name.substr(stem.size()));
        if (version == 0) continue;
        files.push_back(name + " in " + dir);
        // The comparison is strict, so when two directories hold the same highest version, the one
        // earlier in `update_dirs` wins.
        if (version > newest) {
          newest = version;
          newest_file = files.back();
        }
      }
    }
    if (newest == 0) continue;
    // Splits the entry after the stem, the dot and three characters to insert the version.
    // "STEM.105 in D/" becomes "STEM.105 (version …) in D/".
    found.push_back(newest_file.substr(0, stem.size() + 4) + " (version " + FormatVersion(newest) +
                    ")" + newest_file.substr(stem.size() + 4));
    // Every other match of this stem, including older versions and equal versions in later
    // directories, is listed after "also".
    for (const std::string& file : files) {
      if (file != newest_file) others.push_back(file);
    }
  }
  if (found.empty()) {
    std::string patterns;
    for (const std::string& stem : stems) {
      // With two stems this reads "A.nnn or B.nnn".
      patterns += (patterns.empty() ? "" : " or ") + stem + ".nnn";
    }
    const std::string places =
        s.update_dirs.empty() ? "any place (none is known)" : Joined(s.update_dirs, ", ");
    return Check(check, DoctorVerdict::kWarning,
                 "no " + kind + " update file (" + patterns + ") in " + places,
                 "put the update files in one of these places, or point ZELVO_UPDATE_DIR at "
                 "their directory; Connect works without them, Update does not");
  }
  std::string detail = Joined(found, "; ");
  if (!others.empty()) detail += "; also " + Joined(others, ", ");
  return Check(check, DoctorVerdict::kOk, detail);
}

DoctorCheck DisplayCheck(const DoctorSetting& s) {
  // When no display is needed, the check only says where the window shows; the missing-name
  // warning applies only when a display is required.
  if (!s.display.needed) {
    return Check("display", DoctorVerdict::kOk, "the window program shows on " + s.display.name);
  }
  if (s.display.name.empty()) {
    return Check("display", DoctorVerdict::kWarning,
                 "no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the window program "
                 "zelvogdb-setup cannot open its window here",
                 "run it in a desktop session, through ssh -X, or under xvfb-run; zelvogdb-cli "
                 "needs no display");
  }
  return Check("display", DoctorVerdict::kOk, "the window program would use " + s.display.name);
}

}  // namespace

// Returns an empty name for a value outside the three listed verdicts.
const char* VerdictName(DoctorVerdict verdict) {
  switch (verdict) {
    case DoctorVerdict::kOk:
      return "ok";
    case DoctorVerdict::kWarning:
      return "warning";
    case DoctorVerdict::kBlocking:
      return "blocking";
  }
  return "";
}

DoctorSetting CurrentDoctorSetting(const std::string& profile_path,
                                   const std::vector<std::string>& ports) {
  DoctorSetting s;
  s.version = ProgramVersion();
  s.profile_path = profile_path;
  std::error_code error;
  // The error_code overload makes a failed existence test give false instead of throwing.
  s.profile_exists = std::filesystem::exists(profile_path, error);
  platform::ProfileFile profile(profile_path);
  // A failed load without a message is recorded as "unreadable", so a non-empty profile_error
  // always marks the failure. The [Ports] mapping is still taken from the profile object
  // afterwards.
  if (!profile.Load()) s.profile_error = profile.error().empty() ? "unreadable" : profile.error();
  s.profile_ports = ComPortMapFromProfile(profile);
  // COM numbers run from 1 to kComPortCount, and only the ones the environment maps get an entry.
  for (int com = 1; com <= platform::kComPortCount; ++com) {
    if (std::optional<std::string> port = platform::MappedPortName(com)) {
      s.environment_ports[com] = *port;
    }
  }
  s.ports = ports;
  s.devices = platform::ListSerialPorts();
  s.update_dirs = platform::UpdateFileDirectories();
  s.display = platform::CurrentWindowDisplay();
  return s;
}

// The order of the pushes is the order of the report. PortChecks can add several lines, and always
// adds at least one.
std::vector<DoctorCheck> RunDoctorChecks(const DoctorSetting& s) {
  std::vector<DoctorCheck> checks;
  checks.push_back(Check("version", DoctorVerdict::kOk, "zelvogdb-cli " + s.version));
  checks.push_back(ProfileCheck(s));
  for (DoctorCheck& c : PortChecks(s)) checks.push_back(std::move(c));
  checks.push_back(DevicesCheck(s));
  checks.push_back(UpdateFilesCheck(s, "firmware update", {kFirmwareStem}, "firmware"));
  checks.push_back(UpdateFilesCheck(s, "logic update", {kLogicStem, kLogicStemAlt}, "logic"));
  checks.push_back(DisplayCheck(s));
  return checks;
}

int DoctorExitStatus(const std::vector<DoctorCheck>& checks) {
  // A single blocking check fails the run; warnings never change the exit status.
  const bool blocked = std::any_of(checks.begin(), checks.end(), [](const DoctorCheck& c) {
    return c.verdict == DoctorVerdict::kBlocking;
  });
  return blocked ? kExitFailed : kExitPassed;
}

// Lays the report out in columns. The verdict is padded to 10 characters and the check name to the
// longest name plus 2, so details line up. With "serial devices" (14) as the longest, "ok" takes 8
// spaces and "version" takes 9 more.
std::string DoctorText(const std::vector<DoctorCheck>& checks) {
  size_t width = 0;
  for (const DoctorCheck& c : checks) width = std::max(width, c.check.size());
  const std::string indent(10 + width + 2, ' ');
  std::string text;
  int blocking = 0;
  int warnings = 0;
  for (const DoctorCheck& c : checks) {
    std::string verdict = VerdictName(c.verdict);
    blocking += c.verdict == DoctorVerdict::kBlocking ? 1 : 0;
    warnings += c.verdict == DoctorVerdict::kWarning ? 1 : 0;
    text += verdict + std::string(10 - verdict.size(), ' ') + c.check +
            std::string(width - c.check.size() + 2, ' ') + c.detail + "\n";
    if (!c.todo.empty()) text += indent + "what to do: " + c.todo + "\n";
  }
  // The summary counts warnings only when nothing blocks, e.g. "Nothing blocks a Connect (1
  // warning).", and otherwise counts only blocking checks.
  if (blocking == 0) {
    text += "Nothing blocks a Connect" +
            (warnings == 0 ? std::string(".")
                           : " (" + std::to_string(warnings) + " warning" +
                                 (warnings == 1 ? "" : "s") + ").") +
            "\n";
  } else {
    text += std::to_string(blocking) + (blocking == 1 ? " check blocks" : " checks block") +
            " a Connect: see \"what to do\" above.\n";
  }
  return text;
}

// Writes one JSON line per check, then a result line carrying the exit code DoctorExitStatus gives
// for the same checks, so "passed" matches the process status.
std::string DoctorJson(const std::vector<DoctorCheck>& checks, const std::string& version) {
  std::string text;
  for (const DoctorCheck& c : checks) {
    text += JsonLine()
                .Add("event", "check")
                .Add("check", c.check)
                .Add("verdict", VerdictName(c.verdict))
                .Add("detail", c.detail)
                .Add("todo", c.todo)
                .Text() +
            "\n";
  }
  const int status = DoctorExitStatus(checks);
  text += JsonLine()
              .Add("event", "result")
              .Add("passed", status == kExitPassed)
              .Add("exit_code", status)
              .Add("version", version)
              .Text() +
          "\n";
  return text;
}

}  // namespace zelvo::cli
