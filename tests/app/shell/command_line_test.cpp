/*
 * Checks how a command line becomes a document path. CommandLineTail joins the arguments after the
 * program name with single spaces. DocumentPathFromCommandLine drops leading blanks and one
 * leading quote, then cuts at the last quote left. TerminalAnswer answers only a lone, exact
 * --version or --help, leaving every other argument list to name a document.
 */
#include "app/shell/command_line.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "version/version.h"

namespace zelvo {
namespace {

TEST(CommandLineTest, DocumentPathDropsTheQuotesAsTheFrameworkDid) {
  struct Case {
    const char* tail;
    std::optional<std::string> path;
  };
  // E.g. "\"a b.gdb\" extra": the leading quote goes, the cut at the last quote loses " extra",
  // giving "a b.gdb"; "\"\"" leaves nothing, so no path.
  const Case cases[] = {
      {"/home/me/box.gdb", "/home/me/box.gdb"},
      {"\"/home/me/box.gdb\"", "/home/me/box.gdb"},
      {"   \"/home/me/my box.gdb\"", "/home/me/my box.gdb"},
      {"/home/me/my box.gdb", "/home/me/my box.gdb"},
      // Cut at the last quote, whatever follows it.
      {"\"a b.gdb\" extra", "a b.gdb"},
      {"a\"b\"c.gdb", "a\"b"},
      // Only the leading quote is dropped; one that ends the name alone is cut.
      {"\"unclosed.gdb", "unclosed.gdb"},
      {"box.gdb\"", "box.gdb"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\"\"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DocumentPathFromCommandLine(c.tail), c.path) << c.tail;
  }
}

TEST(CommandLineTest, TailJoinsTheArgumentsAfterTheProgramName) {
  const char* const split[] = {"zelvogdb-setup", "/home/me/my", "box.gdb"};
  // A path split at its space by the shell is rejoined with one space.
  EXPECT_EQ(CommandLineTail(3, split), "/home/me/my box.gdb");
  const char* const quoted[] = {"zelvogdb-setup", "\"/home/me/my box.gdb\""};
  EXPECT_EQ(DocumentPathFromCommandLine(CommandLineTail(2, quoted)), "/home/me/my box.gdb");
  const char* const none[] = {"zelvogdb-setup"};
  EXPECT_EQ(CommandLineTail(1, none), "");
}

TEST(CommandLineTest, ALoneVersionOrHelpIsAnsweredOnTheTerminal) {
  // The answer ends with a newline and carries ProgramVersion.
  EXPECT_EQ(TerminalAnswer({"--version"}),
            "zelvogdb-setup " + std::string(ProgramVersion()) + "\n");
  const std::optional<std::string> help = TerminalAnswer({"--help"});
  ASSERT_TRUE(help.has_value());
  // rfind at position 0 tests that the help text starts with the usage line.
  EXPECT_EQ(help->rfind("Usage: zelvogdb-setup", 0), 0u) << *help;

  // Everything else still names a document, as it always did.
  const std::vector<std::vector<std::string>> documents = {
      {},
      {"box.gdb"},
      {"./--help"},
      {"--version", "box.gdb"},
      {"my", "--help"},
      {"--help", "--version"},
      {"-h"},
      {"-v"},
      {"--Version"},
      {"\"--help\""},
      {" --version"},
  };
  // Extra arguments, short forms, other letter case, quotes and a leading space all give no
  // answer, so the match is exact and only for a single argument.
  for (const std::vector<std::string>& arguments : documents) {
    std::string joined;
    // Brackets make empty and space-padded arguments visible in a failure message.
    for (const std::string& argument : arguments) joined += "[" + argument + "]";
    EXPECT_EQ(TerminalAnswer(arguments), std::nullopt) << joined;
  }
}

}  // namespace
}  // namespace zelvo
