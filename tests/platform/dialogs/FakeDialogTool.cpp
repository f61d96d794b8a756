// Stands in for the desktop's dialog tool on the test's X server, with zenity's command line: shows one
// box titled by --title, beside a hidden leader window as toolkits make, both naming the process in
// _NET_WM_PID. Like zenity it makes its message boxes transient for the --attach window and its file
// dialog not. Return answers OK (exit 0), Escape cancels (exit 1). With FAKE_TOOL_LINGER naming a pipe,
// the box goes first (destroyed, or unmapped when FAKE_TOOL_LINGER_UNMAPS is set) and the tool ends
// only once a line or the pipe's end can be read there, as a tool may go on a while after its box.
// With FAKE_TOOL_TAKES_FOCUS set it gives its box the keyboard focus itself as it shows it, before any
// other program can ask where the focus is.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void SetProcessId(Display* display, Window window)
{
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
}

} // namespace

int main(int argc, char** argv)
{
    std::string title = "Fake Dialog";
    Window attach = 0;
    bool fileDialog = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--title=", 0) == 0)
            title = argument.substr(8);
        else if (argument.rfind("--attach=", 0) == 0)
            attach = std::strtoul(argument.c_str() + 9, nullptr, 10);
        else if (argument == "--file-selection")
            fileDialog = true;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window root = DefaultRootWindow(display);
    const Window leader = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    SetProcessId(display, leader);
    const Window box = XCreateSimpleWindow(display, root, 300, 200, 240, 120, 0, 0, 0xFFFFFF);
    SetProcessId(display, box);
    XStoreName(display, box, title.c_str());
    if (attach && !fileDialog)
        XSetTransientForHint(display, box, attach);
    XSelectInput(display, box, KeyPressMask);
    const bool takesFocus = std::getenv("FAKE_TOOL_TAKES_FOCUS") != nullptr;
    // No other client's request is carried out in between.
    if (takesFocus)
        XGrabServer(display);
    XMapWindow(display, box);
    if (takesFocus) {
        XSetInputFocus(display, box, RevertToParent, CurrentTime);
        XUngrabServer(display);
    }
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != KeyPress)
            continue;
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key != XK_Return && key != XK_Escape)
            continue;
        if (const char* linger = std::getenv("FAKE_TOOL_LINGER")) {
            if (std::getenv("FAKE_TOOL_LINGER_UNMAPS"))
                XUnmapWindow(display, box);
            else
                XDestroyWindow(display, box);
            XSync(display, False);
            const int pipe = open(linger, O_RDONLY | O_CLOEXEC);
            char line = 0;
            if (pipe >= 0)
                (void)!read(pipe, &line, 1);
        }
        XCloseDisplay(display);
        return key == XK_Return ? 0 : 1;
    }
}
