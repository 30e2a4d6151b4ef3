/*
 * Checks that ConnectFailureCause turns a recorded connection failure into text naming its cause.
 * The port index, link result, identity result, open error, open detail and no_box flag of a
 * ConnectFailure together choose which sentence comes back. The loop also checks that only a port
 * that opened and stayed silent gets the "no loader answered" wording.
 */
#include "app/session/connect_failure.h"

#include <gtest/gtest.h>

#include "link/loader_handshake.h"
#include "link/request_exchange.h"
#include "loader/loader_commands.h"
#include "platform/serial/port_names.h"

namespace zelvo {
namespace {

using platform::OpenError;

TEST(ConnectFailure, TheCauseNamesTheDeviceAndWhatToDo) {
  // The text that causes for port index 0 are expected to quote, e.g. "COM1 (<device path>)".
  const std::string device = "COM1 (" + platform::DevicePathForPortName("\\\\.\\COM1") + ")";
  // Builds a ConnectFailure from the fields that steer the cause; open error, detail and no_box
  // default to nothing set.
  auto failure = [](int port_index, int link, int identity, OpenError error = OpenError::kNone,
                    const std::string& detail = "", bool no_box = false) {
    ConnectFailure f;
    f.port_index = port_index;
    f.link_result = link;
    f.identity_result = identity;
    f.open_error = error;
    f.open_detail = detail;
    f.no_box = no_box;
    return f;
  };
  struct Case {
    ConnectFailure failure;
    std::string cause;  // a part of the text
  };
  // Indexes -1 and 19 both fall outside the ports; the same link result -1001 gives the open
  // error's message when one is set and the speed-change text when none is.
  const Case cases[] = {
      {failure(-1, 0, 0), "no port is selected"},
      {failure(19, 0, 0), "no port is selected"},
      {failure(0, -1001, 0, OpenError::kPermission), "dialout group"},
      {failure(0, -1001, 0, OpenError::kBusy), "in use by another program (" + device + ")"},
      {failure(0, -1001, 0, OpenError::kNotFound, "the port does not exist (/dev/x: gone)"),
       "/dev/x: gone"},
      {failure(0, kNoValidReply, 0),
       "the port " + device + " opened, but no ZELVO9 loader answered on it at any speed"},
      {failure(0, kFinalPingFailed, 0),
       "answered on " + device + " and took the new speed, but did not answer at it"},
      {failure(0, -1001, 0), "answer to the speed change was not understood"},
      {failure(0, 0, kLoaderNotReady), "is not in its loader"},
      {failure(0, 0, kBadReply), "identity reply was not understood"},
      {failure(0, 0, kNoValidReply), "stopped answering"},
      {failure(0, 0, 0, OpenError::kNone, "", true), "answered with loader version 0"},
  };
  for (const Case& c : cases) {
    std::string cause = ConnectFailureCause(c.failure);
    // A substring match, so each case pins only the telling part; the whole cause is printed when
    // it fails.
    EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    // Only a port that opened and stayed silent is reported as one where no loader answered.
    EXPECT_EQ(cause.find("no ZELVO9 loader answered") != std::string::npos,
              c.failure.link_result == kNoValidReply && c.failure.port_index == 0)
        << cause;
  }
}

}  // namespace
}  // namespace zelvo
