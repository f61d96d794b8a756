// One editor per user, its settings and its window's place kept across starts, and every way a user
// ends it: the menu, Alt+F4 and the window manager's close box.
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"
#include "tests/support/HeldDialogTool.h"
#include "tests/support/TestPaths.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace VQ::e2e {
namespace {

namespace fs = std::filesystem;

// The "File" menu's title and its "Exit" row: rows of 24 pixels, the first centred 13 below the bar,
// and two separators of 8 above "Exit".
constexpr int FileMenuX = 20, FileMenuY = 12;
constexpr int ExitRowX = 60, ExitRowY = 37 + 4 * 24 + 2 * 8;
// A place where the whole window stays on the 1280x800 screen: a placement beyond it is pulled back in.
constexpr int MovedX = 40, MovedY = 150;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool IsUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto byte = uint8_t(text[i]);
        const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The suite's own connection to the server, for what xdotool does not tell: stacking and properties.
class InstanceAndSettingsFixture : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server = XOpenDisplay(nullptr);
        ASSERT_TRUE(server);
    }
    void TearDown() override
    {
        if (cover)
            XDestroyWindow(server, cover);
        if (server)
            XCloseDisplay(server);
        EditorTest::TearDown();
    }

    fs::path Home() const { return environment->folder.Path(); }
    fs::path CompanyFolder() const { return Home() / "config" / "Tuvex"; }
    fs::path SettingsFile() const { return CompanyFolder() / "RKT4 Editor" / "UserSettings.ini"; }
    fs::path PlacementFile() const { return CompanyFolder() / "RKT4Editor.ini"; }

    // Starts the program again after the last one ended.
    bool StartAgain()
    {
        window = 0;
        return StartEditor();
    }

    // The editor's own process id, as its window gives it.
    pid_t EditorPid() const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(server, window, XInternAtom(server, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data) == Success &&
            data && count == 1)
            pid = pid_t(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    // The window's client origin on the screen.
    std::pair<int, int> Origin() const
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(server, window, DefaultRootWindow(server), 0, 0, &x, &y, &child);
        return {x, y};
    }
    std::pair<int, int> Size() const
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(server, window, &attributes);
        return {attributes.width, attributes.height};
    }

    // True when the editor's window is stacked above the cover among the root's children.
    bool EditorAboveCover() const
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(server, DefaultRootWindow(server), &root, &parent, &children, &count))
            return false;
        int editorAt = -1, coverAt = -1;
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == window)
                editorAt = int(i);
            if (children[i] == cover)
                coverAt = int(i);
        }
        if (children)
            XFree(children);
        return editorAt > coverAt && coverAt >= 0;
    }

    // Another program's window over the whole screen, mapped last so that it is on top.
    void CoverTheEditor()
    {
        cover = XCreateSimpleWindow(server, DefaultRootWindow(server), 0, 0, 1280, 800, 0, 0, 0x101010);
        XMapRaised(server, cover);
        XSync(server, False);
    }

    // The editor ends within the deadline; its exit status, -1 when it did not end or was killed.
    int WaitForEnd(milliseconds timeout = DefaultWait * 2)
    {
        if (!WaitUntil([&] { return program->Poll(); }, timeout))
            return -1;
        return program->Wait().exitStatus;
    }

    void ExpectNoLeakReport()
    {
        const std::string errors = Errors();
        EXPECT_EQ(std::string::npos, errors.find("LeakSanitizer")) << errors;
        EXPECT_EQ(std::string::npos, errors.find("AddressSanitizer")) << errors;
    }

    ::Display* server = nullptr;
    ::Window cover = 0;
};

class InstanceAndSettingsTest : public InstanceAndSettingsFixture {};

TEST_F(InstanceAndSettingsTest, ASecondStartBringsTheFirstWindowForwardAndEndsAtOnce)
{
    E2E_STEP("start the first");
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitUntil([&] { return !Dump().empty(); })) << "the first never painted";
    CoverTheEditor();
    ASSERT_FALSE(EditorAboveCover()) << "the cover is not over the editor";

    E2E_STEP("start the second");
    const auto start = Clock::now();
    Platform::ChildProcess second(ProgramCommand({}, test::TestPath("TEST_EDITOR_PATH"), {}, Home()));
    ASSERT_TRUE(WaitUntil([&] { return second.Poll(); }, milliseconds(2000 * SlowFactor)))
        << "the second start still runs after 2 s";
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_EQ(0, second.Wait().exitStatus) << Errors();
    EXPECT_LE(took.count(), 2000 * SlowFactor);

    E2E_STEP("the first is in front");
    EXPECT_TRUE(WaitUntil([&] { return EditorAboveCover(); })) << "the first window stayed behind";
    EXPECT_TRUE(EditorRuns());
    XDestroyWindow(server, cover);
    cover = 0;
    XSync(server, False);

    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor());
    EXPECT_TRUE(Dialogs().empty());
}

// Beside an editor that does not answer (stopped), a start gives up after its 5 seconds: it says so on
// standard error and, for a user who started it from the desktop, in a box, and fails without running a
// second editor. It ends as it gives up, without waiting for its box; of the starts that give up
// together one shows a box, the others say so on standard error only.
TEST_F(InstanceAndSettingsTest, AStartBesideAStoppedEditorSaysSoInABoxAndExitsWithTwo)
{
    E2E_STEP("start and stop the first");
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitUntil([&] { return !Dump().empty(); })) << "the first never painted";
    const pid_t pid = EditorPid();
    ASSERT_GT(pid, 0) << "the window names no process";
    ASSERT_EQ(0, kill(pid, SIGSTOP));
    const struct Resume {
        pid_t pid;
        ~Resume() { (void)kill(pid, SIGCONT); }
    } resume{pid};

    E2E_STEP("start several more at once");
    // Every box stays up until the test lets it go.
    test::HeldDialogTool boxes;
    constexpr size_t Count = 8;
    std::vector<std::unique_ptr<Platform::ChildProcess>> starts;
    const std::string editor = test::TestPath("TEST_EDITOR_PATH");
    for (size_t i = 0; i < Count; ++i)
        starts.push_back(std::make_unique<Platform::ChildProcess>(ProgramCommand({}, editor, {}, Home())));
    const auto ended = [&] {
        return std::all_of(starts.begin(), starts.end(), [](const auto& start) { return start->Poll(); });
    };
    // The hand-over's 5 seconds; bounded far above.
    ASSERT_TRUE(WaitUntil(ended, milliseconds(20000 * SlowFactor))) << "a start still runs";
    for (const auto& start : starts)
        EXPECT_EQ(2, start->Wait().exitStatus) << Errors();
    const std::string errors = Errors();
    const std::string said = "the running instance did not answer within 5000 ms";
    size_t sayings = 0;
    for (size_t at = errors.find(said); at != std::string::npos; at = errors.find(said, at + 1))
        ++sayings;
    EXPECT_EQ(Count, sayings) << errors;

    E2E_STEP("one box, still up");
    ASSERT_TRUE(boxes.WaitUntilUp()) << "no box came";
    const std::vector<std::string> shown = boxes.Shown();
    ASSERT_EQ(1u, shown.size()) << "boxes shown";
    EXPECT_NE(std::string::npos, shown[0].find("--warning --title=Already Running --text=")) << shown[0];
    EXPECT_NE(std::string::npos, shown[0].find("does not answer")) << shown[0];
    boxes.LetGo();

    E2E_STEP("resume and close");
    ASSERT_EQ(0, kill(pid, SIGCONT));
    EXPECT_TRUE(EditorRuns());
    EXPECT_EQ(0, CloseEditor());
}

// However many starts come at once (a file manager opening several files, a double click on a
// single-click launcher), one editor runs: one window, and every other start hands its command line
// over and ends with code 0.
TEST_F(InstanceAndSettingsTest, StartsAtOnceRunOneEditor)
{
    const std::string editor = test::TestPath("TEST_EDITOR_PATH");
    const std::string className = editor.substr(editor.rfind('/') + 1);
    // The editor's windows mapped since the last call.
    const auto mappedWindows = [&] {
        std::vector<::Window> mapped;
        while (XPending(server)) {
            XEvent event;
            XNextEvent(server, &event);
            if (event.type == MapNotify && HasClassName(server, event.xmap.window, className))
                mapped.push_back(event.xmap.window);
        }
        return mapped;
    };
    XSelectInput(server, DefaultRootWindow(server), SubstructureNotifyMask);
    XSync(server, False);
    for (const int count : {2, 3, 8}) {
        E2E_STEP(std::to_string(count) + " starts at once");
        std::vector<std::unique_ptr<Platform::ChildProcess>> starts;
        for (int i = 0; i < count; ++i)
            starts.push_back(std::make_unique<Platform::ChildProcess>(ProgramCommand({}, editor, {}, Home())));
        const auto ended = [&] {
            return std::count_if(starts.begin(), starts.end(), [](const auto& start) { return start->Poll(); });
        };
        // Each start that hands over ends within the hand-over's 5 s; the one that runs on does not.
        ASSERT_TRUE(WaitUntil([&] { return ended() == count - 1; }, milliseconds(20000 * SlowFactor)))
            << ended() << " of " << count << " starts ended; " << Errors();
        for (auto& start : starts) {
            if (start->HasExited())
                EXPECT_EQ(0, start->Wait().exitStatus) << Errors();
            else
                program = std::move(start);
        }
        ASSERT_TRUE(program) << "every start ended";

        E2E_STEP("one window");
        std::vector<::Window> windows;
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<::Window> mapped = mappedWindows();
            windows.insert(windows.end(), mapped.begin(), mapped.end());
            return !windows.empty();
        })) << "the editor that runs on showed no window";
        window = windows.front();
        ASSERT_TRUE(WaitUntil([&] { return !Dump().empty(); })) << "the editor never painted";
        const std::vector<::Window> later = mappedWindows();
        windows.insert(windows.end(), later.begin(), later.end());
        EXPECT_EQ(1u, windows.size()) << "editor windows mapped";
        EXPECT_EQ(std::string::npos, Errors().find("did not answer")) << Errors();

        E2E_STEP("close");
        EXPECT_EQ(0, CloseEditor());
        program.reset();
        window = 0;
        std::error_code ignored;
        fs::remove(dumpPath, ignored);
    }
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(InstanceAndSettingsTest, AStartAfterTheFirstWasKilledBecomesTheFirstInstance)
{
    E2E_STEP("start and kill");
    ASSERT_TRUE(StartEditor());
    const pid_t pid = EditorPid();
    ASSERT_GT(pid, 0) << "the window names no process";
    ASSERT_EQ(0, kill(pid, SIGKILL));
    ASSERT_TRUE(WaitUntil([&] { return program->Poll(); })) << "the killed program did not end";
    // Its lock and its hand-over socket stay behind.
    const fs::path runtime = Home();
    EXPECT_TRUE(fs::exists(runtime / "RKT4EditorMainWindowClassPrevent.lock"));

    E2E_STEP("start again");
    ASSERT_TRUE(StartAgain()) << "the new start showed no window";
    ASSERT_TRUE(WaitUntil([&] { return EditorPid() > 0; }));
    EXPECT_NE(pid, EditorPid());

    E2E_STEP("a further start hands over to it");
    Platform::ChildProcess further(ProgramCommand({}, test::TestPath("TEST_EDITOR_PATH"), {}, Home()));
    ASSERT_TRUE(WaitUntil([&] { return further.Poll(); }, milliseconds(2000 * SlowFactor)))
        << "the further start did not end: the new program is not the first instance";
    EXPECT_EQ(0, further.Wait().exitStatus);
    EXPECT_TRUE(EditorRuns());

    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor());
}

TEST_F(InstanceAndSettingsTest, TheWindowComesBackWhereItWasLeftInItsOwnSizeAndTheSettingsStayInTheTemporaryHome)
{
    E2E_STEP("start");
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitUntil([&] { return !Dump().empty(); }));

    E2E_STEP("move the window");
    const std::string id = std::to_string(window);
    ASSERT_EQ(0, Platform::RunChildProcess({"timeout", "10", "xdotool", "windowmove", id, std::to_string(MovedX),
                                            std::to_string(MovedY)})
                     .exitStatus);
    ASSERT_TRUE(WaitUntil([&] { return Origin() == std::make_pair(MovedX, MovedY); }))
        << "the window is at " << Origin().first << "," << Origin().second;

    E2E_STEP("resize the window");
    // The skin fixes the window's size: with no window manager to refuse, the program sets it back.
    ASSERT_EQ(0, Platform::RunChildProcess({"timeout", "10", "xdotool", "windowsize", id, "1240", "600"}).exitStatus);
    EXPECT_TRUE(WaitUntil([&] { return Size() == std::make_pair(ClientWidth, ClientHeight); }))
        << "the window stayed " << Size().first << "x" << Size().second;
    EXPECT_EQ(std::make_pair(MovedX, MovedY), Origin());

    E2E_STEP("quit with Alt+F4");
    MoveTo(600, 300);
    Key("alt+F4");
    EXPECT_EQ(0, WaitForEnd());

    E2E_STEP("the files");
    EXPECT_TRUE(fs::is_regular_file(SettingsFile())) << SettingsFile();
    ASSERT_TRUE(fs::is_regular_file(PlacementFile())) << PlacementFile();
    const std::string placement = ReadBytes(PlacementFile());
    EXPECT_NE(std::string::npos, placement.find("WP=")) << placement;
    // Every file in the temporary home's configuration folder is the program's own.
    for (const auto& entry : fs::recursive_directory_iterator(Home() / "config"))
        EXPECT_TRUE(entry.path().string().rfind(CompanyFolder().string(), 0) == 0) << entry.path();

    E2E_STEP("start again");
    ASSERT_TRUE(StartAgain());
    EXPECT_EQ(std::make_pair(MovedX, MovedY), Origin());
    EXPECT_EQ(std::make_pair(ClientWidth, ClientHeight), Size());
    EXPECT_EQ(0, CloseEditor());
}

TEST_F(InstanceAndSettingsTest, ACorruptSettingsFileStartsWithDefaultsAndIsKeptAside)
{
    E2E_STEP("a settings file that is not UTF-8");
    fs::create_directories(SettingsFile().parent_path());
    const std::string corrupt = "; RKT4 Editor settings 1_0_0\nCurrentSkinIndex=\xFF\xFE\x80\nPresetLastFolderPath=/x\xC3\n";
    std::ofstream(SettingsFile(), std::ios::binary) << corrupt;

    E2E_STEP("start");
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitUntil([&] { return !Dump().empty(); })) << "the program never painted";
    EXPECT_TRUE(Dialogs().empty());

    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor());

    E2E_STEP("the files");
    const fs::path aside = SettingsFile().string() + ".corrupt";
    ASSERT_TRUE(fs::is_regular_file(aside)) << "the old file was not kept aside";
    EXPECT_EQ(corrupt, ReadBytes(aside));
    const std::string fresh = ReadBytes(SettingsFile());
    EXPECT_TRUE(IsUtf8(fresh)) << fresh;
    EXPECT_NE(std::string::npos, fresh.find("CurrentSkinIndex=0")) << fresh;
    EXPECT_EQ(std::string::npos, fresh.find("PresetLastFolderPath")) << fresh;
}

// Every way a user ends the program ends it with code 0 and, in the sanitized tree, without a leak.
class ExitPathsTest : public InstanceAndSettingsFixture {};

TEST_F(ExitPathsTest, TheMenusExitAltF4AndTheCloseBoxEachEndTheProgramWithCodeZero)
{
    const struct {
        const char* way;
        std::function<void()> end;
    } Ways[] = {
        {"File > Exit",
         [&] {
             Click(FileMenuX, FileMenuY);
             ASSERT_TRUE(WaitForShown({"File", "popupMenu", "ItemControl7"}, "Exit")) << "the File menu did not open";
             Click(ExitRowX, ExitRowY);
         }},
        {"Alt+F4",
         [&] {
             MoveTo(600, 300);
             Key("alt+F4");
         }},
        {"the window manager's close", [&] { test::SendCloseRequest(server, window); }},
    };
    for (const auto& way : Ways) {
        E2E_STEP(way.way);
        window = 0;
        ASSERT_TRUE(StartEditor());
        ASSERT_TRUE(WaitUntil([&] { return !Dump().empty(); })) << "the program never painted";
        ASSERT_NO_FATAL_FAILURE(way.end());
        EXPECT_EQ(0, WaitForEnd()) << Errors();
        // One left running would take the next start's command line.
        if (!program->HasExited())
            program->Stop();
        ExpectNoLeakReport();
        std::error_code ignored;
        fs::remove(dumpPath, ignored);
    }
    EXPECT_TRUE(Dialogs().empty());
}

} // namespace
} // namespace VQ::e2e
