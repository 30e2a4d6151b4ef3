/*
 * Turns the benchmark's arguments into BenchOptions. Each option takes its value either as
 * "--opt=value" or as the next argument. Values are checked against numeric ranges or fixed word
 * lists, and the first bad argument stops parsing with a message in `error`. Rates from every
 * --rate are gathered in order and replace the incoming rates only after all arguments have been
 * read.
 */
#include "bench/bench_options.h"

#include <algorithm>
#include <charconv>

#include "link/serial_channel.h"
#include "tools/update_images.h"

namespace zelvo::bench {
namespace {

// The firmware sectors end at 0x01100000; a larger image could not be programmed.
constexpr uint64_t kMaxFirmwareBytes = 0x01100000 - tools::kFirmwareDataAddress;

// Accepts only plain decimal digits filling the whole string, at most `limit`. "", " 5", "+5",
// "-1" and "12a" fail, and so does a number too large for uint64_t (from_chars reports it out of
// range); "9600" with limit UINT32_MAX gives true.
bool ParseNumber(const std::string& text, uint64_t limit, uint64_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [rest, failure] = std::from_chars(begin, end, value, 10);
  return failure == std::errc() && rest == end && rest != begin && value <= limit;
}

// Splits at commas and appends each item in order, duplicates kept. An empty item, as in
// "9600,,19200" or a trailing comma, fails the number check, and a value outside SpeedTable fails
// the whole list.
bool AddRates(const std::string& list, std::vector<uint32_t>& rates) {
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    // At the last item comma is npos, so substr takes the rest of the string.
    std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
    uint64_t rate = 0;
    if (!ParseNumber(item, UINT32_MAX, rate)) return false;
    if (std::find(std::begin(SpeedTable), std::end(SpeedTable), rate) == std::end(SpeedTable)) {
      return false;
    }
    rates.push_back(static_cast<uint32_t>(rate));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

std::string BenchUsage() {
  return "Usage: zelvo-bench-update [options]\n"
         "Runs Connect and a full Update (firmware, then logic) of the Update/Setup dialog\n"
         "against zelvo9-sim on a pty, the simulator pacing its replies at the line rate, and\n"
         "compares the Update's wall time with the line time of what crossed the line.\n"
         "  --rate R[,R...]       line rate(s) to run at: 9600, 19200, 38400, 57600 or 115200\n"
         "                        (repeatable; default 115200,9600)\n"
         "  --firmware-bytes N    firmware data bytes, version word included, at every rate\n"
         "                        (default 204800 at 38400 baud and above, 16384 below)\n"
         "  --path P              standard, fast or both (default both): the firmware record\n"
         "                        by record, in blocks, or each in turn on a fresh box\n"
         "  --processing-ms N     the simulated loader's time per request (default 2)\n"
         "  --processing-us-per-byte N  and per flash byte programmed or read (default 8)\n"
         "  --sim PATH            the zelvo9-sim program (default: the one built with this)\n"
         "  --port pty|ser2net    open the simulator's pty directly (default), or reach it\n"
         "                        through ser2net on 127.0.0.1 (rfc2217://)\n"
         "  --help                this text\n"
         "Exit status: 0 when every target is met, 1 when one is missed, 2 for a bad command\n"
         "line or a run that could not be made.\n";
}

BenchParse ParseBenchOptions(const std::vector<std::string>& args, BenchOptions& options,
                             std::string& error) {
  std::vector<uint32_t> rates;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::string value;
    bool has_value = false;
    size_t equals = option.find('=');
    // Only arguments starting with "--" are split, at the first '=': "--sim=/a=b" gives the value
    // "/a=b". An argument without "--" stays whole and is rejected as unknown.
    if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option = option.substr(0, equals);
      has_value = true;
    }
    // "--help" wins even with a value, but only when no earlier argument was already rejected.
    if (option == "--help") return BenchParse::kHelp;
    if (option != "--rate" && option != "--firmware-bytes" && option != "--processing-ms" &&
        option != "--processing-us-per-byte" && option != "--path" && option != "--sim" &&
        option != "--port") {
      error = "unknown option: " + args[i];
      return BenchParse::kError;
    }
    // The next argument is taken as the value even when it looks like an option: "--rate --help"
    // makes "--help" a rate and fails.
    if (!has_value) {
      if (i + 1 >= args.size()) {
        error = option + " needs a value";
        return BenchParse::kError;
      }
      value = args[++i];
    }
    uint64_t number = 0;
    if (option == "--rate") {
      if (!AddRates(value, rates)) {
        error = "--rate takes 9600, 19200, 38400, 57600 or 115200 (or a list of them): " + value;
        return BenchParse::kError;
      }
    } else if (option == "--firmware-bytes") {
      // 0 and 1 are refused, so 0 keeps meaning "choose by rate" in FirmwareBytesFor.
      if (!ParseNumber(value, kMaxFirmwareBytes, number) || number < 2) {
        error = "--firmware-bytes takes 2 to " + std::to_string(kMaxFirmwareBytes) + ": " + value;
        return BenchParse::kError;
      }
      options.firmware_bytes = static_cast<size_t>(number);
    } else if (option == "--processing-ms") {
      if (!ParseNumber(value, 60'000, number)) {
        error = "--processing-ms takes 0 to 60000: " + value;
        return BenchParse::kError;
      }
      options.processing_ms = static_cast<uint32_t>(number);
    } else if (option == "--processing-us-per-byte") {
      if (!ParseNumber(value, 10'000, number)) {
        error = "--processing-us-per-byte takes 0 to 10000: " + value;
        return BenchParse::kError;
      }
      options.processing_us_per_byte = static_cast<uint32_t>(number);
    } else if (option == "--path") {
      if (value != "standard" && value != "fast" && value != "both") {
        error = "--path takes standard, fast or both: " + value;
        return BenchParse::kError;
      }
      // "both" leaves both paths on; each of the other words turns one of them off.
      options.standard = value != "fast";
      options.fast = value != "standard";
    } else if (option == "--port") {
      if (value != "pty" && value != "ser2net") {
        error = "--port takes pty or ser2net: " + value;
        return BenchParse::kError;
      }
      options.through_ser2net = value == "ser2net";
    } else {
      // Only --sim reaches this branch.
      if (value.empty()) {
        error = "--sim needs a path";
        return BenchParse::kError;
      }
      options.sim_program = value;
    }
  }
  // Rates given on the command line replace the incoming ones; otherwise those are kept, and
  // 115200 then 9600 are used when they are empty too.
  if (!rates.empty()) options.rates = rates;
  if (options.rates.empty()) options.rates = {115200, 9600};
  return BenchParse::kRun;
}

}  // namespace zelvo::bench
