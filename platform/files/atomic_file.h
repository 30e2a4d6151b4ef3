#pragma once

#include <string>
#include <string_view>

namespace zelvo::platform {

// Replaces the file at `path` with `contents` so that the old file stays whole until the new
// one is complete: the bytes go into a temporary file in the same directory, which is flushed to
// the disk (fsync) and then renamed over the target. A symbolic link is followed, so the file it
// names is replaced and the link stays. The new file keeps the old one's permission bits, or gets
// the usual ones (0666 less the umask) when it is new.
//
// Returns an empty text on success, else the reason in the system's words (for example
// "Permission denied"); on failure the temporary file is removed and the target is untouched.
// An existing target that is not writable (a read-only file) or not a regular file is refused.
std::string WriteFileAtomically(const std::string& path, std::string_view contents);

// Creates `directory` and any missing parents. Empty text on success, else the reason.
std::string MakeDirectories(const std::string& directory);

// Creates the directory that the file `path` lies in, and its parents, when they are missing.
std::string MakeParentDirectories(const std::string& path);

// On Windows (win32_atomic_file.cpp) the temporary file is flushed with FlushFileBuffers, gets
// the target's hidden, system, archive and not-indexed attributes, and is moved over the target
// with MoveFileExA (replacing it, written through to the disk); a move refused because another
// program holds the target for a moment (a sharing violation, access denied) is tried again for
// about a second. '\\' separates directories as well as '/'. A read-only target is refused.

}  // namespace zelvo::platform
