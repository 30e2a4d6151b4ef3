// The Win32 communications backend: a COM port opened by its device name ("\\.\COM1").
#include <windows.h>

#include <memory>

#include "platform/serial/native_serial_device.h"
#include "platform/system/win32_error_text.h"

namespace zelvo::platform {
namespace {

OpenError ErrorFromLastError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DEV_NOT_EXIST:
      return OpenError::kNotFound;
    // The open is exclusive: a port that another program holds is refused with one of these.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return OpenError::kBusy;
    default:
      return OpenError::kNotSerial;
  }
}

class Win32SerialDevice final : public SerialDevice {
 public:
  explicit Win32SerialDevice(HANDLE handle) : handle_(handle) {}
  ~Win32SerialDevice() override { CloseHandle(handle_); }

  bool SetRate(uint32_t baud) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) return false;
    dcb.BaudRate = baud;
    return SetCommState(handle_, &dcb) != 0;
  }

  long Write(const uint8_t* data, size_t count) override {
    DWORD written = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(count), &written, nullptr)) return -1;
    return static_cast<long>(written);
  }

  // The time-outs set at opening bound the read at 110 ms.
  Read ReadOne(uint8_t& byte) override {
    DWORD got = 0;
    if (!ReadFile(handle_, &byte, 1, &got, nullptr)) return Read::kFailed;
    return got == 1 ? Read::kByte : Read::kNothing;
  }

  bool ClearError() override {
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(handle_, &errors, &status) != 0;
  }

  void PurgeReceive() override { PurgeComm(handle_, PURGE_RXCLEAR); }

 private:
  HANDLE handle_;
};

// Queues, line settings and time-outs of a freshly opened port; false when the driver refuses
// any of them.
bool ConfigurePort(HANDLE handle) {
  if (!SetupComm(handle, 1500, 4500)) return false;
  COMMPROP properties{};
  if (!GetCommProperties(handle, &properties)) return false;

  // Only the fields named here change; the rest stay as the driver reported them.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) return false;
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fParity = 0;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = 1;
  if (!SetCommState(handle, &dcb)) return false;

  // A one-byte read gives up after 110 ms, a write of n bytes after 10 * n + 100 ms.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = 100;
  timeouts.ReadTotalTimeoutMultiplier = 10;
  timeouts.ReadTotalTimeoutConstant = 100;
  timeouts.WriteTotalTimeoutMultiplier = 10;
  timeouts.WriteTotalTimeoutConstant = 100;
  return SetCommTimeouts(handle, &timeouts) != 0;
}

}  // namespace

OpenResult OpenNativeSerialDevice(const std::string& path) {
  OpenResult result;
  auto fail = [&](OpenError error, DWORD code) {
    result.error = error;
    result.detail = DescribeOpenError(error) + " (" + path + ": " + Win32ErrorText(code) + ")";
    return std::move(result);
  };

  // Read and write, no sharing (exclusive), an existing device only, synchronous I/O.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    return fail(ErrorFromLastError(code), code);
  }
  if (!ConfigurePort(handle)) {
    DWORD code = GetLastError();
    CloseHandle(handle);
    return fail(OpenError::kNotSerial, code);
  }
  result.device = std::make_unique<Win32SerialDevice>(handle);
  return result;
}

}  // namespace zelvo::platform
