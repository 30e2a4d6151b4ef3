/*
 * Checks each loader command's request bytes, reply checks and reply timeout over a link connected
 * at 115200 baud to a scripted peer. Answer queues reply contents, each framed with a reply
 * header, for the coming writes in order; LastRequest strips the frame and two-byte header off the
 * newest logged write, so tests compare only the command bytes. Replies are judged by length
 * first, then by echoed opcode where a command checks it, then by a status byte; some commands
 * check length only, others nothing. A last test without the fixture shows each command refuses to
 * run before a connect.
 */
#include "loader/loader_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "link/request_exchange.h"
#include "tests/support/link_fixture.h"

namespace zelvo {
namespace {

using testing::Bytes;
using testing::Framed;
using testing::Reply;
using testing::Unframed;

// A connected link to a far end that answers each request with the content a test gives.
class LoaderCommandsTest : public testing::LinkFixture {
 protected:
  void SetUp() override { Connected(115200); }
  void Answer(std::vector<Bytes> contents) {
    std::vector<Bytes> frames;
    for (const Bytes& c : contents) frames.push_back(Framed(Reply(c)));
    peer_.AnswerWrites(frames);
  }
  // The content (header stripped) of the request written last.
  Bytes LastRequest() const {
    Bytes message = Unframed(line_.writes().back().bytes);
    return Bytes(message.begin() + 2, message.end());
  }
  // Pads or truncates head to total bytes with fill; With({'e'}, 11, 0) is 'e' and ten zeros.
  static Bytes With(Bytes head, size_t total, uint8_t fill) {
    head.resize(total, fill);
    return head;
  }
};

TEST_F(LoaderCommandsTest, ReadMemoryOfTheSetupRecord) {
  // Opcode, six bytes mirroring address and count, then 104 data bytes: 111 in all. The request is
  // 0x65, the big-endian address 0x01008000 and the big-endian count 0x0068.
  Bytes reply = {'e', 1, 0, 0x80, 0, 0, 104};
  for (int i = 0; i < 104; ++i) reply.push_back(static_cast<uint8_t>(i));
  Answer({reply});
  uint8_t data[104] = {};
  ASSERT_EQ(ReadMemory(0x01008000, 104, data), 0);
  EXPECT_EQ(LastRequest(), (Bytes{0x65, 0x01, 0x00, 0x80, 0x00, 0x00, 0x68}));
  for (int i = 0; i < 104; ++i) EXPECT_EQ(data[i], i);
}

TEST_F(LoaderCommandsTest, ReadMemoryRefusesAReplyOfTheWrongShape) {
  uint8_t data[104] = {};
  // ReadMemory needs exactly 7 + count bytes and 'e' first; the six bytes after the opcode are not
  // compared, as the zero-filled reply in the timing test is accepted.
  Answer({With({'e'}, 110, 0)});
  EXPECT_EQ(ReadMemory(0x01008000, 104, data), kBadReply) << "one byte short";
  Answer({With({'e'}, 112, 0)});
  EXPECT_EQ(ReadMemory(0x01008000, 104, data), kBadReply) << "one byte long";
  Answer({With({'E'}, 111, 0)});
  EXPECT_EQ(ReadMemory(0x01008000, 104, data), kBadReply) << "wrong echoed opcode";
}

TEST_F(LoaderCommandsTest, EraseFlashSectorChecksLengthThenOpcodeThenStatus) {
  // {0x68, 0x01} gives kBadReply rather than kEraseFailed, so the opcode is checked before the
  // status; {0x67, 0, 0} fails on length first.
  const std::pair<Bytes, int> cases[] = {{{0x67, 0x00}, 0},
                                         {{0x67, 0x01}, kEraseFailed},
                                         {{0x68, 0x00}, kBadReply},
                                         {{0x68, 0x01}, kBadReply},
                                         {{0x67, 0x00, 0x00}, kBadReply}};
  for (const auto& [reply, rc] : cases) {
    Answer({reply});
    EXPECT_EQ(EraseFlashSector(0x01040000), rc);
    EXPECT_EQ(LastRequest(), (Bytes{0x67, 0x01, 0x04, 0x00, 0x00}));
  }
}

TEST_F(LoaderCommandsTest, EraseAllowsTheBoxTenSecondsOfItsOwn) {
  // 10100 ms is under erase's ReplyTimeout(5, 115200, 10000) of 10330, so one write suffices;
  // ReadMemory's far shorter timeout expires on all three attempts at that delay.
  peer_.answer_delay_ms = 10100;  // beyond any other command's reply timeout
  Answer({{0x67, 0x00}});
  EXPECT_EQ(EraseFlashSector(0x01040000), 0);
  EXPECT_EQ(line_.writes().size(), 1u);
  Answer({{'e', 0, 0, 0, 0, 0, 0}, {'e', 0, 0, 0, 0, 0, 0}, {'e', 0, 0, 0, 0, 0, 0}});
  EXPECT_EQ(ReadMemory(0x01000000, 0, nullptr), kNoValidReply);
}

// Each command's allowance for the box's own work: a reply whose first byte comes just inside
// the command's reply timeout is taken with one write; one that comes after the timeout and the
// port's read granularity (220 ms at most) is not: the request is sent again.
TEST_F(LoaderCommandsTest, EachCommandAllowsTheBoxItsOwnTime) {
  uint8_t data[4];
  uint8_t device_type = 0;
  int length = 0;
  std::string a, b;
  const std::string fuses(240, '0'), signature(120, '1');
  // n is the command's byte count after the header, and allowance is the command's own time passed
  // to ReplyTimeout.
  struct Case {
    const char* name;
    size_t n;  // request content bytes
    uint32_t allowance;
    Bytes reply;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"LoaderCheck", 1, 10, {'R'}, [] { return LoaderCheck(); }},
      {"ReadIdentity", 1, 1000, With({'d', 0, 105}, 15, '1'), [&] { return ReadIdentity(length); }},
      {"ReadMemory", 7, 10, With({'e'}, 11, 0), [&] { return ReadMemory(0x01008000, 4, data); }},
      {"EraseFlashSector", 5, 10000, {'g', 0}, [] { return EraseFlashSector(0x01040000); }},
      {"ProgramFlash",
       11,
       1000,
       {'h', 0, 0, 0, 0, 0},
       [&] { return ProgramFlash(0x01040000, 4, data); }},
      {"SetLogicAccess", 2, 100, {'i', 0}, [] { return SetLogicAccess(true); }},
      {"ReadLogicDeviceId", 1, 100, {'j', 19}, [&] { return ReadLogicDeviceId(device_type); }},
      {"ReadFuseRow", 2, 100, With({'k'}, 481, '0'), [&] { return ReadFuseRow(3, a, b); }},
      {"ProgramFuseRow", 242, 300, {'l', 0}, [&] { return ProgramFuseRow(3, fuses); }},
      {"ReadUes", 1, 100, With({'m'}, 121, '1'), [&] { return ReadUes(a); }},
      {"WriteUes", 121, 300, {'n', 0}, [&] { return WriteUes(signature); }},
      {"EraseLogic", 1, 600, {'p', 0}, [] { return EraseLogic(); }},
      {"StartFirmware", 1, 200, {'q', 0}, [] { return StartFirmware(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // LoaderCheck, 1 byte with allowance 10, gives 340 ms; ProgramFuseRow, 242 bytes with 300,
    // gives 651 ms.
    const uint32_t timeout = ReplyTimeout(c.n, 115200, c.allowance);
    line_.ClearLog();
    peer_.answer_delay_ms = timeout;
    Answer({c.reply});
    EXPECT_EQ(c.call(), 0);
    ASSERT_EQ(line_.writes().size(), 1u);
    EXPECT_EQ(LastRequest().size(), c.n);

    line_.ClearLog();
    // 221 ms past the timeout exceeds the largest read granularity of 220 ms, so the first attempt
    // must already have given up.
    peer_.answer_delay_ms = timeout + 221;
    // A responder, unlike a fixed list, answers however many retries the command makes; it is
    // cleared before the next case.
    peer_.responder = [&c](const Bytes&, uint32_t) { return Framed(Reply(c.reply)); };
    c.call();
    EXPECT_GE(line_.writes().size(), 2u) << "the first attempt gave up before the reply came";
    peer_.responder = nullptr;
    // Waiting out three timeouts plus a second, then purging, keeps this case's delayed replies
    // out of the next case.
    clock_.Sleep(3 * timeout + 1000);  // the late replies have come and gone
    SerialChannel::PurgeReceive();
  }
}

TEST_F(LoaderCommandsTest, ProgramFlashSendsAddressCountAndData) {
  const uint8_t data[] = {0xAA, 0x55, 0x55, 0xAA};
  // Byte 1 of the six-byte reply is the status: nonzero with the right opcode gives
  // kProgramFailed, and bytes 2 to 5 are not compared. The request is 0x68, address, two-byte
  // count, then the data.
  const std::pair<Bytes, int> cases[] = {{{0x68, 0x00, 9, 9, 9, 9}, 0},
                                         {{0x68, 0x05, 0, 0, 0, 0}, kProgramFailed},
                                         {{0x68, 0x00}, kBadReply},
                                         {{0x67, 0x00, 0, 0, 0, 0}, kBadReply}};
  for (const auto& [reply, rc] : cases) {
    Answer({reply});
    EXPECT_EQ(ProgramFlash(0x01040000, 4, data), rc);
    EXPECT_EQ(LastRequest(),
              (Bytes{0x68, 0x01, 0x04, 0x00, 0x00, 0x00, 0x04, 0xAA, 0x55, 0x55, 0xAA}));
  }
}

TEST_F(LoaderCommandsTest, CommandsWithoutReplyChecksAcceptEvenAnEmptyReply) {
  const std::string row(240, '1');
  const std::string ues(120, '0');
  // Each returns 0 even on an empty reply; fuse row and signature characters go out as their ASCII
  // bytes after the opcode.
  const std::pair<std::function<int()>, Bytes> cases[] = {
      {[] { return SetLogicAccess(true); }, {0x69, 0x01}},
      {[] { return SetLogicAccess(false); }, {0x69, 0x00}},
      {[&] { return ProgramFuseRow(7, row); }, With({0x6C, 7}, 242, '1')},
      {[&] { return WriteUes(ues); }, With({0x6E}, 121, '0')},
      {[] { return EraseLogic(); }, {0x70}},
      {[] { return StartFirmware(); }, {0x71}},
  };
  for (const auto& [command, request] : cases) {
    Answer({{}});
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(LastRequest(), request);
  }
}

TEST_F(LoaderCommandsTest, FuseRowAndSignatureRepliesAreCheckedByLengthOnly) {
  std::string programmed, erased;
  // Byte 0 is not checked; bytes 1 to 240 fill the programmed string and 241 to 480 the erased
  // one, so only the 481-byte length is enforced.
  Bytes row = {'X'};
  row.insert(row.end(), 240, '0');
  row.insert(row.end(), 240, '1');
  Answer({row});
  ASSERT_EQ(ReadFuseRow(133, programmed, erased), 0);
  EXPECT_EQ(LastRequest(), (Bytes{0x6B, 133}));
  EXPECT_EQ(programmed, std::string(240, '0'));
  EXPECT_EQ(erased, std::string(240, '1'));
  Answer({With({'k'}, 480, '0')});
  EXPECT_EQ(ReadFuseRow(0, programmed, erased), kBadReply);

  // ReadUes replaces the earlier string with the 120 characters after byte 0; a 120-byte reply is
  // one short.
  std::string ues = "previous";
  Answer({With({'?'}, 121, '1')});
  ASSERT_EQ(ReadUes(ues), 0);
  EXPECT_EQ(ues, std::string(120, '1'));
  Answer({With({'m'}, 120, '1')});
  EXPECT_EQ(ReadUes(ues), kBadReply);
}

TEST_F(LoaderCommandsTest, DeviceTypeIsPositionOneAndAShortReplyCarriesNone) {
  // Byte 1 is the type whatever byte 0 is, extra bytes are ignored, and a reply under two bytes
  // still succeeds with type 0.
  const std::pair<Bytes, uint8_t> cases[] = {
      {{'j', 19}, 19}, {{'?', 18, 5}, 18}, {{'j'}, 0}, {{}, 0}};
  for (const auto& [reply, type] : cases) {
    Answer({reply});
    uint8_t got = 99;
    ASSERT_EQ(ReadLogicDeviceId(got), 0);
    EXPECT_EQ(got, type);
  }
}

TEST_F(LoaderCommandsTest, ProgramFlashOfMoreThanOneRequestHoldsIsRefusedUnsent) {
  // 7 command bytes plus 1492 data bytes is 1499, one over the 1498 a request holds, so nothing is
  // written.
  std::vector<uint8_t> data(1492, 0);
  size_t writes = line_.writes().size();
  EXPECT_EQ(ProgramFlash(0x01040000, 1492, data.data()), kRequestTooLong);
  EXPECT_EQ(line_.writes().size(), writes);
}

// A plain TEST has no fixture and so no connect, and each command returns kNotConnected.
TEST(LoaderCommandsUnconnected, EveryCommandNeedsAConnection) {
  std::string a, b;
  uint8_t buffer[8] = {};
  uint8_t type = 0;
  int length = 0;
  const std::function<int()> commands[] = {
      [] { return LoaderCheck(); },
      [&] { return ReadIdentity(length); },
      [&] { return ReadMemory(0x01008000, 8, buffer); },
      [] { return EraseFlashSector(0x01040000); },
      [&] { return ProgramFlash(0x01040000, 4, buffer); },
      [] { return SetLogicAccess(true); },
      [&] { return ReadLogicDeviceId(type); },
      [&] { return ReadFuseRow(0, a, b); },
      [&] { return ProgramFuseRow(0, a); },
      [&] { return ReadUes(a); },
      [&] { return WriteUes(a); },
      [] { return EraseLogic(); },
      [] { return StartFirmware(); },
  };
  for (const auto& command : commands) EXPECT_EQ(command(), kNotConnected);
}

}  // namespace
}  // namespace zelvo
