/*
 * Returns the configured build version and the --version line built from it.
 */
#include "version/version.h"

#include "zelvo_version_config.h"

namespace zelvo {

const char* ProgramVersion() {
  return ZELVO_VERSION_TEXT;
}

std::string VersionLine(const std::string& program) {
  return program + " " + ProgramVersion() + "\n";
}

}  // namespace zelvo
