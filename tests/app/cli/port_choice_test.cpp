/*
 * Checks ChoosePort: COM7 gives 6 without setting ZELVO_COM1, a device path takes index 0, which
 * PortDevicePath(0) then returns, and unknown names give -1.
 */
#include "app/cli/port_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/connect_failure.h"

namespace zelvo::cli {
namespace {

TEST(CliPortChoice, ADevicePathIsPutUnderCom1) {
  ::unsetenv("ZELVO_COM1");
  EXPECT_EQ(ChoosePort("COM7"), 6);
  EXPECT_EQ(std::getenv("ZELVO_COM1"), nullptr) << "a COM name maps as it always does";
  EXPECT_EQ(ChoosePort("/dev/pts/9"), 0);
  EXPECT_EQ(PortDevicePath(0), "/dev/pts/9");
  EXPECT_EQ(ChoosePort("nonsense"), -1);
  EXPECT_EQ(PortDevicePath(-1), "");
  EXPECT_EQ(PortDevicePath(19), "");
  ::unsetenv("ZELVO_COM1");
}

}  // namespace
}  // namespace zelvo::cli
