// The desktop as a whole rather than one window: its work area, the keyboard's and mouse's state
// outside any event, and the pointer's visibility and position. UI thread only.
#pragma once

#include "platform/window/Window.h"

#include <cstdint>

namespace VQ::Platform {

// The usable area of the primary display in screen pixels (without panels and docks); the whole
// display when the window system reports no usable area; empty when the video system cannot start.
WindowRect GetWorkArea();

// Whether a virtual key (the mouse buttons 1, 2 and 4 included) is held, and for a lock key whether
// it is on: the keyboard as of the events the loop has handled, the buttons as they are now. The
// generic Shift, Control and Menu keys are held while either side is. False when the video system
// cannot start (both then false).
bool GetKeyState(uint32_t virtualKey, bool& pressed, bool& toggled);

// Shows or hides the pointer by a display count, as the system's counter does: shown while the count
// is 0 or more. Returns the new count.
int32_t ShowCursor(bool show);

// Moves the pointer to screen pixels; false when the video system cannot (its offscreen driver
// has no pointer to move).
bool SetCursorPos(int32_t x, int32_t y);

} // namespace VQ::Platform
