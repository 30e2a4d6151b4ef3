/*
 * Tests the shell's fixed texts and path rules: window titles and the save question built from a
 * document name, adding the `.gdb` extension to typed names, and finding the help book and its
 * pages from the program's path.
 */
#include "app/shell/string_table.h"

#include <gtest/gtest.h>

#include "app/shell/help_page.h"

namespace zelvo {
namespace {

TEST(ShellTextsTest, TitlesAndTheSaveQuestion) {
  EXPECT_EQ(MainWindowTitle("Untitled"), "Untitled - zelvoGDB");
  EXPECT_EQ(MainWindowTitle("box.gdb"), "box.gdb - zelvoGDB");
  // With no document name, the title is the program name alone, without the separator.
  EXPECT_EQ(MainWindowTitle(""), "zelvoGDB");
  EXPECT_EQ(SaveChangesQuestion("Untitled"), "Save changes to Untitled?");
}

TEST(ShellTextsTest, ANameWithoutExtensionGetsGdb) {
  struct Case {
    const char* typed;
    const char* saved;
  };
  // An extension counts only after a dot inside the last path component and not at its start. A
  // trailing dot is not an extension, so `.gdb` is still appended. A path ending in a slash is
  // left unchanged.
  const Case cases[] = {
      {"/home/me/box", "/home/me/box.gdb"},
      {"/home/me/box.gdb", "/home/me/box.gdb"},
      {"/home/me/box.cfg", "/home/me/box.cfg"},
      {"/home/me.d/box", "/home/me.d/box.gdb"},  // a dot in a directory is no extension
      {"/home/me/.box", "/home/me/.box.gdb"},    // nor one that starts the name
      {"/home/me/box.", "/home/me/box..gdb"},
      {"box", "box.gdb"},
      {"/home/me/", "/home/me/"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithDocumentExtension(c.typed), c.saved) << c.typed;
}

TEST(HelpPageTest, TheBookLiesInTheShareDirectoryBesideTheProgramsDirectory) {
  // The book is found by going up from the program's directory and into `share/zelvogdb/help`,
  // whatever the prefix.
  EXPECT_EQ(HelpBookPath("/usr/local/bin/zelvogdb-setup"),
            "/usr/local/share/zelvogdb/help/zelvogdb.hhp");
  EXPECT_EQ(HelpBookPath("/work/build/bin/zelvogdb-setup"),
            "/work/build/share/zelvogdb/help/zelvogdb.hhp");
  EXPECT_EQ(HelpBookPath(""), "");
  // The `#anchor` is dropped, and the page takes the place of the book's file name in the same
  // directory.
  EXPECT_EQ(HelpPageFile("/opt/share/zelvogdb/help/zelvogdb.hhp", "setup-dialog.html#erase"),
            "/opt/share/zelvogdb/help/setup-dialog.html");
  EXPECT_EQ(HelpPageFile("/opt/help/zelvogdb.hhp", kHelpUsingHelpPage),
            "/opt/help/using-help.html");
}

}  // namespace
}  // namespace zelvo
