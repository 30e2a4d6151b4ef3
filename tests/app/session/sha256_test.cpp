/*
 * Checks the Sha256 hasher through one-shot Sha256Hex, incremental Add then Finish, and
 * Sha256OfFile. Known digests come out, any split of a message gives the digest of the whole, and
 * a missing file gives no value.
 */
#include "app/session/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_directory.h"

namespace zelvo {
namespace {

// The test vectors of FIPS 180-2 (appendix B), and the empty message.
TEST(Sha256, GivesTheStandardsDigests) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
  }
}

// Pieces of every size around the 64-byte block and the 56-byte padding edge give the digest of
// the whole.
TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::string message;
  // The char cast wraps, so the 300 bytes include values above 0x7f.
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 7 + 3);
  // 55 bytes plus the 0x80 byte and 8 length bytes just fill one 64-byte block, while 56 needs a
  // second block; 119 and 120 test the same edge one block later.
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 300u}) {
    const std::string whole = message.substr(0, length);
    // Pieces of 1 feed byte by byte, 64 matches the block and 63 and 100 straddle block
    // boundaries.
    for (size_t piece : {1u, 3u, 63u, 64u, 100u}) {
      Sha256 hash;
      // The last part is shorter when the length is not a multiple of the piece: 300 in pieces of
      // 64 ends with 44 bytes.
      for (size_t at = 0; at < whole.size(); at += piece) {
        const std::string part = whole.substr(at, piece);
        hash.Add(part.data(), part.size());
      }
      // Finish gives the 32 raw bytes; %02x makes the lowercase hex that Sha256Hex returns.
      std::array<uint8_t, 32> digest = hash.Finish();
      std::string hex;
      char two[3];
      for (uint8_t b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
      }
      EXPECT_EQ(hex, Sha256Hex(whole)) << length << " bytes in pieces of " << piece;
    }
  }
  EXPECT_EQ(Sha256Hex(message.substr(0, 56)).size(), 64u);
}

TEST(Sha256, OfAFileIsItsContentsDigestAndNothingForAMissingFile) {
  zelvo::testing::TempDirectory dir("zelvo-sha256");
  ASSERT_FALSE(dir.path().empty());
  const std::string path = (dir.path() / "abc.txt").string();
  // The temporary stream closes at the end of the statement, so the bytes are on disk before
  // hashing.
  std::ofstream(path, std::ios::binary) << "abc";
  EXPECT_EQ(Sha256OfFile(path),
            std::optional<std::string>(
                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  // Removing the file turns the same path into the missing case.
  std::filesystem::remove(path);
  EXPECT_EQ(Sha256OfFile(path), std::nullopt);
}

}  // namespace
}  // namespace zelvo
