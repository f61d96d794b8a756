#include "tests/support/TopLevelWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <atomic>

namespace VQ::test {

namespace {

// A window that closes while it is read answers with an error, which Xlib's default handler would end
// the process on. Errors of the search's connection are passed over; those of other connections go
// on to the handler that was set before.
std::atomic<::Display*> g_searching{nullptr};
std::atomic<XErrorHandler> g_previousHandler{nullptr};

int OnXError(::Display* display, XErrorEvent* error)
{
    if (display == g_searching.load())
        return 0;
    const XErrorHandler previous = g_previousHandler.load();
    return previous ? previous(display, error) : 0;
}

std::string Latin1ToUtf8(const unsigned char* text, size_t length)
{
    std::string utf8;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < 0x80) {
            utf8 += char(text[i]);
        } else {
            utf8 += char(0xC0 | text[i] >> 6);
            utf8 += char(0x80 | (text[i] & 0x3F));
        }
    }
    return utf8;
}

// The test may stop its server while the search's connection is open (to end a dialog that hangs):
// the connection then just fails, where Xlib would end the process.
void KeepRunning(::Display*, void*) {}

bool IsShown(::Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

} // namespace

TopLevelWindows::TopLevelWindows() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    g_searching.store(m_display);
    g_previousHandler.store(XSetErrorHandler(&OnXError));
    XSetIOErrorExitHandler(m_display, &KeepRunning, nullptr);
    m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    // Windows made, mapped or closed wake a search; so do the title changes it asks for as it reads.
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
}

TopLevelWindows::~TopLevelWindows()
{
    if (!m_display)
        return;
    XCloseDisplay(m_display);
    XSetErrorHandler(g_previousHandler.load());
    g_searching.store(nullptr);
}

unsigned long TopLevelWindows::WaitFor(const std::string& title, std::chrono::steady_clock::time_point deadline)
{
    if (!m_display)
        return 0;
    for (;;) {
        if (const ::Window found = FindViewable(title))
            return found;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        if (!XPending(m_display)) {
            pollfd ready{ConnectionNumber(m_display), POLLIN, 0};
            (void)poll(&ready, 1, int(std::min<int64_t>(left.count(), 60000)));
        }
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }
}

// There is no window manager on the test's server to reparent them: the root's children are the
// top-level windows. Each is asked for its property changes before its title is read, so that a title
// set later wakes the search.
unsigned long TopLevelWindows::FindViewable(const std::string& title)
{
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XSelectInput(m_display, children[i], PropertyChangeMask);
        if (Title(children[i]) == title && IsShown(m_display, children[i]))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// Read without Xlib's text conversions, which follow the locale and take its global lock.
std::string TopLevelWindows::Title(unsigned long window)
{
    for (const Atom property : {Atom(m_netWmName), Atom(XA_WM_NAME)}) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(m_display, window, property, 0, 4096, False, AnyPropertyType, &type,
                                              &format, &items, &after, &data);
        std::string text;
        if (status == Success && data && format == 8 && items > 0)
            text = type == XA_STRING ? Latin1ToUtf8(data, items) : std::string(reinterpret_cast<char*>(data), items);
        if (data)
            XFree(data);
        if (!text.empty())
            return text;
    }
    return std::string();
}

} // namespace VQ::test
