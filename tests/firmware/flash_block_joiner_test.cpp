#include "firmware/flash_block_joiner.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "firmware/srecord_decoder.h"
#include "tests/firmware/srecord_text.h"

namespace zelvo {
namespace {

using testing::S3;
using testing::SRecord;
using Bytes = std::vector<uint8_t>;

// A block as it would go to the box: where, how many bytes, how many records.
struct Block {
  uint32_t address;
  size_t bytes;
  size_t records;
  bool operator==(const Block&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Block& b) {
  return out << std::hex << "{0x" << b.address << std::dec << ", " << b.bytes << ", " << b.records
             << "}";
}

// `count` data bytes counting up from `first`.
Bytes Data(size_t count, uint8_t first = 0) {
  Bytes data(count);
  for (size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(first + i);
  return data;
}

std::string S1(uint32_t address, const Bytes& data) {
  return SRecord('1', 2, address, data);
}
std::string S2(uint32_t address, const Bytes& data) {
  return SRecord('2', 3, address, data);
}

// Runs the lines through the decoder, the padding and the joiner as the update in blocks does,
// and checks that every block holds exactly the padded records it is made of, back to back.
std::vector<Block> Join(const std::vector<std::string>& lines,
                        size_t max_bytes = kMaxProgramBlockBytes) {
  FlashBlockJoiner joiner(max_bytes);
  std::vector<Block> blocks;
  Bytes expected;  // the padded records of the pending block
  auto take = [&] {
    EXPECT_EQ(joiner.bytes(), expected);
    blocks.push_back({joiner.address(), joiner.bytes().size(), joiner.records()});
    joiner.Clear();
    expected.clear();
  };
  for (const std::string& line : lines) {
    std::array<uint8_t, 256> data{};
    uint32_t address = 0;
    int count = DecodeSRecordLine(line, address, data);
    EXPECT_GT(count, 0) << line;
    if (count <= 0) continue;
    size_t padded = static_cast<size_t>(count);
    while (padded % 4 != 0) data[padded++] = 0xFF;
    const PaddedRecord record{address, data.data(), padded, padded != static_cast<size_t>(count)};
    if (joiner.pending() && !joiner.Joins(record)) take();
    joiner.Add(record);
    expected.insert(expected.end(), data.begin(), data.begin() + padded);
  }
  if (joiner.pending()) take();
  return blocks;
}

// `n` S3 records of `size` bytes each, back to back from `address`.
std::vector<std::string> RecordRun(uint32_t address, size_t size, size_t n) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < n; ++i) {
    lines.push_back(S3(address + static_cast<uint32_t>(i * size), Data(size, uint8_t(i))));
  }
  return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FlashBlockJoinerTest, JoinsOnlyRecordsThatContinueOneAnotherInFlash) {
  constexpr uint32_t A = 0x01040004;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<Block> blocks;
  };
  const Case cases[] = {
      {"a contiguous run", RecordRun(A, 32, 4), {{A, 128, 4}}},
      {"one record", RecordRun(A, 32, 1), {{A, 32, 1}}},
      {"a gap of one word",
       {S3(A, Data(32)), S3(A + 36, Data(32)), S3(A + 68, Data(8))},
       {{A, 32, 1}, {A + 36, 40, 2}}},
      {"a jump backwards",
       {S3(A + 32, Data(32)), S3(A, Data(32)), S3(A + 32, Data(32))},
       {{A + 32, 32, 1}, {A, 64, 2}}},
      {"an overlap", {S3(A, Data(32)), S3(A + 16, Data(32))}, {{A, 32, 1}, {A + 16, 32, 1}}},
      {"the same record twice", {S3(A, Data(8)), S3(A, Data(8))}, {{A, 8, 1}, {A, 8, 1}}},
      // 3 bytes programmed as 4; the next record's first byte lies under the padding.
      {"an odd length, then data under its padding",
       {S3(A, Data(3)), S3(A + 3, Data(4))},
       {{A, 4, 1}, {A + 3, 4, 1}}},
      {"an odd length, then a record right after its padding",
       {S3(A, Data(5)), S3(A + 8, Data(8))},
       {{A, 8, 1}, {A + 8, 8, 1}}},
      {"an odd length at the end of a run joins it and ends it",
       {S3(A, Data(32)), S3(A + 32, Data(30)), S3(A + 64, Data(32))},
       {{A, 64, 2}, {A + 64, 32, 1}}},
      {"S1, S2 and S3 records at one run of addresses",
       {S1(0x1000, Data(16)), S2(0x1010, Data(16)), S3(0x1020, Data(16)), S1(0x1030, Data(16))},
       {{0x1000, 64, 4}}},
      {"S2 after S3 with a gap",
       {S3(0x1000, Data(16)), S2(0x1014, Data(4))},
       {{0x1000, 16, 1}, {0x1014, 4, 1}}},
      // 31 x 48 = 1488 exactly; the 32nd record would pass it.
      {"a run that fills a block exactly",
       RecordRun(A, 48, 32),
       {{A, 1488, 31}, {A + 1488, 48, 1}}},
      // 46 x 32 = 1472; a 47th would make 1504.
      {"a run that would pass 1488 bytes",
       RecordRun(A, 32, 47),
       {{A, 1472, 46}, {A + 1472, 32, 1}}},
      {"a long run in several blocks",
       RecordRun(0x01050000, 120, 40),
       {{0x01050000, 1440, 12},
        {0x01050000 + 1440, 1440, 12},
        {0x01050000 + 2880, 1440, 12},
        {0x01050000 + 4320, 480, 4}}},
      // Blocks never pass a 16 KiB boundary (where the sector 0x0100C000 starts, for one).
      {"a run across a sector start",
       RecordRun(0x0100BFC0, 32, 4),
       {{0x0100BFC0, 64, 2}, {0x0100C000, 64, 2}}},
      {"a record that crosses a boundary goes alone",
       RecordRun(0x01043FD0, 32, 1) + RecordRun(0x01043FF0, 32, 1) + RecordRun(0x01044010, 32, 2),
       {{0x01043FD0, 32, 1}, {0x01043FF0, 32, 1}, {0x01044010, 64, 2}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Join(c.lines), c.blocks) << c.what;
  }
}

TEST(FlashBlockJoinerTest, ReadBlocksTakeUpToTheLargestTransfer) {
  // Padded records are whole words, so 1491 bytes hold no more than 1488 of them.
  EXPECT_EQ(Join(RecordRun(0x01040004, 48, 32), kMaxTransferBytes),
            (std::vector<Block>{{0x01040004, 1488, 31}, {0x01040004 + 1488, 48, 1}}));
  EXPECT_EQ(Join(RecordRun(0x01040004, 4, 6), 16),
            (std::vector<Block>{{0x01040004, 16, 4}, {0x01040014, 8, 2}}));
}

TEST(FlashBlockJoinerTest, AddWithoutJoiningStartsAFreshBlock) {
  FlashBlockJoiner joiner;
  EXPECT_FALSE(joiner.pending());
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  joiner.Add({0x1000, bytes, 4, false});
  EXPECT_TRUE(joiner.Joins({0x1004, bytes + 4, 4, false}));
  EXPECT_FALSE(joiner.Joins({0x1008, bytes + 4, 4, false}));
  joiner.Add({0x2000, bytes + 4, 4, false});
  EXPECT_EQ(joiner.address(), 0x2000u);
  EXPECT_EQ(joiner.bytes(), (Bytes{5, 6, 7, 8}));
  EXPECT_EQ(joiner.records(), 1u);
  joiner.Clear();
  EXPECT_FALSE(joiner.pending());
  EXPECT_FALSE(joiner.Joins({0x2004, bytes, 4, false}));
}

}  // namespace
}  // namespace zelvo
