#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::bench {

// The benchmark's command line.
struct BenchOptions {
  std::vector<uint32_t> rates;  // line rates to run at, in order; 115200 and 9600 when none given
  // Firmware data bytes at every rate; when 0, FirmwareBytesFor() chooses by rate.
  size_t firmware_bytes = 0;
  uint32_t processing_ms = 2;           // the simulated loader's time per request
  uint32_t processing_us_per_byte = 8;  // and per flash byte programmed or read
  bool standard = true;                 // run the update record by record
  bool fast = true;                     // run it in blocks
  std::string sim_program;              // the zelvo9-sim program

  // 200 KiB at 38400 baud and above; 16 KiB below, where the line is slow.
  size_t FirmwareBytesFor(uint32_t rate) const {
    if (firmware_bytes != 0) return firmware_bytes;
    return rate >= 38400 ? 200 * 1024 : 16 * 1024;
  }
  bool through_ser2net = false;  // --port ser2net: the link reaches the pty through ser2net
};

enum class BenchParse { kRun, kHelp, kError };

// Parses the arguments after the program name into `options` (which holds the defaults on
// entry). On kError, `error` says what is wrong.
BenchParse ParseBenchOptions(const std::vector<std::string>& args, BenchOptions& options,
                             std::string& error);

std::string BenchUsage();

}  // namespace zelvo::bench
