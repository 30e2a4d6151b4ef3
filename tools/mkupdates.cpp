// zelvo9-mkupdates: writes a set of update files of our own (firmware ZV9SWDGD.nnn, logic
// SWDJED20.nnn and SWDJED21.nnn) into a directory, for tests and the demo.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "firmware/update_files.h"
#include "tools/update_images.h"
#include "version/version.h"

namespace {

// --help prints this and exits with 0 only when it is reached, so an invalid option earlier on the
// command line fails first with status 2.
constexpr const char* kUsage =
    "Usage: zelvo9-mkupdates --dir DIR [--firmware N] [--logic N] [options]\n"
    "Writes update files into DIR (created when missing):\n"
    "  --firmware N        ZV9SWDGD.N, a Motorola S-record firmware image (N: 0 to 999)\n"
    "  --logic N           SWDJED20.N and SWDJED21.N, JEDEC fuse maps (N: 0 to 999)\n"
    "Firmware options:\n"
    "  --size BYTES        data bytes, version word included (default 204800)\n"
    "  --record-bytes N    data bytes per record, a multiple of 4 up to 120 (default 32)\n"
    "  --record-type 1|2|3 S1, S2 or S3 data records (default 3)\n"
    "  --address A         where the data start (default 0x01040004)\n"
    "Both:\n"
    "  --crlf              CR LF line ends instead of LF\n"
    "  --help              this text\n"
    "  --version           the program's version\n";

// Accepts decimal or, after a "0x"/"0X" prefix, hexadecimal, and the whole rest of the text must
// be digits. The rest != text test rejects "" and a bare "0x". For example "0x3E7" gives 999 and
// passes a limit of 999, while "1000", "12a" or a value too large for uint64_t returns false.
bool ParseNumber(const char* text, uint64_t limit, uint64_t& value) {
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  const char* end = text + std::strlen(text);
  auto [rest, failure] = std::from_chars(text, end, value, base);
  return failure == std::errc() && rest == end && rest != text && value <= limit;
}

// Status 2 marks bad command-line input, which keeps it apart from the 1 that main returns when
// writing a file fails.
int Fail(const std::string& message) {
  std::fprintf(stderr, "zelvo9-mkupdates: %s\n", message.c_str());
  return 2;
}

// Prints each written path to stdout, so the caller sees every file produced. Errors from
// WriteUpdateFile go to stderr.
bool Write(const std::string& directory, const std::string& name, const std::string& text) {
  std::string error;
  if (!zelvo::tools::WriteUpdateFile(directory, name, text, &error)) {
    std::fprintf(stderr, "zelvo9-mkupdates: %s\n", error.c_str());
    return false;
  }
  std::printf("%s/%s\n", directory.c_str(), name.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory;
  bool firmware = false;
  bool logic = false;
  uint16_t logicVersion = 0;
  bool crlf = false;
  zelvo::tools::FirmwareImageOptions options;

  // Flags without a value are handled first. Every other option takes the next argument as its
  // value, so an unknown option is only reported after its supposed value has been consumed.
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--version") {
      std::fputs(zelvo::VersionLine("zelvo9-mkupdates").c_str(), stdout);
      return 0;
    }
    if (option == "--crlf") {
      crlf = true;
      continue;
    }
    // A trailing unknown option, or a known one with no value, ends up here.
    if (i + 1 >= argc) return Fail("unknown option or missing value: " + option);
    const char* value = argv[++i];
    uint64_t number = 0;
    if (option == "--dir") {
      directory = value;
    } else if (option == "--firmware" || option == "--logic") {
      // When an option is given twice, the later value wins.
      if (!ParseNumber(value, 999, number)) return Fail(option + " needs a version from 0 to 999");
      if (option == "--firmware") {
        firmware = true;
        options.version = static_cast<uint16_t>(number);
      } else {
        logic = true;
        logicVersion = static_cast<uint16_t>(number);
      }
    } else if (option == "--size" || option == "--record-bytes") {
      // Both options share only the kMaxFirmwareBytes upper bound here. The other record-bytes
      // limits named in the usage text are not checked in this function.
      if (!ParseNumber(value, zelvo::tools::kMaxFirmwareBytes, number)) {
        return Fail(option + " needs a number");
      }
      (option == "--size" ? options.size : options.record_bytes) = static_cast<size_t>(number);
    } else if (option == "--record-type") {
      // Only the length is checked, so any single character such as '7' is stored and passed on
      // unchanged.
      if (std::strlen(value) != 1) return Fail("--record-type needs 1, 2 or 3");
      options.record_type = value[0];
    } else if (option == "--address") {
      if (!ParseNumber(value, 0xFFFFFFFFu, number)) return Fail("--address needs a 32-bit number");
      options.address = static_cast<uint32_t>(number);
    } else {
      return Fail("unknown option: " + option);
    }
  }
  if (directory.empty()) return Fail("--dir is required (see --help)");
  if (!firmware && !logic) return Fail("nothing to write: give --firmware and/or --logic");

  // Applied after the loop, so --crlf may appear anywhere on the command line.
  options.crlf = crlf;
  if (firmware) {
    std::string error;
    auto image = zelvo::tools::MakeFirmwareImage(options, &error);
    if (!image) return Fail(error);
    if (!Write(directory, zelvo::tools::UpdateFileName(zelvo::kFirmwareStem, options.version),
               image->text)) {
      return 1;
    }
  }
  if (logic) {
    // Both stems get the same version and line ends. If writing the first file fails, the second
    // is not attempted.
    for (const char* stem : {zelvo::kLogicStem, zelvo::kLogicStemAlt}) {
      auto image = zelvo::tools::MakeLogicImage(stem, logicVersion, crlf);
      if (!Write(directory, zelvo::tools::UpdateFileName(stem, logicVersion), image.text)) return 1;
    }
  }
  return 0;
}
