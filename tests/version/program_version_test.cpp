// The version text of this build, and that every program answers --version with it.
#include <stdio.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "version/version.h"

namespace zelvo {
namespace {

struct ProgramRun {
  int exit_code = -1;
  std::string out;
};

// Runs `command` through the shell, without a display, and reads its standard output.
ProgramRun RunCommand(const std::string& command) {
  ProgramRun run;
  FILE* pipe =
      popen(("env -u DISPLAY -u WAYLAND_DISPLAY " + command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ProgramVersionTest, IsTheProjectVersionWithTheCommitItWasBuiltFrom) {
  const std::string version = ProgramVersion();
  // 1.0.0, 1.0.0+g1a2b3c4, 1.0.0+3.g1a2b3c4, each possibly with ".dirty" (or "+dirty").
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+(\+[0-9A-Za-z.]+)?)")))
      << version;
  EXPECT_EQ(version.substr(0, std::string(ZELVO_PROJECT_VERSION).size()), ZELVO_PROJECT_VERSION);
  EXPECT_EQ(VersionLine("zelvo9-sim"), "zelvo9-sim " + version + "\n");
}

TEST(ProgramVersionTest, EveryProgramPrintsTheSameVersion) {
  for (const char* path : {ZELVO_PROGRAM_PATHS}) {
    const std::string name = std::filesystem::path(path).filename().string();
    ProgramRun run = RunCommand(std::string("'") + path + "' --version");
    EXPECT_EQ(run.exit_code, 0) << name;
    EXPECT_EQ(run.out, name + " " + ProgramVersion() + "\n") << name;
  }
}

TEST(ProgramVersionTest, TheWindowProgramAnswersHelpOnTheTerminal) {
  for (const char* path : {ZELVO_PROGRAM_PATHS}) {
    if (std::filesystem::path(path).filename() != "zelvogdb-setup") continue;
    // No display is needed: the window never starts.
    ProgramRun run = RunCommand(std::string("'") + path + "' --help");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find("Usage: zelvogdb-setup"), std::string::npos) << run.out;
    return;
  }
  GTEST_SKIP() << "built without the window program";
}

}  // namespace
}  // namespace zelvo
