// An OS window on a real X server of the test's own: a click and a key typed by xdotool reach the
// control under the pointer and the focus control, characters beyond ASCII arrive as their UTF-16
// units, the window shows exactly what the renderer drew, and the framework's cursors exist.
// The test framework comes before X11's headers, whose macros (Bool, None) would rewrite its names.
#include <gtest/gtest.h>

#include "tests/vqframework/control/OSWindowTestSupport.h"
#include "tests/support/LeakCheckPause.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/vqframework/controlbase/FakeMeasurementRenderer.h"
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
