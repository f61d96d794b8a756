// The editor program as the user meets it, built over the fixture documents and started as a process
// on an X server of the test's own: its window, with the video system started before the
// application's own start and any thread; a later start handing its command line over (also to a
// further instance that outlived the first); a start that gives up, ending while its box is still up;
// the ways out (Alt+F4, the window manager's close) with the placement saved; and the start-up error
// box with exit code 1 when the program's resources cannot carry it.
// The test framework comes before X11's headers, whose macros (Bool, None) would rewrite its names.
#include <gtest/gtest.h>

#include "platform/dialogs/ChildProcess.h"
#include "platform/instance/SingleInstance.h"
#include "platform/profile/ProfileStore.h"
#include "tests/editor/application/ProgramProcessSupport.h"
#include "tests/platform/instance/SilentWindow.h"
#include "tests/support/HeldDialogTool.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/TestPaths.h"
#include "tests/support/XvfbDisplay.h"
#include "vqframework/control/WindowPlacement.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Platform::ChildProcess;
using Platform::RunChildProcess;

// Bounds far above what a step takes on a loaded two-core machine, where a start of a sanitized
// program may take tens of seconds: a step (a start that hands over or fails, a window to appear, one
// xdotool run) and a started program's whole life. Only a hung step waits this long.
const std::string StepBoundSeconds = "120";
const std::string LifeBoundSeconds = "240";

// Asks the window, named by its id in decimal, to close as a window manager's close button does.
bool SendCloseRequest(const std::string& windowId)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const bool sent = test::SendCloseRequest(display, std::stoul(windowId));
    XCloseDisplay(display);
    return sent;
}

class ShellProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VQ_USE_TEST_DISPLAY(false, "xdotool", "timeout");
    }

    // The program with the arguments, ended by force should it outlive the bound.
    std::unique_ptr<ChildProcess> Start(const std::string& program, const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> command = {"timeout", LifeBoundSeconds, program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(command);
    }
    // The X id of the program's visible window, waiting for it; empty when none came.
    static std::string FindWindow(const std::string& program)
    {
        const std::string name = program.substr(program.rfind('/') + 1);
        const Platform::ChildProcessResult found = RunChildProcess(
            {"timeout", StepBoundSeconds, "xdotool", "search", "--sync", "--onlyvisible", "--classname", name});
        std::istringstream lines(found.output);
        std::string id;
        std::getline(lines, id);
        return id;
    }
    static std::map<std::string, int> Geometry(const std::string& windowId)
    {
        const Platform::ChildProcessResult result =
            RunChildProcess({"timeout", StepBoundSeconds, "xdotool", "getwindowgeometry", "--shell", windowId});
        std::map<std::string, int> values;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);)
            if (const size_t equals = line.find('='); equals != std::string::npos)
                values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        return values;
    }
    std::string ProfilePath() const { return folder.Path() + "/config/Tuvex/RKT4Editor.ini"; }
    std::optional<WindowPlacement> StoredPlacement() const
    {
        std::vector<uint8_t> bytes;
        WindowPlacement placement;
        if (!Platform::ReadProfileBinary(ProfilePath(), "RKT4EditorMainWindowClass", "WP", bytes) ||
            !WindowPlacement::Decode(bytes.data(), bytes.size(), placement))
            return std::nullopt;
        return placement;
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::string HandedOver() const { return ReadText(handOverPath); }

    test::ProgramEnvironment program;
    test::DialogScript& dialogs = program.dialogs;
    test::TemporaryFolder& folder = program.folder;
    std::string handOverPath = folder.Path() + "/handed-over.txt";
    test::ScopedEnvironmentVariable handOver{"TEST_SHELL_HANDOVER_FILE", handOverPath};
    std::string startPath = folder.Path() + "/start.txt";
    test::ScopedEnvironmentVariable start{"TEST_SHELL_START_FILE", startPath};
    const std::string shell = test::TestPath("TEST_SHELL_PATH");
};

TEST_F(ShellProcessTest, OpensItsFixedWindowTakesALaterStartsCommandLineAndEndsOnAltF4)
{
    const std::unique_ptr<ChildProcess> first = Start(shell);
    const std::string window = FindWindow(shell);
    ASSERT_FALSE(window.empty()) << first->Wait().errors;
    // Before the application's own start, and with it its threads.
    EXPECT_EQ("video started, one thread\n", ReadText(startPath));
    std::map<std::string, int> geometry = Geometry(window);
    EXPECT_EQ(0, geometry["X"]);
    EXPECT_EQ(0, geometry["Y"]);
    EXPECT_EQ(1200, geometry["WIDTH"]);
    EXPECT_EQ(550, geometry["HEIGHT"]);

    // A later start shows nothing and ends at once, its whole command line with the running window.
    const Platform::ChildProcessResult second =
        RunChildProcess({"timeout", StepBoundSeconds, shell, "-open", "Song.rkt4"});
    EXPECT_EQ(0, second.exitStatus) << second.errors;
    EXPECT_EQ(shell + " -open Song.rkt4\n", HandedOver());
    EXPECT_FALSE(first->Poll()) << "the first instance runs on";

    const Platform::ChildProcessResult keys =
        RunChildProcess({"timeout", StepBoundSeconds, "xdotool", "windowfocus", "--sync", window, "key", "alt+F4"});
    ASSERT_EQ(0, keys.exitStatus) << keys.errors;
    const Platform::ChildProcessResult& ended = first->Wait();
    EXPECT_EQ(0, ended.exitStatus) << ended.errors;
    const std::optional<WindowPlacement> stored = StoredPlacement();
    ASSERT_TRUE(stored) << "the placement was saved on the way out";
    EXPECT_EQ(1200, stored->right - stored->left);
    EXPECT_TRUE(dialogs.Records().empty());
}

// A start beside an instance that has no window and is not starting (one that is ending) runs as a
// further one; once the first has ended, a later start still hands over to the further one instead of
// opening another window.
TEST_F(ShellProcessTest, ALaterStartHandsOverToAFurtherInstanceThatOutlivedTheFirst)
{
    auto ending = std::make_unique<Platform::InstanceLock>(Platform::InstanceLockName);
    ASSERT_TRUE(ending->IsFirstInstance());
    const std::unique_ptr<ChildProcess> further = Start(shell);
    const std::string window = FindWindow(shell);
    ASSERT_FALSE(window.empty()) << further->Wait().errors;
    ending.reset();

    const Platform::ChildProcessResult later =
        RunChildProcess({"timeout", StepBoundSeconds, shell, "-open", "Song.rkt4"});
    EXPECT_EQ(0, later.exitStatus) << later.errors;
    EXPECT_EQ(shell + " -open Song.rkt4\n", HandedOver());

    ASSERT_TRUE(SendCloseRequest(window));
    EXPECT_EQ(0, further->Wait().exitStatus);
}

// Beside an instance that does not answer, a start gives up and ends with code 2 without waiting for
// its box: a caller that reads its output through a pipe (a script's "$(...)") has it closed while the
// box is still up, and may wait for nobody to answer.
TEST_F(ShellProcessTest, AStartThatGivesUpClosesItsCallersPipeWhileItsBoxIsUp)
{
    const Platform::InstanceLock running(Platform::InstanceLockName);
    ASSERT_TRUE(running.IsFirstInstance());
    const Platform::FileDescriptor window =
        test::ListenWithoutAnswering(folder.Path() + "/RKT4EditorMainWindowClass.1.1.socket");
    ASSERT_TRUE(window.IsOpen());
    test::HeldDialogTool tool;
    // The start's output and errors reach the caller through the pipe that cat reads to its end.
    const Platform::ChildProcessResult caller = RunChildProcess(
        {"timeout", StepBoundSeconds, "sh", "-c", "{ \"$0\"; echo \"exit $?\"; } 2>&1 | cat", shell});
    EXPECT_EQ(0, caller.exitStatus) << "the pipe stayed open: " << caller.output;
    EXPECT_NE(std::string::npos, caller.output.find(": the running instance did not answer within 5000 ms"))
        << caller.output;
    EXPECT_NE(std::string::npos, caller.output.find("exit 2\n")) << caller.output;
    // Only the test lets the box go.
    EXPECT_TRUE(tool.WaitUntilUp()) << "no box came";
    tool.LetGo();
}

// The system's request to end the program, as a session's end sends it.
bool SendTerminate(const std::string& windowId)
{
    const Platform::ChildProcessResult pid =
        RunChildProcess({"timeout", StepBoundSeconds, "xdotool", "getwindowpid", windowId});
    const int number = std::atoi(pid.output.c_str());
    return number > 0 && kill(number, SIGTERM) == 0;
}

TEST_F(ShellProcessTest, OpensWhereItWasLeftWithinTheScreenAndEndsTheSameWayWhateverAsksIt)
{
    const struct {
        const char* way;
        bool (*ask)(const std::string& windowId);
    } Ways[] = {
        {"the window manager's close", &SendCloseRequest},
        {"the system's terminate signal", &SendTerminate},
    };
    for (const auto& way : Ways) {
        SCOPED_TRACE(way.way);
        WindowPlacement left;
        left.left = 30;
        left.top = 20;
        left.right = 1230;
        left.bottom = 570;
        const WindowPlacement::Record record = left.Encode();
        ASSERT_TRUE(Platform::WriteProfileBinary(ProfilePath(), "RKT4EditorMainWindowClass", "WP", record.data(),
                                                 uint32_t(record.size())));
        const std::unique_ptr<ChildProcess> program = Start(shell);
        const std::string window = FindWindow(shell);
        ASSERT_FALSE(window.empty()) << program->Wait().errors;
        // The test's screen is 1024 pixels wide: the window, wider, is pulled back to its left edge.
        std::map<std::string, int> geometry = Geometry(window);
        EXPECT_EQ(0, geometry["X"]);
        EXPECT_EQ(20, geometry["Y"]);

        ASSERT_TRUE(way.ask(window));
        const Platform::ChildProcessResult& ended = program->Wait();
        EXPECT_EQ(0, ended.exitStatus) << ended.errors;
        const std::optional<WindowPlacement> stored = StoredPlacement();
        ASSERT_TRUE(stored);
        EXPECT_EQ(0, stored->left);
        EXPECT_EQ(20, stored->top);
    }
}

TEST_F(ShellProcessTest, ResourcesThatCannotCarryTheProgramShowTheStartupErrorAndExitWithOne)
{
    const struct {
        const char* program;
        const char* language;
        const char* caption;
        const char* text;
    } Cases[] = {
        // No skin: the string tables are read before the skins, so their texts.
        {"TEST_SHELL_NOSKIN_PATH", "C", "Shell Error", "The test shell could not start."},
        {"TEST_SHELL_NOROOT_PATH", "C", "Shell Error", "The test shell could not start."},
        {"TEST_SHELL_NOROOT_PATH", "de_DE.UTF-8", "Schalenfehler", "Die Testschale konnte nicht starten."},
        // The main window's root control cannot find its device view.
        {"TEST_SHELL_NOVIEW_PATH", "C", "Shell Error", "The test shell could not start."},
        // Initialize itself fails.
        {"TEST_SHELL_NOSTRINGS_PATH", "C", "Shell Error", "The test shell could not start."},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.language);
        test::DialogScript script;
        test::ScopedEnvironmentVariable all("LC_ALL", c.language);
        const Platform::ChildProcessResult run =
            RunChildProcess({"timeout", StepBoundSeconds, test::TestPath(c.program)});
        EXPECT_EQ(1, run.exitStatus) << run.errors;
        EXPECT_EQ(std::string::npos, run.errors.find("LeakSanitizer")) << run.errors;
        const std::vector<test::DialogRecord> records = script.Records();
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ((std::vector<std::string>{"16", c.caption, c.text}), records[0].fields);
    }
}

} // namespace
// The program's own window carries the icon it embeds at several sizes, as the window manager's
// taskbar and switcher show it.
TEST_F(ShellProcessTest, TheProgramsWindowCarriesItsIcon)
{
    const std::string editor = test::TestPath("TEST_EDITOR_PATH");
    const std::unique_ptr<ChildProcess> program = Start(editor);
    const std::string window = FindWindow(editor);
    ASSERT_FALSE(window.empty()) << program->Wait().errors;

    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, std::stoul(window), XInternAtom(display, "_NET_WM_ICON", False), 0,
                                          1 << 20, False, AnyPropertyType, &type, &format, &items, &after, &data);
    // Width and height, then the pixels, for each size: 16 x 16 alone is 2 + 256 longs.
    EXPECT_EQ(Success, status);
    EXPECT_GE(items, 2u + 16u * 16u);
    if (data)
        XFree(data);
    XCloseDisplay(display);

    ASSERT_TRUE(SendCloseRequest(window));
    EXPECT_EQ(0, program->Wait().exitStatus);
}

} // namespace VQ
