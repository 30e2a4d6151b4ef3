/*
 * These tests cover three things: building an update file's path from a stem and a version,
 * finding the newest version present for a stem, and reading a version from a file extension.
 * Every test that touches the file system first makes a ScratchDirectory. For that object's
 * lifetime it points the program's executable directory at a fresh temporary directory, so
 * UpdateFilePath and NewestUpdateVersion both work there. The one test that needs the real
 * executable's directory clears that override instead.
 */
#include "firmware/update_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/files/exe_dir.h"
#include "tests/firmware/scratch_directory.h"

namespace zelvo {
namespace {

using testing::ScratchDirectory;

TEST(UpdateFilePathTest, ThreeDigitExtensionInTheProgramsDirectory) {
  ScratchDirectory dir;
  // The expected paths are built as base plus the file name with nothing between them, so
  // ExecutableDirectory must already end in a separator.
  const std::string base = platform::ExecutableDirectory();
  // The version is zero-padded to three digits, so 1 gives ".001", 42 gives ".042" and 255 gives
  // ".255".
  EXPECT_EQ(UpdateFilePath(kFirmwareStem, 1), base + "ZV9SWDGD.001");
  EXPECT_EQ(UpdateFilePath(kFirmwareStem, 7), base + "ZV9SWDGD.007");
  EXPECT_EQ(UpdateFilePath(kFirmwareStem, 42), base + "ZV9SWDGD.042");
  EXPECT_EQ(UpdateFilePath(kFirmwareStem, 105), base + "ZV9SWDGD.105");
  EXPECT_EQ(UpdateFilePath(kFirmwareStem, 255), base + "ZV9SWDGD.255");
  EXPECT_EQ(UpdateFilePath(kLogicStemAlt, 10), base + "SWDJED21.010");
  // The stem keeps its letter case and is not upper-cased.
  EXPECT_EQ(UpdateFilePath("zv9swdgd", 5), base + "zv9swdgd.005") << "the stem as given";
}

TEST(UpdateFilePathTest, VersionsOutsideOneTo255GiveNoPath) {
  ScratchDirectory dir;
  // Only versions 1 to 255 give a path. Zero and every value above 255 give the empty string, and
  // 65535 still fits the uint16_t parameter.
  for (uint16_t version : {0, 256, 300, 999, 65535}) {
    EXPECT_EQ(UpdateFilePath(kFirmwareStem, version), "") << version;
  }
}

TEST(UpdateFilePathTest, DefaultsToTheExecutablesDirectory) {
  // The test skips when ZELVO_UPDATE_DIR is set, because that variable replaces the executable's
  // directory as the place to look.
  platform::SetExecutableDirectoryForTesting("");
  if (getenv("ZELVO_UPDATE_DIR") != nullptr) GTEST_SKIP() << "ZELVO_UPDATE_DIR is set";
  std::filesystem::path self = platform::ExecutablePath();
  EXPECT_EQ(UpdateFilePath(kFirmwareStem, 9), (self.parent_path() / "ZV9SWDGD.009").string());
}

TEST(NewestUpdateVersionTest, GreatestQualifyingExtension) {
  // This probes whether the file system ignores letter case. It writes an upper-case name and
  // checks whether the lower-case name exists. The probe directory is removed when the lambda
  // returns.
  const bool kCaseIgnored = [] {
    ScratchDirectory dir;
    dir.Write("CASE.TXT", "x");
    return std::filesystem::exists(dir.path() / "case.txt");
  }();
  struct Case {
    std::initializer_list<const char*> files;
    uint16_t newest;
  };
  // A version above 255 still counts here (300 beats 255), although UpdateFilePath refuses it.
  // ".000" gives 0, the same as finding nothing. Extensions that are not a point followed by
  // exactly three digits, and names with a prefix before the stem, are skipped.
  const Case cases[] = {
      {{"ZV9SWDGD.007", "ZV9SWDGD.105", "ZV9SWDGD.ABC", "ZV9SWDGD.1"}, 105},
      {{"ZV9SWDGD.000"}, 0},
      {{}, 0},
      {{"ZV9SWDGD.300", "ZV9SWDGD.255"}, 300},
      {{"ZV9SWDGD.1a5", "ZV9SWDGD.12", "ZV9SWDGD.099"}, 99},
      {{"ZV9SWDGD.1050", "ZV9SWDGD.105.bak", "XZV9SWDGD.200", "ZV9SWDGD.004"}, 4},
      // The stem is matched as the file system names files: exactly where letter case counts
      // (this file's path would never be built), without regard to it where the file system
      // ignores it (Windows), where the path built opens the file that was found.
      {{"zv9swdgd.200", "Zv9SwDgD.201", "ZV9SWDGD.003"},
       kCaseIgnored ? uint16_t{201} : uint16_t{3}},
      // Logic files of the other stem do not count.
      {{"SWDJED21.012", "ZV9SWDGD.002"}, 2},
  };
  // Each case gets its own scratch directory, so no file carries over from the previous case. The
  // listing names the files in a failure message.
  for (const Case& c : cases) {
    ScratchDirectory dir;
    std::string listing;
    for (const char* name : c.files) {
      dir.Write(name, "S9030000FC\n");
      listing += std::string(name) + " ";
    }
    EXPECT_EQ(NewestUpdateVersion(kFirmwareStem), c.newest) << listing;
  }
}

// The SWDJED21 file has the other logic stem, so only the SWDJED20 file counts for kLogicStem.
TEST(NewestUpdateVersionTest, LogicStemsAreSearchedSeparately) {
  ScratchDirectory dir;
  dir.Write("SWDJED20.010", "");
  dir.Write("SWDJED21.012", "");
  EXPECT_EQ(NewestUpdateVersion(kLogicStem), 10);
  EXPECT_EQ(NewestUpdateVersion(kFirmwareStem), 0);
}

// Entries are matched by name only, so a directory named like an update file counts as one.
TEST(NewestUpdateVersionTest, DirectoriesCountLikeFiles) {
  ScratchDirectory dir;
  dir.Write("ZV9SWDGD.100", "");
  std::filesystem::create_directory(dir.path() / "ZV9SWDGD.150");
  EXPECT_EQ(NewestUpdateVersion(kFirmwareStem), 150);
}

// A directory that cannot be listed gives 0, the same as an empty one, rather than an error.
TEST(NewestUpdateVersionTest, DirectoryThatCannotBeSearchedGivesZero) {
  platform::SetExecutableDirectoryForTesting("/nonexistent/zelvo/updates");
  EXPECT_EQ(NewestUpdateVersion(kFirmwareStem), 0);
  platform::SetExecutableDirectoryForTesting("");
}

// The extension must be exactly four characters with three ASCII digits after the first one. The
// first character itself is not checked, so "x123" gives 123. Values up to 999 come back
// unlimited. The "\x80" literal is split so the hex escape cannot swallow the digits, and the NUL
// case is built with an explicit length of 4.
TEST(VersionFromExtensionTest, PointAndThreeDigits) {
  struct Case {
    std::string extension;
    uint16_t version;
  };
  const Case cases[] = {
      {".105", 105},
      {".099", 99},
      {".001", 1},
      {".000", 0},
      {".999", 999},
      {".1a5", 0},
      {".12", 0},
      {".1234", 0},
      {"", 0},
      {".", 0},
      {".-12", 0},
      {". 12", 0},
      {".12 ", 0},
      {"x123", 123},
      {".12/", 0},
      {".12:", 0},
      {".\x80"
       "12",
       0},
      {std::string(".1\0"
                   "2",
                   4),
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionFromExtension(c.extension), c.version) << '"' << c.extension << '"';
  }
}

}  // namespace
}  // namespace zelvo
