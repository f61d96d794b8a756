// An OS window on a real X server of the test's own: a click and a key typed by xdotool reach the
// control under the pointer and the focus control, the window shows exactly what the renderer drew,
// and the framework's cursors exist.
#include "tests/vqframework/control/OSWindowTestSupport.h"
#include "tests/support/LeakCheckPause.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/vqframework/controlbase/FakeMeasurementRenderer.h"
#include "platform/dialogs/ChildProcess.h"
#include "platform/window/Cursors.h"
#include "platform/window/EventLoop.h"
#include "vqframework/control/OSWindow.h"
#include "vqframework/renderer/gdi/GDIRenderContextInfo.h"

// Before the X11 headers, whose macros (None) break it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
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

// The server outlives every test: the video system keeps its connection until the process ends.
std::optional<test::XvfbDisplay>& Display()
{
    static std::optional<test::XvfbDisplay> display;
    return display;
}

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

class OSWindowDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const bool ci = std::getenv("CI") && std::string(std::getenv("CI")) == "true";
        for (const char* tool : {"xdotool", "timeout"})
            if (FindProgramOnPath(tool).empty()) {
                if (ci)
                    FAIL() << tool << " is not installed";
                GTEST_SKIP() << tool << " is not installed";
            }
        if (!Display()) {
            unsetenv("SDL_VIDEODRIVER");
            Display().emplace();
        }
        if (Display()->IsMissing()) {
            if (ci)
                FAIL() << Display()->Problem();
            GTEST_SKIP() << Display()->Problem();
        }
        ASSERT_TRUE(Display()->IsRunning()) << Display()->Problem();

        app.services.measurementRenderer = RCPtr<test::FakeMeasurementRenderer>(new test::FakeMeasurementRenderer());
        Platform::WindowOptions options;
        options.title = Title;
        options.className = Platform::Window::MainWindowClassName;
        options.rect = {40, 40, 200, 100};
        options.visible = true;
        std::string error;
        {
            // The video system's start keeps blocks of the desktop bus library for the process.
            test::LeakCheckPause pause;
            (void)Platform::StartVideo();
        }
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
        if (Display() && Display()->IsRunning())
            Platform::PumpEvents();
    }

    Testing::ControlTestApplication app;
    RCPtr<OSWindow> window;
    RCPtr<Testing::Probe> root;
    Testing::Received received;
    std::vector<std::string> painted;
};

TEST_F(OSWindowDisplayTest, AClickAndAKeyFromTheServerReachTheControls)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window->GetWindowHandle()->GetNativeWindow(), &info)) << SDL_GetError();
    ASSERT_EQ(SDL_SYSWM_X11, info.subsystem);
    const std::string id = std::to_string(info.info.x11.window);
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
