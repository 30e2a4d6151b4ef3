#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zelvo {

// SHA-256 of a byte stream, fed in pieces of any size.
class Sha256 {
 public:
  Sha256();
  void Add(const void* data, size_t size);
  // The digest; the object is spent afterwards.
  std::array<uint8_t, 32> Finish();

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t total_bytes_ = 0;
};

// The digest of `bytes` as 64 lower-case hex digits.
std::string Sha256Hex(const std::string& bytes);

// The digest of a file's contents as 64 lower-case hex digits; nullopt when it cannot be read to
// its end.
std::optional<std::string> Sha256OfFile(const std::string& path);

}  // namespace zelvo
