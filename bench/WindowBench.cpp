// The OS window's two paths to the user, on the video system's offscreen driver (a window surface in
// memory, no X server): a button event from the queue to the control's notification, and an
// invalidated rectangle to the presented frame, for a small rectangle and for the whole window.
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/OSWindow.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/services/ApplicationServices.h"

#include <SDL.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace VQ {
namespace {

const bool g_offscreen = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;

// Counts the presses it receives and the frames it is drawn in.
class CountingControl : public LControl {
public:
    CountingControl() : LControl({}, StringT<char16_t, char>(u"bench")) {}
    VQRESULT MouseDown(const RCPtr<LMouseButtonParam>&) override
    {
        ++presses;
        return S_OK;
    }
    void HitTest(RCPtr<LControl>& hit, const PointT<int32_t>& point, bool, PointT<int32_t>& hitPoint,
                 int32_t&) override
    {
        hit = this;
        hitPoint = point;
    }
    int64_t presses = 0;
};

struct BenchWindow {
    BenchWindow()
    {
        Platform::WindowOptions options;
        options.rect = {0, 0, 1200, 550};
        window = OSWindow::Create(options);
        if (!window || Failed(window->CreateRenderer(LRenderer::GDIPlus)))
            return;
        control = RCPtr<CountingControl>(new CountingControl());
        control->SetRect({0, 0}, {1200, 550});
        window->GetRootWindow()->SetRootControl(control);
        window->GetWindowHandle()->SetHasFocus(true);
        while (Platform::PumpEvents() > 0) {
        }
    }
    ~BenchWindow()
    {
        if (window)
            window->DestroyWindow();
        if (control)
            control->ReleaseCyclicReferences();
    }

    RCPtr<OSWindow> window;
    RCPtr<CountingControl> control;
};

void BM_ButtonEventToControl(benchmark::State& state)
{
    BenchWindow bench;
    if (!g_offscreen || !bench.control) {
        state.SkipWithError("no offscreen window");
        return;
    }
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = bench.window->GetWindowHandle()->GetId();
    press.button.button = SDL_BUTTON_LEFT;
    press.button.clicks = 1;
    press.button.x = 100;
    press.button.y = 100;
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    for (auto _ : state) {
        SDL_PushEvent(&press);
        SDL_PushEvent(&release);
        Platform::PumpEvents();
    }
    state.counters["presses"] = double(bench.control->presses);
}
BENCHMARK(BM_ButtonEventToControl);

void BM_InvalidateToPresentedFrame(benchmark::State& state)
{
    BenchWindow bench;
    if (!g_offscreen || !bench.control) {
        state.SkipWithError("no offscreen window");
        return;
    }
    const auto size = int32_t(state.range(0));
    const RCPtr<LRootWindow> root = bench.window->GetRootWindow();
    for (auto _ : state) {
        root->Invalidate(10, 10, size, size);
        Platform::PumpEvents();
    }
}
// A control's worth and the whole window (clipped to 1200 x 550).
BENCHMARK(BM_InvalidateToPresentedFrame)->Arg(32)->Arg(1200);

} // namespace
} // namespace VQ

BENCHMARK_MAIN();
