// The help book as it is kept in the sources: every page is in the project and the contents,
// and everything they name is there.

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/help_page.h"

namespace zelvo {
namespace {

// Directory holding the help project, its contents and index files and the pages; every path below
// is taken relative to it.
const std::filesystem::path kBookDir = ZELVO_HELP_SOURCE_DIR;

// Reads in binary, so CR bytes survive for the callers to strip; a file that cannot be opened
// yields empty text.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The values of `key` in the project's `section` ("[FILES]" lines have no key: pass "").
std::set<std::string> ProjectEntries(const std::string& section, const std::string& key) {
  // Scans the project line by line, remembering the last section header in `current`, compared
  // with its brackets.
  std::istringstream project(Read(kBookDir / kHelpBookName));
  std::set<std::string> entries;
  std::string line, current;
  while (std::getline(project, line)) {
    // Drops a CR so CRLF files compare equal to the plain section and key names.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[') {
      current = line;
    } else if (current == section) {
      if (key.empty()) {
        entries.insert(line);
      } else if (line.rfind(key + "=", 0) == 0) {
        entries.insert(line.substr(key.size() + 1));
      }
    }
  }
  return entries;
}

// The files the "Local" parameters of a contents or index file name, anchors dropped.
std::set<std::string> LocalFiles(const std::string& sitemap) {
  std::set<std::string> files;
  // Captures the value up to any '#', so an anchor is dropped; matching ignores case.
  const std::regex local(R"(name="Local"\s+value="([^"#]*)(#[^"]*)?")", std::regex::icase);
  for (std::sregex_iterator it(sitemap.begin(), sitemap.end(), local), end; it != end; ++it) {
    files.insert((*it)[1]);
  }
  return files;
}

std::set<std::string> PagesInDirectory() {
  std::set<std::string> pages;
  // Only .html files directly in the directory count; subdirectories are not searched.
  for (const auto& entry : std::filesystem::directory_iterator(kBookDir)) {
    if (entry.path().extension() == ".html") pages.insert(entry.path().filename().string());
  }
  return pages;
}

TEST(HelpBookTest, EveryPageIsInTheProjectAndTheContentsAndEveryNamedFileIsThere) {
  // Every other check reads from the project file, so it must exist.
  ASSERT_TRUE(std::filesystem::is_regular_file(kBookDir / kHelpBookName));
  const std::set<std::string> pages = PagesInDirectory();
  ASSERT_FALSE(pages.empty());
  const std::set<std::string> contents_file = ProjectEntries("[OPTIONS]", "Contents file");
  const std::set<std::string> index_file = ProjectEntries("[OPTIONS]", "Index file");
  // Exactly one of each, so begin() below is that file.
  ASSERT_EQ(contents_file.size(), 1u);
  ASSERT_EQ(index_file.size(), 1u);

  // The FILES list and the contents must match the pages both ways, while the index need only name
  // existing pages.
  EXPECT_EQ(ProjectEntries("[FILES]", ""), pages);
  EXPECT_EQ(LocalFiles(Read(kBookDir / *contents_file.begin())), pages);
  for (const std::string& file : LocalFiles(Read(kBookDir / *index_file.begin()))) {
    EXPECT_TRUE(pages.count(file)) << "the index names " << file;
  }
  for (const std::string& page : ProjectEntries("[OPTIONS]", "Default topic")) {
    EXPECT_TRUE(pages.count(page)) << page;
  }
  // Page names the program itself opens must exist too.
  for (const char* page :
       {kHelpContentsPage, kHelpMainWindowPage, kHelpSetupDialogPage, kHelpUsingHelpPage}) {
    EXPECT_TRUE(pages.count(page)) << "the program opens " << page;
  }
}

TEST(HelpBookTest, LinksBetweenPagesLeadToPagesOfTheBook) {
  const std::set<std::string> pages = PagesInDirectory();
  // Targets with ':' are excluded, so links carrying a scheme are not checked; the anchor is
  // dropped.
  const std::regex link(R"(href="([^"#:]*)(#[^"]*)?")", std::regex::icase);
  for (const std::string& page : pages) {
    const std::string text = Read(kBookDir / page);
    EXPECT_NE(text.find("<title>"), std::string::npos) << page << " has no title";
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1];
      // A link to an anchor on the same page captures an empty target and is skipped.
      if (!target.empty()) {
        EXPECT_TRUE(pages.count(target)) << page << " links to " << target;
      }
    }
  }
}

}  // namespace
}  // namespace zelvo
