/*
 * Checks PortMapping, the editable table from COM numbers to device paths, network URLs or USB
 * selectors. Load reads a profile's Ports section; Store writes the entries back and removes
 * cleared ones, with Save then writing the file. Problem and FirstProblem judge each entry, and
 * Try opens what an entry resolves to among the listed adapters and says what happened.
 * LoneAdapterNote and ChoiceLabels build the text for picking among SerialPortInfo adapters;
 * openpty supplies real terminals for Try to open.
 */
#include "app/shell/port_mapping.h"

#include <pty.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_directory.h"

namespace zelvo::shell {
namespace {

using platform::SerialPortInfo;
using ::testing::HasSubstr;

// Has a description and stable name but no vendor, product or serial, so ChoiceLabels offers no
// usb: selector for it until tests set them.
SerialPortInfo Adapter(const std::string& path) {
  SerialPortInfo info;
  info.path = path;
  info.description = "CP2102 USB to UART Bridge Controller";
  info.usb = true;
  info.stable_name = "/dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0";
  return info;
}

TEST(PortMapping, KeepsTheEntriesInTheProfilesPortsSectionAndDropsClearedOnes) {
  zelvo::testing::TempDirectory dir("zelvo-ports");
  std::string path = dir.Write("zelvogdb-setup.INI",
                               "[Recent File List]\nFile1=/home/me/box.gdb\n"
                               "[Ports]\nCOM1=/dev/ttyUSB0\nCOM4=rfc2217://lab:2000\n");
  platform::ProfileFile profile(path);
  ASSERT_TRUE(profile.Load());
  PortMapping mapping;
  // Entries are looked up by COM number; numbers with no entry give "".
  mapping.Load(profile);
  EXPECT_EQ(mapping.entry(1), "/dev/ttyUSB0");
  EXPECT_EQ(mapping.entry(4), "rfc2217://lab:2000");
  EXPECT_EQ(mapping.entry(2), "");

  mapping.SetEntry(1, "");
  // Only the path before the parenthesised description is stored, trimmed, as the reread shows.
  mapping.SetEntry(2, "  /dev/ttyUSB1  (CP2102 USB to UART Bridge Controller)");
  mapping.SetEntry(19, " rfc2217+tls://lab:3001?ca=/etc/zelvo/lab.pem ");
  // Store edits the profile in memory; Save is what writes the file.
  ASSERT_TRUE(mapping.Store(profile));
  ASSERT_TRUE(profile.Save());

  platform::ProfileFile again(path);
  ASSERT_TRUE(again.Load());
  // The cleared entry is removed, not kept empty.
  EXPECT_FALSE(again.Find(platform::kPortsSection, "COM1"));
  EXPECT_EQ(again.GetString(platform::kPortsSection, "COM2"), "/dev/ttyUSB1");
  EXPECT_EQ(again.GetString(platform::kPortsSection, "COM4"), "rfc2217://lab:2000");
  EXPECT_EQ(again.GetString(platform::kPortsSection, "COM19"),
            "rfc2217+tls://lab:3001?ca=/etc/zelvo/lab.pem");
  // Sections other than Ports survive the store.
  EXPECT_EQ(again.GetString(platform::kRecentFileListSection, "File1"), "/home/me/box.gdb");
}

TEST(PortMapping, RefusesEntriesThatNameNoPort) {
  struct Case {
    const char* text;
    const char* problem;  // "" for none
  };
  // An empty entry is no problem; bare names are refused, URLs need a port from 1 to 65535, and
  // USB selectors get the selector parser's messages.
  const Case cases[] = {
      {"", ""},
      {"/dev/ttyUSB0", ""},
      {"rfc2217://lab:2000", ""},
      {"ttyUSB0", "neither a device path"},
      {"COM3", "neither a device path"},
      {"rfc2217://lab", "has no port"},
      {"rfc2217+tls://lab:99999", "1 to 65535"},
      {"usb:0403:6001", ""},
      {"USB:10C4:ea60:0001", ""},
      {"usb:0403", "bad USB selector"},
      {"usb:0403:6001:A:B", "too many parts"},
      {"usb:xyz:6001", "vendor id 'xyz'"},
  };
  for (const Case& c : cases) {
    PortMapping mapping;
    mapping.SetEntry(5, c.text);
    if (*c.problem == '\0') {
      EXPECT_EQ(mapping.Problem(5), "") << c.text;
      EXPECT_EQ(mapping.FirstProblem(), "") << c.text;
    } else {
      EXPECT_THAT(mapping.Problem(5), HasSubstr(c.problem)) << c.text;
      // FirstProblem prefixes the COM number, here "COM5: ".
      EXPECT_THAT(mapping.FirstProblem(), HasSubstr("COM5: ")) << c.text;
    }
  }
}

TEST(PortMapping, TryOpensThePortAndSaysWhyWhenItCannot) {
  int master = -1;
  int slave = -1;
  char name[64];
  // The slave's name is a terminal device Try can really open.
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  PortMapping mapping;
  mapping.SetEntry(3, name);
  EXPECT_EQ(mapping.Try(3, {}), std::string("COM3 (") + name + ") opens.");

  mapping.SetEntry(3, "/dev/zelvo-no-such-port");
  EXPECT_THAT(mapping.Try(3, {}), HasSubstr("cannot be opened: the port does not exist"));
  mapping.SetEntry(3, "ttyUSB0");
  EXPECT_THAT(mapping.Try(3, {}), HasSubstr("neither a device path"));
  // An unmapped COM7 falls back to /dev/ttyS6, one below its number.
  EXPECT_THAT(mapping.Try(7, {}), HasSubstr("COM7 (/dev/ttyS6)")) << "unmapped: the default";
  ::close(master);
  ::close(slave);
}

// A COM port mapped to a USB adapter's identity opens the one device that matches it.
TEST(PortMapping, TryLooksAUsbSelectorUpAmongTheDevicesPresent) {
  int master = -1;
  int slave = -1;
  char name[64];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  SerialPortInfo adapter = Adapter(name);
  adapter.usb_vendor = 0x0403;
  adapter.usb_product = 0x6001;
  adapter.serial_number = "A10K3Q";
  SerialPortInfo other = adapter;
  other.path = "/dev/zelvo-no-such-port";
  other.serial_number = "B77X01";

  PortMapping mapping;
  mapping.SetEntry(4, "usb:0403:6001:a10k3q");
  // Serial numbers compare exactly, so a lowercase one matches no adapter.
  EXPECT_THAT(mapping.Try(4, {adapter, other}), HasSubstr("no USB serial adapter matches"));
  mapping.SetEntry(4, "usb:0403:6001:A10K3Q");
  // The order of the list does not matter; the message shows the selector, then the matched path.
  EXPECT_EQ(mapping.Try(4, {other, adapter}),
            std::string("COM4 (usb:0403:6001:A10K3Q: ") + name + ") opens.");
  mapping.SetEntry(4, "usb:0403:6001");
  EXPECT_THAT(mapping.Try(4, {other, adapter}), HasSubstr("2 USB serial adapters match"));
  // With no devices listed the selector cannot resolve, so nothing is opened.
  EXPECT_THAT(mapping.Try(4, {}), HasSubstr("cannot be opened: no USB serial adapter matches"));

  // With its ids and serial set, the adapter's selector becomes one of the offered labels.
  EXPECT_THAT(ChoiceLabels({adapter}), ::testing::Contains("usb:0403:6001:A10K3Q"));
  ::close(master);
  ::close(slave);
}

// LoneAdapterNote speaks only when no COM port is mapped and exactly one adapter is attached.
TEST(PortMapping, NamesALoneAdapterOnlyWhenNothingIsMapped) {
  PortMapping empty;
  std::vector<SerialPortInfo> one = {Adapter("/dev/ttyUSB0")};
  EXPECT_THAT(LoneAdapterNote(empty, one),
              HasSubstr("one USB serial adapter is attached: /dev/ttyUSB0  (CP2102"));
  EXPECT_EQ(LoneAdapterNote(empty, {Adapter("/dev/ttyUSB0"), Adapter("/dev/ttyUSB1")}), "");
  EXPECT_EQ(LoneAdapterNote(empty, {}), "");
  PortMapping mapped;
  mapped.SetEntry(2, "rfc2217://lab:2000");
  EXPECT_EQ(LoneAdapterNote(mapped, one), "");

  // One adapter gives two labels: its path, two spaces and the description in parentheses, then
  // its stable name.
  EXPECT_THAT(ChoiceLabels(one),
              ::testing::ElementsAre("/dev/ttyUSB0  (CP2102 USB to UART Bridge Controller)",
                                     "/dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0"));
}

}  // namespace
}  // namespace zelvo::shell
