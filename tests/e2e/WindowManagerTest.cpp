// The editor under a real window manager (openbox): the main window comes back whole from minimised,
// however it is brought back, a second start brings back the box the window has open (its own or the
// dialog tool's) with the focus, each window's frame offers only what the window allows, and once the
// window manager has ended a click gives the window the keyboard.
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"
#include "tests/support/TestPaths.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VQ::e2e {
namespace {

// The Help title and its About row, in client coordinates.
constexpr int HelpTitleX = 60, MenuBarY = 12;
// A point of the main window's client area where no control lies.
constexpr int GroundX = 8, GroundY = 300;
constexpr int AboutRowX = 80, AboutRowY = 37;
// K1's CC field, from the skin: 35 x 14 at (37, 88) of the knob bank at (360, 40) below the menu bar.
constexpr int Knob1CcX = 360 + 37 + 17, Knob1CcY = 24 + 40 + 88 + 7;
constexpr const char* PackageSettings = "/etc/xdg/openbox/rc.xml";

class WindowManagerTest : public EditorTest {
protected:
    static void SetUpTestSuite()
    {
        EditorTest::SetUpTestSuite();
        if (!display->IsRunning() || Platform::FindProgramOnPath("openbox").empty())
            return;
        StartManager();
    }
    static void StartManager()
    {
        std::vector<std::string> command = {"openbox", "--sm-disable"};
        // The package's own settings, whatever the user running the tests has set.
        if (std::filesystem::exists(PackageSettings))
            command.insert(command.end(), {"--config-file", PackageSettings});
        manager = new Platform::ChildProcess(command);
    }
    static void TearDownTestSuite()
    {
        // Ends the window manager before its server.
        delete manager;
        manager = nullptr;
        EditorTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        EditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!manager) {
            const char* ci = std::getenv("CI");
            if (!ci || std::string(ci) != "true")
                GTEST_SKIP() << "openbox is not installed";
            FAIL() << "openbox is not installed";
        }
        server = XOpenDisplay(nullptr);
        ASSERT_TRUE(server);
        ASSERT_TRUE(WaitUntil([&] { return ManagerReady() || manager->Poll(); }) && !manager->HasExited())
            << "openbox did not take the screen: " << manager->Result().errors;
    }
    void TearDown() override
    {
        if (server)
            XCloseDisplay(server);
        EditorTest::TearDown();
    }

    // The window manager holds the screen's selection and names its check window on the root.
    bool ManagerReady() const
    {
        return XGetSelectionOwner(server, XInternAtom(server, "WM_S0", False)) != 0 &&
               !Windows(DefaultRootWindow(server), "_NET_SUPPORTING_WM_CHECK").empty();
    }

    std::vector<unsigned long> Property(::Window which, const char* name, Atom type) const
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(server, which, XInternAtom(server, name, False), 0, 1024, False, type, &actualType,
                               &format, &count, &after, &data) == Success &&
            data && format == 32)
            items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        if (data)
            XFree(data);
        return items;
    }
    std::vector<unsigned long> Windows(::Window which, const char* name) const
    {
        return Property(which, name, XA_WINDOW);
    }

    // The actions the window manager allows the window, by name.
    std::vector<std::string> AllowedActions(::Window which) const
    {
        std::vector<std::string> names;
        for (const unsigned long atom : Property(which, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) {
            char* name = XGetAtomName(server, Atom(atom));
            if (name)
                names.emplace_back(name);
            XFree(name);
        }
        return names;
    }

    // The ICCCM state the window manager gives the window: 1 normal, 3 iconic, 0 none yet.
    unsigned long WmState(::Window which) const
    {
        const std::vector<unsigned long> state = Property(which, "WM_STATE", XInternAtom(server, "WM_STATE", False));
        return state.empty() ? 0 : state[0];
    }

    // A window of the program that the window manager manages and shows, other than the one given;
    // 0 when there is none.
    ::Window ShownWindowOtherThan(::Window other) const
    {
        const std::string editor = test::TestPath("TEST_EDITOR_PATH");
        const std::string className = editor.substr(editor.rfind('/') + 1);
        for (const unsigned long client : Windows(DefaultRootWindow(server), "_NET_CLIENT_LIST")) {
            XClassHint hint{};
            if (client == other || !XGetClassHint(server, client, &hint))
                continue;
            const bool ours = hint.res_name && className == hint.res_name;
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (ours && WmState(client) == NormalState && WindowMapped(client))
                return client;
        }
        return 0;
    }

    // Starts the program and waits until the window manager shows its main window and it has painted.
    bool StartManaged()
    {
        program = std::make_unique<Platform::ChildProcess>(
            ProgramCommand(launcher, test::TestPath("TEST_EDITOR_PATH"), {}, environment->folder.Path()));
        if (!WaitUntil([&] { return (window = ShownWindowOtherThan(0)) != 0 || program->Poll(); }, DefaultWait * 2) ||
            !window) {
            ADD_FAILURE() << "the window manager showed no window of the program; its errors: " << Errors();
            return false;
        }
        if (!WaitUntil([&] { return !Dump().empty(); })) {
            ADD_FAILURE() << "the program never painted";
            return false;
        }
        return true;
    }

    // Opens the About box through the Help menu and waits until the window manager shows it.
    void OpenAboutBox(::Window& about)
    {
        Click(HelpTitleX, MenuBarY);
        ASSERT_TRUE(WaitForShown({"Help", "popupMenu", "ItemControl1"}, "About RKT4 Editor "));
        Click(AboutRowX, AboutRowY);
        ASSERT_TRUE(WaitUntil([&] { return (about = ShownWindowOtherThan(window)) != 0; })) << "no About window";
    }

    // The window the dialog tool shows and the window manager manages; 0 while there is none.
    ::Window ShownToolWindow() const
    {
        for (const unsigned long client : Windows(DefaultRootWindow(server), "_NET_CLIENT_LIST")) {
            XClassHint hint{};
            if (!XGetClassHint(server, client, &hint))
                continue;
            const bool tool = hint.res_name && std::string(hint.res_name) == "zenity";
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (tool && WmState(client) == NormalState && WindowMapped(client))
                return client;
        }
        return 0;
    }

    // The program counts a box of the tool gone only once it is unmapped and the window manager has
    // withdrawn it (a minimised box is unmapped too), or once it is destroyed: only then does input
    // reach the program's windows again.
    bool ToolWindowGone(::Window box) const { return !WindowMapped(box) && WmState(box) == WithdrawnState; }

    ::Window Focused() const
    {
        ::Window holder = 0;
        int revert = 0;
        XGetInputFocus(server, &holder, &revert);
        return holder;
    }

    // The focus is on the window or on one inside it (a toolkit may keep it on a child of its own).
    bool HasFocusWithin(::Window top) const
    {
        for (::Window at = Focused(); at != 0 && at != PointerRoot && at != DefaultRootWindow(server);) {
            if (at == top)
                return true;
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(server, at, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            at = parent;
        }
        return false;
    }

    // Starts the program again and waits for the start to hand over and end.
    void StartAgain()
    {
        Platform::ChildProcess second(
            ProgramCommand({}, test::TestPath("TEST_EDITOR_PATH"), {}, environment->folder.Path()));
        ASSERT_TRUE(WaitUntil([&] { return second.Poll(); }, DefaultWait * 2)) << "the second start still runs";
        EXPECT_EQ(0, second.Wait().exitStatus) << Errors();
    }

    static size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.size() != b.size())
            return std::max(a.size(), b.size());
        size_t count = 0;
        for (size_t i = 0; i < a.size(); ++i)
            count += a[i] != b[i];
        return count;
    }

    static Platform::ChildProcess* manager;
    ::Display* server = nullptr;
};

Platform::ChildProcess* WindowManagerTest::manager = nullptr;

TEST_F(WindowManagerTest, TheMainWindowComesBackFromMinimisedShowingItsContentHoweverItIsRestored)
{
    ASSERT_TRUE(StartManaged());
    // The first frame, once the window shows the same picture twice.
    std::vector<uint32_t> first;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<uint32_t> now = GrabWindow();
        const bool settled = !now.empty() && now == first;
        first = now;
        return settled;
    })) << "the window cannot be read";

    const struct {
        const char* way;
        std::function<void()> restore;
    } Ways[] = {
        {"a second start hands over",
         [&] {
             Platform::ChildProcess second(ProgramCommand({}, test::TestPath("TEST_EDITOR_PATH"), {},
                                                          environment->folder.Path()));
             ASSERT_TRUE(WaitUntil([&] { return second.Poll(); }, DefaultWait * 2))
                 << "the second start still runs";
             EXPECT_EQ(0, second.Wait().exitStatus) << Errors();
         }},
        {"the window manager activates it",
         [&] {
             ASSERT_EQ(0, Platform::RunChildProcess({"timeout", "120", "xdotool", "windowactivate",
                                                     std::to_string(window)})
                              .exitStatus);
         }},
    };
    for (const auto& way : Ways) {
        E2E_STEP(std::string("minimise, then ") + way.way);
        ASSERT_EQ(0, Platform::RunChildProcess({"timeout", "120", "xdotool", "windowminimize", std::to_string(window)})
                         .exitStatus);
        ASSERT_TRUE(WaitUntil([&] { return WmState(window) == IconicState && !WindowMapped(window); }))
            << "the window was not minimised";
        ASSERT_NO_FATAL_FAILURE(way.restore());
        ASSERT_TRUE(WaitUntil([&] { return WmState(window) == NormalState && WindowMapped(window); }))
            << "the window did not come back";
        std::vector<uint32_t> now;
        EXPECT_TRUE(WaitUntil([&] { return (now = GrabWindow()) == first; }))
            << Differing(now, first) << " of " << first.size() << " pixels differ from the first frame";
        KeepPicture("restored");
        EXPECT_TRUE(EditorRuns());
    }
    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor());
}

// A second start while the About box is open and both windows are minimised brings both back, the box
// on top with the keyboard focus: the window manager's close key closes it without a click.
TEST_F(WindowManagerTest, ASecondStartBringsTheOpenAboutBoxBackWithTheFocus)
{
    ASSERT_TRUE(StartManaged());
    ::Window about = 0;
    {
        E2E_STEP("Help > About RKT4 Editor");
        ASSERT_NO_FATAL_FAILURE(OpenAboutBox(about));
    }
    {
        E2E_STEP("minimise both");
        ASSERT_EQ(0, Platform::RunChildProcess({"timeout", "120", "xdotool", "windowminimize", std::to_string(window)})
                         .exitStatus);
        ASSERT_TRUE(WaitUntil([&] { return WmState(window) == IconicState && !WindowMapped(about); }))
            << "the windows were not minimised";
    }
    {
        E2E_STEP("start again");
        ASSERT_NO_FATAL_FAILURE(StartAgain());
        ASSERT_TRUE(WaitUntil([&] { return WindowMapped(window) && WindowMapped(about); }))
            << "the windows did not come back";
        EXPECT_TRUE(WaitUntil([&] { return Focused() == about; }))
            << "the focus is on " << Focused() << ", not on the About box " << about;
        // Once the window manager has drawn them back whole: the main window shows the same picture twice.
        std::vector<uint32_t> last;
        EXPECT_TRUE(WaitUntil([&] {
            const std::vector<uint32_t> now = GrabWindow();
            return !now.empty() && std::exchange(last, now) == now;
        }));
        KeepPicture("about box back");
    }
    {
        E2E_STEP("Alt+F4 closes the box, then the program");
        ASSERT_EQ(0, Platform::RunChildProcess({"timeout", "120", "xdotool", "key", "alt+F4"}).exitStatus);
        EXPECT_TRUE(WaitUntil([&] { return !WindowMapped(about); })) << "the About box stayed open";
        EXPECT_TRUE(EditorRuns());
        EXPECT_EQ(0, CloseEditor());
    }
}

// The same with the dialog tool's open-file dialog, another program's window: it is transient for the
// main window, both come back from minimised with the focus on the dialog, and a click made as soon as
// Escape has closed it reaches the editor.
TEST_F(WindowManagerTest, ASecondStartBringsTheOpenFileDialogBackWithTheFocus)
{
    if (Platform::FindProgramOnPath("zenity").empty()) {
        const char* ci = std::getenv("CI");
        if (!ci || std::string(ci) != "true")
            GTEST_SKIP() << "zenity is not installed";
        FAIL() << "zenity is not installed";
    }
    // The desktop's tool in place of the script, started with nothing that would outlive the scenario.
    test::ScopedEnvironmentVariable tool("VQ_DIALOGS", "zenity");
    test::ScopedEnvironmentVariable settings("GSETTINGS_BACKEND", "memory");
    test::ScopedEnvironmentVariable sessionBus("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    test::ScopedEnvironmentVariable fileSystems("GIO_USE_VFS", "local");
    test::ScopedEnvironmentVariable accessibility("NO_AT_BRIDGE", "1");
    ASSERT_TRUE(StartManaged());
    ::Window dialog = 0;
    {
        E2E_STEP("Ctrl+O");
        MoveTo(GroundX, GroundY);
        Key("ctrl+o");
        ASSERT_TRUE(WaitUntil([&] { return (dialog = ShownToolWindow()) != 0; }, DefaultWait * 3))
            << "no open-file dialog appeared";
        // The editor makes it so once it has seen the tool's window, which may be after the tool mapped it.
        EXPECT_TRUE(WaitUntil(
            [&] { return Windows(dialog, "WM_TRANSIENT_FOR") == std::vector<unsigned long>{window}; }))
            << "the dialog is not transient for the main window";
    }
    {
        E2E_STEP("minimise both");
        for (const ::Window which : {dialog, window})
            ASSERT_EQ(0, Platform::RunChildProcess({"timeout", "120", "xdotool", "windowminimize",
                                                    std::to_string(which)})
                             .exitStatus);
        ASSERT_TRUE(WaitUntil([&] {
            return WmState(window) == IconicState && WmState(dialog) == IconicState && !WindowMapped(window) &&
                   !WindowMapped(dialog);
        })) << "the windows were not minimised";
    }
    {
        E2E_STEP("start again");
        ASSERT_NO_FATAL_FAILURE(StartAgain());
        ASSERT_TRUE(WaitUntil([&] { return WindowMapped(window) && WindowMapped(dialog); }))
            << "the windows did not come back";
        EXPECT_TRUE(WaitUntil([&] { return HasFocusWithin(dialog); }))
            << "the focus is on " << Focused() << ", not in the dialog " << dialog;
        KeepPicture("dialog back");
    }
    {
        E2E_STEP("Escape closes the dialog; the editor takes clicks");
        Key("Escape");
        ASSERT_TRUE(WaitUntil([&] { return ShownToolWindow() == 0 && ToolWindowGone(dialog); }))
            << "the dialog stayed open";
        // At once, while the tool may still be ending: the click follows once the dialog has returned.
        Click(HelpTitleX, MenuBarY);
        EXPECT_TRUE(WaitForShown({"Help", "popupMenu", "ItemControl1"}, "About RKT4 Editor "))
            << "a click on the Help title opened no menu";
        Key("Escape");
        EXPECT_TRUE(EditorRuns());
        EXPECT_EQ(0, CloseEditor());
    }
}

// What each window tells the window manager its frame offers, as window managers read it (Motif hints),
// and what openbox allows then. Openbox keeps minimising for every window and draws a disabled maximise
// box beside a minimise box whatever a window asks, so the boxes themselves are read from the hints.
TEST_F(WindowManagerTest, TheMainWindowOffersMinimiseAndCloseAndTheAboutBoxCloseOnly)
{
    constexpr unsigned long FunctionsFlag = 1, DecorationsFlag = 2;
    constexpr unsigned long Move = 0x04, Minimize = 0x08, Close = 0x20;
    constexpr unsigned long MinimizeBox = 0x20, MaximizeBox = 0x40;
    const auto has = [](const std::vector<std::string>& actions, const char* action) {
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    };
    const auto listed = [](const std::vector<std::string>& actions) {
        std::string text;
        for (const std::string& action : actions)
            text += " " + action;
        return text;
    };
    // Functions, then decorations; empty when the window gives no such hints.
    const auto hints = [&](::Window which) -> std::vector<unsigned long> {
        const Atom motif = XInternAtom(server, "_MOTIF_WM_HINTS", False);
        const std::vector<unsigned long> words = Property(which, "_MOTIF_WM_HINTS", motif);
        if (words.size() < 3 || (words[0] & (FunctionsFlag | DecorationsFlag)) != (FunctionsFlag | DecorationsFlag))
            return {};
        return {words[1], words[2]};
    };
    ASSERT_TRUE(StartManaged());
    {
        E2E_STEP("the main window");
        const std::vector<unsigned long> main = hints(window);
        ASSERT_EQ(2u, main.size()) << "the main window gives no functions and decorations";
        EXPECT_EQ(Move | Minimize | Close, main[0]);
        EXPECT_EQ(MinimizeBox, main[1] & (MinimizeBox | MaximizeBox));
        const std::vector<std::string> actions = AllowedActions(window);
        EXPECT_TRUE(has(actions, "_NET_WM_ACTION_MINIMIZE") && has(actions, "_NET_WM_ACTION_CLOSE") &&
                    has(actions, "_NET_WM_ACTION_MOVE"))
            << listed(actions);
        EXPECT_FALSE(has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ") || has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT") ||
                     has(actions, "_NET_WM_ACTION_RESIZE"))
            << listed(actions);
    }
    ::Window about = 0;
    {
        E2E_STEP("Help > About RKT4 Editor");
        ASSERT_NO_FATAL_FAILURE(OpenAboutBox(about));
    }
    {
        E2E_STEP("the About box");
        const std::vector<unsigned long> box = hints(about);
        ASSERT_EQ(2u, box.size()) << "the About box gives no functions and decorations";
        EXPECT_EQ(Move | Close, box[0]);
        EXPECT_EQ(0u, box[1] & (MinimizeBox | MaximizeBox));
        const std::vector<std::string> actions = AllowedActions(about);
        EXPECT_TRUE(has(actions, "_NET_WM_ACTION_CLOSE") && has(actions, "_NET_WM_ACTION_MOVE")) << listed(actions);
        EXPECT_FALSE(has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ") || has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT") ||
                     has(actions, "_NET_WM_ACTION_RESIZE"))
            << listed(actions);
    }
    {
        E2E_STEP("close the About box, then the program");
        RequestClose(about);
        EXPECT_TRUE(WaitUntil([&] { return !WindowMapped(about); })) << "the About window stayed";
        EXPECT_EQ(0, CloseEditor());
    }
}

// Once the window manager has ended nobody else gives the editor's window the keyboard: a click in it
// does, so that a number typed into the field clicked reaches the field, and Ctrl+O opens the open
// dialog.
TEST_F(WindowManagerTest, AfterTheWindowManagerEndsAClickGivesTheWindowTheKeyboard)
{
    ASSERT_TRUE(StartManaged());
    // Started again for the scenarios after this one, however this one ends.
    struct Restart {
        ~Restart()
        {
            delete manager;
            StartManager();
        }
    } restart;
    {
        E2E_STEP("end the window manager");
        ASSERT_EQ(0, kill(pid_t(manager->Pid()), SIGTERM));
        ASSERT_TRUE(WaitUntil([] { return manager->Poll(); })) << "openbox did not end";
        // It hands its windows back to the root as it goes.
        ASSERT_TRUE(WaitUntil([&] {
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(server, window, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            return parent == root && WindowMapped(window);
        })) << "the main window is not back on the root";
        KeepPicture("manager ended");
    }
    {
        E2E_STEP("click K1's CC, type 77");
        Click(Knob1CcX, Knob1CcY);
        Key("End BackSpace");
        Type("77");
        Key("Tab");
        EXPECT_TRUE(WaitForShown({"knob1", "ccNumericUpDown"}, "77")) << DumpText();
        KeepPicture("typed");
    }
    {
        E2E_STEP("Ctrl+O");
        const size_t before = Dialogs().size();
        Key("ctrl+o");
        ASSERT_TRUE(WaitForDialogs(before + 1)) << "no open dialog came";
        EXPECT_EQ("open", Dialogs().at(before).kind);
    }
    EXPECT_TRUE(EditorRuns());
    EXPECT_EQ(0, CloseEditor());
}

} // namespace
} // namespace VQ::e2e
