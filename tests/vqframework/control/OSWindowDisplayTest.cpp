// An OS window on a real X server of the test's own: a click and a key typed by xdotool reach the
// control under the pointer and the focus control, characters beyond ASCII arrive as their UTF-16
// units, the first click after a box clicks whoever took the release of the press held when it opened,
// the window shows exactly what the renderer drew, and the framework's cursors exist.
// The test framework comes before X11's headers, whose macros (Bool, None) would rewrite its names.
#include <gtest/gtest.h>

#include "tests/vqframework/control/OSWindowTestSupport.h"
#include "tests/support/LeakCheckPause.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/vqframework/controlbase/FakeMeasurementRenderer.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "platform/dialogs/ChildProcess.h"
#include "platform/window/Cursors.h"
#include "platform/window/EventLoop.h"
#include "vqframework/control/OSWindow.h"
#include "vqframework/renderer/gdi/GDIRenderContextInfo.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VQ {
namespace {

using namespace std::chrono_literals;
using Platform::FindProgramOnPath;
using Platform::RunChildProcess;

const char* const Title = "VQ OS window display test";

// Pumps the loop until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Platform::PumpEventsWaiting(50);
    }
    return true;
}

// Gives spare keycodes of the server the keysyms while it lives, and takes them back after. xdotool
// maps a keysym that no key has to a spare keycode only for the instant of its press, and the
// window's toolkit looks the keycode up when it reads the event, by when it names nothing again; a
// keysym that some key has is typed with that key.
class LastingKeys {
public:
    LastingKeys(const std::string& displayName, const std::vector<KeySym>& keysyms)
        : m_display(XOpenDisplay(displayName.c_str()))
    {
        if (!m_display)
            return;
        int first = 0, last = 0;
        XDisplayKeycodes(m_display, &first, &last);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(m_display, ::KeyCode(first), last - first + 1, &perCode);
        if (!map)
            return;
        for (int code = last; code >= first && m_codes.size() < keysyms.size(); --code) {
            const KeySym* syms = map + (code - first) * perCode;
            if (std::all_of(syms, syms + perCode, [](KeySym sym) { return sym == NoSymbol; }))
                m_codes.push_back(code);
        }
        XFree(map);
        if (m_codes.size() < keysyms.size())
            return;
        for (size_t i = 0; i < keysyms.size(); ++i) {
            KeySym keysym = keysyms[i];
            XChangeKeyboardMapping(m_display, m_codes[i], 1, &keysym, 1);
        }
        XSync(m_display, False);
        m_mapped = true;
    }
    ~LastingKeys()
    {
        if (!m_display)
            return;
        // The keycodes were spare: they name nothing again, for the tests that follow.
        KeySym nothing = NoSymbol;
        if (m_mapped)
            for (const int code : m_codes)
                XChangeKeyboardMapping(m_display, code, 1, &nothing, 1);
        XCloseDisplay(m_display);
    }
    LastingKeys(const LastingKeys&) = delete;
    LastingKeys& operator=(const LastingKeys&) = delete;

    bool IsMapped() const { return m_mapped; }

private:
    ::Display* m_display;
    std::vector<int> m_codes;
    bool m_mapped = false;
};

// A control that takes presses and gives clicks as any control does, and counts the releases it gets.
class ClickProbe : public Testing::Probe {
public:
    ClickProbe(const RCPtr<LControl>& parent, const StringT<char16_t, char>& name) : Probe(parent, name) {}
    VQRESULT MouseDown(const RCPtr<LMouseButtonParam>& param) override
    {
        (void)Probe::MouseDown(param);
        return LControl::MouseDown(param);
    }
    VQRESULT MouseUp(const RCPtr<LMouseButtonParam>& param) override
    {
        ++releases;
        return LControl::MouseUp(param);
    }
    int32_t releases = 0;
};

class OSWindowDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VQ_USE_TEST_DISPLAY(true, "xdotool", "timeout");

        app.services.measurementRenderer = RCPtr<test::FakeMeasurementRenderer>(new test::FakeMeasurementRenderer());
        Platform::WindowOptions options;
        options.title = Title;
        options.className = Platform::Window::MainWindowClassName;
        options.rect = {40, 40, 200, 100};
        options.visible = true;
        std::string error;
        window = OSWindow::Create(options, &error);
        ASSERT_TRUE(window) << error;
        ASSERT_EQ(S_OK, window->CreateRenderer(LRenderer::GDIPlus));
        root = Testing::PlaceControl<Testing::Probe>({}, u"root", {0, 0, 200, 100}, {Testing::PlainLook()});
        root->received = &received;
        root->log = &painted;
        window->GetRootWindow()->SetRootControl(root);
        root->SetNotFocusable(false);
        window->GetRootWindow()->SetFocusControl(root);
        ASSERT_TRUE(PumpUntil([this] { return !painted.empty(); })) << "the window was never painted";
    }
    void TearDown() override
    {
        if (window)
            window->DestroyWindow();
        if (root)
            root->ReleaseCyclicReferences();
        if (test::GetTestDisplay())
            Platform::PumpEvents();
    }

    // The window's X11 id for xdotool; empty (and a failure) when it has none.
    std::string WindowId()
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window->GetWindowHandle()->GetNativeWindow(), &info)) {
            ADD_FAILURE() << SDL_GetError();
            return {};
        }
        if (info.subsystem != SDL_SYSWM_X11) {
            ADD_FAILURE() << "not an X11 window";
            return {};
        }
        return std::to_string(info.info.x11.window);
    }

    Testing::ControlTestApplication app;
    RCPtr<OSWindow> window;
    RCPtr<Testing::Probe> root;
    Testing::Received received;
    std::vector<std::string> painted;
};

TEST_F(OSWindowDisplayTest, AClickAndAKeyFromTheServerReachTheControls)
{
    const std::string id = WindowId();
    ASSERT_FALSE(id.empty());
    const Platform::ChildProcessResult input =
        RunChildProcess({"timeout", "20", "xdotool", "windowfocus", "--sync", id, "mousemove", "--window", id, "30",
                         "40", "click", "1", "key", "a"});
    ASSERT_EQ(0, input.exitStatus) << input.errors;
    ASSERT_TRUE(PumpUntil([this] {
        return !received.presses.empty() && received.keys.size() >= 2;
    })) << received.presses.size() << " presses, " << received.keys.size() << " keys";
    EXPECT_EQ(1, received.presses[0]);
    EXPECT_EQ(PointT<int32_t>({30, 40}), window->GetRootWindow()->GetCursorPos());
    // The key's press, then its character (its release follows).
    EXPECT_EQ(uint32_t('A'), received.keys[0].GetVirtualKey());
    EXPECT_TRUE(received.keys[0].IsVirtualKeyDown());
    EXPECT_EQ(u'a', received.keys[1].GetCharacter());
}

// A button held on the window when a box opens, released while the box is up: the press ends and clicks
// nothing, and the first full click after the box reaches the control and clicks, once. The release
// may reach the window, or another program's box under the pointer may take the focus and with it the
// release, which the window then never sees: the video system would hold the button for ever and take
// the next press for part of it.
TEST_F(OSWindowDisplayTest, TheFirstClickAfterABoxClicksWhereverThePressHeldWhenItOpenedWasReleased)
{
    const std::string id = WindowId();
    ASSERT_FALSE(id.empty());
    const RCPtr<ClickProbe> button =
        Testing::PlaceControl<ClickProbe>({}, u"button", {0, 0, 200, 100}, {Testing::PlainLook()});
    button->received = &received;
    window->GetRootWindow()->SetRootControl(button);
    // Let go of by the tear-down.
    root->ReleaseCyclicReferences();
    root = button;
    std::vector<std::string> clicks;
    const RCPtr<test::RecordingClient> client(new test::RecordingClient("c", &clicks));
    client->withId = true;
    ASSERT_NE(nullptr, client->Register(RCPtr<LNotificationDistributor>(button.Get()), u"NID_LEFT_CLICK", 0));
    const std::unique_ptr<test::RecordingClient, void (*)(test::RecordingClient*)> unregister(
        client.Get(), [](test::RecordingClient* registered) { registered->UnregisterAll(); });
    // The box of another program, over the window and the pointer, from a connection of the test's own;
    // closing the connection destroys the box.
    const std::unique_ptr<::Display, int (*)(::Display*)> connection(
        XOpenDisplay(test::GetTestDisplay()->Name().c_str()), &XCloseDisplay);
    ::Display* other = connection.get();
    ASSERT_NE(nullptr, other);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const ::Window box = XCreateWindow(other, DefaultRootWindow(other), 0, 0, 400, 300, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    const ::Window windowId = std::stoul(id);
    Platform::Window& native = *window->GetWindowHandle();
    const auto xdotool = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"timeout", "20", "xdotool"});
        const Platform::ChildProcessResult input = RunChildProcess(arguments);
        EXPECT_EQ(0, input.exitStatus) << input.errors;
    };
    const struct {
        const char* what;
        bool boxTakesRelease;
    } Cases[] = {
        {"the window gets the release", false},
        {"a box of another program takes the focus and the release", true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        xdotool({"windowfocus", "--sync", id, "mousemove", "--window", id, "30", "40", "mousedown", "1"});
        ASSERT_TRUE(PumpUntil([&] { return received.presses.size() == 1 && window->IsActive(); }));
        ASSERT_EQ(button.Get(), window->GetRootWindow()->GetCaptureControl().Get());

        // The box's steps, each once the one before has had its effect.
        const struct {
            std::function<bool()> ready;
            std::function<void()> act;
        } Steps[] = {
            {[] { return true; },
             [&] {
                 if (!c.boxTakesRelease)
                     return;
                 XMapRaised(other, box);
                 XSync(other, False);
                 XSetInputFocus(other, box, RevertToParent, CurrentTime);
                 XSync(other, False);
             }},
            // The window hears that it lost the focus; the video system lets go of the pointer then.
            {[&] { return !c.boxTakesRelease || !native.HasInputFocus(); },
             [&] { xdotool({"mouseup", "1"}); }},
            {[&] { return c.boxTakesRelease || (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) == 0; },
             [&] {
                 if (!c.boxTakesRelease)
                     return;
                 // The box goes; the focus goes back to the window it blocked.
                 XUnmapWindow(other, box);
                 XSetInputFocus(other, windowId, RevertToParent, CurrentTime);
                 XSync(other, False);
             }},
            {[&] { return native.HasInputFocus(); }, [] {}},
        };
        size_t step = 0;
        const auto finished = [&] {
            while (step < std::size(Steps) && Steps[step].ready())
                Steps[step++].act();
            return step == std::size(Steps);
        };
        EXPECT_EQ(Platform::DialogLoopEnd::Finished, Platform::RunDialogLoop(&native, finished, {}, 20000));
        ASSERT_EQ(std::size(Steps), step);
        Platform::PumpEvents();
        EXPECT_EQ(nullptr, window->GetRootWindow()->GetCaptureControl().Get()) << "the press is over";
        EXPECT_TRUE(clicks.empty()) << "a release behind the box clicked";

        received.presses.clear();
        button->releases = 0;
        // Far beyond the double-click radius from the press held, however soon it follows: a first click
        // whatever clicks came before, as the video system compares a press with the last one only.
        xdotool({"mousemove", "--window", id, "150", "70", "click", "1"});
        ASSERT_TRUE(PumpUntil([&] { return button->releases != 0; }));
        EXPECT_EQ(std::vector<int32_t>{1}, received.presses) << "the click's press reached the control";
        EXPECT_EQ(std::vector<std::string>{"c:NID_LEFT_CLICK"}, clicks);
        clicks.clear();
        received.presses.clear();
    }
}

TEST_F(OSWindowDisplayTest, CharactersBeyondAsciiArriveAsTheirUtf16Units)
{
    static const struct {
        const char* keysym;
        std::u16string units;
    } Typed[] = {
        {"eacute", u"\u00E9"},
        {"EuroSign", u"\u20AC"},
        {"ssharp", u"\u00DF"},
        // Beyond the first plane: a surrogate pair, high unit first.
        {"U1F600", u"\xD83D\xDE00"},
    };
    const std::string id = WindowId();
    ASSERT_FALSE(id.empty());
    std::vector<KeySym> keysyms;
    std::vector<std::string> command = {"timeout", "20", "xdotool", "windowfocus", "--sync", id, "key"};
    std::u16string expected;
    for (const auto& typed : Typed) {
        keysyms.push_back(XStringToKeysym(typed.keysym));
        ASSERT_NE(KeySym(NoSymbol), keysyms.back()) << typed.keysym;
        command.push_back(typed.keysym);
        expected += typed.units;
    }
    const LastingKeys keys(test::GetTestDisplay()->Name(), keysyms);
    ASSERT_TRUE(keys.IsMapped()) << "the server has no spare keycodes for the keysyms";
    const Platform::ChildProcessResult input = RunChildProcess(command);
    ASSERT_EQ(0, input.exitStatus) << input.errors;
    std::u16string characters;
    const auto collect = [&] {
        characters.clear();
        for (const KeyCode& key : received.keys)
            if (!key.IsEmpty() && key.GetVirtualKey() == 0)
                characters += key.GetCharacter();
        return characters.size() >= expected.size();
    };
    const auto units = [](const std::u16string& text) {
        std::string shown;
        for (const char16_t unit : text) {
            char hex[8];
            std::snprintf(hex, sizeof hex, " %04X", unsigned(unit));
            shown += hex;
        }
        return shown;
    };
    ASSERT_TRUE(PumpUntil(collect)) << "received only" << units(characters);
    EXPECT_EQ(units(expected), units(characters));
}

TEST_F(OSWindowDisplayTest, TheWindowShowsExactlyWhatTheRendererDrew)
{
    ASSERT_EQ(S_OK, window->Redraw());
    auto* context = dynamic_cast<LGDIRenderContextInfo*>(window->GetRenderContext().Get());
    ASSERT_NE(nullptr, context);
    const Platform::PixelView drawn = context->GetCurrentSurface().GetSurface().GetPixels();
    SDL_Surface* shown = SDL_GetWindowSurface(window->GetWindowHandle()->GetNativeWindow());
    ASSERT_NE(nullptr, shown);
    ASSERT_EQ(200, shown->w);
    ASSERT_GE(drawn.width, 200);
    int32_t differing = 0;
    for (int32_t y = 0; y < 100; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(drawn.pixels) +
                                                             y * drawn.stride);
        const auto* to = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch);
        for (int32_t x = 0; x < 200; ++x) {
            uint8_t r = 0, g = 0, b = 0;
            SDL_GetRGB(to[x], shown->format, &r, &g, &b);
            if ((from[x] & 0xFFFFFFu) != (uint32_t(r) << 16 | uint32_t(g) << 8 | b))
                ++differing;
        }
    }
    EXPECT_EQ(0, differing);
    EXPECT_EQ(0xFF808080u, reinterpret_cast<const uint32_t*>(drawn.pixels)[50 * drawn.stride / 4 + 100])
        << "the look's grey is what was drawn";
}

TEST_F(OSWindowDisplayTest, AMaximizedWindowsPlacementKeepsTheRectangleItReturnsTo)
{
    Platform::Window* native = window->GetWindowHandle();
    ASSERT_EQ(S_OK, window->SetWindowRect(60, 70, 200, 100));
    window->Show(OSWindow::ShowMaximized);
    ASSERT_TRUE(native->IsMaximized());
    // The test's server runs no window manager, so the test gives the window its maximised size.
    native->SetClientRect({0, 0, 640, 480});
    ASSERT_EQ((Platform::WindowRect{0, 0, 640, 480}), native->GetClientRect());
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    native->GetBorders(left, top, right, bottom);
    const OSWindow::Placement placement = window->GetPlacement();
    int32_t fields[11];
    std::memcpy(fields, placement.data(), sizeof fields);
    EXPECT_EQ(3, fields[2]) << "shown maximised";
    EXPECT_EQ((std::vector<int32_t>{60 - left, 70 - top, 260 + right, 170 + bottom}),
              std::vector<int32_t>(fields + 7, fields + 11));
}

TEST_F(OSWindowDisplayTest, TheFrameworksCursorsExistAndOneIsCurrent)
{
    const Platform::CursorHandle arrow = Platform::GetCursorById(u"UI_CURSOR_ARROW");
    const Platform::CursorHandle move = Platform::GetCursorById(u"UI_CURSOR_DROP_MOVE");
    const Platform::CursorHandle noDrop = Platform::GetCursorById(u"UI_CURSOR_NO_DROP");
    EXPECT_NE(0u, arrow);
    EXPECT_NE(0u, move);
    EXPECT_NE(0u, noDrop);
    EXPECT_EQ(arrow, Platform::GetCursorById(u"UI_CURSOR_ARROW")) << "made once";
    EXPECT_EQ(0u, Platform::GetCursorById(u"UI_CURSOR_UNKNOWN"));
    const IWindowOSServices::CursorHandle before = window->SetCursor(move);
    EXPECT_EQ(move, window->SetCursor(noDrop));
    EXPECT_EQ(noDrop, window->SetCursor(before));
}

} // namespace
} // namespace VQ
