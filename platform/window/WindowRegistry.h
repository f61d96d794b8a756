// The windows alive in the process by their video-system id, and the event types the window layer
// posts to its own loop. UI thread only, except the event types, which are fixed once video starts, and
// PushToLoop.
#pragma once

#include <cstdint>
#include <vector>

union SDL_Event;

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

// Queues one of the events above for the loop; any thread. SDL_PushEvent's result. What one thread
// queues so stays in its order, however the loop rearranges the queue.
int PushToLoop(SDL_Event& event);

} // namespace VQ::Platform
