// A dialog over a window of the process, on an X server of the test's own: while a stand-in for the
// dialog tool holds the box open, the window repaints what the server exposes and takes no input;
// the box is made transient for the window; a quit, the system's request to end and the owner's
// destruction close the box.
#include "platform/dialogs/ChildProcess.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"

#include "tests/support/IgnoringWindowEvents.h"
#include "tests/support/LeakCheckPause.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/XvfbDisplay.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnvironmentVariable;
using test::TemporaryFolder;

// Generous: a loaded machine starts programs slowly. Only a failing test waits this long.
constexpr auto LongWait = 30s;

bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + LongWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Pumps the loop until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + LongWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpEventsWaiting(50);
    }
    return true;
}

// The owner: counts its paints and notes whether it took input at the last one. A posted close
// destroys it.
class OwnerEvents : public test::IgnoringWindowEvents {
public:
    void OnPaint(const WindowRect&) override
    {
        enabledAtLastPaint = window->IsEnabled();
        ++paints;
    }
    void OnClosePosted() override { window.reset(); }

    std::unique_ptr<Window> window;
    std::atomic<int> paints{0};
    std::atomic<bool> enabledAtLastPaint{true};
};

enum class DialogKind { Message, Save };
// What ends the box once the window has been exposed and repainted under it.
enum class Ending { User, Quit, ExitRequest, OwnerClosed };

struct OwnerCase {
    const char* name;
    DialogKind kind;
    bool owned;
    Ending ending;
};

void PrintTo(const OwnerCase& c, std::ostream* out)
{
    *out << c.name;
}

class DialogOwnerTest : public ::testing::TestWithParam<OwnerCase> {
protected:
    void SetUp() override
    {
        VQ_USE_TEST_DISPLAY(true, "xdotool", "timeout");
        WriteTool();
        std::string error;
        events.window.reset(Window::Create({"VQ dialog owner test", "", {40, 40, 200, 100}, true, false, nullptr},
                                           &events, &error));
        ASSERT_TRUE(events.window) << error;
        windowId = events.window->GetId();
        systemId = events.window->GetSystemWindowId();
        ASSERT_NE(systemId, 0u);
        ASSERT_TRUE(PumpUntil([this] { return events.paints > 0; })) << "the window was never painted";
        PumpEvents();
    }

    void TearDown() override
    {
        events.window.reset();
        if (test::GetTestDisplay())
            PumpEvents();
    }

    // Stands in for zenity: notes its arguments (the file appears complete), holds the box open
    // until the test lets it go, then answers.
    void WriteTool()
    {
        const std::string path = folder.Path() + "/zenity";
        std::ofstream(path) << "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"$FAKE_ARGS.part\"\n"
                               "mv \"$FAKE_ARGS.part\" \"$FAKE_ARGS\"\n"
                               "while [ ! -e \"$FAKE_RELEASE\" ]; do sleep 0.05; done\n"
                               "printf '%s' \"$FAKE_OUTPUT\"\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    std::vector<std::string> ToolArguments() const
    {
        std::vector<std::string> arguments;
        std::ifstream file(argumentsPath);
        for (std::string line; std::getline(file, line);)
            arguments.push_back(line);
        return arguments;
    }

    // Unmapping and mapping the window again makes the server expose it.
    static bool Expose(uint64_t id)
    {
        const std::string window = std::to_string(id);
        return RunChildProcess({"timeout", "20", "xdotool", "windowunmap", "--sync", window}).exitStatus == 0 &&
               RunChildProcess({"timeout", "20", "xdotool", "windowmap", "--sync", window}).exitStatus == 0;
    }

    TemporaryFolder folder;
    const std::string argumentsPath = folder.Path() + "/arguments";
    const std::string releasePath = folder.Path() + "/release";
    ScopedEnvironmentVariable path{"PATH", folder.Path() + ":/usr/bin:/bin"};
    ScopedEnvironmentVariable dialogs{"VQ_DIALOGS", "zenity"};
    ScopedEnvironmentVariable arguments{"FAKE_ARGS", argumentsPath};
    ScopedEnvironmentVariable release{"FAKE_RELEASE", releasePath};
    ScopedEnvironmentVariable output{"FAKE_OUTPUT", folder.Path() + "/Song.rkt4\n"};
    OwnerEvents events;
    uint32_t windowId = 0;
    uint64_t systemId = 0;
};

TEST_P(DialogOwnerTest, WindowRepaintsUnderTheBoxWithoutInputUntilTheBoxEnds)
{
    const OwnerCase& c = GetParam();
    Window* const window = events.window.get();
    std::atomic<bool> returned{false};
    struct Seen {
        bool started = false;
        bool exposed = false;
        bool repainted = false;
        bool enabledAtRepaint = true;
        bool closedBeforeRelease = false;
    };
    // The user, and the program's other threads: they act while the box is open, and always let
    // the tool go in the end.
    std::future<Seen> user = std::async(std::launch::async, [&] {
        Seen seen;
        seen.started = WaitFor([&] { return std::filesystem::exists(argumentsPath); });
        const int before = events.paints;
        seen.exposed = seen.started && Expose(systemId);
        seen.repainted = seen.exposed && WaitFor([&] { return events.paints > before; });
        seen.enabledAtRepaint = events.enabledAtLastPaint;
        if (seen.repainted) {
            switch (c.ending) {
            case Ending::User:
                break;
            case Ending::Quit:
                PostQuit(5);
                break;
            case Ending::ExitRequest: {
                SDL_Event event{};
                event.type = SDL_QUIT;
                SDL_PushEvent(&event);
                break;
            }
            case Ending::OwnerClosed:
                // Posting is allowed from any thread; the window is destroyed on the loop's.
                window->PostClose();
                break;
            }
            if (c.ending != Ending::User)
                seen.closedBeforeRelease = WaitFor([&] { return returned.load(); });
        }
        std::ofstream(releasePath).flush();
        return seen;
    });

    Window* owner = c.owned ? window : nullptr;
    int32_t answer = -1;
    FileDialogResult result = FileDialogResult::Failed;
    std::vector<std::string> paths;
    if (c.kind == DialogKind::Message) {
        answer = ShowMessageBox("Program Error", "The file is damaged.", MessageBoxIconError, owner);
    } else {
        FileDialogRequest request;
        request.kind = FileDialogKind::Save;
        request.title = "Save Program";
        request.folder = folder.Path();
        request.owner = owner;
        result = ShowFileDialog(request, paths);
    }
    returned = true;
    const Seen seen = user.get();

    ASSERT_TRUE(seen.started) << "the tool never started";
    ASSERT_TRUE(seen.exposed) << "xdotool could not unmap and map the window";
    EXPECT_TRUE(seen.repainted) << "the window did not repaint while the box was open";
    EXPECT_FALSE(seen.enabledAtRepaint) << "the window took input while the box was open";
    const std::vector<std::string> toolArguments = ToolArguments();
    const std::string attach = "--attach=" + std::to_string(systemId);
    EXPECT_EQ(std::count(toolArguments.begin(), toolArguments.end(), attach), c.owned ? 1 : 0);
    EXPECT_EQ(std::count(toolArguments.begin(), toolArguments.end(), "--modal"), c.owned ? 1 : 0);

    if (c.ending == Ending::User) {
        EXPECT_EQ(answer, c.kind == DialogKind::Message ? MessageBoxAnswerOk : -1);
        if (c.kind == DialogKind::Save) {
            EXPECT_EQ(result, FileDialogResult::Chosen);
            EXPECT_EQ(paths, std::vector<std::string>{folder.Path() + "/Song.rkt4"});
        }
    } else {
        EXPECT_TRUE(seen.closedBeforeRelease) << "the box stayed open";
        // A box closed for the user counts as closed; a file dialog as cancelled.
        if (c.kind == DialogKind::Message) {
            EXPECT_EQ(answer, MessageBoxAnswerOk);
        } else {
            EXPECT_EQ(result, FileDialogResult::Cancelled);
        }
    }

    if (c.ending == Ending::OwnerClosed) {
        EXPECT_EQ(Window::FromId(windowId), nullptr);
        return;
    }
    ASSERT_TRUE(events.window);
    EXPECT_TRUE(events.window->IsEnabled());

    // The quit and the request to end reach the loop that runs on; otherwise nothing is pending.
    bool exitRequested = false;
    const auto end = std::chrono::steady_clock::now() + (c.ending == Ending::User ? 200ms : LongWait);
    LoopClient client;
    client.done = [&] { return exitRequested || std::chrono::steady_clock::now() > end; };
    client.exitRequested = [&] { exitRequested = true; };
    int32_t code = 0;
    EXPECT_EQ(RunEventLoop(client, &code), c.ending == Ending::Quit);
    if (c.ending == Ending::Quit) {
        EXPECT_EQ(code, 5);
    }
    EXPECT_EQ(exitRequested, c.ending == Ending::ExitRequest);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, DialogOwnerTest,
    ::testing::Values(OwnerCase{"MessageClosedByTheUser", DialogKind::Message, true, Ending::User},
                      OwnerCase{"SaveChosenByTheUser", DialogKind::Save, true, Ending::User},
                      OwnerCase{"MessageWithoutOwnerTakesEveryWindowsInput", DialogKind::Message, false, Ending::User},
                      OwnerCase{"MessageClosedByAQuit", DialogKind::Message, true, Ending::Quit},
                      OwnerCase{"SaveCancelledByAQuit", DialogKind::Save, true, Ending::Quit},
                      OwnerCase{"MessageClosedByTheRequestToEnd", DialogKind::Message, true, Ending::ExitRequest},
                      OwnerCase{"MessageClosedWithItsOwner", DialogKind::Message, true, Ending::OwnerClosed},
                      OwnerCase{"SaveCancelledWithItsOwner", DialogKind::Save, true, Ending::OwnerClosed}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VQ::Platform
