#pragma once

#include <functional>
#include <string>

#include "platform/files/profile_file.h"

namespace zelvo::shell {

// The application's profile over one run of the program. Every change reads the file afresh and
// writes it back, so entries written meanwhile by somebody else stay. A profile that exists but
// cannot be read (no read permission, an input/output error on a network home directory, too
// many open files) would be written back from an empty copy, losing the recent files and the
// port mapping: so after the first read that fails the user is told once, through `report`, and
// the run leaves the file as it is. A missing file is no failure: it is an empty profile, and
// the first change creates it.
class ProfileStore {
 public:
  using Report = std::function<void(const std::string& text)>;

  ProfileStore(std::string path, Report report);

  const std::string& path() const { return path_; }

  // The profile as the file holds it; an empty one when it cannot be read.
  platform::ProfileFile Read();

  // Reads the profile, lets `change` set its entries and writes it back unless `change` returns
  // false. False when nothing was written: `change` declined, the profile could not be read in
  // this run, or it could not be written (error() then says why).
  bool Update(const std::function<bool(platform::ProfileFile&)>& change);

  // Whether a read of the profile failed in this run, and so it is not written again.
  bool read_failed() const { return read_failed_; }
  // Why the last Update wrote nothing; empty when it wrote the file or `change` declined.
  const std::string& error() const { return error_; }

 private:
  bool Load(platform::ProfileFile& profile);

  std::string path_;
  Report report_;
  bool read_failed_ = false;
  std::string error_;
};

// What the user is told when the profile at `path` cannot be read for `reason`.
std::string UnreadableProfileMessage(const std::string& path, const std::string& reason);

}  // namespace zelvo::shell
