#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/files/profile_file.h"
#include "platform/serial/port_names.h"
#include "platform/serial/serial_port_list.h"

namespace zelvo::shell {

// What the Ports dialog edits: the profile's [Ports] section, COM1 to COM19, each empty (COMn
// opens /dev/ttyS(n-1)), a device path, a network port (rfc2217://HOST:PORT,
// rfc2217+tls://HOST:PORT[?ca=FILE]) or a USB adapter by its identity (usb:VID:PID[:SERIAL]).
class PortMapping {
 public:
  static constexpr int kComPorts = platform::kComPortCount;

  void Load(const platform::ProfileFile& profile);
  // Writes every entry (an empty one removes its key); false when the profile refuses a value.
  bool Store(platform::ProfileFile& profile) const;

  // 1 to 19.
  const std::string& entry(int com) const { return entries_.at(com - 1); }
  // Takes the text of the entry's box: typed, or a device's choice label (see ChoiceLabel),
  // which stands for the device's path. Blanks around it are dropped.
  void SetEntry(int com, const std::string& text);

  // What is wrong with COMn's entry, for the user; empty when it is fine.
  std::string Problem(int com) const;
  // The first entry with a problem, as "COMn: problem"; empty when all are fine.
  std::string FirstProblem() const;

  // What COMn opens: the entry, or /dev/ttyS(n-1) when it is empty.
  std::string PortFor(int com) const;
  // Opens what COMn stands for and closes it again, nothing written: "COMn (port) opens." or
  // "COMn (port) cannot be opened: cause". A USB selector is looked up among `devices` first
  // ("COMn (usb:0403:6001: /dev/ttyUSB0) opens.").
  std::string Try(int com, const std::vector<platform::SerialPortInfo>& devices) const;

 private:
  std::array<std::string, kComPorts> entries_;
};

// A device as the entry boxes offer it: "path  (description)", or the path alone. The stable
// /dev/serial/by-id name is offered as a choice of its own, and so is a USB adapter's identity
// (usb:VID:PID:SERIAL), which finds it wherever it is plugged in.
std::string ChoiceLabel(const platform::SerialPortInfo& device);
// Every choice for the devices present: each device's label, then its stable name, then its USB
// identity.
std::vector<std::string> ChoiceLabels(const std::vector<platform::SerialPortInfo>& devices);

// Set when nothing is mapped and exactly one USB serial adapter is attached: says so and that
// COM1 still opens /dev/ttyS0 until the adapter is mapped. Empty otherwise.
std::string LoneAdapterNote(const PortMapping& mapping,
                            const std::vector<platform::SerialPortInfo>& devices);

}  // namespace zelvo::shell
