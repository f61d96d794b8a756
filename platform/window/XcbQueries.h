// What the window layer and the dialog tools ask of an X server on connections of their own (xcb),
// where an error, such as a window gone meanwhile, comes back as a missing reply rather than through
// Xlib's process-wide handler, which would end the program.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

struct xcb_connection_t;

namespace VQ::Platform {

// Replies and events are the caller's to free.
struct FreeXcbReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeXcbReply>;

// Connects to the display (null: the one DISPLAY names) and sets root to its screen's root window;
// null when no connection could be made.
xcb_connection_t* ConnectXcb(const char* displayName, uint32_t& root);

// The atoms of the names, asked in one round trip; XCB_ATOM_NONE for any the server did not give.
void InternAtoms(xcb_connection_t* connection, std::span<const char* const> names, std::span<uint32_t* const> atoms);

// The first item of a 32-bit property; none when the window has no such property (or is gone).
std::optional<uint32_t> ReadProperty32(xcb_connection_t* connection, uint32_t window, uint32_t property,
                                       uint32_t type);

// A window manager names a check window on the root, which names itself; one that ended leaves a name
// behind for a window that is gone, or by now another program's. None when the server cannot be asked
// (no connection, or no atom for the check): what that means is the caller's to say.
std::optional<bool> WindowManagerRuns(xcb_connection_t* connection, uint32_t root, uint32_t checkAtom);

} // namespace VQ::Platform
