#include "app/shell/profile_store.h"

#include <utility>

namespace zelvo::shell {

std::string UnreadableProfileMessage(const std::string& path, const std::string& reason) {
  return "The settings file " + path + " cannot be read: " + reason +
         ".\nIt is left as it is: the recent files, the window's place, Fast update and the port "
         "mapping are not saved until the program is started again.";
}

ProfileStore::ProfileStore(std::string path, Report report)
    : path_(std::move(path)), report_(std::move(report)) {}

bool ProfileStore::Load(platform::ProfileFile& profile) {
  if (profile.Load()) return true;
  error_ = "it cannot be read: " + profile.error();
  if (!read_failed_) {
    read_failed_ = true;
    if (report_) report_(UnreadableProfileMessage(path_, profile.error()));
  }
  return false;
}

platform::ProfileFile ProfileStore::Read() {
  platform::ProfileFile profile(path_);
  Load(profile);  // empty when it fails
  return profile;
}

bool ProfileStore::Update(const std::function<bool(platform::ProfileFile&)>& change) {
  error_.clear();
  if (path_.empty()) return false;
  // Once a read has failed the run's own copy of the entries may be the empty one: writing it
  // would lose what the file holds.
  if (read_failed_) {
    error_ = "it could not be read";
    return false;
  }
  platform::ProfileFile profile(path_);
  if (!Load(profile)) return false;
  if (!change(profile)) return false;
  if (profile.Save()) return true;
  error_ = profile.error();
  return false;
}

}  // namespace zelvo::shell
