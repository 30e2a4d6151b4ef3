// Two names of one device in a port list, through the COM mapping as a POSIX system has it (on
// Windows a COM name is the system's own port and device paths are refused).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/cli/cli_options.h"

namespace zelvo::cli {
namespace {

using Args = std::vector<std::string>;

TEST(CliPortList, TwoNamesOfOneDeviceAreTheSamePortGivenTwice) {
  ::unsetenv("ZELVO_COM2");
  ::unsetenv("ZELVO_COM3");
  const platform::ComPortMap mapping = {{2, "/dev/pts/3"}, {3, "/dev/pts/3"}};
  struct Case {
    Args ports;
    std::string error;
  };
  const Case cases[] = {
      {{"COM2", "/dev/pts/3"}, "port '/dev/pts/3' is given twice: 'COM2' and '/dev/pts/3'"},
      {{"/dev/pts/3", "com2"}, "port 'com2' is given twice"},
      {{"COM2", "COM3"}, "port 'COM3' is given twice"},
      {{"COM1", "/dev/pts/3"}, ""},
      {{"COM2", "/dev/pts/4"}, ""},
  };
  for (const Case& c : cases) {
    std::string error = SamePortTwice(c.ports, mapping);
    if (c.error.empty()) {
      EXPECT_EQ(error, "") << c.ports[0] << " " << c.ports[1];
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  ::setenv("ZELVO_COM2", "/dev/pts/9", 1);
  EXPECT_EQ(SamePortTwice({"COM2", "/dev/pts/3"}, mapping), "") << "ZELVO_COM2 comes first";
  EXPECT_NE(SamePortTwice({"COM2", "/dev/pts/9"}, mapping), "");
  ::unsetenv("ZELVO_COM2");
}

}  // namespace
}  // namespace zelvo::cli
