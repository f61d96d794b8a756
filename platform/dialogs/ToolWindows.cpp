#include "platform/dialogs/ToolWindows.h"

#include "platform/window/XcbQueries.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace VQ::Platform {

namespace {

// Source 2 is a pager's, which window managers obey at once; an application's may be held back.
constexpr uint32_t ActivationSource = 2;
// The ICCCM's WM_STATE: 0 withdrawn, 1 normal, 3 iconic.
constexpr uint32_t WithdrawnState = 0;

// Nobody's window holds the focus: the keyboard goes nowhere, or to whatever lies under the pointer.
bool IsNobodys(uint32_t holder, uint32_t root)
{
    return holder == XCB_NONE || holder == XCB_INPUT_FOCUS_POINTER_ROOT || holder == root;
}

// The parent of a process, from its status in /proc; 0 when it cannot be read.
uint32_t ParentOf(uint32_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    // The name, in brackets, may hold anything; the state and then the parent follow its end.
    const size_t end = text.rfind(") ");
    if (end == std::string::npos || end + 4 >= text.size())
        return 0;
    uint32_t parent = 0;
    const char* from = text.data() + end + 4;
    return std::from_chars(from, text.data() + text.size(), parent).ec == std::errc() ? parent : 0;
}

// Whether the process is the tool or one the tool started: a tool on the path may be a wrapper that
// runs the program showing the box.
bool IsOfTool(uint32_t pid, int tool)
{
    // Bounded: wrappers nest shallowly, and parents read while process ids are reused could form a loop.
    for (int depth = 0; depth < 8 && pid > 1; ++depth, pid = ParentOf(pid))
        if (pid == uint32_t(tool))
            return true;
    return false;
}

} // namespace

ToolWindows::ToolWindows(uint64_t blocked, uint32_t blockedId, bool onLoop)
    : m_blocked(uint32_t(blocked)), m_blockedId(blockedId)
{
    m_connection = ConnectXcb(nullptr, m_root);
    if (!m_connection)
        return;
    // Every top-level window made, mapped or destroyed from now on.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    const char* const names[] = {"_NET_WM_PID", "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW", "WM_STATE"};
    uint32_t* const atoms[] = {&m_pidAtom, &m_checkAtom, &m_activeAtom, &m_stateAtom};
    // The replies come after the server took the selection: the tool, started next, is seen whole.
    InternAtoms(m_connection, names, atoms);
    m_managed = ManagerRuns();
    // Read before the tool starts: a tool may give its box the focus itself as soon as it shows.
    if (m_blocked == 0 && !m_managed) {
        const XcbReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        if (focus && !IsNobodys(focus->focus, m_root)) {
            m_previousFocus = focus->focus;
            m_previousRevert = focus->revert_to;
        }
    }
    if (onLoop) {
        AddForeignBox(this);
        m_registered = true;
    }
}

ToolWindows::~ToolWindows()
{
    Close();
    if (m_registered)
        RemoveForeignBox(this);
    if (m_connection)
        xcb_disconnect(m_connection);
}

void ToolWindows::Follow(int pid)
{
    if (!m_connection || pid <= 0)
        return;
    m_pid = pid;
    // Windows made before the process was known were waiting for it.
    TakeEvents();
    for (size_t i = 0; i < m_windows.size();) {
        const size_t count = m_windows.size();
        Check(m_windows[i]);
        if (m_windows.size() == count)
            ++i;
    }
    TakeEvents();
}

void ToolWindows::Poll()
{
    if (m_connection)
        TakeEvents();
}

int ToolWindows::Descriptor() const
{
    // xcb reads no more from a broken connection: what is left there keeps its descriptor readable.
    return m_connection && !xcb_connection_has_error(m_connection) ? xcb_get_file_descriptor(m_connection) : -1;
}

void ToolWindows::Close()
{
    if (!m_connection || m_closed)
        return;
    m_closed = true;
    TakeEvents();
    if (m_managed)
        return;
    // The server may not yet have heard that the tool ended: its box may still hold the focus.
    HandFocusBack();
    // Carried out before the connection closes, which the caller may do at once: the server need not
    // read what a closed connection left unread.
    const XcbReply<xcb_get_input_focus_reply_t> done(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

uint32_t ToolWindows::GoneSince()
{
    if (!m_connection)
        return 0;
    // Its reply comes after every event the server sent before it.
    const XcbReply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    TakeEvents();
    const uint32_t since = AllGone() ? m_shows : 0;
    // What came while the window manager's state was read.
    TakeEvents();
    return since;
}

bool ToolWindows::BringForward()
{
    if (!m_connection)
        return false;
    TakeEvents();
    m_managed = ManagerRuns();
    std::vector<uint32_t> boxes;
    for (const Followed& followed : m_windows) {
        // A window manager unmaps a minimised window but keeps its state. Without one only the tool
        // unmaps its windows: one it withdrew stays hidden.
        if (followed.tool && (m_managed ? IsManaged(followed.window) : IsViewable(followed.window)))
            boxes.push_back(followed.window);
    }
    if (boxes.empty())
        return false;
    for (const uint32_t box : boxes) {
        if (m_managed) {
            // The window manager restores, raises and focuses it, and keeps it above the window it is
            // transient for.
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = box;
            message.type = m_activeAtom;
            message.data.data32[0] = ActivationSource;
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_connection, 0, m_root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&message));
        } else {
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(m_connection, box, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
    }
    // Viewable already without a window manager, so it can take the focus now.
    if (!m_managed)
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, boxes.back(), XCB_CURRENT_TIME);
    // Events the replies brought along.
    TakeEvents();
    return true;
}

void ToolWindows::TakeEvents()
{
    // xcb keeps the events that come with a reply: they are taken in here, or nothing would wake a
    // caller that waits on the connection for them. The focus is handed back here too, whose asking
    // may bring more.
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const XcbReply<xcb_generic_event_t> owned(event);
            Take(event);
        }
        if (m_managed || m_handedBack || !AllGone())
            break;
        m_handedBack = true;
        HandFocusBack();
    }
    xcb_flush(m_connection);
}

void ToolWindows::Take(const void* received)
{
    // Errors (type 0) come from windows that went away meanwhile: nothing to do about them.
    const auto* event = static_cast<const xcb_generic_event_t*>(received);
    switch (event->response_type & 0x7F) {
    case XCB_CREATE_NOTIFY: {
        const auto* created = static_cast<const xcb_create_notify_event_t*>(received);
        // Menus and tooltips are not boxes.
        if (created->parent == m_root && !created->override_redirect)
            Watch(created->window);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* changed = static_cast<const xcb_property_notify_event_t*>(received);
        if (changed->atom == m_pidAtom)
            if (Followed* followed = Find(changed->window); followed && !followed->tool)
                Check(*followed);
        break;
    }
    case XCB_MAP_NOTIFY: {
        // Heard both from the root and from the window itself.
        const auto* mapped = static_cast<const xcb_map_notify_event_t*>(received);
        if (Followed* followed = Find(mapped->window); followed && followed->tool && !mapped->override_redirect)
            Mapped(mapped->window);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        // A tool that withdraws its box tells the root so itself as well.
        const auto* unmapped = static_cast<const xcb_unmap_notify_event_t*>(received);
        if (Followed* followed = Find(unmapped->window))
            followed->mapped = false;
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(received);
        std::erase_if(m_windows, [&](const Followed& followed) { return followed.window == destroyed->window; });
        break;
    }
    default:
        break;
    }
}

void ToolWindows::Watch(uint32_t window)
{
    if (Find(window))
        return;
    // Asked before the process id is read: one set later is heard.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
    m_windows.push_back({window});
    Check(m_windows.back());
}

void ToolWindows::Check(Followed& followed)
{
    if (m_pid <= 0)
        return;
    const std::optional<uint32_t> pid = ReadProperty32(m_connection, followed.window, m_pidAtom, XCB_ATOM_CARDINAL);
    if (!pid)
        return;
    const uint32_t window = followed.window;
    if (!IsOfTool(*pid, m_pid)) {
        // Another program's: nothing more is asked about it.
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &none);
        std::erase_if(m_windows, [window](const Followed& other) { return other.window == window; });
        return;
    }
    followed.tool = true;
    MakeTransient(window);
    // Mapped before its process was known: its map came and went unheeded.
    if (IsViewable(window))
        Mapped(window);
}

void ToolWindows::MakeTransient(uint32_t window)
{
    if (m_blocked == 0 ||
        ReadProperty32(m_connection, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).value_or(0) != 0)
        return;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                        1, &m_blocked);
}

void ToolWindows::Mapped(uint32_t window)
{
    Followed* followed = Find(window);
    if (!followed || followed->mapped)
        return;
    followed->mapped = true;
    ++m_shows;
    m_handedBack = false;
    if (followed->shown)
        return;
    followed->shown = true;
    if (m_managed || !IsViewable(window))
        return;
    if (m_blocked == 0) {
        // The user may have moved the focus on while the tool started.
        const XcbReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        if (focus && !IsNobodys(focus->focus, m_root) && !IsToolWindow(focus->focus)) {
            m_previousFocus = focus->focus;
            m_previousRevert = focus->revert_to;
        }
    }
    // Nobody else gives it the focus: without it, keys would go on reaching the window that had them.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
}

bool ToolWindows::AllGone()
{
    if (m_shows == 0)
        return false;
    for (const Followed& followed : m_windows) {
        if (!followed.tool || !followed.shown)
            continue;
        // A window manager unmaps the boxes it minimises, and withdraws those their tool unmapped.
        if (followed.mapped || (m_managed && IsManaged(followed.window)))
            return false;
    }
    return true;
}

void ToolWindows::HandFocusBack()
{
    const uint32_t target = m_blocked != 0 ? m_blocked : m_previousFocus;
    if (m_managed || target == 0)
        return;
    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    const uint32_t holder = focus ? focus->focus : XCB_NONE;
    // The user may have given it to another window meanwhile.
    if (!IsNobodys(holder, m_root) && !IsToolWindow(holder))
        return;
    if (IsViewable(target))
        xcb_set_input_focus(m_connection, m_blocked != 0 ? uint8_t(XCB_INPUT_FOCUS_PARENT) : m_previousRevert, target,
                            XCB_CURRENT_TIME);
}

ToolWindows::Followed* ToolWindows::Find(uint32_t window)
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                    [window](const Followed& followed) { return followed.window == window; });
    return found == m_windows.end() ? nullptr : &*found;
}

// The window or the top-level window it lies in is one of the tool's.
bool ToolWindows::IsToolWindow(uint32_t window)
{
    while (window != XCB_NONE && window != m_root) {
        if (const Followed* followed = Find(window); followed && followed->tool)
            return true;
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return false;
        window = tree->parent;
    }
    return false;
}

// False when the server cannot be asked: its other requests fail then too, so what this steers does
// nothing either way.
bool ToolWindows::ManagerRuns()
{
    return WindowManagerRuns(m_connection, m_root, m_checkAtom).value_or(false);
}

bool ToolWindows::IsViewable(uint32_t window)
{
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool ToolWindows::IsManaged(uint32_t window)
{
    const std::optional<uint32_t> state = ReadProperty32(m_connection, window, m_stateAtom, m_stateAtom);
    return state && *state != WithdrawnState;
}

} // namespace VQ::Platform
