/*
 * Tests how the program picks and opens its first document: `ChooseStartupDocument` takes a
 * command-line path first, then the profile's first recent file if it is a writable regular file,
 * and otherwise a new document. `OpenStartupDocument` then loads that choice into a
 * `SettingsDocument` and reports whether it opened. When nothing opens, the document is left as a
 * fresh, unmodified one. Each test gets its own temporary directory, made in `SetUp` and removed
 * in `TearDown`. The fixture's helpers write real document files there and build in-memory
 * profiles that name them.
 */
#include "app/shell/startup_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/document/settings_document.h"
#include "platform/files/profile_file.h"

namespace zelvo {
namespace {

class StartupDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A directory of its own, so runs in other build trees do not meet.
    std::string pattern =
        (std::filesystem::path(::testing::TempDir()) / "startup_document_test_XXXXXX")
            .lexically_normal()
            .string();
    // `mkdtemp` rewrites the trailing XXXXXX in place, so it needs the writable buffer of
    // `pattern`. On failure it returns null, and the assertion ends the test before `dir_` is set.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Read-only files are removed with their directory.
    std::filesystem::remove_all(dir_);
  }

  // A document file with a configuration file name of its own, to tell it from a new one.
  std::string WriteDocument(const std::string& name, const std::string& config_file) {
    SettingsDocument document;
    // Each written file gets its own configuration name and a non-default port index, so a test
    // can tell which file was loaded and that it was loaded whole.
    document.config_file_name = config_file;
    document.port_index = 2;
    const std::string path = dir_ + "/" + name;
    // This is an `EXPECT`, not an `ASSERT`, because gtest's fatal assertions can only be used in
    // functions returning void.
    EXPECT_TRUE(SaveDocumentFile(document, path).ok);
    return path;
  }

  platform::ProfileFile ProfileWithRecent(const std::string& path) {
    platform::ProfileFile profile(dir_ + "/zelvogdb-setup.INI");
    // Only `File1` of the recent file list is set. Passing an empty path gives a profile whose
    // recent entry is blank.
    profile.WriteString(platform::kRecentFileListSection, "File1", path);
    return profile;
  }

  std::string dir_;
};

TEST_F(StartupDocumentTest, AnEmptyProfileStartsANewDocument) {
  platform::ProfileFile profile(dir_ + "/missing.INI");
  // A profile whose file does not exist still loads successfully and reads as empty.
  ASSERT_TRUE(profile.Load());
  const StartupChoice choice = ChooseStartupDocument(std::nullopt, profile);
  EXPECT_EQ(choice.source, StartupSource::kNewDocument);
  EXPECT_EQ(choice.path, "");

  SettingsDocument document;
  // The document is dirtied with a leftover name and the modified flag, so the test can see that
  // opening a new document resets both.
  document.config_file_name = "left over";
  document.SetModifiedFlag();
  const StartupOutcome outcome = OpenStartupDocument(document, choice);
  EXPECT_FALSE(outcome.opened);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(document.config_file_name, "");
  // The default box address shows the document went back to new-document values, not merely
  // cleared its name.
  EXPECT_EQ(document.box_ip_address, "0.0.0.0");
  EXPECT_FALSE(document.IsModified());
}

TEST_F(StartupDocumentTest, TheCommandLineWinsOverTheRecentFile) {
  const std::string named = WriteDocument("named.gdb", "named.cfg");
  const std::string recent = WriteDocument("recent.gdb", "recent.cfg");
  const StartupChoice choice = ChooseStartupDocument(named, ProfileWithRecent(recent));
  EXPECT_EQ(choice.source, StartupSource::kCommandLine);
  EXPECT_EQ(choice.path, named);

  SettingsDocument document;
  const StartupOutcome outcome = OpenStartupDocument(document, choice);
  EXPECT_TRUE(outcome.opened);
  EXPECT_EQ(document.config_file_name, "named.cfg");
  EXPECT_EQ(document.port_index, 2);
}

TEST_F(StartupDocumentTest, ARelativeCommandLinePathIsMadeAbsolute) {
  const std::string named = WriteDocument("named.gdb", "named.cfg");
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working directory is restored straight after the call, before any check. Later tests would
  // otherwise run inside `dir_`, which `TearDown` deletes.
  std::filesystem::current_path(dir_);
  const StartupChoice choice =
      ChooseStartupDocument(std::string("./sub/../named.gdb"), ProfileWithRecent(""));
  std::filesystem::current_path(previous);
  // The path resolves to `dir_/named.gdb` even though `sub` does not exist, so the parts are
  // normalised lexically rather than looked up on disk.
  EXPECT_EQ(choice.path, std::filesystem::path(named).lexically_normal().string());
}

TEST_F(StartupDocumentTest, TheRecentFileOpensWhenItExistsAndIsWritable) {
  const std::string recent = WriteDocument("recent.gdb", "recent.cfg");
  const StartupChoice choice = ChooseStartupDocument(std::nullopt, ProfileWithRecent(recent));
  EXPECT_EQ(choice.source, StartupSource::kRecentFile);
  EXPECT_EQ(choice.path, recent);
  SettingsDocument document;
  EXPECT_TRUE(OpenStartupDocument(document, choice).opened);
  EXPECT_EQ(document.config_file_name, "recent.cfg");
}

TEST_F(StartupDocumentTest, AReadOnlyMissingOrOddRecentFileIsNotTried) {
  const std::string read_only = WriteDocument("read-only.gdb", "x.cfg");
  // Mode 0444 leaves the file readable but not writable, so `IsWritableFile` must refuse it
  // despite it existing.
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  const std::string directory = dir_ + "/folder.gdb";
  std::filesystem::create_directory(directory);
  // The three cases are: read-only, nonexistent, and a directory whose name looks like a document.
  for (const std::string& recent : {read_only, dir_ + "/missing.gdb", directory}) {
    SCOPED_TRACE(recent);
    EXPECT_FALSE(IsWritableFile(recent));
    const StartupChoice choice = ChooseStartupDocument(std::nullopt, ProfileWithRecent(recent));
    EXPECT_EQ(choice.source, StartupSource::kNewDocument);
  }
  // Writable again, it is tried again.
  ASSERT_EQ(chmod(read_only.c_str(), 0644), 0);
  EXPECT_EQ(ChooseStartupDocument(std::nullopt, ProfileWithRecent(read_only)).source,
            StartupSource::kRecentFile);
}

TEST_F(StartupDocumentTest, ATruncatedRecentFileIsReportedAndANewDocumentStarts) {
  // A new document's file without its last field, the reserved word.
  const std::string whole = WriteDocument("whole.gdb", "");
  std::ifstream in(whole, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A new document with an empty configuration name saves as 65 bytes. Cutting it to 63 drops
  // exactly the 2-byte last field.
  ASSERT_EQ(bytes.size(), 65u);
  const std::string truncated = dir_ + "/truncated.gdb";
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 63);

  const StartupChoice choice = ChooseStartupDocument(std::nullopt, ProfileWithRecent(truncated));
  // Choosing only checks that the file exists and is writable, not its contents, so the broken
  // file is still picked as the recent file.
  ASSERT_EQ(choice.source, StartupSource::kRecentFile);
  SettingsDocument document;
  document.config_file_name = "left over";
  const StartupOutcome outcome = OpenStartupDocument(document, choice);
  EXPECT_FALSE(outcome.opened);
  EXPECT_EQ(outcome.message, "Unexpected file format.");
  EXPECT_EQ(document.config_file_name, "");
  // After the failed load, the document holds new-document defaults such as this gateway, not
  // partially read values.
  EXPECT_EQ(document.default_gateway, "255.255.255.255");
  EXPECT_FALSE(document.IsModified());
}

TEST_F(StartupDocumentTest, ACommandLineFileThatIsMissingIsReported) {
  const std::string missing = dir_ + "/missing.gdb";
  const StartupChoice choice = ChooseStartupDocument(missing, ProfileWithRecent(""));
  EXPECT_EQ(choice.source, StartupSource::kCommandLine);
  SettingsDocument document;
  const StartupOutcome outcome = OpenStartupDocument(document, choice);
  EXPECT_FALSE(outcome.opened);
  // Only the file name is required in the message; its exact wording is left open.
  EXPECT_NE(outcome.message.find("missing.gdb"), std::string::npos) << outcome.message;
}

}  // namespace
}  // namespace zelvo
