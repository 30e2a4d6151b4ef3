/*
 * Holds the settings document's seven dialog values and moves them between memory, the dialog and
 * a binary file. Serialize always writes the newest schema and reads older ones, where schema 1
 * lacks mask and gateway and schema 2 lacks the trailing word. LoadDocumentFile resets the fields
 * first, so fields a file's schema does not carry keep their defaults; CopySetupValues and
 * ApplySetupValues pass values to and from the dialog, setting the modified flag only when
 * something changed.
 */
#include "app/document/settings_document.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/files/atomic_file.h"

namespace zelvo {
namespace {

// Keeps only the low 16 bits: -1 is stored as FF FF, which reads back as 65535, and 65536 is
// stored as 0.
uint16_t Low16(int64_t value) {
  return static_cast<uint16_t>(value & 0xFFFF);
}

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

}  // namespace

void SettingsDocument::DeleteContents() {
  // The defaults a new document and every load start from.
  speed_index = 0;
  port_index = 0;
  box_ip_address = "0.0.0.0";
  config_host_ip_address = "255.255.255.255";
  config_file_name.clear();
  subnet_mask = "255.255.255.255";
  default_gateway = "255.255.255.255";
  reserved_word = 0;
}

bool SettingsDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(false);
  return true;
}

void SettingsDocument::Serialize(platform::BinaryArchive& archive) {
  if (archive.IsStoring()) {
    archive << kStoredSchema << Low16(speed_index) << Low16(port_index);
    archive << box_ip_address << config_host_ip_address << config_file_name;
    archive << subnet_mask << default_gateway;
    archive << Low16(reserved_word);
    return;
  }
  archive >> schema_number;
  speed_index = archive.ReadUint16();  // zero-extended: FF FF is 65535
  port_index = archive.ReadUint16();
  archive >> box_ip_address >> config_host_ip_address >> config_file_name;
  // Fields that the file's schema predates keep the values DeleteContents gave them before the
  // load.
  if (schema_number > 1) archive >> subnet_mask >> default_gateway;
  if (schema_number > 2) reserved_word = archive.ReadUint16();
  // Anything after the last field of the file's schema is not read.
}

void SettingsDocument::OnSetup(const std::function<bool(SetupValues&)>& run_dialog) {
  SetupValues values = CopySetupValues(*this);
  // A missing callback, or a dialog that returns false, leaves the document untouched.
  if (run_dialog && run_dialog(values)) ApplySetupValues(*this, values);
}

SetupValues CopySetupValues(const SettingsDocument& document) {
  return SetupValues{document.speed_index,      document.port_index,
                     document.box_ip_address,   document.config_host_ip_address,
                     document.config_file_name, document.subnet_mask,
                     document.default_gateway};
}

bool ApplySetupValues(SettingsDocument& document, const SetupValues& values) {
  // Equal values leave the modified flag as it was and return false.
  if (values == CopySetupValues(document)) return false;
  document.SetModifiedFlag();
  document.speed_index = values.speed_index;
  document.port_index = values.port_index;
  document.box_ip_address = values.box_ip_address;
  document.config_host_ip_address = values.config_host_ip_address;
  document.config_file_name = values.config_file_name;
  document.subnet_mask = values.subnet_mask;
  document.default_gateway = values.default_gateway;
  return true;
}

DocumentFileResult LoadDocumentFile(SettingsDocument& document, const std::string& path) {
  struct stat info {};
  // Checked before opening so a missing path or a directory gets its own message.
  if (stat(path.c_str(), &info) != 0) {
    return {false, "Cannot open " + Quoted(path) + ": " + std::strerror(errno) + "."};
  }
  if (!S_ISREG(info.st_mode)) {
    return {false, "Cannot open " + Quoted(path) + ": it is not a file."};
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return {false, "Cannot open " + Quoted(path) + ": " + std::strerror(errno) + "."};
  }

  document.DeleteContents();
  // An empty file loads as the defaults and counts as a successful load.
  if (file.peek() != std::ifstream::traits_type::eof()) {
    try {
      platform::BinaryArchive archive(file);
      document.Serialize(archive);
    } catch (const platform::ArchiveException& error) {
      // Reset again on error so no half-read values are kept.
      document.DeleteContents();
      if (error.cause() == platform::ArchiveException::Cause::kReadFailed) {
        return {false, "Cannot read " + Quoted(path) + "."};
      }
      return {false, kUnexpectedFileFormat};
    }
  } else if (file.bad()) {
    return {false, "Cannot read " + Quoted(path) + "."};
  }
  document.SetModifiedFlag(false);
  return {true, {}};
}

DocumentFileResult SaveDocumentFile(SettingsDocument& document, const std::string& path) {
  // The whole archive is built in memory first, so a serialization error returns before the file
  // on disk is touched.
  std::ostringstream bytes;
  try {
    platform::BinaryArchive archive(bytes);
    document.Serialize(archive);
  } catch (const platform::ArchiveException& error) {
    return {false, "Cannot save " + Quoted(path) + ": " + error.what() + "."};
  }
  if (std::string error = platform::WriteFileAtomically(path, bytes.view()); !error.empty()) {
    return {false, "Cannot save " + Quoted(path) + ": " + error + "."};
  }
  document.SetModifiedFlag(false);
  return {true, {}};
}

}  // namespace zelvo
