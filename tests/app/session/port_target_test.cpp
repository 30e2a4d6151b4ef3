#include "app/session/port_target.h"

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
