// The UI thread's message loop over the video system: it waits for events up to the next 33 ms tick,
// hands them to the windows' handlers, paints the windows with pending updates once the queue is
// drained, and runs idle passes in between. Modal windows run the same loop nested; so do dialogs that
// another process or thread shows, without the tick.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace VQ::Platform {

class Window;

// Starts the video system once per process (it is never shut down): the X11 driver unless
// SDL_VIDEODRIVER names another, no quit when the last window closes, double clicks within 500 ms and
// a few pixels, one pixel a pixel. False (with the reason) when it cannot start.
// The first failure names the display it could not open, and why, once on standard error.
bool StartVideo(std::string* error = nullptr);
// The video system was asked to start and could not: no window, and no box that needs the display,
// can be shown.
bool IsVideoUnavailable();
// The video system has started: windows can be made.
bool IsVideoStarted();
// It started while the process had no other thread: its input method read the compose table without
// the stream locks a second thread turns on.
bool WasVideoStartedAlone();

// The period of the loop's tick, which wakes idle processing as a timer message would.
inline constexpr uint32_t LoopTickMs = 33;

struct LoopClient {
    // An idle pass with the count of passes since the last idle-resetting event; true asks for another.
    std::function<bool(int32_t idleCount)> idle;
    // Checked after every event: true leaves the loop.
    std::function<bool()> done;
    // The system asked the program to end (a signal).
    std::function<void()> exitRequested;
    // Asked before each wait: true while the client needs the tick (idle work to repeat, notifications
    // still queued). False lets the loop wait for the next event without a time-out. Without it the
    // loop always ticks.
    std::function<bool()> ticking;
    // Asked before a wait without ticks: milliseconds until the client next needs an idle pass (0 when
    // it is due), or -1 when only an event needs one. The wait ends then and idle passes restart.
    std::function<int32_t()> idleDue;
};

// How long the loop waits for the next event: until the next tick when ticking, else without a
// time-out (-1).
int32_t LoopWaitMs(bool ticking, uint32_t nextTick, uint32_t now);

// Ends the loop's wait so that an idle pass runs soon; any thread. One wake is pending at a time, so
// a burst of calls costs one event. On the loop's own thread it does nothing: the loop's idle passes
// follow whatever that thread is doing, and its tick keeps them coming while notifications are queued.
// Before the video system starts there is no loop to wake.
void WakeLoop();

// Runs until a quit is posted (true, with its code) or done() returns true (false). The quit is taken
// from the queue: a loop that is not the program's last (a modal loop) posts it again for the next.
bool RunEventLoop(const LoopClient& client, int32_t* quitCode = nullptr);

// Handles the events already queued and paints what is pending, without waiting; the number of
// events handled. For tests and benchmarks that drive the loop step by step.
int32_t PumpEvents();
// Like PumpEvents, but waits up to timeoutMs for the first event. Returns when an event was handled.
bool PumpEventsWaiting(int32_t timeoutMs);

// Loop thread. Whether the program was asked to end and the loop has yet to hear of it: a quit, or a
// click on the window's close box while the window is enabled, waits in the queue. What the system has
// for the loop is gathered first, since a signal becomes the quit only then.
bool EndRequestWaiting(uint32_t windowId);

// Ends the loops with the code. Any thread.
void PostQuit(int32_t code);

// Runs the task on the loop's thread, after the events queued before it; any thread. False when it
// could not be queued (no video system, a full queue), and the task is dropped. A task still queued
// when the program ends never runs.
bool PostToLoop(std::function<void()> task);

// Paints every window with a pending update.
void PaintPendingWindows();

// The calling thread is the one that started the video system, which alone may run the loop.
bool IsLoopThread();

enum class DialogLoopEnd {
    // The dialog ended by itself.
    Finished,
    // A quit or the system's request to end the program came: both are posted again for the loop
    // that runs on, and the dialog should end now.
    Quit,
    // The owner was destroyed while the dialog was open, which ends the dialog.
    OwnerGone,
    // The loop's time limit passed first.
    LimitReached,
};

// What the windows whose input a dialog loop takes away still follow.
enum class DialogInput {
    // Nothing, as under a modal window of ours.
    None,
    // The pointer's moves, so that the controls under it keep showing their hover looks; clicks, keys
    // and the wheel are dropped all the same.
    PointerMoves,
};

// The boxes of a dialog that another process shows, as the dialog's loop asks about them.
class IDialogBoxes {
public:
    // Loop thread. 0 while a box is up or none has shown yet; once every box has gone, a number that
    // stays the same until another box shows.
    virtual uint32_t GoneSince() = 0;

protected:
    ~IDialogBoxes() = default;
};

// Runs the loop for a dialog that another process or thread shows, until finished() says it has
// ended (asked after every event). The loop does not tick: it sleeps until an event or the limit
// (limitMs >= 0), so whatever makes finished() true from another thread calls WakeLoop(). The owner's
// input is disabled meanwhile (every window's when there is no owner), as with a modal window of
// ours, and all the windows keep repainting and answering the window manager. A disabled window still
// gets the release of a key or button whose press it took, which clicks nothing: disabling the window
// ended the press. Input and close requests for the disabled windows still queued when the loop ends
// are dropped too (those releases and pointer moves aside). Loop thread only.
// Given the dialog's boxes, input for the disabled windows that the video system hands over once the
// boxes have gone (the user acts while the dialog's process is still ending) is held instead, in its
// place among the other events, and reaches the windows once the loop has returned: not while the
// dialog's caller still waits on the stack for the dialog's answer. Should a box show again, what was
// held is dropped, as input that came while a box was up is. Pointer moves and the releases of presses
// the windows took are not held: they are passed on or dropped as without boxes.
DialogLoopEnd RunDialogLoop(Window* owner, const std::function<bool()>& finished,
                            DialogInput input = DialogInput::None, int32_t limitMs = -1,
                            IDialogBoxes* boxes = nullptr);

} // namespace VQ::Platform
