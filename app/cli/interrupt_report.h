#pragma once

#include <string>

#include "app/session/box_session.h"

namespace zelvo::cli {

// What a run stopped by Ctrl-C says: what was interrupted and the state it leaves the box in,
// from what the session was doing ("interrupted while programming the firmware: the box has no
// valid firmware; run update again").
std::string InterruptedCause(SessionStage stage, const std::string& command);

}  // namespace zelvo::cli
