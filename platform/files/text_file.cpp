/*
 * Reads a file as text, one line at a time. Open records the file's length and modification time.
 * NextByte counts each byte it hands out in position_ and folds it into the FNV-1a hash
 * read_hash_. ChangedSinceOpen compares a fresh stamp with the recorded one, then hashes the first
 * position_ bytes again and compares that with read_hash_. ReadString builds lines from NextByte
 * and PeekByte.
 */
#include "platform/files/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/file_stamp.h"

namespace zelvo::platform {
namespace {

// FNV-1a, 64 bits: enough to tell bytes read from bytes written over them.
constexpr uint64_t kHashStart = 0xCBF29CE484222325ull;
constexpr uint64_t kHashPrime = 0x100000001B3ull;

uint64_t HashByte(uint64_t hash, unsigned char byte) {
  return (hash ^ byte) * kHashPrime;
}

}  // namespace

bool TextFile::Open(const std::string& path) {
  // Any stream already open is released before reopening. Every field below is then reset, so no
  // position or hash carries over from the earlier file.
  Close();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::optional<FileStamp> stamp = StampOfOpenFile(file);
  // Only regular files are kept. The stream is closed on this path so a refused file does not stay
  // open.
  if (!stamp || !stamp->regular) {
    std::fclose(file);
    return false;
  }
  file_ = file;
  length_ = stamp->length;
  modified_seconds_ = stamp->modified_seconds;
  modified_nanoseconds_ = stamp->modified_nanoseconds;
  position_ = 0;
  read_hash_ = kHashStart;
  ended_ = false;
  path_ = path;
  return true;
}

bool TextFile::ChangedSinceOpen() const {
  if (file_ == nullptr) return false;
  std::optional<FileStamp> stamp = StampOfOpenFile(file_);
  if (!stamp) return true;
  if (stamp->length != length_ || stamp->modified_seconds != modified_seconds_ ||
      stamp->modified_nanoseconds != modified_nanoseconds_) {
    return true;
  }
  // The clock that stamps files is coarse: a change made within a few milliseconds of the
  // opening may leave the time as it was. The bytes themselves tell.
  uint64_t hash = kHashStart;
  unsigned char buffer[16 * 1024];
  // The bytes are hashed again in chunks of at most 16 KiB, for example 40000 bytes read as 16384,
  // 16384 and 7232. A read that returns nothing before position_ means the file was cut short.
  for (uint64_t at = 0; at < position_;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, position_ - at));
    long got = ReadOpenFileAt(file_, at, buffer, want);
    if (got <= 0) return true;
    for (long i = 0; i < got; ++i) hash = HashByte(hash, buffer[i]);
    at += static_cast<uint64_t>(got);
  }
  return hash != read_hash_;
}

void TextFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

int TextFile::RawByte() {
  int c = std::getc(file_);
  if (c == EOF && std::ferror(file_)) {
    throw FileException("cannot read " + path_ + ": " + std::strerror(errno));
  }
  return c;
}

int TextFile::NextByte() {
  if (ended_) return -1;
  int c = RawByte();
  // A 0x1A byte ends the file as EOF does. ended_ latches, so later calls never read past it.
  if (c == EOF || c == 0x1A) {
    ended_ = true;
    return -1;
  }
  ++position_;
  read_hash_ = HashByte(read_hash_, static_cast<unsigned char>(c));
  return c;
}

int TextFile::PeekByte() {
  if (ended_) return -1;
  int c = RawByte();
  if (c == EOF) return -1;
  // The byte is pushed back, so the next NextByte counts and hashes it once. Peeking sets nothing.
  std::ungetc(c, file_);
  return c == 0x1A ? -1 : c;
}

bool TextFile::ReadString(std::string& line, size_t maxChars) {
  line.clear();
  if (file_ == nullptr) return false;
  while (line.size() < maxChars) {
    int c = NextByte();
    if (c < 0) break;
    // The CR is still counted in position_ and the hash; only the line drops it. For example
    // "a\r\n" yields "a\n".
    if (c == '\r' && PeekByte() == '\n') continue;  // CR LF reads as LF
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // An empty line can only mean the end; a line cut at maxChars still returns true.
  return !line.empty();
}

}  // namespace zelvo::platform
