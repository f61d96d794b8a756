// Start-up to the first presented frame, in-process and with warm caches: the editor with its own
// embedded resources against the floor of any program of its kind, a window of the same size that
// paints one Cairo frame and presents it. Both run on one display: an Xvfb server of the benchmark's
// own where one can be started, else the video system's offscreen driver. The settings, runtime and
// documents folders are temporary ones, so no user file is read or written.
#include "editor/application/Application.h"
#include "platform/window/EventLoop.h"
#include "vqframework/application/MFCFrameworkApp.h"

#include "bench/StartupFloorFrame.h"

#ifdef VQ_BENCH_XVFB
#include "tests/support/XvfbDisplay.h"
#endif
#include "tests/support/TemporaryFolder.h"

#include <SDL.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace VQ {
namespace {

using Clock = std::chrono::steady_clock;

// The display and the folders, made before the video system starts (once per process).
class StartupEnvironment {
public:
    StartupEnvironment()
    {
        const std::string& root = m_folder.Path();
        for (const char* name : {"config", "data", "runtime", "documents"})
            (void)mkdir((root + "/" + name).c_str(), 0700);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (root + "/documents").c_str(), 1);
        // A start-up error box would wait for a user; the script records it instead.
        setenv("VQ_DIALOGS", (root + "/dialogs.txt").c_str(), 1);
#ifdef VQ_BENCH_XVFB
        m_display.emplace();
        if (m_display->IsRunning()) {
            unsetenv("SDL_VIDEODRIVER");
            m_displayName = "Xvfb " + m_display->Name();
        } else {
            m_display.reset();
        }
#endif
        if (m_displayName.empty()) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            m_displayName = "offscreen";
        }
        // With the window layer's own settings, which the floor's window gets too.
        m_videoStarted = Platform::StartVideo(&m_problem);
    }

    bool IsReady() const { return m_videoStarted; }
    const std::string& Problem() const { return m_problem; }
    const std::string& DisplayName() const { return m_displayName; }

private:
    test::TemporaryFolder m_folder;
#ifdef VQ_BENCH_XVFB
    std::optional<test::XvfbDisplay> m_display;
#endif
    std::string m_displayName;
    std::string m_problem;
    bool m_videoStarted = false;
};

StartupEnvironment* g_environment = nullptr;

bool EnvironmentReady(benchmark::State& state)
{
    if (g_environment && g_environment->IsReady()) {
        state.SetLabel(g_environment->DisplayName());
        return true;
    }
    state.SkipWithError(("no display: " + (g_environment ? g_environment->Problem() : std::string())).c_str());
    return false;
}

// Whatever the windows of an iteration queued goes before the next one is timed.
void DrainEvents()
{
    while (Platform::PumpEvents() > 0) {
    }
}

// The floor -------------------------------------------------------------------------------------------

// A window, an image surface, one full frame of fill, frames and text, presented; the window goes
// after the clock stopped, as the editor's teardown does.
void BM_FloorStartupToFirstFrame(benchmark::State& state)
{
    if (!EnvironmentReady(state))
        return;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        SDL_Window* window = SDL_CreateWindow("floor", 0, 0, Bench::FloorWindowWidth, Bench::FloorWindowHeight,
                                              SDL_WINDOW_SHOWN);
        if (!window) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Bench::FloorWindowWidth, Bench::FloorWindowHeight);
        Bench::DrawFloorFrame(surface);
        const bool presented = Bench::PresentFloorFrame(window, surface);
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        cairo_surface_destroy(surface);
        SDL_DestroyWindow(window);
        DrainEvents();
        if (!presented) {
            state.SkipWithError(SDL_GetError());
            return;
        }
    }
}
BENCHMARK(BM_FloorStartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The editor ------------------------------------------------------------------------------------------

// The editor's application class with its loop left out: the sequence reaches it right after the
// main window's first frame was presented, which is where the clock stops.
class StartupBenchApplication : public LApplication {
public:
    static RCPtr<StartupBenchApplication> Create(const RCPtr<LControlFactory>& controlFactory,
                                                 const RCPtr<LStringTable>& frameworkStringTable,
                                                 const String& commandLine)
    {
        std::string line;
        commandLine.ToUTF8(line);
        return RCPtr<StartupBenchApplication>(new StartupBenchApplication(controlFactory, frameworkStringTable, line));
    }

    bool RunSequence() override
    {
        firstFrame = Clock::now();
        reached = GetMainWindow() != nullptr;
        return true;
    }

    static inline Clock::time_point firstFrame;
    static inline bool reached = false;

private:
    using LApplication::LApplication;
};

// The program's whole start: the factory and its embedded resources, the instance check, the
// application object and its Initialize, the main window with its layout, shown and painted. Its
// orderly end follows untimed.
void BM_EditorStartupToFirstFrame(benchmark::State& state)
{
    if (!EnvironmentReady(state))
        return;
    const char* const argv[] = {"rkt4editor"};
    for (auto _ : state) {
        StartupBenchApplication::reached = false;
        int exitCode = 0;
        Clock::time_point start;
        {
            MFCFrameworkApp<StartupBenchApplication> program;
            start = Clock::now();
            exitCode = program.WinMain(1, argv, 0x0409);
        }
        if (exitCode != MFCFrameworkAppCore::ExitNormal || !StartupBenchApplication::reached) {
            state.SkipWithError("the editor did not reach its first frame");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(StartupBenchApplication::firstFrame - start).count());
        DrainEvents();
    }
}
BENCHMARK(BM_EditorStartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace VQ

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        VQ::StartupEnvironment environment;
        VQ::g_environment = &environment;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        VQ::g_environment = nullptr;
        // The video system lets its display go before the display's server stops.
        SDL_Quit();
    }
    return 0;
}
