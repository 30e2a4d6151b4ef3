// Appending lines to a file from several processes at once, and the failures of appending.
#include "platform/files/append_line.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "tests/support/temp_directory.h"

namespace zelvo::platform {
namespace {

using ::testing::HasSubstr;

TEST(AppendLine, LinesOfProcessesAppendingAtOnceNeverRunIntoOneAnother) {
  zelvo::testing::TempDirectory dir("zelvo-append");
  ASSERT_FALSE(dir.path().empty());
  const std::string path = (dir.path() / "history.jsonl").string();
  // Lines longer than a pipe's or a stream buffer's atomic piece.
  constexpr int kProcesses = 8;
  constexpr int kLines = 400;
  constexpr size_t kLength = 6000;
  // The children start together when the pipe closes, so their appends overlap.
  int start[2];
  // Each child blocks reading this pipe until every write end is closed; the parent closes its end
  // after forking all of them, so the reads return end of file together.
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid < 0) break;  // the children started so far still run, and are counted below
    if (pid == 0) {
      // The child's own copy of the write end would otherwise keep the pipe open and block it
      // forever.
      close(start[1]);
      char byte;
      while (read(start[0], &byte, 1) > 0) {
      }
      for (int i = 0; i < kLines; ++i) {
        std::string line = std::to_string(p) + ":" + std::to_string(i) + ":";
        line += std::string(kLength, static_cast<char>('a' + p));
        // An empty result means success, so any returned text ends the child with status 1; _exit
        // skips the handlers inherited from the test process.
        if (!AppendLine(path, line).empty()) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  // A bound against a child that hangs; all are done in well under a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (pid_t pid : children) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child still running at the deadline is killed and reaped so that no process is left
    // behind.
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_EQ(ended, pid) << "a child did not end within 30 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Checked after reaping, so any children that were started have ended first.
  ASSERT_EQ(children.size(), static_cast<size_t>(kProcesses)) << "fork failed";

  std::ifstream in(path, std::ios::binary);
  std::map<int, int> next_of_process;
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    ASSERT_NE(second, std::string::npos) << "line " << lines + 1;
    const int p = std::stoi(line.substr(0, first));
    const int i = std::stoi(line.substr(first + 1, second - first - 1));
    // The payload must be exactly kLength copies of the process's letter, so any bytes from
    // another line inside it break the match.
    const bool whole = line.substr(second + 1) == std::string(kLength, static_cast<char>('a' + p));
    ASSERT_TRUE(whole) << "line " << lines + 1 << " is not whole";
    // The map starts each process at 0, and every next line must carry the next index.
    EXPECT_EQ(i, next_of_process[p]++) << "each process's lines keep their order";
  }
  // All 8 × 400 = 3200 lines must be present.
  EXPECT_EQ(lines, kProcesses * kLines);
}

TEST(AppendLine, AppendsToWhatIsThereAndSaysWhyItCannot) {
  zelvo::testing::TempDirectory dir("zelvo-append");
  ASSERT_FALSE(dir.path().empty());
  const std::string path = (dir.path() / "kept.txt").string();
  std::ofstream(path, std::ios::binary) << "first\n";
  // Success returns an empty string, and the line is added after the existing content with a line
  // feed.
  EXPECT_EQ(AppendLine(path, "second"), "");
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "first\nsecond\n");

  // On failure the returned text contains the system's description of the error.
  EXPECT_THAT(AppendLine((dir.path() / "missing" / "h.jsonl").string(), "x"),
              HasSubstr("No such file or directory"));
  EXPECT_THAT(AppendLine(dir.path().string(), "x"), HasSubstr("Is a directory"));
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_THAT(AppendLine("/dev/full", "x"), HasSubstr("No space left on device"));
  }
}

}  // namespace
}  // namespace zelvo::platform
