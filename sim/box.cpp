/*
 * Simulates the box at the far end of a serial line: host bytes arrive with timestamps, are
 * dropped unless sent at the listening rate, and are assembled into frames whose opcode and
 * payload are executed against the flash and logic device models. Each accepted request is logged
 * and answered by a reply frame whose bytes are timed on the line after the processing time, with
 * scripted and seeded random faults applied on the way. A rate change or firmware start asked for
 * by a request is held in after_reply_, scheduled for the moment the reply's last byte has left,
 * and applied when the next host byte arrives at or after that time. Every change to stored flash,
 * logic, serial, type or loader version increments state_version_.
 */
#include "sim/box.h"

#include <algorithm>

#include "sim/box_versions.h"

namespace zelvo::sim {
namespace {

// Reads four bytes high byte first without a bounds check, so the caller ensures at + 3 is inside;
// {0x00, 0x01, 0xC2, 0x00} gives 115200.
uint32_t Be32(const std::vector<uint8_t>& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
}

// Big-endian: {0x01, 0x00} gives 256.
uint16_t Be16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

void PutBe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// High half first: 115200 appends 00 01 C2 00.
void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
  PutBe16(out, static_cast<uint16_t>(value >> 16));
  PutBe16(out, static_cast<uint16_t>(value));
}

// The fault of a loader that takes only small transfers.
bool TooLargeForLoader(const Faults& faults, uint16_t count) {
  // A max_transfer_bytes of zero means no limit.
  return faults.max_transfer_bytes > 0 && count > faults.max_transfer_bytes;
}

uint32_t TickOf(uint64_t us) {
  // Rounds up to whole milliseconds and truncates to 32 bits: 1 us and 1000 us both give 1, 1001
  // us gives 2.
  return static_cast<uint32_t>((us + 999) / 1000);
}

}  // namespace

// ---- Settings ----

void Box::set_listen_rate(uint32_t baud) {
  // Bytes already received at the old rate no longer make a frame, and any deferred change from an
  // earlier reply is cancelled.
  listen_rate_ = baud;
  scheduled_ = {};
  receiver_.Reset();
}

void Box::set_running_firmware(bool running) {
  in_firmware_ = running;
  saw_wake_first_ = false;
  receiver_.Reset();
  // Starting the firmware also closes logic access.
  if (running) logic_.set_access(false);
}

void Box::set_loader_version(uint16_t version) {
  loader_version_ = version;
  ++state_version_;
}

bool Box::set_serial(const std::string& serial) {
  // Other lengths leave the serial unchanged.
  if (serial.size() != 8 && serial.size() != 10) return false;
  serial_ = serial;
  ++state_version_;
  return true;
}

void Box::set_device_type(uint8_t type) {
  logic_.set_device_type(type);
  ++state_version_;
}

uint16_t Box::firmware_raw_version() const {
  return FirmwareRawVersion(flash_);
}
uint16_t Box::logic_raw_version() const {
  return LogicRawVersion(logic_);
}

void Box::SetRandomFaults(const RandomFaults& random) {
  random_ = random;
  // Reseeding makes the same seed repeat the same sequence of random faults.
  rng_.seed(random.seed);
}

// ---- Time ----

uint64_t Box::Microseconds(uint32_t tick) {
  // Ticks wrap after 2^32 ms; a step back of more than half the range is a wrap.
  if (have_tick_ && tick < last_tick_ && last_tick_ - tick > 0x80000000u) ++tick_wraps_;
  // Example: last_tick_ 0xFFFFFF00 then tick 0x10 is a step back of more than half the range, so
  // tick_wraps_ becomes 1 and the result is ((1 << 32) | 0x10) * 1000.
  have_tick_ = true;
  last_tick_ = tick;
  return ((tick_wraps_ << 32) | tick) * 1000;
}

uint64_t Box::LineTimeUs(size_t bytes, uint32_t baud) const {
  // Ten bits per byte; one byte at 115200 baud takes 10,000,000 / 115200 = 86 us after integer
  // division.
  if (!line_timing_ || baud == 0) return 0;
  return uint64_t{bytes} * 10'000'000 / baud;
}

uint32_t Box::ProcessingMs(uint8_t opcode) const {
  auto found = processing_ms_by_opcode_.find(opcode);
  // A per-opcode time overrides processing_ms_.
  return found != processing_ms_by_opcode_.end() ? found->second : processing_ms_;
}

uint64_t Box::FlashWorkUs(uint8_t opcode, const Bytes& payload) const {
  // Only ProgramFlash and ReadMemory add time per byte, using the count in payload bytes 4 and 5;
  // a shorter payload has no count and adds none.
  if (!line_timing_ || payload.size() < 6) return 0;
  if (opcode != kOpProgramFlash && opcode != kOpReadMemory) return 0;
  return uint64_t{Be16(payload, 4)} * processing_us_per_byte_;
}

bool Box::Dead() const {
  // A negative stop_after_requests disables that limit.
  return (faults_.stop_after_requests >= 0 && requests_handled_ >= faults_.stop_after_requests) ||
         powered_off();
}

void Box::ApplyScheduled(uint64_t now_us) {
  // A change applies only once a byte arrives at or after the time the reply finished leaving.
  if (!scheduled_.pending || now_us < scheduled_.at_us) return;
  AfterReply change = scheduled_.change;
  scheduled_ = {};
  if (change.rate) {
    listen_rate_ = *change.rate;
    // The next handled request carries the final-ping flag that the no_final_ping fault looks at.
    awaiting_final_ping_ = true;
    receiver_.Reset();
  }
  if (change.start_firmware) set_running_firmware(true);
}

// ---- The line ----

void Box::OnHostBytes(const uint8_t* data, size_t count, uint32_t baud, uint32_t start) {
  // Converts the millisecond tick, tracking its wraps, to microseconds.
  ReceiveHostBytes(data, count, baud, Microseconds(start));
}

void Box::OnHostBytesUs(const uint8_t* data, size_t count, uint32_t baud, uint64_t start_us) {
  ReceiveHostBytes(data, count, baud, start_us);
}

void Box::ReceiveHostBytes(const uint8_t* data, size_t count, uint32_t baud, uint64_t start_us) {
  // The host's bytes leave one after the other: a block written while the previous one is still
  // on the line follows it.
  if (line_timing_) start_us = std::max(start_us, rx_free_us_);
  for (size_t i = 0; i < count; ++i) {
    // Byte i counts as arrived when its last bit ends: three bytes at 115200 from t=0 arrive at
    // 86, 173 and 260 us.
    TakeByte(data[i], start_us + LineTimeUs(i + 1, baud), baud);
  }
  // Remembers when the line is free so a following block queues behind this one.
  rx_free_us_ = start_us + LineTimeUs(count, baud);
}

void Box::TakeByte(uint8_t byte, uint64_t arrival_us, uint32_t baud) {
  // Applied first so a pending rate change is in effect before this byte's rate is compared.
  ApplyScheduled(arrival_us);
  if (faults_.silent || Dead()) return;
  if (baud != listen_rate_) {
    // At a wrong rate a byte is garbage: it spoils whatever was being received.
    receiver_.Reset();
    saw_wake_first_ = false;
    return;
  }
  // While in firmware no frames are parsed; only the two-byte wake-up sequence matters.
  if (in_firmware_) {
    WatchForWakeUp(byte);
    return;
  }
  switch (receiver_.Feed(byte)) {
    case FrameReceiver::Event::kNone:
      break;
    case FrameReceiver::Event::kBadFrame:
      ++ignored_frames_;
      break;
    case FrameReceiver::Event::kFrame:
      HandleFrame(receiver_.message(), arrival_us, baud);
      break;
  }
}

void Box::WatchForWakeUp(uint8_t byte) {
  // The second wake-up byte counts only straight after the first; any byte between resets the
  // watch.
  if (saw_wake_first_ && byte == kWakeUp[1]) {
    set_running_firmware(false);
    return;
  }
  // A repeated first byte keeps the watch armed.
  saw_wake_first_ = byte == kWakeUp[0];
}

void Box::TakeOutput(std::vector<platform::TimedByte>& out) {
  // Each byte is handed out once; its time is rounded up to a millisecond tick.
  for (const TimedByteUs& b : output_) out.push_back({TickOf(b.at_us), b.byte});
  output_.clear();
}

void Box::TakeOutputUs(std::vector<TimedByteUs>& out) {
  out.insert(out.end(), output_.begin(), output_.end());
  output_.clear();
}

void Box::HandleFrame(const Bytes& message, uint64_t arrival_us, uint32_t baud) {
  if (message.size() < 3) {
    ++ignored_frames_;
    return;
  }
  // Low three bits of the first header byte and all of the second form an 11-bit length of opcode
  // plus payload: header 0x01 0x05 means 261, so the message must be 263 bytes.
  size_t length = (size_t{message[0] & 0x07u} << 8) | message[1];
  if (length != message.size() - 2) {
    ++ignored_frames_;
    return;
  }
  uint8_t opcode = message[2];
  Bytes payload(message.begin() + 3, message.end());
  // The reply becomes ready this long after the request's last byte.
  const uint64_t work_us = uint64_t{ProcessingMs(opcode)} * 1000 + FlashWorkUs(opcode, payload);
  // Captured before Execute, since handling a request clears the flag.
  bool final_ping = awaiting_final_ping_;
  // Cleared so only this request's Execute can schedule a rate change or firmware start.
  after_reply_ = {};
  std::optional<Bytes> content = Execute(opcode, payload);
  // An unknown opcode or malformed payload is neither logged nor counted and leaves a pending
  // final-ping flag set.
  if (!content) {
    ++ignored_frames_;
    return;
  }
  awaiting_final_ping_ = false;
  log_.push_back({opcode, std::move(payload), baud, TickOf(arrival_us), message[0], arrival_us});
  // requests_handled_ drives Dead and powered_off: with power_cut_after_requests 3, the third
  // request is executed and logged but gets no reply.
  ++requests_handled_;
  // The no-final-ping fault: the first ping at a new rate is heard but never answered.
  if (opcode == kOpPing && final_ping && faults_.no_final_ping) return;
  // Without a reply no deferred change is scheduled, so a SetSpeed executed here leaves the rate
  // as it was.
  if (powered_off()) return;  // the power failed before the reply could go out
  SendReply(message[0], opcode, std::move(*content), arrival_us + work_us);
}

namespace {

// Whether a reply reports that the loader did not do what was asked: a non-zero status byte of
// the commands that have one, or ReadMemory's bare opcode.
bool IsFailureReply(uint8_t opcode, const std::vector<uint8_t>& content) {
  switch (opcode) {
    case kOpEraseFlashSector:
    case kOpProgramFlash:
    case kOpSetLogicAccess:
    case kOpProgramFuseRow:
    case kOpWriteUes:
    case kOpEraseLogic:
      // For these commands content[1] is the status byte.
      return content.size() >= 2 && content[1] != 0;
    case kOpReadMemory:
      // A ReadMemory reply of only its opcode is the refusal.
      return content.size() <= 1;
    default:
      return false;
  }
}

}  // namespace

uint8_t Box::ReplyHeaderBits(uint8_t request_header0, uint8_t opcode, const Bytes& content) {
  // Keeps bits 7, 6 and 4; bits 0 to 2 are left for the length, which the caller ORs in.
  const uint8_t echoed = request_header0 & 0xD0;  // sequence bits and exchange flag
  const uint8_t fixed = faults_.reply_header_bits & 0xF8;
  // Each ping restarts the counter sequence.
  if (opcode == kOpPing) reply_counter_ = 0;
  switch (faults_.reply_header) {
    case ReplyHeader::kEcho:
      return echoed;
    case ReplyHeader::kZero:
      return 0;
    case ReplyHeader::kEchoSome:
      return opcode == kOpLoaderCheck || opcode == kOpReadIdentity ? echoed : 0;
    case ReplyHeader::kCounter:
      if ((request_header0 & 0x10) == 0) return echoed;  // the handshake's own frames
      // Successive replies get 0x10, 0x50, 0x90, 0xD0, then 0x10 again.
      return static_cast<uint8_t>(0x10 | ((reply_counter_++ & 3) << 6));
    case ReplyHeader::kConstant:
      return fixed;
    case ReplyHeader::kRandom:
      // Drawn from header_rng_, so random headers do not change the sequence of rng_ draws.
      return static_cast<uint8_t>(header_rng_() & 0xD0);
    case ReplyHeader::kFixedOnFailure:
      return IsFailureReply(opcode, content) ? fixed : echoed;
  }
  return echoed;
}

void Box::SendReply(uint8_t request_header0, uint8_t opcode, Bytes content, uint64_t ready_us) {
  // Flipping bit 5 of the opcode byte makes the reply name another command.
  if (faults_.wrong_opcode.Take(opcode) && !content.empty()) content[0] ^= 0x20;
  if (faults_.short_content.Take(opcode) && !content.empty()) content.pop_back();
  if (faults_.long_content.Take(opcode)) content.push_back(0x00);
  // A header length one more than the bytes actually sent.
  size_t length = content.size() + (faults_.header_length_mismatch.Take(opcode) ? 1 : 0);

  Bytes message;
  message.reserve(content.size() + 2);
  message.push_back(static_cast<uint8_t>(ReplyHeaderBits(request_header0, opcode, content) |
                                         ((length >> 8) & 0x07)));
  message.push_back(static_cast<uint8_t>(length & 0xFF));
  message.insert(message.end(), content.begin(), content.end());
  Bytes frame = EncodeBoxFrame(message, faults_.corrupt_check.Take(opcode) ? 0xFF : 0x00);
  bool lost = faults_.drop_replies.Take(opcode);

  // The reply waits for the transmitter to finish any earlier frame.
  uint64_t start_us = std::max(ready_us, tx_free_us_);
  bool handshake = opcode == kOpPing || opcode == kOpSetSpeed;
  if (random_.any() && (!handshake || random_.handshake_too)) {
    // Every draw is made for every reply, so a seed gives the same faults whatever they hit.
    bool drop = Chance(random_.drop);
    bool truncate = Chance(random_.truncate);
    // keep lies in 1 to size - 1, so truncation removes at least one byte and keeps at least one:
    // a 10-byte frame keeps 1 to 9.
    size_t keep = 1 + rng_() % (frame.size() - 1);
    bool corrupt = Chance(random_.corrupt);
    size_t corrupt_at = rng_() % frame.size();
    // 1 to 255, so the XOR always changes the byte.
    uint8_t corrupt_with = static_cast<uint8_t>(1 + rng_() % 255);
    bool delay = Chance(random_.delay);
    lost = lost || drop;
    if (corrupt) frame[corrupt_at] ^= corrupt_with;
    if (truncate) frame.resize(keep);
    if (delay) start_us += uint64_t{random_.delay_ms} * 1000;
  }

  if (!lost) {
    for (size_t k = 0; k < frame.size(); ++k) {
      // Timed at the current listen_rate_; a rate change this reply asked for is not yet applied,
      // so a SetSpeed reply goes out at the old rate.
      output_.push_back({start_us + LineTimeUs(k + 1, listen_rate_), frame[k]});
    }
  }
  // The box's transmitter is busy for the whole frame, also when the line loses it.
  uint64_t end_us = start_us + LineTimeUs(frame.size(), listen_rate_);
  tx_free_us_ = end_us;
  if (after_reply_.rate || after_reply_.start_firmware) {
    // The change takes effect at the end of the frame's line time, also when the frame was lost.
    scheduled_ = {true, end_us, after_reply_};
    after_reply_ = {};
  }
}

bool Box::Chance(double probability) {
  // draw lies in [0, 1): probability 0 never fires and 1 always does.
  double draw = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
  return draw < probability;
}

// ---- Commands ----

std::optional<Box::Bytes> Box::Execute(uint8_t opcode, const Bytes& payload) {
  switch (opcode) {
    case kOpPing:
      if (!payload.empty()) return std::nullopt;
      return Bytes{kOpPing};
    case kOpSetSpeed:
      if (payload.size() != 4) return std::nullopt;
      return SetSpeed(payload);
    case kOpLoaderCheck:
      // While the counter is positive the check answers with its bare opcode instead of
      // kLoaderCheckAnswer, one request per count.
      if (faults_.loader_checks_in_setting > 0) {
        --faults_.loader_checks_in_setting;
        return Bytes{kOpLoaderCheck};
      }
      return Bytes{kLoaderCheckAnswer};
    case kOpReadIdentity: {
      Bytes reply = IdentityReply();
      // The identity letter replaces the opcode byte; a positive length cuts the reply or pads it
      // with zeros.
      reply[0] = faults_.identity_letter;
      if (faults_.identity_reply_length > 0) {
        reply.resize(static_cast<size_t>(faults_.identity_reply_length), 0x00);
      }
      return reply;
    }
    case kOpReadMemory:
      return ReadMemory(payload);
    case kOpEraseFlashSector:
      return EraseFlashSector(payload);
    case kOpProgramFlash:
      return ProgramFlash(payload);
    case kOpSetLogicAccess:
      return SetLogicAccess(payload);
    case kOpReadLogicDeviceId:
      // Without logic access the reply carries no device type byte.
      if (!logic_.access()) return Bytes{kOpReadLogicDeviceId};
      return Bytes{kOpReadLogicDeviceId, logic_.device_type()};
    case kOpReadFuseRow:
      return ReadFuseRow(payload);
    case kOpProgramFuseRow:
      return ProgramFuseRow(payload);
    case kOpReadUes:
      return ReadUes();
    case kOpWriteUes:
      return WriteUes(payload);
    case kOpEraseLogic:
      return EraseLogic();
    case kOpStartFirmware:
      // Deferred so the box still answers at the loader before switching.
      after_reply_.start_firmware = true;
      return Bytes{kOpStartFirmware};
    default:
      return std::nullopt;
  }
}

std::vector<uint8_t> Box::IdentityReply() const {
  // Opcode, loader, firmware and logic versions as 16-bit big-endian values, then the serial: 15
  // or 17 bytes.
  Bytes reply{kOpReadIdentity};
  PutBe16(reply, loader_version_);
  PutBe16(reply, firmware_raw_version());
  PutBe16(reply, logic_raw_version());
  reply.insert(reply.end(), serial_.begin(), serial_.end());
  return reply;
}

Box::Bytes Box::SetSpeed(const Bytes& payload) {
  // With confirm_rate set the box confirms and switches to that rate whatever the host asked.
  uint32_t rate = faults_.confirm_rate != 0 ? faults_.confirm_rate : Be32(payload, 0);
  // A rate the loader cannot take: it stays where it is and says so.
  if (rate == 0 || faults_.refused_rates.contains(rate)) rate = listen_rate_;
  Bytes reply{kOpSetSpeed};
  PutBe32(reply, rate);
  // The reply is cut or padded to setspeed_reply_length minus the two header bytes: 7 gives the
  // opcode and four rate bytes; 2 or less leaves it empty.
  int content_length = std::max(0, faults_.setspeed_reply_length - 2);
  reply.resize(static_cast<size_t>(content_length), 0x00);
  // Set even when the rate stays the same, so the next request again counts as the final ping.
  after_reply_.rate = rate;
  return reply;
}

Box::Bytes Box::ReadMemory(const Bytes& payload) const {
  // A request the loader cannot answer in full gets the bare opcode, which no caller takes for
  // the data it asked for.
  if (payload.size() != 6) return Bytes{kOpReadMemory};
  uint16_t count = Be16(payload, 4);
  if (count > kMaxReadCount || TooLargeForLoader(faults_, count)) return Bytes{kOpReadMemory};
  Bytes reply{kOpReadMemory};
  // The reply echoes the six request bytes before the data, 7 + count bytes in all.
  reply.insert(reply.end(), payload.begin(), payload.end());
  Bytes data = flash_.Read(Be32(payload, 0), count);
  reply.insert(reply.end(), data.begin(), data.end());
  return reply;
}

Box::Bytes Box::EraseFlashSector(const Bytes& payload) {
  FlashStatus status = FlashStatus::kBadRequest;
  if (payload.size() == 4) {
    uint32_t address = Be32(payload, 0);
    // A listed sector reports a device fault without touching the flash.
    if (faults_.failing_erase_sectors.contains(address)) {
      status = FlashStatus::kDeviceFault;
    } else {
      status = flash_.Erase(address);
      if (status == FlashStatus::kOk) ++state_version_;
    }
  }
  return Bytes{kOpEraseFlashSector, static_cast<uint8_t>(status)};
}

Box::Bytes Box::ProgramFlash(const Bytes& payload) {
  FlashStatus status = FlashStatus::kBadRequest;
  // The payload must be exactly the address, the count and count data bytes.
  if (payload.size() >= 6 && payload.size() == 6u + Be16(payload, 4)) {
    uint32_t address = Be32(payload, 0);
    uint16_t count = Be16(payload, 4);
    const uint8_t* data = payload.data() + 6;
    // Computed in 64 bits so a block ending past 2^32 does not wrap.
    bool covers_failing = faults_.failing_program_at && *faults_.failing_program_at >= address &&
                          uint64_t{*faults_.failing_program_at} < uint64_t{address} + count;
    if (TooLargeForLoader(faults_, count)) {
      status = FlashStatus::kBadRequest;
    } else if (faults_.failing_programs > 0) {
      --faults_.failing_programs;
      status = FlashStatus::kDeviceFault;
    } else if (covers_failing) {
      status = FlashStatus::kDeviceFault;
    } else {
      // KeptProgramBytes may program fewer bytes than were sent.
      status = flash_.Program(address, data, KeptProgramBytes(count));
      if (status == FlashStatus::kOk && count > 0) {
        ++state_version_;
        // The running checksum adds every sent byte, wrapping at 32 bits, and accumulates over all
        // successful programs; every reply carries it, failed ones too.
        for (uint16_t i = 0; i < count; ++i) program_checksum_ += data[i];
      }
    }
  }
  Bytes reply{kOpProgramFlash, static_cast<uint8_t>(status)};
  PutBe32(reply, program_checksum_);
  return reply;
}

Box::Bytes Box::SetLogicAccess(const Bytes& payload) {
  // The payload is a single 0 (close) or 1 (open).
  if (payload.size() != 1 || payload[0] > 1) return Bytes{kOpSetLogicAccess, kLogicBadRequest};
  logic_.set_access(payload[0] == 1);
  return Bytes{kOpSetLogicAccess, kLogicOk};
}

Box::Bytes Box::ReadFuseRow(const Bytes& payload) const {
  if (!logic_.access() || payload.size() != 1 || payload[0] >= LogicDevice::kRows) {
    return Bytes{kOpReadFuseRow};
  }
  int row = payload[0];
  std::string programmed = logic_.row(row);
  std::string erased = programmed;
  // A damaged fuse shows as the first fuse read the other way.
  auto flip = [](std::string& image) { image[0] = image[0] == '0' ? '1' : '0'; };
  if (row == faults_.bad_programmed_image_row) flip(programmed);
  if (row == faults_.bad_erased_image_row) flip(erased);
  Bytes reply{kOpReadFuseRow};
  reply.insert(reply.end(), programmed.begin(), programmed.end());
  // Opcode, then the programmed image, then the erased image.
  reply.insert(reply.end(), erased.begin(), erased.end());
  return reply;
}

Box::Bytes Box::ProgramFuseRow(const Bytes& payload) {
  if (!logic_.access()) return Bytes{kOpProgramFuseRow, kLogicNoAccess};
  // A row index byte followed by kRowLength fuse characters.
  if (payload.size() != 1 + LogicDevice::kRowLength) {
    return Bytes{kOpProgramFuseRow, kLogicBadRequest};
  }
  std::string_view fuses(reinterpret_cast<const char*>(payload.data() + 1),
                         LogicDevice::kRowLength);
  if (!logic_.ProgramRow(payload[0], fuses)) return Bytes{kOpProgramFuseRow, kLogicBadRequest};
  ++state_version_;
  return Bytes{kOpProgramFuseRow, kLogicOk};
}

Box::Bytes Box::ReadUes() const {
  if (!logic_.access()) return Bytes{kOpReadUes};
  std::string signature = logic_.signature();
  if (faults_.signature_reads_differently) {
    // The last signature fuse reads the other way.
    signature.back() = signature.back() == '0' ? '1' : '0';
  }
  Bytes reply{kOpReadUes};
  reply.insert(reply.end(), signature.begin(), signature.end());
  return reply;
}

Box::Bytes Box::WriteUes(const Bytes& payload) {
  if (!logic_.access()) return Bytes{kOpWriteUes, kLogicNoAccess};
  // Any length is passed on; WriteSignature decides whether it fits.
  std::string_view fuses(reinterpret_cast<const char*>(payload.data()), payload.size());
  if (!logic_.WriteSignature(fuses)) return Bytes{kOpWriteUes, kLogicBadRequest};
  ++state_version_;
  return Bytes{kOpWriteUes, kLogicOk};
}

Box::Bytes Box::EraseLogic() {
  if (!logic_.access()) return Bytes{kOpEraseLogic, kLogicNoAccess};
  logic_.Erase();
  ++state_version_;
  return Bytes{kOpEraseLogic, kLogicOk};
}

// ---- Power ----

bool Box::powered_off() const {
  // A negative power_cut_after_requests disables the cut.
  return faults_.power_cut_after_requests >= 0 &&
         requests_handled_ >= faults_.power_cut_after_requests;
}

void Box::RestartAfterPowerCut() {
  // Clearing the fault lets the box answer again; requests_handled_, flash, logic contents and the
  // program checksum are not reset here.
  faults_.power_cut_after_requests = -1;
  listen_rate_ = kDefaultRate;
  in_firmware_ = false;
  saw_wake_first_ = false;
  awaiting_final_ping_ = false;
  logic_.set_access(false);
  receiver_.Reset();
  after_reply_ = {};
  scheduled_ = {};
  // Bytes not yet taken are lost with the power.
  output_.clear();
  reply_counter_ = 0;
}

uint16_t Box::KeptProgramBytes(uint16_t count) const {
  // Example: keeps_block_bytes 64 and a 256-byte block programs only the first 64 bytes.
  if (faults_.keeps_block_bytes > 0 && count > faults_.keeps_block_bytes) {
    return static_cast<uint16_t>(faults_.keeps_block_bytes);
  }
  return count;
}

}  // namespace zelvo::sim
