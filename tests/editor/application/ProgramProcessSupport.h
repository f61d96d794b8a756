// What the tests that start the program as a process share: a private home for it (settings, data
// and runtime folders in a temporary folder, the simulated controller, an in-memory clipboard, X11 as
// the video driver, message boxes recorded), and the close request a window manager's close box sends.
// Include after the test framework: X11's macros (Bool, None) would rewrite its names.
#pragma once

#include "tests/support/DialogScript.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <X11/Xlib.h>

#include <string>

namespace VQ::test {

struct ProgramEnvironment {
    DialogScript dialogs;
    TemporaryFolder folder;
    ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", folder.Path() + "/config"};
    ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", folder.Path() + "/data"};
    ScopedEnvironmentVariable runtimeDir{"XDG_RUNTIME_DIR", folder.Path()};
    ScopedEnvironmentVariable home{"HOME", folder.Path()};
    ScopedEnvironmentVariable midi{"VQ_MIDI_DRIVER", "virtual"};
    ScopedEnvironmentVariable clipboard{"VQ_CLIPBOARD", "memory"};
    ScopedEnvironmentVariable videoDriver{"SDL_VIDEODRIVER", nullptr};
};

// Asks the window to close as a window manager's close button does.
inline bool SendCloseRequest(::Display* display, ::Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

} // namespace VQ::test
