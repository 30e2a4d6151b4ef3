#pragma once

#include <string>

namespace zelvo {

// The version of this build, the same in every program: the project's version, followed by the
// git commit it was built from when the tree is a git checkout ("1.0.0+g1a2b3c4"), and
// ".dirty" when the tree had local changes ("1.0.0+g1a2b3c4.dirty"). A build from a commit
// tagged with the project's version is the bare version ("1.0.0").
const char* ProgramVersion();

// The line that --version prints: the program's name, a blank and ProgramVersion(), with a line
// feed.
std::string VersionLine(const std::string& program);

}  // namespace zelvo
