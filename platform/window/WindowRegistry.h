// The windows alive in the process by their video-system id, and the event types the window layer
// posts to its own loop. UI thread only, except the event types, which are fixed once video starts.
#pragma once

#include <cstdint>
#include <vector>

namespace VQ::Platform {

class Window;

void RegisterWindow(Window* window);
void UnregisterWindow(Window* window);
Window* FindWindow(uint32_t id);
// A copy: handlers may create and destroy windows while the caller walks it.
std::vector<Window*> AllWindows();
// The ids of the windows alive now: a walk that runs handlers looks each one up again by its id, since
// a handler may destroy any window.
std::vector<uint32_t> AllWindowIds();

// A window has a pending update (the wake-up of the loop).
uint32_t PaintEventType();
// A close posted to a window.
uint32_t CloseEventType();
// A quit posted to the loops; its code travels in the event.
uint32_t QuitEventType();
// A wake of the loop from another thread (WakeLoop).
uint32_t WakeEventType();
// A task posted to the loop (PostToLoop); it travels in the event's first data pointer.
uint32_t TaskEventType();

} // namespace VQ::Platform
