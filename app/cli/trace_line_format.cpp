#include "app/cli/trace_line_format.h"

#include <cstdio>
#include <vector>

#include "link/frame_codec.h"

namespace zelvo::cli {
namespace {

// The message's opcode stands after its two header bytes, in requests and in replies alike
// (a reply echoes the opcode of its request).
constexpr size_t kOpcodeAt = 2;

const char* OpcodeName(uint8_t opcode) {
  switch (opcode) {
    case 0x01:
      return "Ping";
    case 0x03:
      return "SetSpeed";
    case 'd':
      return "ReadIdentity";
    case 'e':
      return "ReadMemory";
    case 'g':
      return "EraseFlashSector";
    case 'h':
      return "ProgramFlash";
    case 'i':
      return "SetLogicAccess";
    case 'j':
      return "ReadLogicDeviceId";
    case 'k':
      return "ReadFuseRow";
    case 'l':
      return "ProgramFuseRow";
    case 'm':
      return "ReadUes";
    case 'n':
      return "WriteUes";
    case 'p':
      return "EraseLogic";
    case 'q':
      return "StartFirmware";
    case 'r':
      return "LoaderCheck";
    default:
      return "";
  }
}

// The first message bytes of an encoded frame (DLE STX, body with DLE doubled), up to `want`;
// fewer when the bytes are no frame or end early.
std::vector<uint8_t> FrameMessageStart(const std::vector<uint8_t>& bytes, size_t want) {
  std::vector<uint8_t> message;
  if (bytes.size() < 2 || bytes[0] != kDle || bytes[1] != kStx) return message;
  for (size_t i = 2; i < bytes.size() && message.size() < want; ++i) {
    if (bytes[i] == kDle) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != kDle) break;  // DLE ETX or broken
      ++i;
    }
    message.push_back(bytes[i]);
  }
  return message;
}

}  // namespace

std::string TraceCommandName(const LineTraceEvent& event) {
  switch (event.kind) {
    case LineTraceEvent::Kind::kWrite: {
      if (event.bytes.size() == 2 && event.bytes[0] == 0xDB && event.bytes[1] == 0xDE) {
        return "wake-up";
      }
      std::vector<uint8_t> message = FrameMessageStart(event.bytes, kOpcodeAt + 1);
      return message.size() > kOpcodeAt ? OpcodeName(message[kOpcodeAt]) : "";
    }
    case LineTraceEvent::Kind::kFrameReceived:
      return event.bytes.size() > kOpcodeAt ? OpcodeName(event.bytes[kOpcodeAt]) : "";
    case LineTraceEvent::Kind::kReceiveFailed:
      return "";
  }
  return "";
}

std::string FormatTraceLine(const LineTraceEvent& event, uint32_t start_tick) {
  char stamp[24];
  // Unsigned 32-bit difference: right across a wrap of the tick counter too.
  std::snprintf(stamp, sizeof stamp, "%7u ms  ", static_cast<unsigned>(event.tick - start_tick));
  std::string line = stamp;
  switch (event.kind) {
    case LineTraceEvent::Kind::kWrite:
      line += "->";
      break;
    case LineTraceEvent::Kind::kFrameReceived:
      line += "<-";
      break;
    case LineTraceEvent::Kind::kReceiveFailed:
      return line + "<- receive failed (" + std::to_string(event.code) + ")";
  }
  if (std::string name = TraceCommandName(event); !name.empty()) line += " " + name + ":";
  char hex[4];
  for (uint8_t byte : event.bytes) {
    std::snprintf(hex, sizeof hex, " %02X", byte);
    line += hex;
  }
  if (event.bytes.empty()) line += " (no bytes)";
  return line;
}

}  // namespace zelvo::cli
