/*
 * Parses, prints and resolves USB selectors of the form usb:VID:PID[:SERIAL]. ParseUsbPortSelector
 * splits the text after the prefix on colons and checks both ids with HexId.
 * ResolveUsbPortSelector parses the text, then walks the listed devices. It keeps those with a
 * known USB identity and, among them, those the selector matches. It returns the single match, or
 * a refusal whose candidates Candidate and Listed format. UsbPortSelectorFor rebuilds selector
 * text from a device, so each listed candidate shows the selector that would pick it.
 */
#include "app/session/usb_port_selector.h"

#include <cctype>
#include <cstdio>

namespace zelvo {
namespace {

constexpr char kPrefix[] = "usb:";
// sizeof counts the terminating NUL, so subtracting one gives 4, the length of "usb:".
constexpr size_t kPrefixSize = sizeof kPrefix - 1;
constexpr char kForm[] = "give usb:VID:PID or usb:VID:PID:SERIAL, the ids in hexadecimal";

// One to four hexadecimal digits, in either letter case.
std::optional<int> HexId(const std::string& text) {
  // Allowing at most four digits keeps the value within 0 to 0xFFFF, so the sum below cannot
  // overflow.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    // isxdigit has already passed, so a non-digit is a letter a to f in either case. For example,
    // "1A" gives 1 * 16 + 10 = 26.
    const int digit = std::isdigit(static_cast<unsigned char>(c)) != 0
                          ? c - '0'
                          : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    value = value * 16 + digit;
  }
  return value;
}

std::string Hex4(int value) {
  char text[8];
  // The value is masked to 16 bits and zero-padded, so 0x403 prints as "0403". Eight bytes hold
  // the four digits and the NUL.
  std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
  return text;
}

bool KnownUsbIdentity(const platform::SerialPortInfo& device) {
  // A negative vendor or product id marks an unknown identity. Such a device is never matched,
  // listed or given a selector.
  return device.usb && device.usb_vendor >= 0 && device.usb_product >= 0;
}

// "/dev/ttyUSB0 usb:0403:6001:A10K3Q (FT232R USB UART)".
std::string Candidate(const platform::SerialPortInfo& device) {
  // Only devices with a known identity reach here, so the selector part is never the empty
  // fallback in practice.
  std::string text = device.path + " " + UsbPortSelectorFor(device).value_or("");
  if (!device.description.empty()) text += " (" + device.description + ")";
  return text;
}

std::string Listed(const std::vector<const platform::SerialPortInfo*>& devices) {
  std::string text;
  for (const platform::SerialPortInfo* device : devices) {
    // Every entry but the first is preceded by "; ".
    text += (text.empty() ? "" : "; ") + Candidate(*device);
  }
  return text;
}

}  // namespace

bool IsUsbPortSelector(const std::string& text) {
  // Text shorter than the prefix fails here. "usb:" alone passes and is refused later by the
  // parser as having too few parts.
  if (text.size() < kPrefixSize) return false;
  for (size_t i = 0; i < kPrefixSize; ++i) {
    // The lowered character is compared with the lower-case prefix, so "USB:" and "Usb:" both
    // count.
    if (std::tolower(static_cast<unsigned char>(text[i])) != kPrefix[i]) return false;
  }
  return true;
}

std::optional<UsbPortSelector> ParseUsbPortSelector(const std::string& text,
                                                    std::string* malformed) {
  auto refuse = [&](const std::string& why) -> std::optional<UsbPortSelector> {
    if (malformed != nullptr) *malformed = "'" + text + "': " + why;
    return std::nullopt;
  };
  if (!IsUsbPortSelector(text)) return refuse(std::string("not a USB selector: ") + kForm);
  std::vector<std::string> parts;
  size_t start = kPrefixSize;
  for (;;) {
    const size_t colon = text.find(':', start);
    // With npos, substr takes the rest of the text. For example, "usb:0403:6001:A1" gives "0403",
    // "6001", "A1", while "usb:0403:" gives "0403" and an empty part that HexId refuses.
    parts.push_back(text.substr(start, colon == std::string::npos ? colon : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // "usb:0403" yields one part and is too few; "usb:1:2:3:4" yields four and is too many. A serial
  // number that itself contains ':' is therefore refused as too many parts.
  if (parts.size() < 2 || parts.size() > 3) {
    return refuse(std::string(parts.size() < 2 ? "too few" : "too many") + " parts: " + kForm);
  }
  std::optional<int> vendor = HexId(parts[0]);
  if (!vendor) {
    return refuse("the vendor id '" + parts[0] + "' is not one to four hexadecimal digits");
  }
  std::optional<int> product = HexId(parts[1]);
  if (!product) {
    return refuse("the product id '" + parts[1] + "' is not one to four hexadecimal digits");
  }
  UsbPortSelector selector{*vendor, *product, std::nullopt};
  if (parts.size() == 3) {
    // A trailing ':' yields an empty third part, which is refused rather than read as having no
    // serial number.
    if (parts[2].empty()) return refuse("the serial number after the last ':' is empty");
    selector.serial_number = parts[2];
  }
  return selector;
}

std::string UsbPortSelectorText(const UsbPortSelector& selector) {
  std::string text = std::string(kPrefix) + Hex4(selector.vendor) + ":" + Hex4(selector.product);
  if (selector.serial_number) text += ":" + *selector.serial_number;
  return text;
}

std::optional<std::string> UsbPortSelectorFor(const platform::SerialPortInfo& device) {
  if (!KnownUsbIdentity(device)) return std::nullopt;
  UsbPortSelector selector{device.usb_vendor, device.usb_product, std::nullopt};
  if (!device.serial_number.empty()) selector.serial_number = device.serial_number;
  return UsbPortSelectorText(selector);
}

bool UsbPortSelectorMatches(const UsbPortSelector& selector,
                            const platform::SerialPortInfo& device) {
  if (!KnownUsbIdentity(device)) return false;
  if (device.usb_vendor != selector.vendor || device.usb_product != selector.product) return false;
  // Without a serial number, any device with the same vendor and product matches. With one, the
  // strings must be equal, including letter case.
  return !selector.serial_number || *selector.serial_number == device.serial_number;
}

UsbPortResolution ResolveUsbPortSelector(const std::string& text,
                                         const std::vector<platform::SerialPortInfo>& devices) {
  UsbPortResolution resolution;
  std::string malformed;
  std::optional<UsbPortSelector> selector = ParseUsbPortSelector(text, &malformed);
  if (!selector) {
    // `malformed` already starts with the quoted text, so the refusal reads, for example, "bad USB
    // selector 'usb:x': too few parts: ...".
    resolution.refusal = "bad USB selector " + malformed;
    return resolution;
  }
  std::vector<const platform::SerialPortInfo*> matching;
  std::vector<const platform::SerialPortInfo*> adapters;
  for (const platform::SerialPortInfo& device : devices) {
    // A device without a known identity is neither matched nor listed as an attached adapter.
    if (!KnownUsbIdentity(device)) continue;
    adapters.push_back(&device);
    if (UsbPortSelectorMatches(*selector, device)) matching.push_back(&device);
  }
  if (matching.size() == 1) {
    // The matching device is copied out, so the resolution stays valid after `devices` is gone;
    // `refusal` stays empty.
    resolution.device = *matching.front();
    return resolution;
  }
  if (matching.empty()) {
    // With no match, all attached adapters are listed, so the user can copy the right selector
    // from the message.
    resolution.refusal = "no USB serial adapter matches " + text + ": ";
    resolution.refusal += adapters.empty() ? "none with a known USB identity is attached"
                                           : "the adapters attached are " + Listed(adapters);
    return resolution;
  }
  resolution.refusal = std::to_string(matching.size()) + " USB serial adapters match " + text +
                       ": " + Listed(matching) + "; ";
  // When several adapters match even with a serial number, they report the same serial, and only a
  // device path can tell them apart. Without a serial number, adding one may single one out.
  resolution.refusal += selector->serial_number
                            ? "their serial numbers do not tell them apart: name the device path"
                            : "add the serial number (usb:VID:PID:SERIAL) to choose one";
  return resolution;
}

}  // namespace zelvo
