#pragma once

namespace zelvo::platform::ui {

// Drops the user's input that has reached the program but has not been handled yet: mouse button
// presses and releases, the wheel, keys, touches and requests to close a window. Pointer motion
// and everything else stays queued. A dialog window calls it when a command ends, so what the
// user did while the command ran has no effect afterwards.
void DropQueuedUserInput();

}  // namespace zelvo::platform::ui
