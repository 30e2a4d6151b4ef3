// Appending a line on POSIX systems: O_APPEND makes each write land at the end of the file, as
// one piece, whatever other processes append meanwhile.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/append_line.h"

namespace zelvo::platform {

std::string AppendLine(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  const std::string text = line + "\n";
  ssize_t written;
  do {
    written = ::write(fd, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  const int write_error = written < 0 ? errno : 0;
  const bool closed = ::close(fd) == 0;
  const int close_error = closed ? 0 : errno;
  if (write_error != 0) return std::strerror(write_error);
  if (static_cast<size_t>(written) != text.size()) {
    return "only " + std::to_string(written) + " of " + std::to_string(text.size()) +
           " bytes were written (is the disk full?)";
  }
  if (!closed) return std::strerror(close_error);
  return "";
}

}  // namespace zelvo::platform
