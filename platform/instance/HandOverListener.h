// The window's half of the hand-over: it carries out what later starts of the program ask of the
// running instance's main window.
#pragma once

#include "platform/instance/HandOver.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace VQ::Platform {

class Window;

// Alive as long as the main window: it listens on a socket of its own, named after the window's class,
// the process and the window, so that every instance with a window can be found however their starts
// and ends interleave. It carries out, on the loop's thread, what later starts ask: "activate" brings
// the window (restored when minimised) and the dialogs it waits on forward and gives the last of them
// the keyboard focus, a command-line record reaches the window's OnCopyData. Each request is
// acknowledged once the loop has handled it; when the window has gone or the program is ending, the
// answer says so and the connection ends. A request whose sender has gone by the time the loop takes it
// (it gave up and may have started elsewhere) is dropped unanswered. Only clients of this user are
// served.
class HandOverListener {
public:
    // Listens for the window; IsListening says whether it could. ending is asked on the loop's thread
    // before each request is carried out: while it answers true (the program is on its way out, or
    // deciding whether to go, or asked to and the loop has yet to hear of it) the window takes none, so
    // that a later start asks the next window or runs on its own. Each request must arrive whole within
    // requestTimeout (at least 1 ms).
    explicit HandOverListener(const Window& window, std::function<bool()> ending = {},
                              std::chrono::milliseconds requestTimeout = HandOverRequestTimeout);
    // Stops listening and removes its socket file, if it is still its own.
    ~HandOverListener();
    HandOverListener(const HandOverListener&) = delete;
    HandOverListener& operator=(const HandOverListener&) = delete;

    bool IsListening() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Removes this user's hand-over sockets of the class whose listener is gone (a connection to it is
// refused); true when a socket of the class is left, whose window may live. For InstanceLock's
// whileAlone: a lock file removed while instances live (a cleaner of the folder) makes a start think it
// is alone, and the live windows must keep their sockets and take the start's command line.
bool RemoveHandOverSockets(std::string_view className);

} // namespace VQ::Platform
