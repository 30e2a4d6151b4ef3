#pragma once

#include <string>

namespace zelvo::platform {

// Appends `line` and a line end to the file at `path`, creating it when it is missing. The file
// is opened for appending and the line goes out in one write, so lines that several processes
// append at once never run into one another. Returns an empty text on success, else the reason
// in the system's words ("No space left on device"); a line that could not be written whole is
// reported as such.
std::string AppendLine(const std::string& path, const std::string& line);

}  // namespace zelvo::platform
