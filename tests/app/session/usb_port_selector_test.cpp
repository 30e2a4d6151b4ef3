#include "app/session/usb_port_selector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zelvo {
namespace {

using platform::SerialPortInfo;
using ::testing::HasSubstr;
using ::testing::Not;

SerialPortInfo Usb(const std::string& path, int vendor, int product, const std::string& serial,
                   const std::string& description = "") {
  SerialPortInfo info;
  info.path = path;
  info.usb = true;
  info.usb_vendor = vendor;
  info.usb_product = product;
  info.serial_number = serial;
  info.description = description;
  return info;
}

// Two FTDI adapters of one kind told apart only by their serial numbers, a CP2102 without a
// serial number, a USB device whose ids the system did not give, and a built-in port.
std::vector<SerialPortInfo> Lab() {
  SerialPortInfo builtin;
  builtin.path = "/dev/ttyS0";
  SerialPortInfo unknown_ids;
  unknown_ids.path = "/dev/ttyACM0";
  unknown_ids.usb = true;
  return {Usb("/dev/ttyUSB0", 0x0403, 0x6001, "A10K3Q", "FT232R USB UART"),
          Usb("/dev/ttyUSB1", 0x0403, 0x6001, "B77X01", "FT232R USB UART"),
          Usb("/dev/ttyUSB2", 0x10C4, 0xEA60, ""), unknown_ids, builtin};
}

TEST(UsbPortSelector, ResolvesToExactlyOneAdapterOrSaysWhyNot) {
  struct Case {
    const char* text;
    const char* device;  // "" when refused
    std::vector<const char*> refusal_has;
    std::vector<const char*> refusal_lacks;
  };
  const Case cases[] = {
      // One match: by ids alone, by ids and serial number, in any letter case of the hex digits
      // and of the prefix, with and without leading zeros.
      {"usb:10c4:ea60", "/dev/ttyUSB2", {}, {}},
      {"USB:10C4:EA60", "/dev/ttyUSB2", {}, {}},
      {"usb:403:6001:B77X01", "/dev/ttyUSB1", {}, {}},
      {"usb:0403:6001:A10K3Q", "/dev/ttyUSB0", {}, {}},
      // None: every adapter with a known identity is listed, the others are not.
      {"usb:0403:6015",
       "",
       {"no USB serial adapter matches usb:0403:6015",
        "/dev/ttyUSB0 usb:0403:6001:A10K3Q (FT232R USB UART)", "/dev/ttyUSB1 usb:0403:6001:B77X01",
        "/dev/ttyUSB2 usb:10c4:ea60"},
       {"/dev/ttyACM0", "/dev/ttyS0"}},
      // The serial number is compared exactly.
      {"usb:0403:6001:a10k3q", "", {"no USB serial adapter matches", "A10K3Q"}, {}},
      // Several: the matching ones are listed, and how to choose one.
      {"usb:0403:6001",
       "",
       {"2 USB serial adapters match usb:0403:6001", "/dev/ttyUSB0", "/dev/ttyUSB1",
        "usb:VID:PID:SERIAL"},
       {"/dev/ttyUSB2"}},
      // Malformed: never matched against anything.
      {"usb:0403", "", {"bad USB selector", "too few parts"}, {"/dev/ttyUSB"}},
      {"usb:0403:6001:A10K3Q:1", "", {"too many parts"}, {}},
      {"usb:04g3:6001", "", {"vendor id '04g3'"}, {}},
      {"usb:0403:60011", "", {"product id '60011'"}, {}},
      {"usb:0x403:6001", "", {"vendor id '0x403'"}, {}},
      {"usb::6001", "", {"vendor id ''"}, {}},
      {"usb:0403:6001:", "", {"serial number", "empty"}, {}},
      {"usb:-403:6001", "", {"vendor id '-403'"}, {}},
  };
  const std::vector<SerialPortInfo> lab = Lab();
  for (const Case& c : cases) {
    UsbPortResolution resolved = ResolveUsbPortSelector(c.text, lab);
    if (*c.device != '\0') {
      ASSERT_TRUE(resolved.device.has_value()) << c.text << ": " << resolved.refusal;
      EXPECT_EQ(resolved.device->path, c.device) << c.text;
      EXPECT_EQ(resolved.refusal, "") << c.text;
      continue;
    }
    EXPECT_FALSE(resolved.device.has_value()) << c.text;
    for (const char* part : c.refusal_has) EXPECT_THAT(resolved.refusal, HasSubstr(part)) << c.text;
    for (const char* part : c.refusal_lacks) {
      EXPECT_THAT(resolved.refusal, Not(HasSubstr(part))) << c.text;
    }
  }
}

TEST(UsbPortSelector, TwoAdaptersWithOneSerialNumberCannotBeToldApart) {
  const std::vector<SerialPortInfo> clones = {Usb("/dev/ttyUSB0", 0x1a86, 0x7523, "0001"),
                                              Usb("/dev/ttyUSB1", 0x1a86, 0x7523, "0001")};
  UsbPortResolution resolved = ResolveUsbPortSelector("usb:1a86:7523:0001", clones);
  EXPECT_FALSE(resolved.device);
  EXPECT_THAT(resolved.refusal, HasSubstr("do not tell them apart"));
  EXPECT_THAT(ResolveUsbPortSelector("usb:1a86:7523", {}).refusal,
              HasSubstr("none with a known USB identity is attached"));
}

TEST(UsbPortSelector, OnlyTheUsbPrefixMakesASelectorAndItsTextRoundTrips) {
  EXPECT_TRUE(IsUsbPortSelector("usb:1:2"));
  EXPECT_TRUE(IsUsbPortSelector("Usb:"));
  EXPECT_FALSE(IsUsbPortSelector("usb"));
  EXPECT_FALSE(IsUsbPortSelector("/dev/usb:1:2"));
  EXPECT_FALSE(IsUsbPortSelector("COM1"));

  std::optional<UsbPortSelector> selector = ParseUsbPortSelector("USB:403:Ea60:Ab:c-1");
  EXPECT_FALSE(selector) << "a serial number with ':' is a part too many";
  selector = ParseUsbPortSelector("USB:403:Ea60:Ab-c_1");
  ASSERT_TRUE(selector);
  EXPECT_EQ(selector->vendor, 0x0403);
  EXPECT_EQ(selector->product, 0xEA60);
  EXPECT_EQ(UsbPortSelectorText(*selector), "usb:0403:ea60:Ab-c_1");
  EXPECT_EQ(UsbPortSelectorFor(Lab()[0]), "usb:0403:6001:A10K3Q");
  EXPECT_EQ(UsbPortSelectorFor(Lab()[2]), "usb:10c4:ea60");
  EXPECT_EQ(UsbPortSelectorFor(Lab()[3]), std::nullopt);
  EXPECT_EQ(UsbPortSelectorFor(Lab()[4]), std::nullopt);
}

}  // namespace
}  // namespace zelvo
