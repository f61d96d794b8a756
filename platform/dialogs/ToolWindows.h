// The top-level windows of a dialog tool's process, followed on an X connection of the program's own,
// so that it works before the video system starts and never disturbs that system's connection: each
// is made transient for the window the box blocks where the tool did not do so itself (the window
// manager then keeps it above that window); without a window manager the box takes the keyboard focus
// when it shows, and once the tool's last box has gone the blocked window takes it back (with no
// blocked window, the window that had it before the first box); a BringForward of the blocked window
// brings the box forward with it; and a dialog loop learns whether input came once the boxes had gone.
// Without an X display it does nothing.
#pragma once

#include "platform/window/EventLoop.h"
#include "platform/window/ForeignBoxes.h"

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace VQ::Platform {

class ToolWindows final : public IForeignBox, public IDialogBoxes {
public:
    // blocked: the X window the boxes are transient for and hand the focus back to, 0 for none;
    // blockedId: the program's window they block, 0 for every one. Connects at once: made before the
    // tool starts, it sees every window the tool makes. Made on the loop's thread, it is among the
    // boxes a window's BringForward finds until its end.
    ToolWindows(uint64_t blocked, uint32_t blockedId, bool onLoop);
    // Closes first, when Close has not run.
    ~ToolWindows();
    ToolWindows(const ToolWindows&) = delete;
    ToolWindows& operator=(const ToolWindows&) = delete;

    // The tool's process, whose windows are followed from now on; nothing for -1.
    void Follow(int pid);
    // Takes in what the server has reported, without waiting. Every call leaves nothing read and not
    // taken in, so that the connection's descriptor turns readable when the server reports more.
    void Poll();
    // The connection's descriptor, readable when the server has reported something; -1 without one.
    int Descriptor() const;
    // The tool has ended: without a window manager the window that is to have the keyboard focus takes
    // it back when the box or nothing holds it.
    void Close();

    uint32_t BlockedWindowId() const override { return m_blockedId; }
    bool BringForward() override;
    // Asks the server first, so that every change it made before the input was generated is known.
    // A box minimised by a window manager has not gone; one its tool unmapped has, once the window
    // manager has withdrawn it.
    uint32_t GoneSince() override;

private:
    struct Followed {
        uint32_t window = 0;
        // Its _NET_WM_PID names the tool, or a process the tool started.
        bool tool = false;
        // Mapped at least once: a box, not a toolkit's hidden helper window.
        bool shown = false;
        // Mapped now, as far as the events taken in tell.
        bool mapped = false;
    };

    void TakeEvents();
    void Take(const void* event);
    void Watch(uint32_t window);
    // Reads the window's process id once it has one: the tool's windows are kept, others forgotten.
    void Check(Followed& followed);
    void MakeTransient(uint32_t window);
    void Mapped(uint32_t window);
    // Every box the tool showed has gone (as far as the events taken in tell, and the window manager's
    // state of them); false before the first.
    bool AllGone();
    // Without a window manager: gives the keyboard focus to the window that is to have it once the
    // boxes have gone, when the box or nothing holds it.
    void HandFocusBack();
    Followed* Find(uint32_t window);
    bool IsToolWindow(uint32_t window);
    bool ManagerRuns();
    bool IsViewable(uint32_t window);
    bool IsManaged(uint32_t window);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_blocked;
    uint32_t m_blockedId;
    bool m_registered = false;
    bool m_closed = false;
    bool m_managed = false;
    int m_pid = -1;
    // Counts the maps of the tool's boxes: it changes whenever one shows.
    uint32_t m_shows = 0;
    // The focus went back since a box last showed.
    bool m_handedBack = false;
    // Without a blocked window, the window that had the focus before the first box took it, and how
    // the focus was to revert from it.
    uint32_t m_previousFocus = 0;
    uint8_t m_previousRevert = 0;
    // Top-level windows made since the connection, in the order they were made: the tool's, and others
    // whose process is not known yet.
    std::vector<Followed> m_windows;
    uint32_t m_pidAtom = 0;
    uint32_t m_checkAtom = 0;
    uint32_t m_activeAtom = 0;
    uint32_t m_stateAtom = 0;
};

} // namespace VQ::Platform
