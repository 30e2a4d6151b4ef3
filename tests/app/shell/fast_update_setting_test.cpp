/*
 * Checks that FastUpdateChosen is on only when the Settings section holds FastUpdate=1, matching
 * section and key in any letter case and with blanks around '='. It also checks that
 * StoreFastUpdate writes "1" there without touching other sections.
 */
#include "app/shell/fast_update_setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_directory.h"

namespace zelvo::shell {
namespace {

TEST(FastUpdateSettingTest, OffUnlessTheSettingsSectionSaysOtherwise) {
  zelvo::testing::TempDirectory dir;
  const std::string path = (dir.path() / "zelvogdb-setup.INI").string();
  struct Case {
    const char* file;
    bool on;
  };
  const Case cases[] = {
      {"", false},
      {"[Settings]\nFastUpdate=1\n", true},
      {"[settings]\nfastupdate = 1\n", true},
      {"[Settings]\nFastUpdate=0\n", false},
      {"[Settings]\nFastUpdate=yes\n", false},  // not a number: off
      {"[WindowPos]\nFastUpdate=1\n", false},   // another section's key
  };
  for (const Case& c : cases) {
    // Each case overwrites one file that a fresh ProfileFile then loads; the last case leaves
    // FastUpdate=1 under WindowPos, which the later check relies on.
    std::ofstream(path, std::ios::trunc) << c.file;
    platform::ProfileFile profile(path);
    ASSERT_TRUE(profile.Load());
    EXPECT_EQ(FastUpdateChosen(profile), c.on) << c.file;
  }

  platform::ProfileFile profile(path);
  ASSERT_TRUE(profile.Load());
  StoreFastUpdate(profile, true);
  ASSERT_TRUE(profile.Save());
  platform::ProfileFile reread(path);
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.GetString(platform::kSettingsSection, "FastUpdate"), "1");
  // The fallback -1 would show if the WindowPos entry had been lost.
  EXPECT_EQ(reread.GetInt(platform::kWindowPosSection, "FastUpdate", -1), 1)
      << "the WindowPos entry written above stays as it was";
  // Not saved: FastUpdateChosen reads the profile as held in memory.
  StoreFastUpdate(reread, false);
  EXPECT_FALSE(FastUpdateChosen(reread));
}

}  // namespace
}  // namespace zelvo::shell
