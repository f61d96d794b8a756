// A dialog over a window of the process, on an X server of the test's own: while a stand-in for the
// dialog tool holds the box open, the window repaints what the server exposes and takes no input;
// the box is made transient for the window; a quit, the system's request to end and the owner's
// destruction close the box. Without a window manager the tool's box takes the keyboard when it shows
// and gives it back when it closes (to the window that had it, when the box blocks none), and the
// window's BringForward brings the box forward. Input made once the box has gone, while the tool still
// ends, reaches the window after the dialog.
#include "platform/dialogs/ChildProcess.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/window/EventLoop.h"
#include "platform/window/InputTranslation.h"
#include "platform/window/Window.h"

#include "tests/support/IgnoringWindowEvents.h"
#include "tests/support/LeakCheckPause.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TopLevelWindows.h"
#include "tests/support/XvfbDisplay.h"

#include <SDL.h>

#include <gtest/gtest.h>

// After the test framework: X11's macros (None, Bool) would rewrite its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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
    void OnButton(const ButtonInput& button) override
    {
        Note("button " + std::to_string(button.button) + (button.down ? " down at " : " up at ") +
             std::to_string(button.x) + "," + std::to_string(button.y));
    }
    // Return is left out: its release goes wherever the keyboard is when the box it closed has gone.
    void OnKey(const KeyInput& key) override
    {
        if (key.virtualKey != VirtualKey::Return)
            Note("key " + std::to_string(key.virtualKey) + (key.down ? " down" : " up"));
    }

    std::unique_ptr<Window> window;
    std::atomic<int> paints{0};
    std::atomic<bool> enabledAtLastPaint{true};
    // Loop thread: the clicks and keys the window took, and whether the dialog had returned then.
    std::vector<std::string> input;
    bool dialogReturned = false;

private:
    void Note(const std::string& what) { input.push_back(dialogReturned ? what : "during the dialog: " + what); }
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
    static bool ExposeWindow(uint64_t id)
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
        seen.exposed = seen.started && ExposeWindow(systemId);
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

// A box of the tool over a window without a window manager, as the user meets it: transient for the
// window, holding the keyboard once it shows; after the window was raised over it and given the focus,
// the window's BringForward shows the box above the window again with the focus; a key closes it (it
// reaches the box with nobody pointing at it), and the window has the focus back. A box the tool
// withdrew stays hidden: BringForward leaves it, and the focus, alone.
enum class Disturbance { WindowRaised, BoxWithdrawn };

struct ToolBoxCase {
    const char* name;
    // The desktop's zenity, where it is installed; else the tests' own stand-in.
    bool realTool;
    // The stand-in is run by a script of that name, as a wrapper on the path would run it.
    bool wrapped;
    // A message box, else an open-file dialog (for which zenity sets no transient window itself).
    bool message;
    bool owned;
    Disturbance disturbance;
};

void PrintTo(const ToolBoxCase& c, std::ostream* out)
{
    *out << c.name;
}

// A window of the process on the test's display without a window manager, with the keyboard, and the
// dialog tool the test asks for.
class ToolBoxFixture : public ::testing::Test {
protected:
    // Not SetUp: the tool is one of the test's parameters, which only the derived class holds.
    void SetUpTool(bool realTool, bool wrapped)
    {
        VQ_USE_TEST_DISPLAY(true, "xdotool", "timeout");
        if (realTool && FindProgramOnPath("zenity").empty())
            GTEST_SKIP() << "zenity is not installed";
        if (!realTool) {
            const std::string tool = folder.Path() + "/zenity";
            if (wrapped) {
                // Not exec: the box is shown by a child of the process the program started.
                std::ofstream(tool) << "#!/bin/sh\n'" << test::TestPath("FAKE_DIALOG_TOOL_PATH") << "' \"$@\"\nexit $?\n";
                std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
            } else {
                std::filesystem::create_symlink(test::TestPath("FAKE_DIALOG_TOOL_PATH"), tool);
            }
            const char* path = std::getenv("PATH");
            toolPath.emplace("PATH", folder.Path() + ":" + (path ? path : "/usr/bin:/bin"));
        }
        windows.emplace();
        server = XOpenDisplay(nullptr);
        ASSERT_TRUE(windows->IsConnected() && server);
        std::string error;
        events.window.reset(
            Window::Create({"VQ tool box owner", "", {40, 40, 300, 200}, true, false, nullptr}, &events, &error));
        ASSERT_TRUE(events.window) << error;
        systemId = events.window->GetSystemWindowId();
        ASSERT_TRUE(PumpUntil([this] { return events.paints > 0; })) << "the window was never painted";
        ASSERT_EQ(0, RunChildProcess({"timeout", "20", "xdotool", "windowfocus", "--sync", std::to_string(systemId)})
                         .exitStatus);
        ASSERT_TRUE(PumpUntil([this] { return events.window->HasInputFocus(); }));
    }

    void TearDown() override
    {
        events.window.reset();
        if (test::GetTestDisplay())
            PumpEvents();
        if (server)
            XCloseDisplay(server);
    }

    // The loop's thread has taken in what the server sent it so far: xdotool's input reached the
    // server before xdotool ended, and the video system reads it before the loop takes a task queued
    // after it.
    static bool LoopCaughtUp()
    {
        std::atomic<bool> ran{false};
        return PostToLoop([&ran] { ran = true; }) && WaitFor([&] { return ran.load(); });
    }

    ::Window Focused() const
    {
        ::Window holder = 0;
        int revert = 0;
        XGetInputFocus(server, &holder, &revert);
        return holder;
    }
    ::Window TransientFor(::Window box) const
    {
        ::Window owner = 0;
        return XGetTransientForHint(server, box, &owner) ? owner : 0;
    }
    bool IsShown(::Window which) const
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(server, which, &attributes) && attributes.map_state == IsViewable;
    }
    // Without a window manager the top-level windows are the root's children, bottom first.
    std::vector<::Window> TopLevelWindows() const
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(server, DefaultRootWindow(server), &root, &parent, &children, &count))
            return {};
        const std::vector<::Window> stack(children, children + count);
        XFree(children);
        return stack;
    }
    bool IsAbove(::Window upper, ::Window lower) const
    {
        const std::vector<::Window> stack = TopLevelWindows();
        const auto at = [&](::Window which) { return std::find(stack.begin(), stack.end(), which); };
        return at(upper) != stack.end() && at(lower) != stack.end() && at(upper) > at(lower);
    }

    TemporaryFolder folder;
    ScopedEnvironmentVariable dialogs{"VQ_DIALOGS", "zenity"};
    // Settings kept in memory, no session bus and no file system daemons: zenity starts nothing that
    // would outlive the test.
    ScopedEnvironmentVariable settings{"GSETTINGS_BACKEND", "memory"};
    ScopedEnvironmentVariable sessionBus{"DBUS_SESSION_BUS_ADDRESS", "disabled:"};
    ScopedEnvironmentVariable fileSystems{"GIO_USE_VFS", "local"};
    ScopedEnvironmentVariable accessibility{"NO_AT_BRIDGE", "1"};
    std::optional<ScopedEnvironmentVariable> toolPath;
    std::optional<test::TopLevelWindows> windows;
    ::Display* server = nullptr;
    OwnerEvents events;
    uint64_t systemId = 0;
};

class ToolBoxTest : public ToolBoxFixture, public ::testing::WithParamInterface<ToolBoxCase> {
protected:
    void SetUp() override { SetUpTool(GetParam().realTool, GetParam().wrapped); }
};

TEST_P(ToolBoxTest, BoxHoldsTheKeyboardAboveItsWindowAndComesForwardWithIt)
{
    const ToolBoxCase& c = GetParam();
    const std::string title = "VQ Tool Box";
    Window* const window = events.window.get();
    std::atomic<bool> returned{false};
    struct Seen {
        bool shown = false;
        bool transient = false;
        bool focused = false;
        bool disturbed = false;
        bool forward = false;
        bool closed = false;
    };
    // The user and the checks, while the loop's thread shows the box, which always ends.
    std::future<Seen> user = std::async(std::launch::async, [&] {
        Seen seen;
        const ::Window box = windows->WaitFor(title, std::chrono::steady_clock::now() + LongWait);
        seen.shown = box != 0;
        if (seen.shown) {
            seen.transient = WaitFor([&] { return TransientFor(box) == systemId; });
            seen.focused = WaitFor([&] { return Focused() == box; });
            const bool withdrawn = c.disturbance == Disturbance::BoxWithdrawn;
            if (withdrawn)
                XUnmapWindow(server, box);
            else
                XRaiseWindow(server, systemId);
            XSetInputFocus(server, systemId, RevertToParent, CurrentTime);
            XSync(server, False);
            seen.disturbed = Focused() == systemId && (withdrawn ? !IsShown(box) : IsAbove(systemId, box));
            if (withdrawn) {
                std::atomic<bool> broughtForward{false};
                // Twice: the second asks the server on the same connection, so that what the first asked
                // of it has been carried out before the test looks.
                seen.forward = seen.disturbed && PostToLoop([window, &broughtForward] {
                                   window->BringForward();
                                   window->BringForward();
                                   broughtForward = true;
                               }) &&
                               WaitFor([&] { return broughtForward.load(); }) && !IsShown(box) &&
                               Focused() == systemId;
                // Shown again by hand, so that the key closes it.
                XMapWindow(server, box);
                XSync(server, False);
                WaitFor([&] { return IsShown(box); });
                XSetInputFocus(server, box, RevertToParent, CurrentTime);
                XSync(server, False);
            } else {
                seen.forward = seen.disturbed && PostToLoop([window] { window->BringForward(); }) &&
                               WaitFor([&] { return IsShown(box) && IsAbove(box, systemId) && Focused() == box; });
            }
            // To whichever window has the keyboard.
            RunChildProcess({"timeout", "20", "xdotool", "key", c.message ? "Return" : "Escape"});
            seen.closed = WaitFor([&] { return returned.load(); });
        }
        if (!seen.closed) {
            // The tool ends with its connection; a tool that showed nothing, on a quit.
            if (seen.shown) {
                XKillClient(server, box);
                XSync(server, False);
            } else {
                PostQuit(0);
            }
            WaitFor([&] { return returned.load(); });
        }
        return seen;
    });

    int32_t answer = -1;
    FileDialogResult result = FileDialogResult::Failed;
    if (c.message) {
        answer = ShowMessageBox(title, "The file is damaged.", MessageBoxIconError, c.owned ? window : nullptr);
    } else {
        FileDialogRequest request;
        request.title = title;
        request.folder = folder.Path();
        request.owner = c.owned ? window : nullptr;
        std::vector<std::string> paths;
        result = ShowFileDialog(request, paths);
    }
    returned = true;
    const Seen seen = user.get();

    ASSERT_TRUE(seen.shown) << "no box appeared";
    EXPECT_TRUE(seen.transient) << "the box is not transient for the window";
    EXPECT_TRUE(seen.focused) << "the box did not take the keyboard when it showed";
    ASSERT_TRUE(seen.disturbed) << "the box could not be put behind the window";
    EXPECT_TRUE(seen.forward) << (c.disturbance == Disturbance::BoxWithdrawn
                                      ? "BringForward showed a box its tool withdrew, or moved the focus"
                                      : "BringForward left the box behind the window or without the focus");
    ASSERT_TRUE(seen.closed) << "the key did not close the box";
    if (c.message) {
        EXPECT_EQ(answer, MessageBoxAnswerOk);
    } else {
        EXPECT_EQ(result, FileDialogResult::Cancelled);
    }
    ASSERT_TRUE(events.window);
    EXPECT_TRUE(PumpUntil([&] { return Focused() == systemId && events.window->HasInputFocus(); }))
        << "the focus is on " << Focused() << ", not back on the window " << systemId;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ToolBoxTest,
    ::testing::Values(
        ToolBoxCase{"OwnedMessageBehindItsWindow", false, false, true, true, Disturbance::WindowRaised},
        ToolBoxCase{"OwnedFileDialogBehindItsWindow", false, false, false, true, Disturbance::WindowRaised},
        ToolBoxCase{"MessageWithoutOwnerBehindTheWindow", false, false, true, false, Disturbance::WindowRaised},
        ToolBoxCase{"WrappedToolsMessageBehindItsWindow", false, true, true, true, Disturbance::WindowRaised},
        ToolBoxCase{"WithdrawnBoxStaysHidden", false, false, true, true, Disturbance::BoxWithdrawn},
        ToolBoxCase{"ZenityFileDialogBehindItsWindow", true, false, false, true, Disturbance::WindowRaised},
        ToolBoxCase{"ZenityMessageBehindItsWindow", true, false, true, true, Disturbance::WindowRaised}),
    [](const ::testing::TestParamInfo<ToolBoxCase>& info) { return std::string(info.param.name); });

// Counts the releases the video system queues for a window, other than Return's, as it queues them.
// Added before a dialog's loop adds its own watch, it sees each event first; once the loop's thread
// has gone on to a later task, the loop has judged the input too.
class QueuedReleases {
public:
    explicit QueuedReleases(uint32_t windowId) : m_windowId(windowId) { SDL_AddEventWatch(&Seen, this); }
    ~QueuedReleases() { SDL_DelEventWatch(&Seen, this); }
    QueuedReleases(const QueuedReleases&) = delete;
    QueuedReleases& operator=(const QueuedReleases&) = delete;

    int Count() const { return m_count; }

private:
    static int Seen(void* self, SDL_Event* event)
    {
        auto* watch = static_cast<QueuedReleases*>(self);
        if ((event->type == SDL_MOUSEBUTTONUP && event->button.windowID == watch->m_windowId) ||
            (event->type == SDL_KEYUP && event->key.windowID == watch->m_windowId &&
             event->key.keysym.sym != SDLK_RETURN))
            ++watch->m_count;
        return 1;
    }

    const uint32_t m_windowId;
    std::atomic<int> m_count{0};
};

// The tool's box goes some time before the tool ends (as zenity's does): a click made once the box has
// gone is the user's next step, and reaches the window, after the dialog has returned, as does a key,
// since the window has the keyboard back as soon as the box has gone; a click beside the box while it
// was up does not.
struct GoneCase {
    const char* name;
    // The stand-in unmaps its box, else destroys it.
    bool unmaps;
};

void PrintTo(const GoneCase& c, std::ostream* out)
{
    *out << c.name;
}

class BoxGoneTest : public ToolBoxFixture, public ::testing::WithParamInterface<GoneCase> {
protected:
    void SetUp() override
    {
        SetUpTool(false, false);
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GetParam().unmaps)
            unmaps.emplace("FAKE_TOOL_LINGER_UNMAPS", "1");
        // Open at both ends: the tool reads its line from the test's end, or the end of the pipe.
        ASSERT_EQ(0, mkfifo(lingerPath.c_str(), 0600));
        lingerEnd.Reset(open(lingerPath.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(lingerEnd.IsOpen());
    }

    const std::string lingerPath = folder.Path() + "/linger";
    ScopedEnvironmentVariable linger{"FAKE_TOOL_LINGER", lingerPath};
    std::optional<ScopedEnvironmentVariable> unmaps;
    FileDescriptor lingerEnd;
};

TEST_P(BoxGoneTest, InputOnceTheBoxHasGoneReachesTheWindowAfterTheDialog)
{
    const std::string title = "VQ Gone Box";
    const std::string window = std::to_string(systemId);
    const QueuedReleases releases(events.window->GetId());
    std::atomic<bool> returned{false};
    struct Seen {
        bool shown = false;
        bool focused = false;
        bool firstTaken = false;
        bool gone = false;
        bool keyboardBack = false;
        ::Window focusAfterGone = 0;
        bool laterTaken = false;
        bool toolStillRan = false;
        bool closed = false;
    };
    std::future<Seen> user = std::async(std::launch::async, [&] {
        Seen seen;
        const ::Window box = windows->WaitFor(title, std::chrono::steady_clock::now() + LongWait);
        seen.shown = box != 0;
        if (seen.shown) {
            seen.focused = WaitFor([&] { return Focused() == box; });
            RunChildProcess({"timeout", "20", "xdotool", "mousemove", "--window", window, "10", "10", "click", "1"});
            seen.firstTaken = WaitFor([&] { return releases.Count() >= 1; }) && LoopCaughtUp();
            // Return closes the box, which has the keyboard.
            RunChildProcess({"timeout", "20", "xdotool", "key", "Return"});
            seen.gone = WaitFor([&] {
                const std::vector<::Window> stack = TopLevelWindows();
                return std::find(stack.begin(), stack.end(), box) == stack.end() || !IsShown(box);
            });
            seen.keyboardBack = seen.gone && WaitFor([&] { return Focused() == systemId; });
            seen.focusAfterGone = Focused();
            RunChildProcess(
                {"timeout", "20", "xdotool", "mousemove", "--window", window, "60", "70", "click", "3", "key", "x"});
            seen.laterTaken = WaitFor([&] { return releases.Count() >= 3; }) && LoopCaughtUp();
            seen.toolStillRan = !returned;
        }
        // Lets the tool end; one that showed nothing ends on a quit.
        (void)!write(lingerEnd.Get(), "\n", 1);
        if (!seen.shown)
            PostQuit(0);
        seen.closed = WaitFor([&] { return returned.load(); });
        return seen;
    });

    const int32_t answer = ShowMessageBox(title, "The file is damaged.", MessageBoxIconError, events.window.get());
    returned = true;
    events.dialogReturned = true;
    const Seen seen = user.get();

    ASSERT_TRUE(seen.shown) << "no box appeared";
    EXPECT_TRUE(seen.focused) << "the box did not take the keyboard";
    EXPECT_TRUE(seen.firstTaken) << "the click beside the box never reached the program";
    ASSERT_TRUE(seen.gone) << "Return did not close the box";
    EXPECT_TRUE(seen.keyboardBack) << "the focus is on " << seen.focusAfterGone << ", not back on the window "
                                   << systemId;
    EXPECT_TRUE(seen.laterTaken) << "the click and key after the box never reached the program";
    EXPECT_TRUE(seen.toolStillRan) << "the dialog returned before the tool ended";
    ASSERT_TRUE(seen.closed);
    EXPECT_EQ(answer, MessageBoxAnswerOk);
    const std::vector<std::string> expected = {"button 4 down at 60,70", "button 4 up at 60,70", "key 88 down",
                                               "key 88 up"};
    EXPECT_TRUE(PumpUntil([&] { return events.input.size() >= expected.size(); }));
    EXPECT_EQ(expected, events.input);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxGoneTest,
                         ::testing::Values(GoneCase{"Destroyed", false}, GoneCase{"Unmapped", true}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// A box that blocks no window of the process (a start that gave up shows its notice so, from a copy of
// itself without windows) takes the keyboard without a window manager, and gives it back when it closes
// to the window that had it before, another program's; also when the tool gave its box the keyboard
// itself as it showed it.
struct FocusBackCase {
    const char* name;
    bool realTool;
    bool toolTakesFocus;
};

void PrintTo(const FocusBackCase& c, std::ostream* out)
{
    *out << c.name;
}

class FocusBackTest : public ToolBoxFixture, public ::testing::WithParamInterface<FocusBackCase> {
protected:
    void SetUp() override
    {
        SetUpTool(GetParam().realTool, false);
        if (GetParam().toolTakesFocus)
            takesFocus.emplace("FAKE_TOOL_TAKES_FOCUS", "1");
    }

    std::optional<ScopedEnvironmentVariable> takesFocus;
};

TEST_P(FocusBackTest, ABoxThatBlocksNoWindowGivesTheKeyboardBackToTheWindowThatHadIt)
{
    const std::string title = "VQ Notice Box";
    const ::Window other = XCreateSimpleWindow(server, DefaultRootWindow(server), 420, 320, 200, 100, 0, 0, 0);
    XMapWindow(server, other);
    XSync(server, False);
    ASSERT_TRUE(WaitFor([&] { return IsShown(other); }));
    XSetInputFocus(server, other, RevertToParent, CurrentTime);
    XSync(server, False);
    ASSERT_EQ(Focused(), other);

    // Off the loop's thread, as in a process without a loop.
    std::future<int32_t> answer = std::async(std::launch::async, [&] {
        return ShowMessageBox(title, "The program is already running.", MessageBoxIconWarning);
    });
    const ::Window box = windows->WaitFor(title, std::chrono::steady_clock::now() + LongWait);
    bool focused = false;
    if (box != 0) {
        focused = WaitFor([&] { return Focused() == box; });
        RunChildProcess({"timeout", "20", "xdotool", "key", "Return"});
    }
    // A tool that showed nothing, or kept its box, is ended: it is this process's child.
    const auto endTool = [] { RunChildProcess({"pkill", "-KILL", "-P", std::to_string(getpid()), "-x", "zenity"}); };
    if (box == 0)
        endTool();
    const bool closed = answer.wait_for(LongWait) == std::future_status::ready;
    if (!closed)
        endTool();
    const ::Window holder = box != 0 && closed ? (WaitFor([&] { return Focused() == other; }), Focused()) : 0;
    XDestroyWindow(server, other);
    XSync(server, False);

    ASSERT_NE(box, 0u) << "no box appeared";
    EXPECT_TRUE(focused) << "the box did not take the keyboard";
    ASSERT_TRUE(closed) << "Return did not close the box";
    EXPECT_EQ(answer.get(), MessageBoxAnswerOk);
    EXPECT_EQ(holder, other) << "the keyboard is not back on the window that had it";
}

INSTANTIATE_TEST_SUITE_P(Tools, FocusBackTest,
                         ::testing::Values(FocusBackCase{"StandIn", false, false},
                                           FocusBackCase{"StandInFocusingItsBox", false, true},
                                           FocusBackCase{"Zenity", true, false}),
                         [](const ::testing::TestParamInfo<FocusBackCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace VQ::Platform
