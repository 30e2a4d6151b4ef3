// Appending a line on Windows: a handle opened with FILE_APPEND_DATA alone writes every
// WriteFile at the end of the file, as one piece, whatever other processes append meanwhile.
#include <windows.h>

#include <string>

#include "platform/files/append_line.h"
#include "platform/system/win32_error_text.h"

namespace zelvo::platform {

std::string AppendLine(const std::string& path, const std::string& line) {
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Win32ErrorText(GetLastError());
  const std::string text = line + "\r\n";
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  const DWORD write_error = ok ? 0 : GetLastError();
  CloseHandle(file);
  if (!ok) return Win32ErrorText(write_error);
  if (written != text.size()) {
    return "only " + std::to_string(written) + " of " + std::to_string(text.size()) +
           " bytes were written (is the disk full?)";
  }
  return "";
}

}  // namespace zelvo::platform
