#include "app/cli/interrupt_report.h"

namespace zelvo::cli {

// Maps the session stage at the moment of the interrupt to a sentence about the box's state. The
// advice to run `command` again is appended only for stages that leave the box or its logic device
// without a valid image.
std::string InterruptedCause(SessionStage stage, const std::string& command) {
  std::string again = "run " + command + " again";
  switch (stage) {
    case SessionStage::kNone:
      return "interrupted between steps: every step begun had come to its end";
    case SessionStage::kConnecting:
      return "interrupted while connecting: the box is unchanged";
    case SessionStage::kReadingIdentity:
      return "interrupted while reading the box's versions: the box is unchanged";
    case SessionStage::kWritingFirmware:
      return "interrupted while programming the firmware: the box has no valid firmware; " + again;
    case SessionStage::kWritingLogic:
      return "interrupted while programming the logic device: the logic device is not validly "
             "programmed; " +
             again;
    case SessionStage::kVerifying:
      return "interrupted while reading the firmware back: the box is updated, the check is "
             "unfinished";
    case SessionStage::kErasingLogic:
      return "interrupted while erasing the logic device: it is partly erased, the flash is as "
             "before; " +
             again;
    case SessionStage::kErasingFlash:
      return "interrupted while erasing the flash: the logic device is erased and the box has no "
             "valid firmware; " +
             again;
    case SessionStage::kWritingSetup:
      return "interrupted while writing the network setup: the setup record may be incomplete; " +
             again;
    case SessionStage::kStarting:
      return "interrupted while starting the firmware: switch the box off and on to start it";
  }
  // Fallback for a stage value the switch does not list.
  return "interrupted";
}

}  // namespace zelvo::cli
