/*
 * Exercises ProfileFile, an INI-style settings store, against files in a scratch directory. The
 * tests load absent, hand-written and garbled files, write values and save them back, refuse
 * entries the format cannot hold, and keep the old file when a save fails. Each fixture test gets
 * its own TempDirectory. PathOf and WriteRaw place files in it, and ReadRaw returns the exact
 * bytes so a saved layout can be compared character for character. DefaultProfilePath is checked
 * separately, under environment variables that ScopedEnv sets and restores.
 */
#include "platform/files/profile_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "tests/support/temp_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zelvo::platform {
namespace {

namespace fs = std::filesystem;

class ProfileFileTest : public ::testing::Test {
 protected:
  // An assertion failing in SetUp stops the test, so no test goes on with an empty directory path.
  void SetUp() override { ASSERT_FALSE(directory_.empty()); }

  std::string PathOf(const std::string& name) const { return scratch_.PathOf(name); }
  void WriteRaw(const std::string& name, const std::string& content) const {
    scratch_.Write(name, content);
  }
  std::string ReadRaw(const std::string& name) const {
    // Binary mode keeps \r\n and every other byte as they are on disk, so the expected text is
    // compared with the exact saved layout.
    std::ifstream in(PathOf(name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  ::zelvo::testing::TempDirectory scratch_{"zelvo_profile"};
  // This only binds a reference to the scratch object's path. It works because scratch_ is
  // declared first, so it is already constructed when this member is initialised.
  const fs::path& directory_ = scratch_.path();
};

// Load succeeds on an absent file and leaves every lookup at its fallback. Only Save makes the
// file.
TEST_F(ProfileFileTest, MissingFileIsAnEmptyProfile) {
  ProfileFile profile(PathOf("absent.INI"));
  ASSERT_TRUE(profile.Load()) << profile.error();
  EXPECT_EQ(profile.GetString(kRecentFileListSection, "File1"), "");
  EXPECT_EQ(profile.GetString(kRecentFileListSection, "File1", "none"), "none");
  EXPECT_EQ(profile.GetInt(kWindowPosSection, "leftPos", 0xFFFF), 0xFFFF);
  EXPECT_FALSE(profile.Find(kPortsSection, "COM1").has_value());
  EXPECT_FALSE(fs::exists(PathOf("absent.INI")));  // loading creates nothing
}

TEST_F(ProfileFileTest, RoundTripKeepsSectionsKeysAndValues) {
  ProfileFile profile(PathOf("sub/dir/zelvogdb.INI"));  // the directory is created on saving
  ASSERT_TRUE(profile.WriteString(kRecentFileListSection, "File1", "/home/me/my box.gdb"));
  ASSERT_TRUE(profile.WriteString(kRecentFileListSection, "File2", "/tmp/b.gdb"));
  ASSERT_TRUE(profile.WriteInt(kWindowPosSection, "leftPos", -10));
  ASSERT_TRUE(profile.WriteInt(kWindowPosSection, "bottomPos", 500));
  ASSERT_TRUE(profile.WriteString(kPortsSection, "COM3", "/dev/ttyUSB0"));
  // The padded value and the quoted value come out wrapped in quotes in the saved text below, with
  // the inner quotes kept as they are. The empty value is written bare after the equals sign.
  ASSERT_TRUE(profile.WriteString(kSettingsSection, "Padded", "  two  blanks  "));
  ASSERT_TRUE(profile.WriteString(kSettingsSection, "Quoted", "\"q\""));
  ASSERT_TRUE(profile.WriteString(kSettingsSection, "Empty", ""));
  ASSERT_TRUE(profile.Save()) << profile.error();

  // Sections and keys appear in the order they were first written, each key under its section's
  // header, with no blank lines added between sections.
  EXPECT_EQ(ReadRaw("sub/dir/zelvogdb.INI"),
            "[Recent File List]\n"
            "File1=/home/me/my box.gdb\n"
            "File2=/tmp/b.gdb\n"
            "[WindowPos]\n"
            "leftPos=-10\n"
            "bottomPos=500\n"
            "[Ports]\n"
            "COM3=/dev/ttyUSB0\n"
            "[Settings]\n"
            "Padded=\"  two  blanks  \"\n"
            "Quoted=\"\"q\"\"\n"
            "Empty=\n");

  // A fresh object reading the saved file must undo the quoting: the padded value comes back with
  // its blanks and the quoted one with its own quotes.
  ProfileFile again(PathOf("sub/dir/zelvogdb.INI"));
  ASSERT_TRUE(again.Load()) << again.error();
  EXPECT_EQ(again.GetString(kRecentFileListSection, "File1"), "/home/me/my box.gdb");
  EXPECT_EQ(again.GetString(kRecentFileListSection, "File2"), "/tmp/b.gdb");
  EXPECT_EQ(again.GetInt(kWindowPosSection, "leftPos", 0), -10);
  EXPECT_EQ(again.GetInt(kWindowPosSection, "bottomPos", 0), 500);
  EXPECT_EQ(again.Find(kPortsSection, "COM3"), "/dev/ttyUSB0");
  EXPECT_EQ(again.GetString(kSettingsSection, "Padded"), "  two  blanks  ");
  EXPECT_EQ(again.GetString(kSettingsSection, "Quoted"), "\"q\"");
  EXPECT_EQ(again.Find(kSettingsSection, "Empty"), "");
}

TEST_F(ProfileFileTest, ReadsHandWrittenFiles) {
  // The text mixes \r\n and \n line endings and has a comment line, padded and differently cased
  // names, a signed number, an oversized number, a key given twice and a section header repeated.
  WriteRaw("hand.INI",
           "; written by hand\r\n"
           "  [ Recent File List ]  \r\n"
           "  File1 =  C:\\My Documents\\box one.gdb  \r\n"
           "[windowpos]\n"
           "LEFTPOS=100\n"
           "topPos = +100\n"
           "rightPos=70x\n"
           "bottomPos=99999999999\n"
           "[Ports]\n"
           "COM1=/dev/ttyUSB1\n"
           "com1=/dev/second\n"
           "[Ports]\n"
           "COM2=/dev/hidden\n");
  ProfileFile profile(PathOf("hand.INI"));
  ASSERT_TRUE(profile.Load()) << profile.error();
  // Blanks around names and values go; blanks inside stay; names ignore ASCII case.
  EXPECT_EQ(profile.GetString("Recent File List", "file1"), "C:\\My Documents\\box one.gdb");
  EXPECT_EQ(profile.GetInt("WindowPos", "leftPos", 0), 100);
  EXPECT_EQ(profile.GetInt("WindowPos", "topPos", 0), 100);
  // Values that are no integer, or do not fit, give the fallback.
  EXPECT_EQ(profile.GetInt("WindowPos", "rightPos", 7), 7);
  EXPECT_EQ(profile.GetInt("WindowPos", "bottomPos", 7), 7);
  // The first of two equal keys, and the first of two equal sections, count.
  EXPECT_EQ(profile.Find("Ports", "COM1"), "/dev/ttyUSB1");
  EXPECT_FALSE(profile.Find("Ports", "COM2").has_value());
}

// Lines that are neither a header nor key=value are skipped when reading. [unclosed is not taken
// as a header, so File1 still belongs to Recent File List and not to a section named unclosed.
TEST_F(ProfileFileTest, GarbledLinesAreIgnoredAndKept) {
  const std::string content =
      "[Recent File List]\n"
      "this line means nothing\n"
      "=no key\n"
      "[unclosed\n"
      "\n"
      "File1=/a.gdb\n"
      "; a comment\n"
      "\n"
      "[WindowPos]\n"
      "leftPos = 5\n";
  WriteRaw("garbled.INI", content);
  ProfileFile profile(PathOf("garbled.INI"));
  ASSERT_TRUE(profile.Load()) << profile.error();
  EXPECT_EQ(profile.GetString(kRecentFileListSection, "File1"), "/a.gdb");
  EXPECT_EQ(profile.GetInt(kWindowPosSection, "leftPos", 0), 5);
  EXPECT_FALSE(profile.Find("unclosed", "File1").has_value());

  // Unchanged lines are written back as they were, new keys after the section's last entry.
  ASSERT_TRUE(profile.WriteString(kRecentFileListSection, "File2", "/b.gdb"));
  ASSERT_TRUE(profile.Save()) << profile.error();
  // File2 goes in after the comment line and before the blank line that ends the section. The
  // padded "leftPos = 5" in the untouched section keeps its blanks.
  EXPECT_EQ(ReadRaw("garbled.INI"),
            "[Recent File List]\n"
            "this line means nothing\n"
            "=no key\n"
            "[unclosed\n"
            "\n"
            "File1=/a.gdb\n"
            "; a comment\n"
            "File2=/b.gdb\n"
            "\n"
            "[WindowPos]\n"
            "leftPos = 5\n");
}

TEST_F(ProfileFileTest, OverwritingKeepsTheKeyInPlace) {
  WriteRaw("p.INI", "[WindowPos]\nleftPos=1\ntopPos=2\n");
  ProfileFile profile(PathOf("p.INI"));
  ASSERT_TRUE(profile.Load());
  // The names are matched without regard to case. The saved file still shows the header and key in
  // their original spelling, with only the value replaced.
  ASSERT_TRUE(profile.WriteInt("windowpos", "LEFTPOS", 300));
  ASSERT_TRUE(profile.DeleteKey(kWindowPosSection, "topPos"));
  // A second delete finds nothing and returns false, so DeleteKey's result tells whether a key was
  // removed.
  EXPECT_FALSE(profile.DeleteKey(kWindowPosSection, "topPos"));
  ASSERT_TRUE(profile.Save());
  EXPECT_EQ(ReadRaw("p.INI"), "[WindowPos]\nleftPos=300\n");
}

TEST_F(ProfileFileTest, RefusesWhatTheFileCannotHold) {
  ProfileFile profile(PathOf("r.INI"));
  const struct {
    std::string section, key, value;
  } cases[] = {
      {"Settings", "Key", "two\nlines"},
      {"Settings", "Key", "cr\rhere"},
      {"Settings", "a=b", "v"},
      {"Settings", "", "v"},
      {"Settings", ";comment", "v"},
      {"Settings", "[x", "v"},
      {"Settings", " padded", "v"},
      {"Bad]Name", "Key", "v"},
      {"", "Key", "v"},
      {"Two\nLines", "Key", "v"},
  };
  // The cases cover line breaks in any part, an equals sign in a key, a key starting with a
  // comment or header mark or a blank, a closing bracket in a section name, and empty names. Every
  // one of them must be refused.
  for (const auto& c : cases) {
    EXPECT_FALSE(profile.WriteString(c.section, c.key, c.value)) << c.section << "/" << c.key;
  }
  // A profile with no accepted entries still saves, and the result is an empty file.
  ASSERT_TRUE(profile.Save());
  EXPECT_EQ(ReadRaw("r.INI"), "");  // nothing was added
}

TEST_F(ProfileFileTest, FailedSaveKeepsThePreviousFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  WriteRaw("keep.INI", "[WindowPos]\nleftPos=1\n");
  ProfileFile profile(PathOf("keep.INI"));
  ASSERT_TRUE(profile.Load());
  ASSERT_TRUE(profile.WriteInt(kWindowPosSection, "leftPos", 2));
  // Without write permission on the directory no file can be created or replaced in it, so Save
  // must fail and report why. Permission is restored before the checks so that ReadRaw and the
  // scratch cleanup work.
  fs::permissions(directory_, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_FALSE(profile.Save());
  EXPECT_FALSE(profile.error().empty());
  fs::permissions(directory_, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadRaw("keep.INI"), "[WindowPos]\nleftPos=1\n");
  // Exactly one entry left in the directory means the failed save left no other file beside
  // keep.INI.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

TEST_F(ProfileFileTest, UnreadableFileIsReported) {
  // A directory under the profile's name exists but cannot be read as a file. Unlike an absent
  // file, which loads as empty, this is a load failure with a message.
  fs::create_directory(PathOf("a_directory.INI"));
  ProfileFile profile(PathOf("a_directory.INI"));
  EXPECT_FALSE(profile.Load());
  EXPECT_FALSE(profile.error().empty());
}

// Sets one environment variable for a scope, or removes it when given nullptr. On destruction it
// puts back the earlier value, or removes the variable if there was none.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied at once, because a later setenv or unsetenv may change the memory
    // that getenv's pointer refers to.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name passed in must outlive the object. The tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultProfilePathTest, FollowsTheXdgConfigurationDirectory) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    // The profile name is the last component of the program path plus .INI, inside a zelvogdb
    // directory under XDG_CONFIG_HOME. For example, /opt/bin/zelvogdb gives
    // /cfg/zelvogdb/zelvogdb.INI.
    EXPECT_EQ(DefaultProfilePath("/opt/bin/zelvogdb"), "/cfg/zelvogdb/zelvogdb.INI");
    EXPECT_EQ(DefaultProfilePath("zelvogdb-cli"), "/cfg/zelvogdb/zelvogdb-cli.INI");
  }
  {
    // With XDG_CONFIG_HOME unset, the base directory becomes $HOME/.config.
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/home/me");
    EXPECT_EQ(DefaultProfilePath("zelvogdb"), "/home/me/.config/zelvogdb/zelvogdb.INI");
  }
  {
    // A relative XDG_CONFIG_HOME is not valid and is passed over.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/cfg");
    ScopedEnv home("HOME", "/home/me");
    EXPECT_EQ(DefaultProfilePath("zelvogdb"), "/home/me/.config/zelvogdb/zelvogdb.INI");
  }
}

}  // namespace
}  // namespace zelvo::platform
