// The places an installed program looks for its update files in (Linux): beside the program,
// <prefix>/share/zelvogdb/updates and the user's data directory, the newest of each stem taken
// across them; ZELVO_UPDATE_DIR instead of them all.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "firmware/update_files.h"
#include "platform/files/exe_dir.h"
#include "tests/support/temp_directory.h"

namespace zelvo {
namespace {

// Sets an environment variable (nullptr: unsets it) and puts the old value back afterwards.
class ScopedVariable {
 public:
  // The old value is copied into a std::string before Set runs, because the pointer getenv
  // returned may not stay valid once the variable changes.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    Set(value);
  }
  // This puts the saved value back, or unsets the variable if it was unset at construction.
  ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const char* value) {
    if (value != nullptr) {
      // The third argument 1 overwrites any value the variable already has.
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  std::string name_;
  // An empty optional means the variable was unset. That keeps "unset" apart from "set to the
  // empty string".
  std::optional<std::string> old_;
};

// kHome is not searched on its own. It is where the user's data directory falls back to when
// XDG_DATA_HOME is unset, empty or relative.
enum class Place { kBeside, kShare, kUserData, kHome };

// An installed program's tree in a temporary directory: <root>/usr/bin is the program's own
// directory, <root>/usr/share/zelvogdb/updates the package's, <root>/data the user's
// XDG_DATA_HOME and <root>/home the user's HOME.
class UpdatePlacesTest : public ::testing::Test {
 protected:
  UpdatePlacesTest() {
    for (Place place : {Place::kBeside, Place::kShare, Place::kUserData, Place::kHome}) {
      std::filesystem::create_directories(Directory(place));
    }
    // Places the program's own directory at <root>/usr/bin, so the first searched place is
    // kBeside.
    platform::SetExecutableDirectoryForTesting(Directory(Place::kBeside));
  }
  // The ScopedVariable members restore the environment after this body runs, in the reverse order
  // of their declaration.
  ~UpdatePlacesTest() override { platform::SetExecutableDirectoryForTesting(""); }

  // Every place ends in '/', so a built path's directory part can be compared with it directly.
  std::string Directory(Place place) const {
    const std::string root = temp_.path().string();
    switch (place) {
      case Place::kBeside:
        return root + "/usr/bin/";
      case Place::kShare:
        return root + "/usr/share/zelvogdb/updates/";
      case Place::kUserData:
        return root + "/data/zelvogdb/updates/";
      case Place::kHome:
        return root + "/home/.local/share/zelvogdb/updates/";
    }
    // Reached only for a value outside the four enumerators.
    return std::string();
  }
  // The directories are created again here, because a test may have removed them or never made
  // them. The temporary ofstream is closed at the end of the statement, so the file is complete
  // before any search.
  void Write(Place place, const std::string& name) const {
    std::filesystem::create_directories(Directory(place));
    std::ofstream(Directory(place) + name) << "S9030000FC\n";
  }

  // temp_ is declared first because members are built in declaration order, and the variables
  // below take their values from temp_.path().
  testing::TempDirectory temp_{"zelvo-places"};
  // ZELVO_UPDATE_DIR is unset, so the three ordinary places are searched.
  ScopedVariable no_update_dir_{"ZELVO_UPDATE_DIR", nullptr};
  // The user's update directory becomes <root>/data/zelvogdb/updates, which matches
  // Directory(Place::kUserData).
  ScopedVariable data_home_{"XDG_DATA_HOME", (temp_.path() / "data").c_str()};
  ScopedVariable home_{"HOME", (temp_.path() / "home").c_str()};
};

TEST_F(UpdatePlacesTest, NewestOfEachStemAcrossThePlacesAndTheFileWhereItWasFound) {
  struct File {
    Place place;
    const char* name;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* stem;
    uint16_t newest;
    Place found_in;
  };
  // When the same version appears in more than one place, the earlier place in the order beside,
  // package, user wins. That is why both tie cases expect the place that comes first in that
  // order, not the one written first.
  const Case cases[] = {
      {"beside the program only",
       {{Place::kBeside, "ZV9SWDGD.105"}},
       kFirmwareStem,
       105,
       Place::kBeside},
      {"the package's only", {{Place::kShare, "ZV9SWDGD.105"}}, kFirmwareStem, 105, Place::kShare},
      {"the user's only",
       {{Place::kUserData, "ZV9SWDGD.105"}},
       kFirmwareStem,
       105,
       Place::kUserData},
      {"the newest across all three",
       {{Place::kBeside, "ZV9SWDGD.100"},
        {Place::kShare, "ZV9SWDGD.120"},
        {Place::kUserData, "ZV9SWDGD.110"}},
       kFirmwareStem,
       120,
       Place::kShare},
      {"the newest in the last place",
       {{Place::kBeside, "ZV9SWDGD.100"}, {Place::kUserData, "ZV9SWDGD.101"}},
       kFirmwareStem,
       101,
       Place::kUserData},
      {"the same version twice: the first place",
       {{Place::kUserData, "ZV9SWDGD.105"}, {Place::kShare, "ZV9SWDGD.105"}},
       kFirmwareStem,
       105,
       Place::kShare},
      {"the same version beside the program and the user's",
       {{Place::kUserData, "ZV9SWDGD.105"}, {Place::kBeside, "ZV9SWDGD.105"}},
       kFirmwareStem,
       105,
       Place::kBeside},
      {"each stem on its own",
       {{Place::kBeside, "SWDJED20.012"},
        {Place::kUserData, "SWDJED21.012"},
        {Place::kShare, "ZV9SWDGD.200"}},
       kLogicStem,
       12,
       Place::kBeside},
      {"nothing anywhere: the program's own directory", {}, kFirmwareStem, 0, Place::kBeside},
  };
  // kHome is neither cleared nor written in this test, so it plays no part here.
  for (const Case& c : cases) {
    // Each case starts from empty places.
    for (Place place : {Place::kBeside, Place::kShare, Place::kUserData}) {
      std::filesystem::remove_all(Directory(place));
      std::filesystem::create_directories(Directory(place));
    }
    for (const File& file : c.files) Write(file.place, file.name);

    EXPECT_EQ(NewestUpdateVersion(c.stem), c.newest) << c.what;
    // When nothing is found, version 7 is asked for instead, because 0 gives no path. The path for
    // a version found nowhere falls back to the program's own directory.
    const uint16_t version = c.newest != 0 ? c.newest : 7;
    const std::string name = UpdateFilePath(c.stem, version);
    // This keeps the path up to and including its last '/'. For example,
    // ".../usr/share/zelvogdb/updates/ZV9SWDGD.120" leaves Directory(Place::kShare).
    EXPECT_EQ(name.substr(0, name.rfind('/') + 1), Directory(c.found_in)) << c.what;
  }
  // The other logic stem is looked up on its own: in the place that holds that file.
  Write(Place::kUserData, "SWDJED21.012");
  // kLogicStemAlt's path follows where that stem's own file lies, whatever kLogicStem found.
  EXPECT_EQ(UpdateFilePath(kLogicStemAlt, 12), Directory(Place::kUserData) + "SWDJED21.012");
}

TEST_F(UpdatePlacesTest, TheUsersDataDirectoryDefaultsToTheOneInHome) {
  Write(Place::kHome, "ZV9SWDGD.130");
  Write(Place::kUserData, "ZV9SWDGD.140");
  // The cast gives the braced list a single element type, const char*, so nullptr and the strings
  // can share it.
  for (const char* data_home : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    ScopedVariable unset("XDG_DATA_HOME", data_home);
    // Unset, empty or relative XDG_DATA_HOME all fall back to HOME/.local/share, so the newer 140
    // in <root>/data is not seen.
    EXPECT_EQ(NewestUpdateVersion(kFirmwareStem), 130) << (data_home ? data_home : "unset");
    EXPECT_EQ(UpdateFilePath(kFirmwareStem, 130), Directory(Place::kHome) + "ZV9SWDGD.130");
  }
  // Once the inner variable goes out of scope, XDG_DATA_HOME points at <root>/data again and 140
  // wins.
  EXPECT_EQ(NewestUpdateVersion(kFirmwareStem), 140);
}

TEST_F(UpdatePlacesTest, UpdateDirReplacesThemAll) {
  // The variable stands in for every place: the newer files elsewhere are not seen.
  platform::SetExecutableDirectoryForTesting("");
  // The trailing '/' matters because the expected paths are own plus the file name.
  const std::string own = (temp_.path() / "own").string() + "/";
  std::filesystem::create_directories(own);
  std::ofstream(own + "ZV9SWDGD.090") << "S9030000FC\n";
  Write(Place::kShare, "ZV9SWDGD.150");
  Write(Place::kUserData, "ZV9SWDGD.160");
  Write(Place::kHome, "ZV9SWDGD.170");
  ScopedVariable update_dir("ZELVO_UPDATE_DIR", own.c_str());
  EXPECT_EQ(NewestUpdateVersion(kFirmwareStem), 90);
  EXPECT_EQ(UpdateFilePath(kFirmwareStem, 90), own + "ZV9SWDGD.090");
  // Version 160 exists only in the user's directory. It is still placed under own, because the
  // variable is the only place.
  EXPECT_EQ(UpdateFilePath(kFirmwareStem, 160), own + "ZV9SWDGD.160");
  // With the variable set, the message names just that one directory.
  EXPECT_EQ(UpdatePlacesText(), own);
}

TEST_F(UpdatePlacesTest, TheMessageNamesEveryPlaceInOrder) {
  // kHome is absent from the message because XDG_DATA_HOME is set by the fixture.
  EXPECT_EQ(UpdatePlacesText(), Directory(Place::kBeside) + ", " + Directory(Place::kShare) +
                                    " or " + Directory(Place::kUserData));
}

}  // namespace
}  // namespace zelvo
