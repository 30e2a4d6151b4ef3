/*
 * Writes one history line per record after filling in this machine's name and the user's. It also
 * finds the USB serial number of the adapter behind a device from the system's list of serial
 * ports.
 */
#include "app/session/history_file.h"

#include <filesystem>

#include "platform/files/append_line.h"
#include "platform/serial/serial_port_list.h"
#include "platform/system/host_user.h"

namespace zelvo {

// The record passed in is changed: its host and user are overwritten before the line is built from
// it.
std::string AppendToHistory(const std::string& path, HistoryRecord& record) {
  record.host = platform::HostName();
  record.user = platform::UserName();
  return platform::AppendLine(path, HistoryLine(record));
}

std::string AdapterSerialOf(const std::string& device) {
  if (device.empty()) return "";
  for (const platform::SerialPortInfo& info : platform::ListSerialPorts()) {
    std::error_code error;
    // Matches on path, on stable name, or on two names of one file. The error_code form keeps a
    // missing path from throwing, and the first matching port's serial number is returned.
    if (info.path == device || info.stable_name == device ||
        std::filesystem::equivalent(info.path, device, error)) {
      return info.serial_number;
    }
  }
  return "";
}

}  // namespace zelvo
