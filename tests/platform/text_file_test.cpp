/*
 * Tests TextFile, a reader that hands out a file's text in pieces no longer than a given character
 * count. Each test writes raw bytes to a temporary path through the fixture, opens that path and
 * calls ReadString until it returns false. The tests pin down line-end handling, the 0x1A end
 * byte, how long lines are split, byte positions and the length taken at open, failures on open
 * and on read, and how ChangedSinceOpen tells a file changed in place from one that was replaced
 * or deleted.
 */
#include "platform/files/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zelvo::platform {
namespace {

class TextFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& content) {
    // Binary mode keeps "\r\n" exactly as given. The temporary stream is flushed and closed at the
    // end of the statement, so the bytes are on disk before Open runs.
    std::ofstream(path_, std::ios::binary) << content;
    return path_;
  }
  // A failed Open is only recorded as a non-fatal failure. Reading still goes on, and an unopened
  // file yields no pieces, so the result is empty.
  std::vector<std::string> ReadAll(size_t max_chars) {
    TextFile file;
    EXPECT_TRUE(file.Open(path_));
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadString(line, max_chars)) lines.push_back(line);
    return lines;
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // The process id keeps test processes that run at once apart. Every test in one process reuses
  // this path: Write truncates it and TearDown removes it.
  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("zelvo-text-" + std::to_string(::getpid()) + ".txt"))
                          .string();
};

TEST_F(TextFileTest, CarriageReturnBeforeLineFeedIsDroppedOtherwiseKept) {
  Write("one\r\ntwo\rthree\nlast");
  // Traced: "one\r\n" gives "one\n" because the CR before the LF is dropped; the lone CR in
  // "two\rthree\n" stays; "last" has no line feed but still comes as the final piece.
  EXPECT_EQ(ReadAll(255), (std::vector<std::string>{"one\n", "two\rthree\n", "last"}));
}

TEST_F(TextFileTest, ByteOneAEndsTheFile) {
  // Reading stops at 0x1A, so the "two\n" after it is never returned.
  Write("one\n\x1Atwo\n");
  EXPECT_EQ(ReadAll(255), (std::vector<std::string>{"one\n"}));
}

TEST_F(TextFileTest, LongLineComesInPiecesWithItsLineFeedInTheLast) {
  Write(std::string(10, 'x') + "\n");
  // With a limit of 4, ten x's and an LF give 4, 4, then "xx\n", because the line feed rides in
  // the last piece.
  EXPECT_EQ(ReadAll(4), (std::vector<std::string>{"xxxx", "xxxx", "xx\n"}));
  Write(std::string(8, 'x') + "\n");
  // Eight x's fill two pieces exactly, so the line feed comes alone as a third piece.
  EXPECT_EQ(ReadAll(4), (std::vector<std::string>{"xxxx", "xxxx", "\n"}));
}

TEST_F(TextFileTest, PositionCountsTheBytesOfTheFileAndLengthIsTakenAtOpen) {
  Write("ab\r\ncd\n");
  TextFile file;
  ASSERT_TRUE(file.Open(path_));
  EXPECT_EQ(file.GetLength(), 7u);
  std::string line;
  ASSERT_TRUE(file.ReadString(line, 255));
  // "ab\r\n" counts as four file bytes even though the piece returned is "ab\n".
  EXPECT_EQ(file.GetPosition(), 4u);
  ASSERT_TRUE(file.ReadString(line, 255));
  EXPECT_EQ(file.GetPosition(), 7u);
  EXPECT_FALSE(file.ReadString(line, 255));
}

TEST_F(TextFileTest, NulBytesAreOrdinaryCharacters) {
  // The explicit length keeps the embedded NUL; a literal alone would end the string at 'a'.
  Write(std::string("a\0b\n", 4));
  EXPECT_EQ(ReadAll(255), (std::vector<std::string>{std::string("a\0b\n", 4)}));
}

TEST_F(TextFileTest, OpeningWhatIsNoReadableFileFailsWithoutAnException) {
  TextFile file;
  EXPECT_FALSE(file.Open("/nonexistent/zelvo/file"));
  // A directory is not a readable file; Open returns false here rather than throwing.
  EXPECT_FALSE(file.Open(std::filesystem::temp_directory_path().string()));
  std::string line;
  EXPECT_FALSE(file.ReadString(line, 255));
}

TEST_F(TextFileTest, ReadErrorRaisesTheFileException) {
  TextFile file;
  // /proc/self/mem is a regular file whose first page cannot be read: reading it fails.
  ASSERT_TRUE(std::filesystem::exists("/proc/self/mem"));
  if (!file.Open("/proc/self/mem")) GTEST_SKIP() << "no unreadable regular file here";
  std::string line;
  EXPECT_THROW(file.ReadString(line, 255), FileException);
}

// A firmware update must not take a file that changed under it for a whole one.
TEST_F(TextFileTest, TellsAFileChangedInPlaceFromOneReplacedOrLeftAlone) {
  const std::string content = "S1\nS2\nS3\n";
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
    bool changed;
  };
  // Truncating, appending or overwriting with the same length all report a change. A rename over
  // the path or a delete does not, because the open file keeps the content it was opened with.
  const Case cases[] = {
      {"untouched", [](const std::string&) {}, false},
      {"cut short", [](const std::string& p) { std::filesystem::resize_file(p, 3); }, true},
      {"extended", [](const std::string& p) { std::ofstream(p, std::ios::app) << "S4\n"; }, true},
      // The same length at once: the modification time may not even have moved.
      {"written over", [](const std::string& p) { std::ofstream(p) << "X1\nX2\nX3\n"; }, true},
      // Windows refuses both while the file is open, which leaves it as it was opened.
      {"replaced",
       [](const std::string& p) {
         std::ofstream(p + ".new") << "other\n";
         std::error_code refused;
         std::filesystem::rename(p + ".new", p, refused);
       },
       false},
      {"deleted",
       [](const std::string& p) {
         std::error_code refused;
         std::filesystem::remove(p, refused);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(content);
    TextFile file;
    ASSERT_TRUE(file.Open(path_));
    std::string line;
    ASSERT_TRUE(file.ReadString(line, 255));
    // The change comes after one line has been read, so the reader is part way through the file.
    c.change(path_);
    EXPECT_EQ(file.ChangedSinceOpen(), c.changed);
    // A reader that goes on still gets the file it opened when it was replaced or deleted.
    if (!c.changed) {
      std::string rest;
      while (file.ReadString(line, 255)) rest += line;
      EXPECT_EQ(rest, "S2\nS3\n");
      EXPECT_FALSE(file.ChangedSinceOpen());
    }
  }
}

}  // namespace
}  // namespace zelvo::platform
