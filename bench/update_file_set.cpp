/*
 * Writes a firmware S-record file and two logic files, all for the given versions, into a private
 * temporary directory, and records the firmware file's size and data-record count. The first Write
 * makes the directory, and later calls reuse it and write over its files. The destructor removes
 * the directory with everything in it.
 */
#include "bench/update_file_set.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "firmware/update_files.h"
#include "tools/update_images.h"

namespace zelvo::bench {

UpdateFileSet::~UpdateFileSet() {
  // An empty directory_ means Write never made one, so there is nothing to remove. Removal errors
  // are ignored, since a destructor cannot report them.
  if (directory_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

bool UpdateFileSet::Write(uint16_t firmware_version, size_t firmware_bytes, uint16_t logic_version,
                          std::string& error) {
  if (directory_.empty()) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    // Falls back to /tmp when the system's temporary directory cannot be found.
    if (ec) base = "/tmp";
    std::string pattern = (base / "zelvo-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the buffer is passed and then kept as the
    // directory name.
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = "cannot make a directory like " + pattern;
      return false;
    }
    directory_ = pattern;
  }

  tools::FirmwareImageOptions options;
  options.version = firmware_version;
  options.size = firmware_bytes;
  std::optional<tools::FirmwareImage> image = tools::MakeFirmwareImage(options, &error);
  if (!image) return false;
  if (!tools::WriteUpdateFile(directory_, tools::UpdateFileName(kFirmwareStem, firmware_version),
                              image->text, &error)) {
    return false;
  }
  firmware_file_bytes_ = image->text.size();
  // Every line but the S0 header and the end record carries data.
  uint64_t lines = static_cast<uint64_t>(std::count(image->text.begin(), image->text.end(), '\n'));
  // A file of 1002 lines gives 1000 records. Fewer than two lines gives 0 rather than wrapping
  // around.
  firmware_records_ = lines >= 2 ? lines - 2 : 0;

  // Both logic stems get a file of the same version.
  for (const char* stem : {kLogicStem, kLogicStemAlt}) {
    tools::LogicImage logic = tools::MakeLogicImage(stem, logic_version);
    if (!tools::WriteUpdateFile(directory_, tools::UpdateFileName(stem, logic_version), logic.text,
                                &error)) {
      return false;
    }
  }
  return true;
}

}  // namespace zelvo::bench
