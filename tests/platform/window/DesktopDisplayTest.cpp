// The desktop services on an X server of the test's own: the work area the window manager reserves,
// keys and buttons pressed by xdotool, the pointer moved and read back, the keyboard focus a click gives
// without a window manager, and the cursors by id.
// The test framework comes before X11's headers, whose macros (Bool, None) would rewrite its names.
#include <gtest/gtest.h>

#include "platform/dialogs/ChildProcess.h"
#include "platform/window/Cursors.h"
#include "platform/window/Desktop.h"
#include "platform/window/EventLoop.h"
#include "platform/window/InputTranslation.h"
#include "platform/window/Window.h"

#include "tests/support/IgnoringWindowEvents.h"
#include "tests/support/LeakCheckPause.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/XvfbDisplay.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;

// The size XvfbDisplay gives its screen.
constexpr WindowRect Screen{0, 0, 1024, 768};

// Pumps the loop until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpEventsWaiting(20);
    }
    return true;
}

bool Xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"timeout", "20", "xdotool"});
    const ChildProcessResult result = RunChildProcess(arguments);
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    return result.exitStatus == 0;
}

struct KeyNow {
    bool pressed = false;
    bool toggled = false;
};

KeyNow KeyStateOf(uint32_t virtualKey)
{
    KeyNow state;
    EXPECT_TRUE(GetKeyState(virtualKey, state.pressed, state.toggled)) << virtualKey;
    return state;
}

class DesktopEvents : public test::IgnoringWindowEvents {
public:
    void OnFocusGained() override { focused = true; }
    void OnFocusLost() override { focused = false; }
    void OnButton(const ButtonInput& input) override { presses += input.down ? 1 : 0; }
    void OnKey(const KeyInput& input) override
    {
        if (input.down)
            keys.push_back(input.virtualKey);
    }

    bool focused = false;
    int presses = 0;
    std::vector<uint32_t> keys;
};

class DesktopDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VQ_USE_TEST_DISPLAY(true, "xdotool", "timeout");
    }

    // A window with the keyboard focus, which the server sends the keys to.
    void OpenFocusedWindow()
    {
        std::string error;
        window.reset(Window::Create({"VQ desktop test", "", {40, 40, 200, 100}, true, false, nullptr}, &events, &error));
        ASSERT_TRUE(window) << error;
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window->GetSystemWindowId())}));
        ASSERT_TRUE(PumpUntil([this] { return events.focused; })) << "the window never had the focus";
    }

    void TearDown() override
    {
        window.reset();
        if (test::GetTestDisplay())
            PumpEvents();
    }

    DesktopEvents events;
    std::unique_ptr<Window> window;
};

// Sets the area the window manager reserves nothing of, as a window manager does, and removes it
// again after.
class ReservedWorkArea {
public:
    ReservedWorkArea(const std::string& displayName, const WindowRect& area) : m_display(XOpenDisplay(displayName.c_str()))
    {
        if (!m_display)
            return;
        const long values[4] = {area.x, area.y, area.width, area.height};
        XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_WORKAREA", False),
                        XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(values), 4);
        XSync(m_display, False);
    }
    ~ReservedWorkArea()
    {
        if (!m_display)
            return;
        XDeleteProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_WORKAREA", False));
        XCloseDisplay(m_display);
    }
    ReservedWorkArea(const ReservedWorkArea&) = delete;
    ReservedWorkArea& operator=(const ReservedWorkArea&) = delete;

    bool IsSet() const { return m_display != nullptr; }

private:
    ::Display* m_display;
};

TEST_F(DesktopDisplayTest, AWakeUpSentToAWindowJustClosedDoesNotEndTheProgram)
{
    // The video system's wake-up of a waiting loop, sent from another thread over another connection,
    // can reach the server after the window it names has gone: the server answers BadWindow.
    OpenFocusedWindow();
    const ::Window closed = static_cast<::Window>(window->GetSystemWindowId());
    window.reset();
    PumpEvents();
    ::Display* other = XOpenDisplay(test::GetTestDisplay()->Name().c_str());
    ASSERT_NE(nullptr, other);
    XClientMessageEvent wakeUp{};
    wakeUp.type = ClientMessage;
    wakeUp.window = closed;
    wakeUp.format = 8;
    XSendEvent(other, closed, False, NoEventMask, reinterpret_cast<XEvent*>(&wakeUp));
    // The error comes back with the sync; Xlib's own handler would end the process here.
    XSync(other, False);
    XCloseDisplay(other);
    SUCCEED();
}

TEST_F(DesktopDisplayTest, TheWorkAreaLeavesOutWhatTheWindowManagerReserves)
{
    EXPECT_EQ(Screen, GetWorkArea()) << "nothing reserved: the whole screen";
    const WindowRect reserved{0, 24, 1024, 700};
    {
        const ReservedWorkArea panel(test::GetTestDisplay()->Name(), reserved);
        ASSERT_TRUE(panel.IsSet());
        EXPECT_EQ(reserved, GetWorkArea());
    }
    EXPECT_EQ(Screen, GetWorkArea()) << "the reservation is read afresh";
}

TEST_F(DesktopDisplayTest, ThePointerGoesWhereItIsSent)
{
    for (const auto& point : {std::pair{123, 456}, std::pair{0, 0}, std::pair{1023, 767}, std::pair{500, 1}}) {
        ASSERT_TRUE(SetCursorPos(point.first, point.second));
        const PointerState state = GetPointerState();
        EXPECT_EQ(point.first, state.x);
        EXPECT_EQ(point.second, state.y);
    }
}

TEST_F(DesktopDisplayTest, EachMouseButtonIsItsOwnVirtualKey)
{
    static const struct {
        const char* button;
        uint32_t virtualKey;
    } Buttons[] = {
        {"1", VirtualKey::LeftButton},
        {"3", VirtualKey::RightButton},
        {"2", VirtualKey::MiddleButton},
    };
    const uint32_t all[] = {VirtualKey::LeftButton, VirtualKey::RightButton, VirtualKey::MiddleButton};
    for (const auto& held : Buttons) {
        ASSERT_TRUE(Xdotool({"mousedown", held.button}));
        // The video system learns of the press from the server's events, as the loop handles them.
        ASSERT_TRUE(PumpUntil([&] { return KeyStateOf(held.virtualKey).pressed; })) << "button " << held.button;
        for (const uint32_t key : all)
            EXPECT_EQ(key == held.virtualKey, KeyStateOf(key).pressed) << "button " << held.button << ", key " << key;
        ASSERT_TRUE(Xdotool({"mouseup", held.button}));
        EXPECT_TRUE(PumpUntil([&] { return !KeyStateOf(held.virtualKey).pressed; }))
            << "button " << held.button << " never released";
    }
}

TEST_F(DesktopDisplayTest, KeysHeldAreHeldByBothTheirSidedAndGenericKeys)
{
    ASSERT_NO_FATAL_FAILURE(OpenFocusedWindow());
    ASSERT_TRUE(Xdotool({"keydown", "Shift_L", "keydown", "a", "keydown", "Delete"}));
    ASSERT_TRUE(PumpUntil([] { return KeyStateOf(VirtualKey::Delete).pressed; })) << "the keys never arrived";
    static const struct {
        uint32_t virtualKey;
        bool pressed;
    } Held[] = {
        {'A', true},
        {VirtualKey::Delete, true},
        {VirtualKey::Shift, true},
        {VirtualKey::LeftShift, true},
        {VirtualKey::RightShift, false},
        {VirtualKey::Control, false},
        {'B', false},
        {VirtualKey::Back, false},
        {0x07, false},
    };
    for (const auto& key : Held) {
        const KeyNow state = KeyStateOf(key.virtualKey);
        EXPECT_EQ(key.pressed, state.pressed) << key.virtualKey;
        EXPECT_FALSE(state.toggled) << key.virtualKey;
    }
    ASSERT_TRUE(Xdotool({"keyup", "Delete", "keyup", "a", "keyup", "Shift_L"}));
    ASSERT_TRUE(PumpUntil([] { return !KeyStateOf(VirtualKey::Shift).pressed; })) << "the releases never arrived";
    EXPECT_FALSE(KeyStateOf('A').pressed);
    EXPECT_FALSE(KeyStateOf(VirtualKey::Delete).pressed);
}

TEST_F(DesktopDisplayTest, CapsLockIsOnAfterOnePressAndOffAfterTheNext)
{
    ASSERT_NO_FATAL_FAILURE(OpenFocusedWindow());
    ASSERT_FALSE(KeyStateOf(VirtualKey::Capital).toggled);
    ASSERT_TRUE(Xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(PumpUntil([] { return KeyStateOf(VirtualKey::Capital).toggled; })) << "never on";
    EXPECT_FALSE(KeyStateOf(VirtualKey::NumLock).toggled);
    ASSERT_TRUE(Xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(PumpUntil([] { return !KeyStateOf(VirtualKey::Capital).toggled; })) << "never off again";
}

// A window brought forward while a dialog of its own is open (the dialog it waits on, and any that one
// waits on in turn) gives the keyboard focus to the last of them, which the user then talks to; without a
// window manager nobody else would move the focus.
TEST_F(DesktopDisplayTest, AWindowBroughtForwardGivesTheFocusToTheLastDialogItWaitsOn)
{
    ::Display* server = XOpenDisplay(test::GetTestDisplay()->Name().c_str());
    ASSERT_NE(nullptr, server);
    const std::unique_ptr<::Display, int (*)(::Display*)> closeServer(server, XCloseDisplay);
    const auto focused = [server] {
        ::Window holder = 0;
        int revert = 0;
        XGetInputFocus(server, &holder, &revert);
        return uint64_t(holder);
    };
    test::IgnoringWindowEvents ignoring;
    const auto open = [&](const char* title, Window* owner) {
        std::unique_ptr<Window> made(
            Window::Create({title, "", {60, 60, 160, 90}, true, false, owner}, &ignoring));
        EXPECT_TRUE(made);
        return made;
    };
    for (const int dialogs : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << dialogs << " dialogs");
        std::vector<std::unique_ptr<Window>> chain;
        chain.push_back(open("VQ main", nullptr));
        for (int i = 0; i < dialogs; ++i) {
            chain.push_back(open("VQ dialog", chain.back().get()));
            chain[chain.size() - 2]->SetModalDialog(chain.back().get());
        }
        // Another program's window has the focus.
        const std::unique_ptr<Window> other = open("VQ other", nullptr);
        ASSERT_TRUE(other && chain.back());
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(other->GetSystemWindowId())}));
        ASSERT_EQ(other->GetSystemWindowId(), focused());

        chain.front()->BringForward();
        const uint64_t expected = chain.back()->GetSystemWindowId();
        EXPECT_TRUE(PumpUntil([&] { return focused() == expected; }))
            << "the focus is on " << focused() << ", not on " << expected;
        // Dialogs before their owners.
        while (!chain.empty())
            chain.pop_back();
    }
}

// Without a window manager nobody gives the keyboard to the window the user clicks: the click does, when
// another program's window held the focus, so that the keys typed next reach the window wherever the
// pointer is. Under a window manager the focus is the manager's to give. Whether one runs is asked at
// each click: one may start or end at any time, and one that ended leaves the root naming its check
// window, which is gone or by now another program's.
TEST_F(DesktopDisplayTest, AClickGivesTheWindowTheKeyboardOnlyWhenNoWindowManagerRuns)
{
    ::Display* server = XOpenDisplay(test::GetTestDisplay()->Name().c_str());
    ASSERT_NE(nullptr, server);
    const std::unique_ptr<::Display, int (*)(::Display*)> closeServer(server, XCloseDisplay);
    const ::Window root = DefaultRootWindow(server);
    const Atom checkAtom = XInternAtom(server, "_NET_SUPPORTING_WM_CHECK", False);
    const auto name = [&](::Window on, ::Window check) {
        // Xlib takes 32-bit items as longs.
        const unsigned long item = check;
        XChangeProperty(server, on, checkAtom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&item), 1);
    };
    const auto focused = [server] {
        ::Window holder = 0;
        int revert = 0;
        XGetInputFocus(server, &holder, &revert);
        return holder;
    };
    // However the test ends, the root names no window manager for the tests after it.
    struct Unmark {
        ::Display* server;
        Atom checkAtom;
        ~Unmark()
        {
            XDeleteProperty(server, DefaultRootWindow(server), checkAtom);
            XSync(server, False);
        }
    } unmark{server, checkAtom};
    // Another program's window, away from the test's window.
    const ::Window other = XCreateSimpleWindow(server, root, 600, 400, 100, 100, 0, 0, 0);
    XMapWindow(server, other);
    XSync(server, False);
    ASSERT_NO_FATAL_FAILURE(OpenFocusedWindow());
    const ::Window ours = ::Window(window->GetSystemWindowId());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window->GetNativeWindow(), &info)) << SDL_GetError();
    ::Display* const videoServer = info.info.x11.display;

    const struct {
        const char* manager;
        // Marks the root as the case has it; the check window still to destroy, 0 for none.
        std::function<::Window()> mark;
        bool takesFocus;
    } Cases[] = {
        {"none runs", [] { return ::Window(0); }, true},
        {"one runs: its check window names itself",
         [&] {
             const ::Window check = XCreateSimpleWindow(server, root, -100, -100, 1, 1, 0, 0, 0);
             name(check, check);
             name(root, check);
             return check;
         },
         false},
        {"one ended: its check window is gone",
         [&] {
             const ::Window check = XCreateSimpleWindow(server, root, -100, -100, 1, 1, 0, 0, 0);
             name(check, check);
             name(root, check);
             XDestroyWindow(server, check);
             return ::Window(0);
         },
         true},
        {"one ended: the window named is another program's, naming none",
         [&] {
             name(root, other);
             return ::Window(0);
         },
         true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.manager);
        XDeleteProperty(server, root, checkAtom);
        const ::Window check = c.mark();
        XSetInputFocus(server, other, RevertToParent, CurrentTime);
        XSync(server, False);
        ASSERT_EQ(other, focused());

        const int presses = events.presses;
        ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(ours), "30", "40", "click", "1"}));
        ASSERT_TRUE(PumpUntil([&] { return events.presses > presses; })) << "the click never arrived";
        // What handling the press asked of the server has reached it.
        XSync(videoServer, False);
        if (check)
            XDestroyWindow(server, check);
        if (!c.takesFocus) {
            EXPECT_EQ(other, focused());
            continue;
        }
        EXPECT_EQ(ours, focused()) << "the focus is on " << focused();
        events.keys.clear();
        ASSERT_TRUE(Xdotool({"mousemove", "650", "450", "key", "a"}));
        EXPECT_TRUE(PumpUntil([&] { return !events.keys.empty(); })) << "the key never arrived";
        EXPECT_EQ(std::vector<uint32_t>{'A'}, events.keys);
    }
}

TEST_F(DesktopDisplayTest, EveryCursorWithAShapeHasOneOfItsOwn)
{
    static const char16_t* const Shaped[] = {
        u"UI_CURSOR_ARROW",     u"UI_CURSOR_IBEAM",   u"UI_CURSOR_WAIT",         u"UI_CURSOR_CROSS",
        u"UI_CURSOR_UP_ARROW",  u"UI_CURSOR_SIZE_ALL", u"UI_CURSOR_SIZE_NWSE",   u"UI_CURSOR_SIZE_NESW",
        u"UI_CURSOR_SIZE_WE",   u"UI_CURSOR_SIZE_NS", u"UI_CURSOR_NO_DROP",      u"UI_CURSOR_HAND",
        u"UI_CURSOR_APP_STARTING", u"UI_CURSOR_HELP", u"UI_CURSOR_DROP_MOVE",    u"UI_CURSOR_DROP_COPY",
    };
    std::set<CursorHandle> handles;
    for (const char16_t* id : Shaped) {
        const CursorHandle cursor = GetCursorById(id);
        EXPECT_NE(0u, cursor) << testing::PrintToString(std::u16string(id));
        EXPECT_TRUE(handles.insert(cursor).second) << testing::PrintToString(std::u16string(id)) << " shares a cursor";
        EXPECT_EQ(cursor, GetCursorById(std::u16string(id))) << "made once";
    }
    // Shown in turn, as a window does.
    const CursorHandle before = SetCurrentCursor(GetCursorById(u"UI_CURSOR_DROP_COPY"));
    EXPECT_EQ(GetCursorById(u"UI_CURSOR_DROP_COPY"), SetCurrentCursor(GetCursorById(u"UI_CURSOR_HELP")));
    SetCurrentCursor(before);

    static const char16_t* const Unshaped[] = {
        u"UI_CURSOR_SPLIT_H", u"UI_CURSOR_SPLIT_V",    u"UI_CURSOR_ROTATE", u"UI_CURSOR_MAG",
        u"UI_CURSOR_MAG_PLUS", u"UI_CURSOR_MAG_MINUS", u"ui_cursor_arrow",  u"UI_CURSOR_ARROW ",
        u"",
    };
    for (const char16_t* id : Unshaped)
        EXPECT_EQ(0u, GetCursorById(id)) << testing::PrintToString(std::u16string(id));
}

} // namespace
} // namespace VQ::Platform
