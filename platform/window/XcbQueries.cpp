/*
 * Small helpers over an XCB connection: open one and find its screen's root window, intern atoms
 * in a batch, read one 32-bit property value, and tell whether a window manager runs by its check
 * window. Requests go out before their replies are awaited.
 */
#include "platform/window/XcbQueries.h"

#include <xcb/xcb.h>

#include <cstring>
#include <vector>

namespace VQ::Platform {

xcb_connection_t* ConnectXcb(const char* displayName, uint32_t& root)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screen);
    xcb_screen_iterator_t screens{};
    if (!xcb_connection_has_error(connection)) {
        screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // The screen number the display name picks chooses the root; a number past the last screen
        // leaves rem at 0 and fails below.
        for (int i = 0; i < screen && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
    }
    // A failed connection leaves screens zero-initialised, so rem is 0 here too.
    if (screens.rem <= 0) {
        // Freed whether or not it connected.
        xcb_disconnect(connection);
        return nullptr;
    }
    root = screens.data->root;
    return connection;
}

void InternAtoms(xcb_connection_t* connection, std::span<const char* const> names, std::span<uint32_t* const> atoms)
{
    // Every request is sent before any reply is read, so all the names cost one round trip.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name));
    for (size_t i = 0; i < cookies.size() && i < atoms.size(); ++i) {
        // A name the server could not intern gives XCB_ATOM_NONE; only as many atoms as both spans
        // hold are filled.
        const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        *atoms[i] = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    }
}

std::optional<uint32_t> ReadProperty32(xcb_connection_t* connection, uint32_t window, uint32_t property,
                                       uint32_t type)
{
    // Asks for one 32-bit unit at offset 0; a missing property, another type or format, or a short
    // value gives nullopt.
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

std::optional<bool> WindowManagerRuns(xcb_connection_t* connection, uint32_t root, uint32_t checkAtom)
{
    if (!connection || checkAtom == XCB_ATOM_NONE || xcb_connection_has_error(connection))
        return std::nullopt;
    const std::optional<uint32_t> check = ReadProperty32(connection, root, checkAtom, XCB_ATOM_WINDOW);
    // The root names a window, and that window's own property must name itself; otherwise false.
    // Nullopt only when nothing can be asked.
    return check && *check != 0 && ReadProperty32(connection, *check, checkAtom, XCB_ATOM_WINDOW) == check;
}

} // namespace VQ::Platform
