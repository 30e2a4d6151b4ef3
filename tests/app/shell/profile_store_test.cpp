/*
 * Tests ProfileStore against real files in a temporary directory. A missing profile reads as empty
 * and is created by the first Update. A profile that exists but cannot be read is reported once
 * through the callback and is never written again by that store. A change that returns false, or a
 * save that fails, leaves the file untouched. Every store comes from MakeStore, which gathers
 * reports in reports_ so each test can count them. Unreadable profiles come either from a
 * write-only file read as an unprivileged user, or from a descriptor limit that lets no further
 * open succeed.
 */
#include "app/shell/profile_store.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/fast_update_setting.h"
#include "tests/support/as_unprivileged_user.h"
#include "tests/support/temp_directory.h"

namespace zelvo::shell {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr char kProfile[] =
    "[Recent File List]\n"
    "File1=/home/me/box.gdb\n"
    "\n"
    "[Ports]\n"
    "COM1=/dev/ttyUSB0\n";

// Binary mode and a whole-buffer copy, so comparisons see the exact bytes and newlines on disk.
std::string ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lets this process open no further file, as a process that has used up its descriptors (binds
// root too).
class NoMoreOpenFiles {
 public:
  // Opening /dev/null finds the lowest free descriptor number; the soft limit is then set to that
  // number, so any later open would need a descriptor at or above the limit and fails. Example:
  // with descriptors 0 to 4 in use, open returns 5, the limit becomes 5, and the next open fails
  // with "Too many open files".
  NoMoreOpenFiles() {
    getrlimit(RLIMIT_NOFILE, &previous_);
    const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowest_free >= 0) ::close(lowest_free);
    rlimit limit = previous_;
    limit.rlim_cur = static_cast<rlim_t>(lowest_free);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~NoMoreOpenFiles() { setrlimit(RLIMIT_NOFILE, &previous_); }
  NoMoreOpenFiles(const NoMoreOpenFiles&) = delete;
  NoMoreOpenFiles& operator=(const NoMoreOpenFiles&) = delete;

 private:
  // The limits from before construction, which the destructor puts back.
  rlimit previous_{};
};

class ProfileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  ProfileStore MakeStore(const std::string& path) {
    // Every report the store makes is appended to reports_, so tests can check that it was made
    // exactly once or not at all.
    return ProfileStore(path, [this](const std::string& text) { reports_.push_back(text); });
  }
  // Returning true tells Update to save the change; the declining test below returns false
  // instead.
  static bool SetFastUpdate(platform::ProfileFile& profile) {
    StoreFastUpdate(profile, true);
    return true;
  }

  zelvo::testing::TempDirectory dir_{"zelvo-profile-store"};
  std::vector<std::string> reports_;
};

TEST_F(ProfileStoreTest, AMissingProfileIsAFirstStartAndTheFirstChangeCreatesIt) {
  const std::string path = dir_.PathOf("config/zelvogdb/zelvogdb-setup.INI");
  ProfileStore store = MakeStore(path);
  EXPECT_FALSE(store.Read().Find(platform::kSettingsSection, kFastUpdateKey));
  EXPECT_FALSE(store.read_failed());
  EXPECT_TRUE(store.Update(SetFastUpdate));
  // Only the changed section is written into a newly created profile.
  EXPECT_EQ(ReadRaw(path), "[Settings]\nFastUpdate=1\n");
  // Later changes keep what is there.
  EXPECT_TRUE(store.Update([](platform::ProfileFile& profile) {
    return profile.WriteString(platform::kPortsSection, "COM2", "/dev/ttyACM0");
  }));
  // A later change keeps the existing section and appends the new one after it.
  EXPECT_EQ(ReadRaw(path), "[Settings]\nFastUpdate=1\n[Ports]\nCOM2=/dev/ttyACM0\n");
  EXPECT_TRUE(reports_.empty());
}

// A profile that exists but cannot be read, at start-up or at a later change, is reported once,
// and the run writes it no more: not from the empty copy that a failed read leaves, and not even
// after the cause has gone.
TEST_F(ProfileStoreTest, AProfileThatCannotBeReadIsReportedOnceAndLeftAsItIsForTheRun) {
  const std::string path = dir_.Write("zelvogdb-setup.INI", kProfile);
  // Held in optionals so each cause's begin and end lambdas can create and destroy the guard.
  std::optional<zelvo::testing::AsUnprivilegedUser> as_a_user;
  std::optional<NoMoreOpenFiles> no_more_files;
  struct Cause {
    const char* name;
    const char* reason;
    std::function<void()> begin;
    std::function<void()> end;
  };
  const Cause causes[] = {
      {"write-only profile", "Permission denied",
       [&] {
         as_a_user.emplace();
         fs::permissions(path, fs::perms::owner_write);
       },
       [&] {
         fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
         as_a_user.reset();
       }},
      {"too many open files", "Too many open files", [&] { no_more_files.emplace(); },
       [&] { no_more_files.reset(); }},
  };
  for (const Cause& cause : causes) {
    // With at_start true, the cause is in place before the first Read; with false, a successful
    // read comes first and the failure happens on the reread inside Update.
    for (bool at_start : {true, false}) {
      SCOPED_TRACE(std::string(cause.name) + (at_start ? " at start-up" : " at a later change"));
      reports_.clear();
      ProfileStore store = MakeStore(path);
      if (!at_start) {
        EXPECT_EQ(store.Read().GetString(platform::kPortsSection, "COM1"), "/dev/ttyUSB0");
      }
      cause.begin();
      if (at_start) {
        // A failed read leaves an empty copy, so COM1 is not found.
        EXPECT_FALSE(store.Read().Find(platform::kPortsSection, "COM1"));
      }
      const bool first = store.Update(SetFastUpdate);
      const bool second = store.Update(SetFastUpdate);
      cause.end();
      EXPECT_FALSE(first);
      EXPECT_FALSE(second);
      EXPECT_TRUE(store.read_failed());
      // Readable again: this run still leaves it alone.
      EXPECT_FALSE(store.Update(SetFastUpdate));
      // Byte for byte as written, although the copy in memory was given FastUpdate.
      EXPECT_EQ(ReadRaw(path), kProfile);
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_THAT(reports_[0], HasSubstr(path));
      EXPECT_THAT(reports_[0], HasSubstr(cause.reason));
      // The next run writes it again.
      reports_.clear();
      ProfileStore next_run = MakeStore(path);
      EXPECT_TRUE(next_run.Update(SetFastUpdate));
      // A new store reads the file again and appends Settings after the original content.
      EXPECT_EQ(ReadRaw(path), std::string(kProfile) + "[Settings]\nFastUpdate=1\n");
      EXPECT_TRUE(reports_.empty());
      // Restores the original bytes so the next case starts from kProfile.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << kProfile;
    }
  }
}

TEST_F(ProfileStoreTest, AChangeThatDeclinesWritesNothingAndAWriteFailureSaysWhy) {
  const std::string path = dir_.Write("zelvogdb-setup.INI", kProfile);
  ProfileStore store = MakeStore(path);
  EXPECT_FALSE(store.Update([](platform::ProfileFile& profile) {
    StoreFastUpdate(profile, true);
    return false;
  }));
  EXPECT_EQ(ReadRaw(path), kProfile);
  // Declining is not an error, so error() stays empty.
  EXPECT_TRUE(store.error().empty());

  // A directory that cannot be written: the profile is missing (no failure), saving fails.
  const std::string locked = dir_.PathOf("locked");
  fs::create_directory(locked);
  // Read and search but no write, so a user who is not root cannot create the profile here.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  ProfileStore unwritable = MakeStore(locked + "/zelvogdb-setup.INI");
  bool updated = false;
  {
    zelvo::testing::AsUnprivilegedUser as_a_user;
    ASSERT_TRUE(as_a_user.ok());
    updated = unwritable.Update(SetFastUpdate);
  }
  // Write permission is given back so the temporary directory can be removed afterwards.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_FALSE(updated);
  EXPECT_THAT(unwritable.error(), HasSubstr("Permission denied"));
  EXPECT_FALSE(unwritable.read_failed());
  EXPECT_TRUE(reports_.empty()) << reports_.front();
}

}  // namespace
}  // namespace zelvo::shell
