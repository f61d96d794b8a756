// The program's whole start in one process, as its entry runs it: the editor's application class, the
// program's own skins, string tables and images, windows on the video system's offscreen driver, to
// the main window's first presented frame, then the exit request and the orderly end. The start reads
// the skins and readies the first frame's memory on threads of their own while it goes on, and the
// engine and the MIDI manager start theirs: the thread-sanitized build runs this too, where any race
// among them fails the run.
#include "editor/application/Application.h"

#include "platform/profile/ProfileStore.h"
#include "platform/window/Window.h"
#include "tests/support/DialogScript.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "vqframework/application/MFCFrameworkApp.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace VQ {
namespace {

// Before the video system starts, which happens once per process.
const bool g_testDrivers = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0 && setenv("VQ_CLIPBOARD", "memory", 1) == 0 &&
                           setenv("VQ_MIDI_DRIVER", "virtual", 1) == 0;

// The colours the main window's surface shows: one (black) until a frame is presented there.
size_t PresentedColours(OSWindow& window)
{
    Platform::Window* native = window.GetWindowHandle();
    SDL_Surface* surface = native ? SDL_GetWindowSurface(native->GetNativeWindow()) : nullptr;
    if (!surface || !surface->pixels || surface->format->BytesPerPixel != 4)
        return 0;
    std::unordered_set<uint32_t> colours;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            size_t(y) * size_t(surface->pitch));
        colours.insert(row, row + surface->w);
    }
    return colours.size();
}

// The editor's application class, which asks for the exit once the loop is about to run, and notes
// what its main window showed then: the start painted and presented the first frame before.
class FirstFrameApplication : public LApplication {
public:
    static RCPtr<FirstFrameApplication> Create(const RCPtr<LControlFactory>& factory,
                                               const RCPtr<LStringTable>& frameworkStrings, const String& commandLine)
    {
        std::string utf8;
        commandLine.ToUTF8(utf8);
        return RCPtr<FirstFrameApplication>(new FirstFrameApplication(factory, frameworkStrings, utf8));
    }

    void OnBeforeMainLoop() override
    {
        reached = true;
        if (OSWindow* window = GetMainWindow())
            coloursAtFirstFrame = PresentedColours(*window);
        // As the window's close or Alt+F4 ask for it; the loop's first idle pass takes it.
        (void)GetNotificationCenter()->Post(u"NID_APP_EXIT_REQ", nullptr);
    }

    static inline bool reached = false;
    static inline size_t coloursAtFirstFrame = 0;

private:
    using LApplication::LApplication;
};

TEST(ProgramStartTest, TheStartPresentsTheFirstFrameAndTheProgramEndsInOrder)
{
    ASSERT_TRUE(g_testDrivers);
    test::TemporaryFolder home;
    test::TemporaryFolder runtime;
    test::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", home.Path()};
    test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", home.Path()};
    test::ScopedEnvironmentVariable runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
    test::ScopedEnvironmentVariable homeDir{"HOME", home.Path()};
    // A start-up error would show a box; the script records it instead.
    test::DialogScript dialogs;

    int exitCode = -1;
    {
        MFCFrameworkApp<FirstFrameApplication> program;
        const char* argv[] = {"rkt4editor", nullptr};
        exitCode = program.WinMain(1, argv);
    }

    EXPECT_EQ(MFCFrameworkAppCore::ExitNormal, exitCode);
    EXPECT_TRUE(dialogs.Records().empty()) << dialogs.Records().front().fields.back();
    ASSERT_TRUE(FirstFrameApplication::reached) << "the start ended before its loop";
    // The skin's artwork and its antialiased text, not a cleared surface.
    EXPECT_GT(FirstFrameApplication::coloursAtFirstFrame, 64u);
    // The main window's close stored where it was, which only the orderly end does.
    std::vector<uint8_t> placement;
    EXPECT_TRUE(Platform::ReadProfileBinary(home.Path() + "/Tuvex/RKT4Editor.ini", "RKT4EditorMainWindowClass", "WP",
                                            placement));
}

} // namespace
} // namespace VQ
