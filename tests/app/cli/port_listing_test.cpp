/*
 * Tests MakePortListing, which matches serial devices against the COM-to-name mapping, and the
 * table and JSON lines PortTable and PortJson render from its result. Each test builds devices
 * with Usb or Builtin, turns a std::map into the lookup callback through Listing, and compares
 * names with SamePath, so no real device is opened. Mappings that match no listed device end up in
 * other_mappings, marked as network or present, and a lone unmapped USB adapter yields a hint.
 */
#include "app/cli/port_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/session/json_text.h"

namespace zelvo::cli {
namespace {

using platform::SerialPortInfo;
using ::testing::HasSubstr;
using ::testing::Not;

// Every adapter made here has USB id 0403:6001 and serial number A10K7XYZ, so selectors are tested
// against those fixed values; by_id becomes the stable name and may be empty.
SerialPortInfo Usb(const std::string& path, const std::string& by_id) {
  SerialPortInfo info;
  info.path = path;
  info.stable_name = by_id;
  info.description = "FT232R USB UART";
  info.usb = true;
  info.usb_vendor = 0x0403;
  info.usb_product = 0x6001;
  info.serial_number = "A10K7XYZ";
  return info;
}

SerialPortInfo Builtin(const std::string& path) {
  SerialPortInfo info;
  info.path = path;
  // The description drops the first five characters, "/dev/", so /dev/ttyS0 is described as ttyS0.
  info.description = path.substr(5);
  return info;
}

bool SamePath(const std::string& a, const std::string& b) {
  // Plain string equality: two names count as one device only when they are spelled alike.
  return a == b;
}

PortListing Listing(const std::vector<SerialPortInfo>& devices,
                    const std::map<int, std::string>& mapping) {
  return MakePortListing(
      devices,
      [&](int com) -> std::optional<std::string> {
        // A COM number with no entry in the map is reported as unmapped.
        auto found = mapping.find(com);
        if (found == mapping.end()) return std::nullopt;
        return found->second;
      },
      SamePath);
}

const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K7XYZ-if00-port0";

TEST(PortListing, AComMappedToAUsbSelectorStandsBesideTheAdapterItMatches) {
  // USB:403:6001:A10K7XYZ matches despite upper case and the missing leading zero; a selector with
  // another serial number, or with the vendor alone, matches nothing and is listed as not present.
  PortListing listing =
      Listing({Builtin("/dev/ttyS0"), Usb("/dev/ttyUSB0", kById)},
              {{3, "USB:403:6001:A10K7XYZ"}, {4, "usb:0403:6001:OTHER"}, {6, "usb:0403"}});
  ASSERT_EQ(listing.devices.size(), 2u);
  EXPECT_EQ(listing.devices[1].coms, std::vector<int>{3});
  EXPECT_THAT(PortTable(listing), HasSubstr("COM4 is mapped to usb:0403:6001:OTHER (not present)"));
  EXPECT_THAT(PortTable(listing), HasSubstr("COM6 is mapped to usb:0403 (not present)"));
}

TEST(PortListing, ShowsEachDeviceWithItsIdentityAndTheComNamesMappedToIt) {
  PortListing listing = Listing(
      {Builtin("/dev/ttyS0"), Usb("/dev/ttyUSB0", kById)},
      {{2, kById}, {5, "/dev/ttyUSB0"}, {7, "rfc2217+tls://lab:3001"}, {9, "/dev/ttyACM4"}});
  ASSERT_EQ(listing.devices.size(), 2u);
  EXPECT_EQ(listing.devices[0].coms, std::vector<int>{1}) << "COM1 opens /dev/ttyS0 unmapped";
  EXPECT_EQ(listing.devices[1].coms, (std::vector<int>{2, 5})) << "by its stable name and path";
  // COM7's network URL comes first, then COM9's unlisted /dev/ttyACM4.
  ASSERT_EQ(listing.other_mappings.size(), 2u);
  EXPECT_TRUE(listing.other_mappings[0].network);
  EXPECT_FALSE(listing.other_mappings[1].network);
  EXPECT_FALSE(listing.lone_adapter) << "something is mapped";

  std::string table = PortTable(listing);
  EXPECT_THAT(table, HasSubstr("/dev/ttyUSB0 COM2,COM5 0403:6001 A10K7XYZ     FT232R USB UART"));
  EXPECT_THAT(table, HasSubstr("stable name: " + kById));
  EXPECT_THAT(table, HasSubstr("COM7 is mapped to rfc2217+tls://lab:3001 (a serial port on the "
                               "network)"));
  EXPECT_THAT(table, HasSubstr("COM9 is mapped to /dev/ttyACM4 (not present)"));

  std::istringstream lines(PortJson(listing));
  std::vector<JsonObject> objects;
  for (std::string line; std::getline(lines, line);) {
    std::optional<JsonObject> object = ParseJsonObject(line);
    ASSERT_TRUE(object) << line;
    objects.push_back(*object);
  }
  // One JSON line per device, then one per leftover mapping: the USB device is the second line and
  // COM7's mapping the third.
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(JsonString(objects[1], "usb_id"), "0403:6001");
  EXPECT_EQ(JsonString(objects[1], "serial_number"), "A10K7XYZ");
  EXPECT_EQ(JsonString(objects[1], "stable_name"), kById);
  EXPECT_EQ(JsonString(objects[1], "com"), "COM2,COM5");
  EXPECT_EQ(JsonString(objects[2], "event"), "mapping");
  EXPECT_TRUE(JsonTrue(objects[2], "network"));
}

TEST(PortListing, AMappedDeviceThatIsThereButNotListedIsPresent) {
  // A pty, say: the list of serial ports leaves it out, yet it opens.
  PortListing listing = MakePortListing(
      {},
      [](int com) -> std::optional<std::string> {
        // The last argument tells whether a path opens; only /dev/pts/3 does, so COM1's mapping
        // counts as present though no device is listed.
        if (com == 1) return "/dev/pts/3";
        if (com == 2) return "/dev/ttyACM4";
        return std::nullopt;
      },
      SamePath, [](const std::string& path) { return path == "/dev/pts/3"; });
  ASSERT_EQ(listing.other_mappings.size(), 2u);
  EXPECT_TRUE(listing.other_mappings[0].present);
  EXPECT_FALSE(listing.other_mappings[1].present);
  std::string table = PortTable(listing);
  EXPECT_THAT(table, HasSubstr("COM1 is mapped to /dev/pts/3 (present"));
  EXPECT_THAT(table, Not(HasSubstr("/dev/pts/3 (not present)")));
  EXPECT_THAT(table, HasSubstr("COM2 is mapped to /dev/ttyACM4 (not present)"));
  std::istringstream lines(PortJson(listing));
  std::string first;
  std::getline(lines, first);
  std::optional<JsonObject> object = ParseJsonObject(first);
  ASSERT_TRUE(object);
  EXPECT_TRUE(JsonTrue(*object, "present"));
}

TEST(PortListing, NamesALoneUnmappedUsbAdapterInsteadOfGuessing) {
  struct Case {
    std::vector<SerialPortInfo> devices;
    std::map<int, std::string> mapping;
    bool hint;
  };
  // Only the first case earns the hint, with exactly one USB adapter and nothing mapped; two
  // adapters, a mapping, or no adapter at all give none.
  const Case cases[] = {
      {{Builtin("/dev/ttyS0"), Usb("/dev/ttyUSB0", kById)}, {}, true},
      {{Usb("/dev/ttyUSB0", ""), Usb("/dev/ttyUSB1", "")}, {}, false},
      {{Usb("/dev/ttyUSB0", kById)}, {{3, "rfc2217://lab:2000"}}, false},
      {{Builtin("/dev/ttyS0")}, {}, false},
  };
  for (const Case& c : cases) {
    PortListing listing = Listing(c.devices, c.mapping);
    EXPECT_EQ(listing.lone_adapter.has_value(), c.hint) << c.devices.size();
    if (c.hint) {
      std::string table = PortTable(listing);
      EXPECT_THAT(table, HasSubstr("one USB serial adapter is attached: /dev/ttyUSB0"));
      // The suggested ZELVO_COM1 value is the adapter's stable name, not its /dev path.
      EXPECT_THAT(table, HasSubstr("ZELVO_COM1=" + kById));
      EXPECT_THAT(PortJson(listing), HasSubstr("\"event\":\"hint\""));
    } else {
      EXPECT_THAT(PortTable(listing), Not(HasSubstr("USB serial adapter is attached")));
    }
  }
  EXPECT_EQ(PortTable(Listing({}, {})), "No serial devices found.\n");
}

}  // namespace
}  // namespace zelvo::cli
