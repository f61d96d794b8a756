// Keeps a late wake-up of the event loop from ending the program on X11.
#pragma once

namespace VQ::Platform {

// Once the video system runs on X11: SDL wakes a waiting event loop by sending an event, from the
// posting thread, to the window the loop waits on. When that window has just been closed the server
// answers BadWindow, which Xlib's default handler turns into the program's exit. Those errors are
// dropped; every other error goes to the handler that was installed before.
void TolerateWakeUpsOfClosedWindows();

} // namespace VQ::Platform
