#pragma once

// The user's mouse and keyboard as the X server sees them, for window tests: the events are
// queued at the server at once and reach the program only when it next looks at its input
// (unlike wxUIActionSimulator, which waits until they have been handled).

namespace zelvo::test {

// A left click at the screen point (x, y); false without a display or the XTest extension.
bool XClickAt(int x, int y);

// A press and release of the key named `key` as X names it ("Escape", "Return", "F1").
bool XPressKey(const char* key);

}  // namespace zelvo::test
