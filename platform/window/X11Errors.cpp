#include "platform/window/X11Errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

namespace VQ::Platform {

namespace {

std::atomic<XErrorHandler> previousHandler{nullptr};

int OnXError(Display* display, XErrorEvent* error)
{
    // The wake-up is only a nudge: the loop is awake already when its window is gone.
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    const XErrorHandler previous = previousHandler.load();
    return previous ? previous(display, error) : 0;
}

} // namespace

void TolerateWakeUpsOfClosedWindows()
{
    const XErrorHandler previous = XSetErrorHandler(&OnXError);
    // Installed twice, the handler would chain to itself.
    if (previous != &OnXError)
        previousHandler.store(previous);
}

} // namespace VQ::Platform
