/*
 * Turns a stem and version into update file names over platform::UpdateFileDirectories, in order.
 * UpdateFilePath takes the first directory that holds the name, NewestUpdateVersion keeps the
 * largest version VersionFromExtension decodes across all directories, and UpdatePlacesText lists
 * the directories for messages.
 */
#include "firmware/update_files.h"

#include <vector>

#include "platform/files/dir_search.h"
#include "platform/files/update_dirs.h"

namespace zelvo {
namespace {

// The extension of a file name, from its last point on (point included); empty when the name
// has no point.
std::string ExtensionOf(const std::string& name) {
  size_t point = name.rfind('.');
  return point == std::string::npos ? std::string() : name.substr(point);
}

}  // namespace

std::string UpdateFilePath(const std::string& stem, uint16_t version) {
  if (version == 0 || version > 255) return std::string();
  const std::vector<std::string> directories = platform::UpdateFileDirectories();
  if (directories.empty()) return std::string();
  // Version 7 gives ".007" and 105 gives ".105": hundreds, tens and units as digit characters. The
  // range check above keeps each of them to one digit.
  const std::string name = stem + std::string{'.', static_cast<char>('0' + version / 100),
                                              static_cast<char>('0' + version % 100 / 10),
                                              static_cast<char>('0' + version % 10)};
  // A name without '?' matches only itself.
  for (const std::string& directory : directories) {
    if (!platform::FindMatchingEntries(directory + name).empty()) return directory + name;
  }
  // Falls back to the first directory even when nothing matched, so the caller's open then fails.
  return directories.front() + name;
}

uint16_t NewestUpdateVersion(const std::string& stem) {
  uint16_t newest = 0;
  for (const std::string& directory : platform::UpdateFileDirectories()) {
    // Each '?' matches one character. An extension that is not all digits decodes to 0 and never
    // raises newest.
    for (const std::string& name : platform::FindMatchingEntries(directory + stem + ".???")) {
      uint16_t version = VersionFromExtension(ExtensionOf(name));
      if (version > newest) newest = version;
    }
  }
  return newest;
}

std::string UpdatePlacesText() {
  const std::vector<std::string> directories = platform::UpdateFileDirectories();
  if (directories.empty()) return "no directory (the program's own is unknown)";
  std::string text = directories.front();
  for (size_t i = 1; i < directories.size(); ++i) {
    // Two directories give "a or b", and three give "a, b or c".
    text += (i + 1 == directories.size() ? " or " : ", ") + directories[i];
  }
  return text;
}

uint16_t VersionFromExtension(const std::string& extension) {
  if (extension.size() != 4) return 0;
  uint16_t value = 0;
  for (size_t i = 1; i < 4; ++i) {
    char digit = extension[i];
    if (digit < '0' || digit > '9') return 0;
    value = static_cast<uint16_t>(value * 10 + (digit - '0'));
  }
  return value;
}

}  // namespace zelvo
