/*
 * Turns the zelvo9-sim command line into a SimOptions, and then applies it to a Box. Specs() holds
 * one table of every option, each with its value name, help text and a lambda that checks the
 * value and stores it. ParseSimOptions looks each argument up in that table, and SimUsage prints
 * the help from the same table in the same order. The small parsers above the table turn text into
 * numbers, opcodes, probabilities and reply-header modes, and refuse any text they cannot read to
 * its end. ApplySimOptions is the last step and copies the parsed settings into the box.
 */
#include "sim/sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>

namespace zelvo::sim {
namespace {

// Whole text as an unsigned number: decimal, or hexadecimal after 0x.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t& value) {
  // strtoull would skip leading spaces and accept a sign, and it would turn "-1" into a huge
  // value. So those first characters are refused before it runs.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  // errno is cleared so that an ERANGE seen below can only come from this call.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets strtoull pick the base from the prefix, so a leading 0 also means octal: "010"
  // gives 8.
  unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  // Trailing text such as "12x" leaves end short of the string's end and is refused, and max caps
  // the value at the caller's range.
  if (errno != 0 || end != text.c_str() + text.size() || parsed > max) return false;
  value = parsed;
  return true;
}

bool ParseProbability(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  double parsed = std::strtod(text.c_str(), &end);
  // The negated range test also refuses NaN, because every comparison with NaN is false: "nan"
  // parses but fails. "0.5" is taken and "1.5" is not.
  if (end != text.c_str() + text.size() || !(parsed >= 0.0 && parsed <= 1.0)) return false;
  value = parsed;
  return true;
}

// An opcode: one letter ('g'), or a number (0x67, 1).
bool ParseOpcode(const std::string& text, uint8_t& opcode) {
  // A single non-digit character is its own byte value, so "g" gives 0x67. A single digit such as
  // "1" falls through to the number path and gives 1, not '1'.
  if (text.size() == 1 && (text[0] < '0' || text[0] > '9')) {
    opcode = static_cast<uint8_t>(text[0]);
    return true;
  }
  uint64_t value = 0;
  if (!ParseUnsigned(text, 0xFF, value)) return false;
  opcode = static_cast<uint8_t>(value);
  return true;
}

// "N" or "N:OP".
bool ParseReplyFault(const std::string& text, ReplyFault& fault) {
  std::string count = text;
  std::string opcode;
  // The text is split at the first colon, so "3:g" gives count "3" and opcode "g". In "3:g:x" the
  // opcode "g:x" is refused by ParseOpcode.
  size_t colon = text.find(':');
  if (colon != std::string::npos) {
    count = text.substr(0, colon);
    opcode = text.substr(colon + 1);
  }
  uint64_t n = 0;
  // The count takes 0 to 1,000,000 and fits an int without loss.
  if (!ParseUnsigned(count, 1'000'000, n)) return false;
  fault.count = static_cast<int>(n);
  // The opcode is reset so that a repeated option without OP does not keep the opcode of an
  // earlier one.
  fault.opcode = 0;
  // With no opcode text, the input is valid only if no colon was given: "3" passes and "3:" fails.
  return opcode.empty() ? colon == std::string::npos : ParseOpcode(opcode, fault.opcode);
}

// A reply-header behaviour: "echo", "zero", "echo-some", "counter", "random", "constant:HH" or
// "fixed-on-failure[:HH]", HH being the header bits 3 to 7 in hexadecimal (bits 0 to 2 must be 0).
bool ParseReplyHeader(const std::string& text, Faults& faults) {
  // The plain modes must match exactly and are tried first, so "echo:10" falls through to the
  // forms below and is then refused.
  static const std::pair<const char*, ReplyHeader> plain[] = {{"echo", ReplyHeader::kEcho},
                                                              {"zero", ReplyHeader::kZero},
                                                              {"echo-some", ReplyHeader::kEchoSome},
                                                              {"counter", ReplyHeader::kCounter},
                                                              {"random", ReplyHeader::kRandom}};
  for (const auto& [name, mode] : plain) {
    if (text == name) {
      faults.reply_header = mode;
      return true;
    }
  }
  const size_t colon = text.find(':');
  // With no colon, find returns npos and substr takes the whole text as the name.
  const std::string name = text.substr(0, colon);
  // 0x10 is the bits value that fixed-on-failure uses when no :HH is given.
  uint8_t bits = 0x10;
  if (colon != std::string::npos) {
    uint64_t value = 0;
    const std::string hex = text.substr(colon + 1);
    // HH must be exactly two hex digits with the low three bits clear. "D0" gives 0xD0 and is
    // taken; "D1" has bit 0 set and is refused. The "0x" prefix makes ParseUnsigned read HH as
    // hexadecimal.
    if (hex.size() != 2 || !ParseUnsigned("0x" + hex, 0xFF, value) || (value & 0x07) != 0) {
      return false;
    }
    bits = static_cast<uint8_t>(value);
  }
  // constant has no default bits, so it needs the colon. A bare "constant" is refused.
  if (name == "constant" && colon != std::string::npos) {
    faults.reply_header = ReplyHeader::kConstant;
  } else if (name == "fixed-on-failure") {
    faults.reply_header = ReplyHeader::kFixedOnFailure;
  } else {
    return false;
  }
  // This is reached only on success. Every failing path returns before it writes to faults, so a
  // refused value leaves them as they were.
  faults.reply_header_bits = bits;
  return true;
}

// One row of the option table. The help text feeds SimUsage. apply stores the value into
// SimOptions and returns false on a bad value; switches receive an empty string.
struct OptionSpec {
  const char* value_name;  // nullptr for a switch
  const char* help;
  std::function<bool(const std::string&, SimOptions&)> apply;
};

// The random faults are created on the first --random-* option. Any one of them, even
// --random-seed alone, switches them on, and every field it does not set keeps its RandomFaults{}
// default.
RandomFaults& Random(SimOptions& o) {
  if (!o.random) o.random = RandomFaults{};
  return *o.random;
}

// A line rate from 1 to 4,000,000. Zero is refused.
bool Rate(const std::string& v, uint32_t& out) {
  uint64_t n = 0;
  if (!ParseUnsigned(v, 4'000'000, n) || n == 0) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

// A count from 0 to 1,000,000,000, small enough for an int.
bool Count(const std::string& v, int& out) {
  uint64_t n = 0;
  if (!ParseUnsigned(v, 1'000'000'000, n)) return false;
  out = static_cast<int>(n);
  return true;
}

// Any 32-bit address.
bool Address(const std::string& v, uint32_t& out) {
  uint64_t n = 0;
  if (!ParseUnsigned(v, 0xFFFFFFFF, n)) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

const std::vector<std::pair<std::string, OptionSpec>>& Specs() {
  // The table is a function-local static, built once on first use. Its order is the order of the
  // --help listing.
  static const std::vector<std::pair<std::string, OptionSpec>> specs = {
      {"--rate",
       {"R", "rate the loader listens at when the program starts (default 9600)",
        [](const std::string& v, SimOptions& o) { return Rate(v, o.rate); }}},
      {"--pace",
       {nullptr, "send reply bytes at the real line rate (default: at once)",
        [](const std::string&, SimOptions& o) { return o.pace = true; }}},
      {"--processing-ms",
       {"N", "the loader's time per request before it answers",
        [](const std::string& v, SimOptions& o) {
          int n = 0;
          if (!Count(v, n)) return false;
          // Count has already capped n at 1,000,000,000, so the cast to uint32_t cannot wrap.
          o.processing_ms = static_cast<uint32_t>(n);
          return true;
        }}},
      {"--processing-us-per-byte",
       {"N", "with --pace, the loader's further time per flash byte programmed or read (default 8)",
        [](const std::string& v, SimOptions& o) {
          int n = 0;
          if (!Count(v, n)) return false;
          o.processing_us_per_byte = static_cast<uint32_t>(n);
          return true;
        }}},
      {"--state",
       {"FILE", "load the box from FILE if present; save it after changes and on exit",
        [](const std::string& v, SimOptions& o) {
          o.state_file = v;
          // An empty name, as in "--state=", is refused, even though state_file has already been
          // set.
          return !v.empty();
        }}},
      {"--exit-after-requests",
       {"N", "close the pty after N requests, as a pulled adapter would, and exit",
        [](const std::string& v, SimOptions& o) { return Count(v, o.exit_after_requests); }}},
      {"--serial",
       {"TEXT", "serial number, 8 or 10 characters (default 12345678)",
        [](const std::string& v, SimOptions& o) {
          // Only the length is checked; any characters are taken.
          if (v.size() != 8 && v.size() != 10) return false;
          o.serial = v;
          return true;
        }}},
      {"--loader-version",
       {"N", "loader version as reported (default 105; 0 allowed)",
        [](const std::string& v, SimOptions& o) {
          uint64_t n = 0;
          if (!ParseUnsigned(v, 0xFFFF, n)) return false;
          // The value is stored in an optional, so even 0 counts as given and is applied to the
          // box.
          o.loader_version = static_cast<uint16_t>(n);
          return true;
        }}},
      {"--device-type",
       {"N", "logic device type (default 19)",
        [](const std::string& v, SimOptions& o) {
          uint64_t n = 0;
          if (!ParseUnsigned(v, 0xFF, n)) return false;
          o.device_type = static_cast<uint8_t>(n);
          return true;
        }}},
      // Faults of the line and the handshake.
      {"--silent",
       {nullptr, "fault: take in nothing, answer nothing",
        [](const std::string&, SimOptions& o) { return o.faults.silent = true; }}},
      {"--refuse-rate",
       {"R", "fault: never move to rate R; SetSpeed to it confirms the current rate (repeatable)",
        [](const std::string& v, SimOptions& o) {
          uint32_t r = 0;
          if (!Rate(v, r)) return false;
          o.faults.refused_rates.insert(r);
          return true;
        }}},
      {"--confirm-rate",
       {"R", "fault: SetSpeed confirms (and moves to) rate R whatever was asked",
        [](const std::string& v, SimOptions& o) { return Rate(v, o.faults.confirm_rate); }}},
      {"--no-final-ping",
       {nullptr, "fault: leave the first ping after every speed change unanswered",
        [](const std::string&, SimOptions& o) { return o.faults.no_final_ping = true; }}},
      {"--setspeed-reply-len",
       {"N", "fault: SetSpeed reply of N message bytes (6 or 8; 7 is right)",
        [](const std::string& v, SimOptions& o) {
          int n = 0;
          // Any length from 2 to 64 is taken, not just the values named in the help.
          if (!Count(v, n) || n < 2 || n > 64) return false;
          o.faults.setspeed_reply_length = n;
          return true;
        }}},
      {"--reply-header",
       {"MODE",
        "sequence bits and flag of replies: echo (default), zero, echo-some (only 'r', 'd'), "
        "counter (the box's own), constant:HH (always the bits HH, e.g. D0), random, "
        "fixed-on-failure[:HH] (echo, but HH, 10 unless given, on a failure's reply)",
        [](const std::string& v, SimOptions& o) { return ParseReplyHeader(v, o.faults); }}},
      // Faults of any reply; N[:OP] hits the next N replies, of command OP only if given.
      {"--drop-replies",
       {"N[:OP]", "fault: carry out, but never send, the next N replies",
        [](const std::string& v, SimOptions& o) {
          // A repeated option overwrites the earlier count and opcode; it does not add to them.
          return ParseReplyFault(v, o.faults.drop_replies);
        }}},
      {"--corrupt-check",
       {"N[:OP]", "fault: wrong check byte in the next N replies",
        [](const std::string& v, SimOptions& o) {
          return ParseReplyFault(v, o.faults.corrupt_check);
        }}},
      {"--bad-header-length",
       {"N[:OP]", "fault: reply header counting one byte more than the content",
        [](const std::string& v, SimOptions& o) {
          return ParseReplyFault(v, o.faults.header_length_mismatch);
        }}},
      {"--short-reply",
       {"N[:OP]", "fault: reply content one byte short",
        [](const std::string& v, SimOptions& o) {
          return ParseReplyFault(v, o.faults.short_content);
        }}},
      {"--long-reply",
       {"N[:OP]", "fault: reply content one byte long",
        [](const std::string& v, SimOptions& o) {
          return ParseReplyFault(v, o.faults.long_content);
        }}},
      {"--wrong-opcode",
       {"N[:OP]", "fault: reply echoing the wrong opcode",
        [](const std::string& v, SimOptions& o) {
          return ParseReplyFault(v, o.faults.wrong_opcode);
        }}},
      // Faults of the flash.
      {"--erase-fail",
       {"ADDR", "fault: erasing the sector at ADDR fails (repeatable)",
        [](const std::string& v, SimOptions& o) {
          uint32_t a = 0;
          if (!Address(v, a)) return false;
          // Each --erase-fail adds another sector to the set.
          o.faults.failing_erase_sectors.insert(a);
          return true;
        }}},
      {"--program-fail-next",
       {"N", "fault: the next N flash programs fail",
        [](const std::string& v, SimOptions& o) { return Count(v, o.faults.failing_programs); }}},
      {"--program-fail-at",
       {"ADDR", "fault: a flash program covering ADDR fails",
        [](const std::string& v, SimOptions& o) {
          uint32_t a = 0;
          if (!Address(v, a)) return false;
          o.faults.failing_program_at = a;
          return true;
        }}},
      {"--max-transfer",
       {"N", "fault: a loader that programs or reads at most N bytes per request",
        [](const std::string& v, SimOptions& o) {
          // Count stores the value before the zero test, so "0" is written and then refused, which
          // makes the whole parse fail.
          return Count(v, o.faults.max_transfer_bytes) && o.faults.max_transfer_bytes > 0;
        }}},
      {"--keep-block-bytes",
       {"N",
        "fault: a loader that answers a larger flash program with status 0 but programs only "
        "its first N bytes",
        [](const std::string& v, SimOptions& o) {
          return Count(v, o.faults.keeps_block_bytes) && o.faults.keeps_block_bytes > 0;
        }}},
      // Faults of the logic device.
      {"--bad-programmed-row",
       {"R", "fault: row R's programmed-verification image differs",
        [](const std::string& v, SimOptions& o) {
          return Count(v, o.faults.bad_programmed_image_row);
        }}},
      {"--bad-erased-row",
       {"R", "fault: row R's erased-verification image differs",
        [](const std::string& v, SimOptions& o) {
          return Count(v, o.faults.bad_erased_image_row);
        }}},
      {"--bad-signature",
       {nullptr, "fault: the user signature reads back differently",
        [](const std::string&, SimOptions& o) {
          // The assignment yields true, so this switch always succeeds. The other switches work
          // the same way.
          return o.faults.signature_reads_differently = true;
        }}},
      // Faults of the identity and the loader check.
      {"--identity-len",
       {"N", "fault: identity reply cut or padded to N bytes (16, say)",
        [](const std::string& v, SimOptions& o) {
          int n = 0;
          // 1498 is the upper bound this option accepts.
          if (!Count(v, n) || n < 1 || n > 1498) return false;
          o.faults.identity_reply_length = n;
          return true;
        }}},
      {"--identity-letter",
       {"C", "fault: identity reply beginning with C instead of 'd'",
        [](const std::string& v, SimOptions& o) {
          // This shares the opcode syntax, so "d", "0x64" and "100" all give the same letter.
          return ParseOpcode(v, o.faults.identity_letter);
        }}},
      {"--loader-checks-r",
       {"N", "fault: answer the first N loader checks 'r' (box not yet in its loader)",
        [](const std::string& v, SimOptions& o) {
          return Count(v, o.faults.loader_checks_in_setting);
        }}},
      {"--stop-after-requests",
       {"N", "fault: the box dies after N requests (the pty stays open)",
        [](const std::string& v, SimOptions& o) {
          return Count(v, o.faults.stop_after_requests);
        }}},
      // Random faults of the exchange's replies.
      {"--random-seed",
       {"S", "seed of the random faults (default 1)",
        [](const std::string& v, SimOptions& o) {
          uint64_t n = 0;
          if (!ParseUnsigned(v, 0xFFFFFFFF, n)) return false;
          // The seed takes any 32-bit value, 0 included.
          Random(o).seed = static_cast<uint32_t>(n);
          return true;
        }}},
      {"--random-drop",
       {"P", "fault: lose a reply with probability P (0 to 1)",
        [](const std::string& v, SimOptions& o) { return ParseProbability(v, Random(o).drop); }}},
      {"--random-truncate",
       {"P", "fault: cut a reply's frame short with probability P",
        [](const std::string& v, SimOptions& o) {
          return ParseProbability(v, Random(o).truncate);
        }}},
      {"--random-corrupt",
       {"P", "fault: change a byte of a reply's frame with probability P",
        [](const std::string& v, SimOptions& o) {
          return ParseProbability(v, Random(o).corrupt);
        }}},
      {"--random-delay",
       {"P", "fault: send a reply late with probability P",
        [](const std::string& v, SimOptions& o) { return ParseProbability(v, Random(o).delay); }}},
      {"--random-delay-ms",
       {"MS", "how late a delayed reply comes (default 500)",
        [](const std::string& v, SimOptions& o) {
          int n = 0;
          if (!Count(v, n)) return false;
          Random(o).delay_ms = static_cast<uint32_t>(n);
          return true;
        }}},
      {"--random-handshake",
       {nullptr, "let the random faults hit the handshake's replies too",
        [](const std::string&, SimOptions& o) { return Random(o).handshake_too = true; }}},
  };
  return specs;
}

}  // namespace

ParseOutcome ParseSimOptions(const std::vector<std::string>& args, SimOptions& options,
                             std::string& error) {
  // Options are applied in order into the same SimOptions, so for a single-valued field the last
  // one given wins.
  const auto& specs = Specs();
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    size_t equals = name.find('=');
    // Only "--" arguments are split at '='. "-h=1" stays whole and is reported as unknown.
    if (name.starts_with("--") && equals != std::string::npos) {
      // The value may be empty: "--state=" yields a present but empty value.
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    // Help and version return at once, before any later argument is checked. Options already
    // applied stay in options.
    if (name == "--help" || name == "-h") return ParseOutcome::kHelp;
    if (name == "--version") return ParseOutcome::kVersion;
    const OptionSpec* spec = nullptr;
    for (const auto& [option, s] : specs) {
      // The loop has no break, so a name listed twice in the table would resolve to its last
      // entry.
      if (option == name) spec = &s;
    }
    // A positional word such as "run" is reported as an unknown option, because every argument is
    // looked up as a name.
    if (spec == nullptr) {
      error = "unknown option " + name;
      return ParseOutcome::kError;
    }
    if (spec->value_name == nullptr) {
      if (value) {
        error = name + " takes no value";
        return ParseOutcome::kError;
      }
    } else if (!value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value " + spec->value_name;
        return ParseOutcome::kError;
      }
      // The next argument is taken as it is, even if it starts with "--": "--state --pace" sets
      // state_file to "--pace".
      value = args[++i];
    }
    // Switches receive "" here. If an option fails, earlier options remain stored in options.
    if (!spec->apply(value.value_or(""), options)) {
      error = "bad value for " + name + ": '" + value.value_or("") + "'";
      return ParseOutcome::kError;
    }
  }
  return ParseOutcome::kRun;
}

std::string SimUsage() {
  std::string text =
      "Usage: zelvo9-sim [options]\n"
      "A simulated ZELVO9 box on a pseudo-terminal. Prints the host-side device path on its\n"
      "first line, then serves until SIGINT or SIGTERM.\n\n"
      "Options:\n"
      "  --help                      show this text\n"
      "  --version                   show the program's version\n";
  for (const auto& [option, spec] : Specs()) {
    std::string left = "  " + option;
    if (spec.value_name != nullptr) left += std::string(" ") + spec.value_name;
    // Each left column is padded to 30 characters: "  --rate R" is 10 long and gets 20 spaces. A
    // left part of 30 or more gets a line of its own, and its help starts under column 30 on the
    // next line.
    if (left.size() < 30)
      left.resize(30, ' ');
    else
      left += "\n" + std::string(30, ' ');
    text += left + spec.help + "\n";
  }
  text += "\nOP is a command letter (g) or number (0x67). Addresses and numbers take 0x for hex.\n";
  return text;
}

void ApplySimOptions(const SimOptions& options, Box& box) {
  box.set_listen_rate(options.rate);
  box.set_line_timing(options.pace);
  box.SetProcessingMs(options.processing_ms);
  box.SetProcessingUsPerByte(options.processing_us_per_byte);
  // Identity settings that were not given leave the box's current values, such as loaded ones, in
  // place. loader_version and device_type are tested for presence, so a given 0 is applied.
  if (options.serial) box.set_serial(*options.serial);
  if (options.loader_version) box.set_loader_version(*options.loader_version);
  if (options.device_type) box.set_device_type(*options.device_type);
  // The whole Faults value is replaced, not merged with what the box already holds.
  box.faults() = options.faults;
  // Random faults are set only when some --random-* option created them.
  if (options.random) box.SetRandomFaults(*options.random);
}

}  // namespace zelvo::sim
