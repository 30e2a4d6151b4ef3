#pragma once

#include <cstdint>
#include <string>

namespace zelvo {

// File-name stems of the update files.
inline constexpr const char* kFirmwareStem = "ZV9SWDGD";  // Motorola S-record firmware
inline constexpr const char* kLogicStem = "SWDJED20";     // JEDEC logic; the newest is searched
inline constexpr const char* kLogicStemAlt = "SWDJED21";  // JEDEC logic for some boxes

// Update files lie in the program's own directory (platform/files/exe_dir.h: the executable's
// directory unless overridden) and, on Linux, in the installed places after it
// (platform/files/update_dirs.h: <prefix>/share/zelvogdb/updates, then the user's
// ~/.local/share/zelvogdb/updates); ZELVO_UPDATE_DIR replaces them all. They are named stem + '.'
// + the version as three digits, e.g. ZV9SWDGD.105. The newest version of a stem is taken across
// all the places; a version found in more than one is the file in the first of them.
//
// Letter case: the stem is matched exactly. The path of an update is built from the stem as
// given, and on a case-sensitive file system only a file of exactly that name can be opened, so
// a file such as "zv9swdgd.105" is not reported as a version that the update could then not
// find.

// The full path of the update file of `stem` and `version` in the first place that holds an
// entry of that name (every kind of entry counts), else in the first place (the program's
// directory; opening it then fails); the empty string when the version is 0 or above 255 or no
// place is known.
std::string UpdateFilePath(const std::string& stem, uint16_t version);

// The greatest version among the entries named stem + ".nnn" in all the places (every kind of
// entry counts), or 0 when there is none. May return up to 999.
uint16_t NewestUpdateVersion(const std::string& stem);

// The places that update files are looked for in, in order, for a message: "/opt/z/bin/" or
// "/usr/bin/, /usr/share/zelvogdb/updates/ or /home/me/.local/share/zelvogdb/updates/".
std::string UpdatePlacesText();

// The version that a file-name extension with its leading point stands for (".105" -> 105), or 0
// unless the extension is exactly four characters whose last three are decimal digits (the
// first is not examined).
uint16_t VersionFromExtension(const std::string& extension);

}  // namespace zelvo
