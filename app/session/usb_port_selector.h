#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/serial/serial_port_list.h"

namespace zelvo {

// A serial adapter named by its USB identity rather than by its device path, which changes with
// the order adapters are plugged in: "usb:VID:PID" or "usb:VID:PID:SERIAL", the vendor and
// product ids in hexadecimal (one to four digits, either letter case), the serial number as the
// adapter reports it (compared exactly).
struct UsbPortSelector {
  int vendor = 0;
  int product = 0;
  std::optional<std::string> serial_number;
};

// Whether `text` is meant as a USB selector: it starts with "usb:" in any letter case.
bool IsUsbPortSelector(const std::string& text);

// The selector in `text`; nullopt with the reason in `malformed` when it is not one.
std::optional<UsbPortSelector> ParseUsbPortSelector(const std::string& text,
                                                    std::string* malformed = nullptr);

// "usb:0403:6001" or "usb:0403:6001:A10K3Q": lower-case hex, four digits.
std::string UsbPortSelectorText(const UsbPortSelector& selector);

// The selector that names `device` by its identity (with its serial number where it has one);
// nullopt for a device without a known USB identity.
std::optional<std::string> UsbPortSelectorFor(const platform::SerialPortInfo& device);

// Whether `device` is the adapter `selector` names.
bool UsbPortSelectorMatches(const UsbPortSelector& selector,
                            const platform::SerialPortInfo& device);

// What a selector found among the devices present: exactly one device, or the reason it
// found none or several, with the candidates listed.
struct UsbPortResolution {
  std::optional<platform::SerialPortInfo> device;
  std::string refusal;  // set when `device` is not
};

// Resolves `text` (a USB selector) among `devices`. A malformed selector, no matching device or
// more than one are refused; the refusal names the selector and lists the USB adapters present
// (the matching ones where there are several).
UsbPortResolution ResolveUsbPortSelector(const std::string& text,
                                         const std::vector<platform::SerialPortInfo>& devices);

}  // namespace zelvo
