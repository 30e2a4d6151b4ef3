#include "app/session/port_target.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files/profile_file.h"
#include "tests/support/temp_directory.h"

namespace zelvo {
namespace {

// The port as the user named it, resolved once into what the link opens; nothing is put into the
// environment on the way.
TEST(PortTarget, ResolvesEachKindOfNameIntoWhatTheLinkOpens) {
  ::unsetenv("ZELVO_COM1");
  ::unsetenv("ZELVO_COM7");
  const platform::ComPortMap mapping = {{7, "/dev/ttyUSB3"}, {9, "rfc2217://lab:2000"}};
  struct Case {
    const char* text;
    bool resolves;
    std::string device;
    int com_index;
  };
  const Case cases[] = {
      {"COM7", true, "/dev/ttyUSB3", 6},
      {"com9", true, "rfc2217://lab:2000", 8},
      {"COM2", true, platform::DevicePathForPortName("COM2"), 1},
      {"/dev/pts/9", true, "/dev/pts/9", -1},
      {"rfc2217://host:2000", true, "rfc2217://host:2000", -1},
      {"COM20", false, "", -1},
      {"nonsense", false, "", -1},
  };
  for (const Case& c : cases) {
    std::optional<PortTarget> target = ResolvePort(c.text, mapping);
    ASSERT_EQ(target.has_value(), c.resolves) << c.text;
    if (!target) continue;
    EXPECT_EQ(target->named, c.text);
    EXPECT_EQ(target->device, c.device) << c.text;
    EXPECT_EQ(target->com_index, c.com_index) << c.text;
  }
  EXPECT_EQ(std::getenv("ZELVO_COM1"), nullptr);

  // ZELVO_COMn, set by the user, comes before the profile's mapping.
  ::setenv("ZELVO_COM7", "/dev/ttyACM1", 1);
  EXPECT_EQ(ResolvePort("COM7", mapping)->device, "/dev/ttyACM1");
  ::unsetenv("ZELVO_COM7");
}

TEST(PortTarget, AnIndexOutsideTheComPortsIsNoPortChosen) {
  for (int index : {-1, 19}) {
    PortTarget target = ComPortTarget(index, {});
    EXPECT_TRUE(target.named.empty()) << index;
    EXPECT_EQ(target.com_index, index);
  }
  EXPECT_EQ(ComPortTarget(0, {{1, "/dev/ttyUSB0"}}).named, "COM1");
}

TEST(PortTarget, TheProfilesPortsSectionIsTheMapping) {
  testing::TempDirectory dir;
  platform::ProfileFile profile((dir.path() / "profile.INI").string());
  profile.WriteString(platform::kPortsSection, "COM3", "/dev/ttyUSB7");
  profile.WriteString(platform::kPortsSection, "COM20", "/dev/ttyUSB8");
  profile.WriteString(platform::kPortsSection, "COM4", "");
  EXPECT_EQ(ComPortMapFromProfile(profile), (platform::ComPortMap{{3, "/dev/ttyUSB7"}}));
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

std::vector<platform::SerialPortInfo> TwoFtdiAdapters() {
  platform::SerialPortInfo a;
  a.path = "/dev/ttyUSB0";
  a.usb = true;
  a.usb_vendor = 0x0403;
  a.usb_product = 0x6001;
  a.serial_number = "A10K3Q";
  platform::SerialPortInfo b = a;
  b.path = "/dev/ttyUSB1";
  b.serial_number = "B77X01";
  return {a, b};
}

// A USB selector, given as the port or as what a COM port is mapped to (by the profile or by
// ZELVO_COMn), opens the one adapter it matches; with none or several nothing is opened and the
// user is told why.
TEST(PortTarget, AUsbSelectorOpensTheOneAdapterItMatches) {
  ::unsetenv("ZELVO_COM2");
  ::unsetenv("ZELVO_COM3");
  int listed = 0;
  const SerialPortLister lab = [&listed] {
    ++listed;
    return TwoFtdiAdapters();
  };

  std::string refusal;
  std::optional<PortTarget> target = ResolvePort("usb:0403:6001:B77X01", {}, &refusal, lab);
  ASSERT_TRUE(target) << refusal;
  EXPECT_EQ(target->named, "usb:0403:6001:B77X01");
  EXPECT_EQ(target->device, "/dev/ttyUSB1");
  EXPECT_EQ(target->com_index, -1);
  EXPECT_EQ(target->refusal, "");

  EXPECT_FALSE(ResolvePort("usb:0403:6001", {}, &refusal, lab));
  EXPECT_THAT(refusal, ::testing::HasSubstr("2 USB serial adapters match"));
  EXPECT_FALSE(ResolvePort("usb:0403", {}, &refusal, lab));
  EXPECT_THAT(refusal, ::testing::HasSubstr("bad USB selector"));
  EXPECT_FALSE(ResolvePort("usb:0403:6001", {}, nullptr, lab)) << "no place for the reason";

  const platform::ComPortMap mapping = {{2, "usb:0403:6001:A10K3Q"}, {3, "usb:0403:6001"}};
  target = ResolvePort("com2", mapping, &refusal, lab);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->named, "com2");
  EXPECT_EQ(target->device, "/dev/ttyUSB0");
  EXPECT_EQ(target->com_index, 1);
  EXPECT_EQ(target->refusal, "");

  PortTarget several = ComPortTarget(2, mapping, lab);
  EXPECT_EQ(several.named, "COM3");
  EXPECT_THAT(several.refusal,
              ::testing::HasSubstr("COM3 is mapped to usb:0403:6001, but 2 USB serial adapters"));

  ::setenv("ZELVO_COM3", "usb:0403:6001:B77X01", 1);
  EXPECT_EQ(ComPortTarget(2, mapping, lab).device, "/dev/ttyUSB1");
  ::unsetenv("ZELVO_COM3");

  // Ports named otherwise never look at the adapters.
  listed = 0;
  ResolvePort("/dev/ttyUSB0", mapping, &refusal, lab);
  ResolvePort("rfc2217://lab:2000", mapping, &refusal, lab);
  ComPortTarget(0, mapping, lab);
  EXPECT_EQ(listed, 0);
}

}  // namespace
}  // namespace zelvo
