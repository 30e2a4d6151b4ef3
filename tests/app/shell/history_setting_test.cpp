/*
 * Checks the KeepHistory setting: KeepHistoryChosen is on only for KeepHistory=1 in the Settings
 * section, in any letter case, and StoreKeepHistory writes a value that reads back after saving.
 * Also checks HistoryFilePath, which takes a given path as it is, else puts zelvogdb-history.jsonl
 * beside the profile.
 */
#include "app/shell/history_setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_directory.h"

namespace zelvo::shell {
namespace {

TEST(HistorySettingTest, OffUnlessTheSettingsSectionSaysOtherwiseAndKeptWhereItIsStored) {
  zelvo::testing::TempDirectory dir;
  const std::string path = (dir.path() / "zelvogdb-setup.INI").string();
  const struct {
    const char* file;
    bool on;
  } cases[] = {
      {"", false},
      {"[Settings]\nKeepHistory=1\n", true},
      {"[settings]\nkeephistory = 1\n", true},
      {"[Settings]\nKeepHistory=0\n", false},
      {"[Settings]\nKeepHistory=yes\n", false},
      {"[WindowPos]\nKeepHistory=1\n", false},
      {"[Settings]\nFastUpdate=1\n", false},
  };
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.file;
    platform::ProfileFile profile(path);
    ASSERT_TRUE(profile.Load());
    EXPECT_EQ(KeepHistoryChosen(profile), c.on) << c.file;
  }
  // Each value is saved and read back through a new ProfileFile, so true is stored over the last
  // case's file and false over that.
  for (bool on : {true, false}) {
    platform::ProfileFile profile(path);
    profile.Load();
    StoreKeepHistory(profile, on);
    ASSERT_TRUE(profile.Save());
    platform::ProfileFile again(path);
    again.Load();
    EXPECT_EQ(KeepHistoryChosen(again), on);
  }
}

TEST(HistorySettingTest, TheFileIsTheEnvironmentsElseOneBesideTheProfile) {
  const std::string profile =
      (std::filesystem::path("home") / "me" / ".config" / "zelvogdb" / "zelvogdb-setup.INI")
          .string();
  // A non-empty given path is used as it is.
  EXPECT_EQ(HistoryFilePath("/lab/h.jsonl", profile), "/lab/h.jsonl");
  // Without one, the history file sits in the profile's directory.
  EXPECT_EQ(HistoryFilePath(nullptr, profile), (std::filesystem::path("home") / "me" / ".config" /
                                                "zelvogdb" / "zelvogdb-history.jsonl")
                                                   .string());
  // An empty path counts as none given.
  EXPECT_EQ(HistoryFilePath("", profile), HistoryFilePath(nullptr, profile));
  // With neither a path nor a profile there is no file to name, so the result is empty.
  EXPECT_EQ(HistoryFilePath(nullptr, ""), "");
}

}  // namespace
}  // namespace zelvo::shell
