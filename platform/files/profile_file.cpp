/*
 * Reads, edits and writes an INI profile while keeping every line it did not change. Load reads
 * the whole file, and Parse splits it into sections of lines, each line keeping its raw text.
 * FindLine serves the getters, while WriteString and DeleteKey edit the list in memory. Render
 * rebuilds the text, writing raw lines back unchanged and regenerating only entries whose text was
 * cleared. Save creates the directory and hands the rendered text to WriteFileAtomically; Load
 * replaces the whole list, so it must come before any edits that should keep the existing content.
 */
#include "platform/files/profile_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/atomic_file.h"
#include "platform/files/exe_dir.h"

namespace zelvo::platform {
namespace {

constexpr std::string_view kBlanks = " \t";

// Only spaces and tabs are trimmed; an all-blank text gives an empty view.
std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// ASCII-only folding that does not depend on the C locale: "settings" matches "SETTINGS", but
// non-ASCII letters compare exactly.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// A name that Parse would read back differently is refused: outer blanks would be trimmed, and a
// ']' would end the header early.
bool ValidSectionName(std::string_view name) {
  return !name.empty() && Trim(name) == name && name.find(']') == std::string_view::npos &&
         !HasLineBreak(name);
}

// A key containing '=' would split at the wrong place, and one starting with ';' or '[' would read
// back as a comment or a header.
bool ValidKey(std::string_view key) {
  return !key.empty() && Trim(key) == key && key.find('=') == std::string_view::npos &&
         key.front() != ';' && key.front() != '[' && !HasLineBreak(key);
}

// A value whose blanks at either end would be lost, or that is itself quoted, goes into quotes.
std::string QuoteValue(std::string_view value) {
  // A value with a leading or trailing blank is written inside quotes, and a value "x" that has
  // its own quotes becomes ""x"", so reading strips only the outer pair.
  bool quote =
      Trim(value) != value || (value.size() >= 2 && value.front() == '"' && value.back() == '"');
  std::string text;
  if (quote) text.push_back('"');
  text.append(value);
  if (quote) text.push_back('"');
  return text;
}

// Outer blanks go first, then one pair of surrounding quotes; blanks inside a quoted value stay.
std::string UnquoteValue(std::string_view value) {
  value = Trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

}  // namespace

void ProfileFile::Parse(const std::string& content) {
  sections_.clear();
  // The first section has no header and collects the lines before any "[...]" line, so Render
  // writes them back in front.
  sections_.push_back(Section{"", false, "", {}});
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string_view raw(content.data() + start, end - start);
    // For content ending in "\n", start passes the end and the loop stops, so no empty final line
    // is added: "a\n" gives one line, "a\n\n" gives two.
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    std::string_view line = Trim(raw);
    // A line like "[Ports" without ']' is not a header and is kept as a garbled line; anything
    // after the first ']' is ignored.
    if (line.size() >= 2 && line.front() == '[') {
      size_t close = line.find(']');
      if (close != std::string_view::npos) {
        sections_.push_back(
            Section{std::string(Trim(line.substr(1, close - 1))), true, std::string(raw), {}});
        continue;
      }
    }
    Line entry;
    entry.text = std::string(raw);
    // The key ends at the first '=', so a value may hold further '=' signs: "a=b=c" gives key "a"
    // and value "b=c".
    size_t equals = line.find('=');
    if (!line.empty() && line.front() != ';' && equals != std::string_view::npos &&
        !Trim(line.substr(0, equals)).empty()) {
      entry.is_entry = true;
      entry.key = std::string(Trim(line.substr(0, equals)));
      entry.value = UnquoteValue(line.substr(equals + 1));
    }  // else a blank line, a comment or a garbled line: kept as it is
    sections_.back().lines.push_back(std::move(entry));
  }
}

std::string ProfileFile::Render() const {
  std::string content;
  for (const Section& section : sections_) {
    if (section.has_header) {
      // A section added by WriteString has no header text and gets a plain "[name]".
      content += section.header.empty() ? "[" + section.name + "]" : section.header;
      content += "\n";
    }
    for (const Line& line : section.lines) {
      // An entry with empty text is new or changed and is rendered from its key and value; every
      // other line is written as read, minus any CR.
      if (line.is_entry && line.text.empty()) {
        content += line.key + "=" + QuoteValue(line.value) + "\n";
      } else {
        content += line.text + "\n";
      }
    }
  }
  return content;
}

bool ProfileFile::Load() {
  sections_.clear();
  error_.clear();
  std::FILE* file = std::fopen(path_.c_str(), "rb");
  if (file == nullptr) {
    // A missing file leaves sections_ empty, without even the headerless leading section;
    // WriteString then appends new sections.
    if (errno == ENOENT) return true;
    error_ = std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Only a regular file is read; a directory or device fails with a fixed message.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    error_ = "not a regular file";
    return false;
  }
  std::string content;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
  bool failed = std::ferror(file) != 0;
  // errno is saved before fclose, which may change it.
  int error = errno;
  std::fclose(file);
  if (failed) {
    error_ = std::strerror(error);
    return false;
  }
  Parse(content);
  return true;
}

bool ProfileFile::Save() {
  error_.clear();
  // The parent directory must exist first, because WriteFileAtomically makes its temporary file in
  // that directory.
  error_ = MakeParentDirectories(path_);
  if (!error_.empty()) return false;
  error_ = WriteFileAtomically(path_, Render());
  return error_.empty();
}

const ProfileFile::Line* ProfileFile::FindLine(std::string_view section,
                                               std::string_view key) const {
  for (const Section& candidate : sections_) {
    // The headerless leading section is never searched, so entries before the first header cannot
    // be found by key.
    if (!candidate.has_header || !SameName(candidate.name, section)) continue;
    for (const Line& line : candidate.lines) {
      if (line.is_entry && SameName(line.key, key)) return &line;
    }
    return nullptr;  // the first section of that name is the one that counts
  }
  return nullptr;
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
  if (const Line* line = FindLine(section, key)) return line->value;
  return std::nullopt;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
  if (const Line* line = FindLine(section, key)) return line->value;
  return std::string(fallback);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
  const Line* line = FindLine(section, key);
  if (line == nullptr) return fallback;
  std::string_view text = line->value;
  // from_chars rejects a leading '+', so it is removed here: "+12" gives 12, while "12x" (trailing
  // text) and "99999999999" (out of range) give the fallback.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  if (!ValidSectionName(section) || !ValidKey(key) || HasLineBreak(value)) return false;
  Section* target = nullptr;
  // The first matching section is edited, as FindLine reads it, so a later duplicate section stays
  // untouched.
  for (Section& candidate : sections_) {
    if (candidate.has_header && SameName(candidate.name, section)) {
      target = &candidate;
      break;
    }
  }
  if (target == nullptr) {
    sections_.push_back(Section{std::string(section), true, "", {}});
    target = &sections_.back();
  }
  for (Line& line : target->lines) {
    if (line.is_entry && SameName(line.key, key)) {
      line.value = std::string(value);
      line.text.clear();  // written anew on saving
      return true;
    }
  }
  // New keys go after the section's last entry, before the blank lines that separate it from
  // the next section.
  auto position = target->lines.end();
  // Steps back over trailing blank non-entry lines: for the lines "a=1" and "", the new key goes
  // between them, so the blank line stays before the next header.
  while (position != target->lines.begin() && !(position - 1)->is_entry &&
         Trim((position - 1)->text).empty()) {
    --position;
  }
  Line entry;
  entry.is_entry = true;
  entry.key = std::string(key);
  entry.value = std::string(value);
  target->lines.insert(position, std::move(entry));
  return true;
}

bool ProfileFile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
  for (Section& candidate : sections_) {
    if (!candidate.has_header || !SameName(candidate.name, section)) continue;
    for (auto line = candidate.lines.begin(); line != candidate.lines.end(); ++line) {
      if (line->is_entry && SameName(line->key, key)) {
        // Only the first match is removed, the same line FindLine would return.
        candidate.lines.erase(line);
        return true;
      }
    }
    return false;
  }
  return false;
}

std::string DefaultProfilePath() {
  // An unreadable executable path falls back to the name "zelvogdb", so the profile becomes
  // "zelvogdb.INI" in the profile directory.
  std::string path = ExecutablePath();
  return DefaultProfilePath(path.empty() ? std::string_view("zelvogdb") : std::string_view(path));
}

}  // namespace zelvo::platform
