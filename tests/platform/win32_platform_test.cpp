// The Win32 pieces of the platform layer, run under Windows (or Wine).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/files/dir_search.h"
#include "platform/files/exe_dir.h"
#include "platform/files/profile_file.h"
#include "platform/files/update_dirs.h"
#include "platform/serial/port_names.h"
#include "platform/serial/serial_device.h"
#include "platform/system/child_processes.h"
#include "platform/system/win32_dos_devices.h"
#include "tests/support/temp_directory.h"

namespace zelvo::platform {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Binary mode keeps CR LF pairs and embedded NUL bytes as written, which the atomic-file checks
// compare byte for byte.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets an environment variable for the test's lifetime and restores it afterwards.
class ScopedEnvironment {
 public:
  // The old value, if there is one, is remembered before _putenv_s replaces it.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    _putenv_s(name, value);
  }
  // A variable that was unset is restored with an empty value, which _putenv_s treats as removing
  // it.
  ~ScopedEnvironment() { _putenv_s(name_.c_str(), old_ ? old_->c_str() : ""); }

 private:
  std::string name_;
  // nullopt means the variable was absent before the test.
  std::optional<std::string> old_;
};

TEST(Win32SerialDeviceTest, PortThatDoesNotExistIsNotFoundAndNamedInTheDetail) {
  // The open must fail as kNotFound, and the detail must contain both the full device path and the
  // generic text for that error.
  OpenResult opened = OpenSerialDevice("\\\\.\\COM219");
  EXPECT_EQ(opened.device, nullptr);
  EXPECT_EQ(opened.error, OpenError::kNotFound);
  EXPECT_THAT(opened.detail, HasSubstr("\\\\.\\COM219"));
  EXPECT_THAT(opened.detail, HasSubstr(DescribeOpenError(OpenError::kNotFound)));
}

TEST(Win32PortNamesTest, ComNamesAreTheSystemsOwnPortsWithoutMapping) {
  // Not even the variable that maps a port on Linux changes anything here.
  ScopedEnvironment mapped("ZELVO_COM3", "/dev/ttyUSB7");
  EXPECT_EQ(DevicePathForPortName("\\\\.\\COM3"), "\\\\.\\COM3");
  EXPECT_EQ(DevicePathForPortName("COM12"), "\\\\.\\COM12");
  EXPECT_EQ(DevicePathForPortName("\\\\.\\CNCA0"), "\\\\.\\CNCA0");
  EXPECT_FALSE(DevicePathsCanBeNamed()) << "COM names are the system's own ports";
}

TEST(Win32PortNamesTest, TheProfileMapsAComNameToANetworkPortOnly) {
  // Keys are COM numbers. Only rfc2217 and rfc2217+tls targets are used; a Linux device path or
  // another COM device in the mapping is ignored.
  const ComPortMap mapping = {{3, "rfc2217://lab-pc:2000"},
                              {4, "rfc2217+tls://lab-pc:2001?ca=C:\\certs\\lab.pem"},
                              {5, "/dev/ttyUSB0"},
                              {6, "\\\\.\\COM9"}};
  EXPECT_EQ(DevicePathForPortName("COM3", mapping), "rfc2217://lab-pc:2000");
  // A lower-case name written as a full device path still finds entry 4, so the lookup ignores
  // case and the prefix.
  EXPECT_EQ(DevicePathForPortName("\\\\.\\com4", mapping),
            "rfc2217+tls://lab-pc:2001?ca=C:\\certs\\lab.pem");
  EXPECT_EQ(MappedPortName(3, mapping), "rfc2217://lab-pc:2000");
  // Anything else in the mapping names nothing here: the system's own port is opened.
  EXPECT_EQ(DevicePathForPortName("COM5", mapping), "\\\\.\\COM5");
  EXPECT_EQ(DevicePathForPortName("COM6", mapping), "\\\\.\\COM6");
  // For an ignored entry, MappedPortName reports nothing rather than the entry's text.
  EXPECT_EQ(MappedPortName(5, mapping), std::nullopt);
  // A COM number that is not in the mapping falls back to the system's own port.
  EXPECT_EQ(DevicePathForPortName("COM7", mapping), "\\\\.\\COM7");
}

TEST(Win32ExeDirTest, IsTheDirectoryOfTheRunningProgram) {
  std::string path = ExecutablePath();
  ASSERT_THAT(path, EndsWith(".exe"));
  std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '\\');
  // rfind from position 0 returns 0 only when the path starts with the directory.
  EXPECT_EQ(path.rfind(directory, 0), 0u);
  // No separator after that prefix means the program file sits directly in the directory.
  EXPECT_EQ(path.find_first_of("\\/", directory.size()), std::string::npos);
}

TEST(Win32ExeDirTest, UpdateFilesAreLookedForBesideTheProgramOnly) {
  // The places of an installed Linux program do not exist here, whatever the environment says.
  ScopedEnvironment data_home("XDG_DATA_HOME", "C:\\data");
  // With no override, the executable's directory is the only place searched.
  EXPECT_EQ(UpdateFileDirectories(), std::vector<std::string>{ExecutableDirectory()});
  ScopedEnvironment environment("ZELVO_UPDATE_DIR", "C:\\updates");
  // ZELVO_UPDATE_DIR replaces the list, and a trailing backslash is added to it.
  EXPECT_EQ(UpdateFileDirectories(), std::vector<std::string>{"C:\\updates\\"});
}

TEST(Win32ExeDirTest, OverridesGetASeparatorWhenTheyHaveNone) {
  {
    ScopedEnvironment environment("ZELVO_UPDATE_DIR", "C:\\updates");
    // The override reaches ExecutableDirectory itself, not only the update list, and gets a
    // backslash appended.
    EXPECT_EQ(ExecutableDirectory(), "C:\\updates\\");
  }
  // A testing override that already ends in a separator, here a forward slash, is kept as given,
  // mixed separators included.
  SetExecutableDirectoryForTesting("C:\\box/files/");
  EXPECT_EQ(ExecutableDirectory(), "C:\\box/files/");
  // The override is set back to empty so that it does not outlast this test.
  SetExecutableDirectoryForTesting("");
}

class Win32DirSearchTest : public ::testing::Test {
 protected:
  // Creates the file with one byte; its content does not matter to the search.
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  std::string Pattern(const std::string& name) { return dir_.string() + "\\" + name; }

  // temp_ is declared before dir_ because members are initialised in declaration order, and dir_
  // takes its path from temp_.
  zelvo::testing::TempDirectory temp_{"zelvo-dirsearch"};
  std::filesystem::path dir_ = temp_.path();
};

TEST_F(Win32DirSearchTest, EachQuestionMarkIsOneCharacterAndDirectoriesCount) {
  Touch("ZV9SWDGD.007");
  Touch("ZV9SWDGD.1");     // the system's '?' would also match nothing at the end
  Touch("ZV9SWDGD.1234");  // its short name may match a three-character pattern
  Touch("ZV9SWDGDX.100");
  Touch("SWDJED20.010");
  std::filesystem::create_directory(dir_ / "ZV9SWDGD.200");

  // Only names with exactly three characters after the dot and the exact stem match, so .1, .1234
  // and the longer stem are excluded; the directory ZV9SWDGD.200 is returned like a file.
  EXPECT_THAT(FindMatchingEntries(Pattern("ZV9SWDGD.???")),
              UnorderedElementsAre("ZV9SWDGD.007", "ZV9SWDGD.200"));
  EXPECT_THAT(FindMatchingEntries(Pattern("SWDJED20.???")), UnorderedElementsAre("SWDJED20.010"));
  // No match and a missing directory both give an empty list, not an error.
  EXPECT_THAT(FindMatchingEntries(Pattern("SWDJED21.???")), ::testing::IsEmpty());
  EXPECT_THAT(FindMatchingEntries(dir_.string() + "\\missing\\ZV9SWDGD.???"), ::testing::IsEmpty());
}

TEST_F(Win32DirSearchTest, LetterCaseIsIgnoredAsTheFileSystemIgnoresIt) {
  Touch("zv9swdgd.042");
  // A lower-case name matches an upper-case pattern and comes back in its own case.
  EXPECT_THAT(FindMatchingEntries(Pattern("ZV9SWDGD.???")), UnorderedElementsAre("zv9swdgd.042"));
}

class Win32AtomicFileTest : public ::testing::Test {
 protected:
  zelvo::testing::TempDirectory temp_{"zelvo-atomic"};
  std::filesystem::path dir_ = temp_.path();
  std::string target_ = (dir_ / "box.gdb").string();
};

TEST_F(Win32AtomicFileTest, WritesANewFileAndReplacesAnOldOneLeavingNothingElse) {
  // An empty string means success; any other return is an error text.
  EXPECT_EQ(WriteFileAtomically(target_, "first"), "");
  EXPECT_EQ(ReadWhole(target_), "first");
  // An explicit length of 10 keeps the embedded NUL and the CR LF, and they must come back byte
  // for byte.
  EXPECT_EQ(WriteFileAtomically(target_, std::string("second\r\n\0x", 10)), "");
  EXPECT_EQ(ReadWhole(target_), std::string("second\r\n\0x", 10));
  // Exactly one entry in the directory means no temporary file stayed beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1)
      << "the temporary file is gone";
}

TEST_F(Win32AtomicFileTest, ReadOnlyFileOrDirectoryIsRefusedAndLeftAsItWas) {
  ASSERT_EQ(WriteFileAtomically(target_, "kept"), "");
  // Removing every write bit makes the file read-only.
  std::filesystem::permissions(target_,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  // The refused write must leave the old content in place.
  EXPECT_NE(WriteFileAtomically(target_, "lost"), "");
  EXPECT_EQ(ReadWhole(target_), "kept");
  std::filesystem::permissions(target_, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);

  std::filesystem::create_directory(dir_ / "folder");
  // A directory at the target path is refused with exactly this text.
  EXPECT_EQ(WriteFileAtomically((dir_ / "folder").string(), "x"), "not a regular file");
  // Two entries, box.gdb and folder: the refused write left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

TEST_F(Win32AtomicFileTest, MakesMissingDirectoriesWithEitherSeparator) {
  ASSERT_EQ(WriteFileAtomically(target_, "in the way"), "");
  // The path mixes both separators, and three levels are missing at once.
  std::string nested = dir_.string() + "\\one/two\\three";
  EXPECT_EQ(MakeDirectories(nested), "");
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  // Only the folders above file.INI are requested here.
  EXPECT_EQ(MakeParentDirectories(dir_.string() + "\\four\\five\\file.INI"), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "four" / "five"));
  EXPECT_NE(MakeDirectories(target_ + "\\below"), "") << "a file is in the way";
}

// Another program (a virus scanner) holding the target open without sharing delays the save by
// as long as it holds it, up to about a second; held longer, the save fails and leaves the old
// file and nothing else.
TEST_F(Win32AtomicFileTest, ATargetHeldOpenForAMomentIsReplacedOnceItIsFree) {
  ASSERT_EQ(WriteFileAtomically(target_, "old"), "");
  // Share mode 0 denies every other open of the file for as long as the handle is held.
  auto hold = [&] {
    return CreateFileA(target_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The handle is closed after 300 ms, while the save is still waiting.
  std::thread scanner([held] {
    Sleep(300);
    CloseHandle(held);
  });
  // This call starts while the file is still held; it must wait and then succeed.
  EXPECT_EQ(WriteFileAtomically(target_, "new"), "");
  scanner.join();
  EXPECT_EQ(ReadWhole(target_), "new");

  // This time the file stays held for the whole call, so the save must give up.
  held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NE(WriteFileAtomically(target_, "lost"), "");
  // The ten-second limit only checks that the wait ends; it does not check the exact length.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "bounded";
  CloseHandle(held);
  EXPECT_EQ(ReadWhole(target_), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1)
      << "the temporary file is gone";
}

TEST_F(Win32AtomicFileTest, TheNewFileKeepsTheAttributesOfTheOneItReplaces) {
  ASSERT_EQ(WriteFileAtomically(target_, "old"), "");
  // The hidden and system attributes set on the old file must also be on its replacement.
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributesA(target_.c_str(), kept));
  if ((GetFileAttributesA(target_.c_str()) & kept) != kept) {
    GTEST_SKIP() << "this file system keeps no hidden or system attribute";
  }
  EXPECT_EQ(WriteFileAtomically(target_, "new"), "");
  EXPECT_EQ(ReadWhole(target_), "new");
  EXPECT_EQ(GetFileAttributesA(target_.c_str()) & kept, kept);
}

// A system with a long device list needs more than any first buffer: a small one grows until
// the whole list fits, and the size stays capped.
TEST(Win32DosDevicesTest, ABufferTooSmallGrowsUntilTheWholeListFits) {
  // An empty name lists every device name, and C: is expected to be among them.
  std::vector<std::string> whole = QueryDosDevices("");
  ASSERT_FALSE(whole.empty());
  EXPECT_THAT(whole, ::testing::Contains("C:"));
  // A first buffer of 16 is too small for the whole list; after growing, the same names must come
  // back, in any order.
  std::vector<std::string> grown = QueryDosDevices("", 16);
  std::sort(whole.begin(), whole.end());
  std::sort(grown.begin(), grown.end());
  EXPECT_EQ(grown, whole);
  // A cap of 64 that is below the list's size gives an empty result rather than a partial list.
  EXPECT_TRUE(QueryDosDevices("", 16, 64).empty()) << "more than the cap allows";

  const std::vector<std::string> drive = QueryDosDevices("C:");
  ASSERT_FALSE(drive.empty());
  // A buffer of 4 for one device's targets still yields the same list after growing.
  EXPECT_EQ(QueryDosDevices("C:", 4), drive);
  EXPECT_TRUE(QueryDosDevices("ZELVONOSUCHDEVICE").empty());
}

TEST(Win32ProfilePathTest, LiesInTheApplicationDataFolderNamedAfterTheProgram) {
  // APPDATA is pointed at a fixed folder so that the expected paths are exact.
  ScopedEnvironment appdata("APPDATA", "C:\\Users\\me\\AppData\\Roaming");
  // The folder is always lower-case zelvogdb; the file takes the program's stem in its own case
  // with .INI, drops .exe or .EXE, and accepts a bare name or forward slashes.
  EXPECT_EQ(DefaultProfilePath("C:\\Program Files\\zelvoGDB\\zelvogdb-setup.exe"),
            "C:\\Users\\me\\AppData\\Roaming\\zelvogdb\\zelvogdb-setup.INI");
  EXPECT_EQ(DefaultProfilePath("zelvogdb-setup"),
            "C:\\Users\\me\\AppData\\Roaming\\zelvogdb\\zelvogdb-setup.INI");
  EXPECT_EQ(DefaultProfilePath("D:/tools/ZELVOGDB-CLI.EXE"),
            "C:\\Users\\me\\AppData\\Roaming\\zelvogdb\\ZELVOGDB-CLI.INI");
  // Without an argument, the running program's own name, platform_tests, is used.
  EXPECT_THAT(DefaultProfilePath(), EndsWith("\\zelvogdb\\platform_tests.INI"));
}

TEST(Win32ProfilePathTest, ProfileIsSavedIntoAFolderThatIsNotThereYet) {
  zelvo::testing::TempDirectory temp("zelvo-appdata");
  // APPDATA points at an empty temporary folder, so the zelvogdb folder does not exist before
  // Save.
  ScopedEnvironment appdata("APPDATA", temp.path().string().c_str());
  ProfileFile profile(DefaultProfilePath("zelvogdb-setup"));
  // Loading a profile file that is not there yet still succeeds.
  ASSERT_TRUE(profile.Load());
  ASSERT_TRUE(profile.WriteString(kRecentFileListSection, "File1", "C:\\boxes\\lab.gdb"));
  ASSERT_TRUE(profile.Save()) << profile.error();

  // The path is spelled out in full to check where Save actually wrote.
  ProfileFile again(temp.path().string() + "\\zelvogdb\\zelvogdb-setup.INI");
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetString(kRecentFileListSection, "File1"), "C:\\boxes\\lab.gdb");
}

TEST(Win32ChildProcessesTest, ArgumentsArriveAsGivenAndOutputAndStatusComeBack) {
  // zelvo-hold-port names the port it could not open: it echoes its argument.
  const std::string argument = "a \"quoted\" name\\ with\\\\ backslashes\\";
  ChildProcesses processes;
  std::string error;
  // Start returns 0 on success, or -1 with a message in error when the program cannot be started.
  ASSERT_EQ(processes.Start(ZELVO_HOLD_PORT_PATH, {argument, "0"}, error), 0) << error;
  std::string output[2];
  int ended = 0;
  ChildProcesses::Output piece;
  // Next hands out pieces of either stream until both have ended, and each stream reports its end
  // once.
  while (processes.Next(piece)) {
    if (piece.ended) {
      ++ended;
    } else {
      output[piece.stream] += piece.bytes;
    }
  }
  EXPECT_EQ(ended, 2);
  // The argument must be echoed back unchanged inside the parentheses.
  EXPECT_THAT(output[ChildProcesses::kStdout], HasSubstr("(" + argument + ": "));
  EXPECT_EQ(output[ChildProcesses::kStderr], "");
  // Wait is called only after both streams have ended; the child must have exited normally with
  // code 1.
  ChildProcesses::Ending ending = processes.Wait(0);
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.code, 1);

  // A program that does not exist gives -1, and error names it.
  EXPECT_EQ(processes.Start("C:\\no\\such\\program.exe", {}, error), -1);
  EXPECT_THAT(error, HasSubstr("cannot start C:\\no\\such\\program.exe"));
}

}  // namespace
}  // namespace zelvo::platform
