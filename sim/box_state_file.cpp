/*
 * Saves and restores what a Box keeps across runs (loader version, serial, logic device type,
 * signature, fuse rows and flash contents) as a line-based text file. SaveBoxState writes to a
 * ".tmp" sibling and renames it over the target only after every line went out. LoadBoxState
 * parses into a local FlashMemory and LogicDevice and touches the box only after the whole file,
 * through its "end" line, has parsed, so a rejected file leaves the box as it was. Erased fuse
 * rows and all-0xFF flash lines are not written, and loading leaves them as the fresh local
 * objects hold them.
 */
#include "sim/box_state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelvo::sim {
namespace {

constexpr const char* kMagic = "zelvo9-sim-state";
constexpr int kFormat = 1;
// Each flash line carries this many bytes (64 hex characters); the loader rejects longer lines.
constexpr uint32_t kFlashLineBytes = 32;

const char kHex[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Empty or odd-length text is refused, so a parsed flash line always holds at least one byte;
// upper and lower case digits both count.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& out) {
  if (text.empty() || text.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]);
    int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

// Digits are checked against `base`, so "1A" fails in base 10; with base 10, "0105" gives 105. On
// failure `value` keeps its old contents.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value, int base = 10) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long result = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit < 0 || digit >= base) return false;
    result = result * base + digit;
  }
  if (result > max) return false;
  value = result;
  return true;
}

// A row with no '0' fuse (all '1') counts as erased and is left out of the file.
bool IsErasedRow(const std::string& row) {
  return row.find('0') == std::string::npos;
}

}  // namespace

bool SaveBoxState(const Box& box, const std::string& path, std::string& error) {
  // Writing to a temporary file means a failed or interrupted save never replaces an existing
  // state file.
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + temp + ": " + std::strerror(errno);
      return false;
    }
    out << kMagic << ' ' << kFormat << '\n';
    out << "loader-version " << box.loader_version() << '\n';
    out << "serial " << box.serial() << '\n';
    out << "device-type " << unsigned{box.logic().device_type()} << '\n';
    out << "signature " << box.logic().signature() << '\n';
    for (int row = 0; row < LogicDevice::kRows; ++row) {
      const std::string& fuses = box.logic().row(row);
      if (!IsErasedRow(fuses)) out << "row " << row << ' ' << fuses << '\n';
    }
    const std::vector<uint8_t>& flash = box.flash().contents();
    std::string line;
    for (uint32_t offset = 0; offset < FlashMemory::kSize; offset += kFlashLineBytes) {
      bool erased = true;
      // A line is written only if at least one of its bytes differs from 0xFF.
      for (uint32_t i = 0; i < kFlashLineBytes; ++i) erased = erased && flash[offset + i] == 0xFF;
      if (erased) continue;
      char address[9];
      // The address is absolute, kBase plus the offset, as exactly 8 upper-case hex digits, which
      // the loader requires.
      std::snprintf(address, sizeof address, "%08X", FlashMemory::kBase + offset);
      line.assign("flash ").append(address).push_back(' ');
      for (uint32_t i = 0; i < kFlashLineBytes; ++i) {
        line.push_back(kHex[flash[offset + i] >> 4]);
        line.push_back(kHex[flash[offset + i] & 0x0F]);
      }
      out << line << '\n';
    }
    // The end line lets the loader tell a complete file from one cut short.
    out << "end\n";
    out.flush();
    // The stream is checked after the flush so a failed write is seen before the rename; the inner
    // block then closes the file before it is renamed.
    if (!out) {
      error = "cannot write " + temp + ": " + std::strerror(errno);
      std::remove(temp.c_str());
      return false;
    }
  }
  // std::filesystem::rename replaces an existing file on every system (std::rename does not on
  // Windows).
  std::error_code renamed;
  std::filesystem::rename(temp, path, renamed);
  if (renamed) {
    error = "cannot replace " + path + ": " + renamed.message();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool LoadBoxState(Box& box, const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }

  FlashMemory flash;
  LogicDevice logic;
  // These defaults stand when the file has no line for the setting.
  unsigned long loader_version = Box::kDefaultLoaderVersion;
  std::string serial = Box::kDefaultSerial;
  unsigned long device_type = LogicDevice::kDefaultDeviceType;
  bool header_seen = false;
  bool end_seen = false;
  std::string line;
  int line_number = 0;
  std::vector<uint8_t> bytes;

  auto fail = [&](const std::string& why) {
    error = path + ":" + std::to_string(line_number) + ": " + why;
    return false;
  };

  while (std::getline(in, line)) {
    ++line_number;
    if (end_seen) return fail("text after the end line");
    std::istringstream fields(line);
    std::string key, first, second, extra;
    // Missing fields stay empty, and the key checks use that: "serial" followed by two words fails
    // the `second.empty()` test and falls through to "unknown line".
    fields >> key >> first >> second >> extra;
    if (!extra.empty()) return fail("too many fields");
    if (!header_seen) {
      // The first line must be the magic and the format number and nothing else.
      if (key != kMagic || first != std::to_string(kFormat) || !second.empty()) {
        return fail("not a zelvo9-sim state file of format " + std::to_string(kFormat));
      }
      header_seen = true;
    } else if (key == "loader-version" && second.empty()) {
      if (!ParseNumber(first, 0xFFFF, loader_version)) return fail("bad loader version");
    } else if (key == "serial" && second.empty()) {
      if (first.size() != 8 && first.size() != 10) return fail("a serial has 8 or 10 characters");
      serial = first;
    } else if (key == "device-type" && second.empty()) {
      if (!ParseNumber(first, 0xFF, device_type)) return fail("bad device type");
    } else if (key == "signature" && second.empty()) {
      if (!logic.RestoreSignature(first)) return fail("a signature is 120 fuses '0'/'1'");
    } else if (key == "row") {
      unsigned long row = 0;
      if (!ParseNumber(first, LogicDevice::kRows - 1, row)) return fail("bad row number");
      if (!logic.RestoreRow(static_cast<int>(row), second)) {
        return fail("a row is 240 fuses '0'/'1'");
      }
    } else if (key == "flash") {
      unsigned long address = 0;
      if (first.size() != 8 || !ParseNumber(first, 0xFFFFFFFF, address, 16)) {
        return fail("bad flash address");
      }
      if (!ParseHexBytes(second, bytes) || bytes.size() > kFlashLineBytes) {
        return fail("bad flash bytes");
      }
      // The bytes must end at or before kEnd: 32 bytes starting 16 below kEnd are refused.
      if (address < FlashMemory::kBase || address + bytes.size() > FlashMemory::kEnd) {
        return fail("flash bytes outside the flash");
      }
      flash.Store(static_cast<uint32_t>(address), bytes.data(), bytes.size());
    } else if (key == "end" && first.empty()) {
      end_seen = true;
    } else {
      return fail("unknown line");
    }
  }
  // bad() separates a read error from reaching the end of the file, which also ends the loop.
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  if (!end_seen) return fail("the file ends without its end line (cut short?)");

  // The device type is set on the local copy before it replaces the box's logic device.
  logic.set_device_type(static_cast<uint8_t>(device_type));
  box.flash() = flash;
  box.logic() = logic;
  box.set_loader_version(static_cast<uint16_t>(loader_version));
  box.set_serial(serial);
  return true;
}

}  // namespace zelvo::sim
