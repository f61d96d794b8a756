// The editor's application object and the program's entry in one process, windows on the video
// system's offscreen driver: the editor's start and its failures, the engine's locator, the order of
// the end, the main window and its stored placement, the idle rule, the exit and an exception out of
// the loop, the entry's language and debug-trace option, and the later starts that give up.
#include "editor/application/Application.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/instance/SingleInstance.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/profile/ProfileStore.h"
#include "platform/window/EventLoop.h"
#include "tests/platform/instance/SilentWindow.h"
#include "tests/support/DialogScript.h"
#include "tests/support/HeldDialogTool.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "vqframework/application/MFCFrameworkApp.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/system/DebugTrace.h"
#include "vqframework/threads/UIThread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using String = LApplication::String;

// Before the video system starts, which happens once per process.
const bool g_testDrivers = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0 && setenv("VQ_CLIPBOARD", "memory", 1) == 0 &&
                           setenv("VQ_MIDI_DRIVER", "virtual", 1) == 0;

std::string U8(const String& text)
{
    std::string utf8;
    text.ToUTF8(utf8);
    return utf8;
}

class TestMainControl : public LControl {
public:
    TestMainControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
};

// What each of the editor's services saw of the application services as it went, in order.
std::vector<std::string> g_ends;

void RecordEnd(const char* what)
{
    g_ends.push_back(std::string(what) + (GetApplicationServices() ? " with services" : " without services"));
}

class ProbeMidiManager : public LMidiManager {
protected:
    ~ProbeMidiManager() override { RecordEnd("MIDI manager"); }
};

class ProbeEngine : public LRootModuleEngine {
protected:
    ~ProbeEngine() override { RecordEnd("engine"); }
};

class ShellApplication : public LApplication {
public:
    static RCPtr<ShellApplication> Create(const RCPtr<LControlFactory>& factory)
    {
        return RCPtr<ShellApplication>(new ShellApplication(factory, factory->GetFrameworkStringTable(), "rkt4editor"));
    }

    bool ProcessNotifications(bool sendIdle) override
    {
        passes.push_back(sendIdle);
        const bool pending = LApplication::ProcessNotifications(sendIdle);
        return scriptedPending ? *scriptedPending : pending;
    }
    bool CanExit() override { return canExit; }
    // Wider than the offscreen driver's desktop, so a stored placement keeps its place.
    RectT<int32_t> GetWorkArea() override { return {0, 0, 1600, 1000}; }
    void OnExitRequested() override
    {
        ++exitRequests;
        if (endLoopOnExit)
            LApplication::OnExitRequested();
    }
    void UseProbes()
    {
        midiManager = RCPtr<LMidiManager>(new ProbeMidiManager());
        engine = RCPtr<LRootModuleEngine>(new ProbeEngine());
    }
    const RCPtr<LRootModuleEngine>& GetEngine() const { return engine; }

    std::vector<bool> passes;
    std::optional<bool> scriptedPending;
    bool canExit = true;
    bool endLoopOnExit = true;
    int exitRequests = 0;

private:
    using LApplication::LApplication;
};

// A field of the main window that counts each time it is asked to settle what the user typed, and
// whether its window was still there then.
class FieldProbe : public LControl {
public:
    FieldProbe(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    // A shown field that takes the focus: the fixture's main control is a plain control, which holds
    // no focus scope.
    void Place()
    {
        const RCPtr<LControlDescriptor> descriptor =
            LControlDescriptor::Create(String(u"Test.Field"), GetName(), nullptr);
        descriptor->SetLayout(LLayoutDescriptor::Create());
        (void)CreateFromDescriptor(descriptor);
        SetRect({10, 10}, {50, 20});
        m_notFocusable = false;
        m_focusScope = true;
    }
    bool CanLoseFocus() override
    {
        ++settled;
        windowThere = GetRootWindow() && GetRootWindow()->GetOSServices();
        return true;
    }

    int settled = 0;
    bool windowThere = false;
};

RCPtr<LNotification> ExitRequest()
{
    return LNotification::Create(u"NID_APP_EXIT_REQ", nullptr);
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_testDrivers);
        SetUIThread();
        g_ends.clear();
    }
    void TearDown() override
    {
        if (app) {
            if (OSWindow* window = app->GetMainWindow())
                (void)window->DestroyWindow();
            (void)app->Shutdown();
            app.Release();
        }
        Platform::PumpEvents();
    }

    // The fixture documents as the program's resources; without strings there is no application table.
    void MakeApplication(bool withStrings = true, const char16_t* skins = u"::APP_SKINS")
    {
        auto factory = RCPtr<LControlFactory>(new LControlFactory(String(u"RKT4 Editor")));
        if (withStrings) {
            ASSERT_EQ(S_OK, factory->LoadStringTables(String(u"::APP_STRINGS"), String(u"::FRAMEWORK_STRINGS"), 0x0409));
        }
        ASSERT_EQ(S_OK, factory->LoadSkins(String(skins)));
        factory->RegisterControlCreateFunction(String(u"Test.MainControl"), &LControl::Create<TestMainControl>);
        app = ShellApplication::Create(factory);
    }
    // Initialised, with the main window and its root control.
    void OpenMainWindow()
    {
        MakeApplication();
        ASSERT_EQ(S_OK, app->Initialize());
        ASSERT_EQ(S_OK, app->CreateMainWindow(app->GetRendererType()));
        ASSERT_NE(nullptr, app->GetRootWindow(0));
        (void)app->GetRootWindow(0)->LoadRootControl(app->GetRootControlName());
    }
    std::string ProfilePath() const { return config.Path() + "/Tuvex/RKT4Editor.ini"; }
    // Whether a window of the program listens for later starts.
    bool HasHandOverSocket() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(runtime.Path()))
            if (entry.is_socket() && entry.path().filename().string().starts_with("RKT4EditorMainWindowClass."))
                return true;
        return false;
    }
    std::vector<uint8_t> StoredPlacement() const
    {
        std::vector<uint8_t> bytes;
        (void)Platform::ReadProfileBinary(ProfilePath(), "RKT4EditorMainWindowClass", "WP", bytes);
        return bytes;
    }
    void StorePlacement(const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(Platform::WriteProfileBinary(ProfilePath(), "RKT4EditorMainWindowClass", "WP", bytes.data(),
                                                 uint32_t(bytes.size())));
    }

    test::TemporaryFolder config;
    test::TemporaryFolder runtime;
    test::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.Path()};
    test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", config.Path()};
    test::ScopedEnvironmentVariable runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
    test::ScopedEnvironmentVariable home{"HOME", config.Path()};
    RCPtr<ShellApplication> app;
};

TEST_F(ApplicationTest, InitializeBindsTheEditorsKeysAndMakesItsServicesWhichTheLocatorFinds)
{
    MakeApplication();
    EXPECT_FALSE(app->GetMidiManager());
    EXPECT_FALSE(LRootModuleEngine::GetInstance()) << "no engine before Initialize";
    ASSERT_EQ(S_OK, app->Initialize());

    EXPECT_TRUE(app->GetMidiManager());
    EXPECT_EQ(app->GetMidiManager().Get(), LMidiManager::GetInstance().Get());
    ASSERT_TRUE(app->GetEngine());
    EXPECT_EQ(app->GetEngine().Get(), LRootModuleEngine::GetInstance().Get());
    const HotKeyMap& keys = app->GetHotKeyManager()->GetHotKeyMap();
    const struct {
        const char16_t* key;
        const char* command;
    } Bindings[] = {
        {u"Alt+VKEY_F4", "NID_APP_EXIT_REQ"},
        {u"Ctrl+VKEY_C", "NID_EDIT_COPY_REQ"},
        {u"Ctrl+VKEY_X", "NID_EDIT_CUT_REQ"},
        {u"Ctrl+VKEY_V", "NID_EDIT_PASTE_REQ"},
        {u"Ctrl+VKEY_O", "NID_MENU_FILE_LOAD_PRESET_FROM_FILE"},
        {u"Ctrl+VKEY_S", "NID_MENU_FILE_SAVE_PRESET_TO_FILE"},
        {u"VKEY_DELETE", "NID_EDIT_DELETE_REQ"},
        // The other system's keys are not this one's.
        {u"Ctrl+VKEY_Q", ""},
    };
    for (const auto& binding : Bindings)
        EXPECT_EQ(binding.command, U8(keys.GetCommand(KeyCode::Parse(binding.key)))) << U8(String(binding.key));
}

TEST_F(ApplicationTest, WithoutAnApplicationTableInitializeFailsAndMakesNoService)
{
    MakeApplication(false);
    EXPECT_EQ(E_INVALIDARG, app->Initialize());
    EXPECT_FALSE(app->GetMidiManager());
    EXPECT_FALSE(app->GetEngine());
    EXPECT_FALSE(LRootModuleEngine::GetInstance());
}

TEST_F(ApplicationTest, TheMidiManagerGoesFirstThenTheEngineWhileTheServicesStillAnswer)
{
    MakeApplication();
    ASSERT_EQ(S_OK, app->Initialize());
    app->UseProbes();
    (void)app->Shutdown();
    app.Release();
    EXPECT_EQ((std::vector<std::string>{"MIDI manager with services", "engine with services"}), g_ends);
    EXPECT_EQ(nullptr, GetApplicationServices()) << "the services end with the application";
}

TEST_F(ApplicationTest, TheMainWindowIsTheRootControlsFixedSizeWhereItsPlacementPutsIt)
{
    auto record = [](int32_t length, int32_t showState, int32_t left, int32_t top, int32_t width = 1200,
                     int32_t height = 550) {
        WindowPlacement placement;
        placement.showState = showState;
        placement.left = left;
        placement.top = top;
        placement.right = left + width;
        placement.bottom = top + height;
        const WindowPlacement::Record bytes = placement.Encode();
        std::vector<uint8_t> stored(bytes.begin(), bytes.end());
        stored[0] = uint8_t(length);
        return stored;
    };
    const struct {
        const char* name;
        std::optional<std::vector<uint8_t>> stored;
        Platform::WindowRect expected;
    } Cases[] = {
        {"none stored", std::nullopt, {0, 0, 1200, 550}},
        {"stored", record(44, OSWindow::ShowNormal, 40, 30), {40, 30, 1200, 550}},
        // A rectangle of another layout moves the window but never resizes it.
        {"smaller stored", record(44, OSWindow::ShowNormal, 40, 30, 900, 400), {40, 30, 1200, 550}},
        {"larger stored", record(44, OSWindow::ShowNormal, 40, 30, 1400, 700), {40, 30, 1200, 550}},
        {"larger than the work area", record(44, OSWindow::ShowNormal, 300, 200, 2400, 1500), {300, 200, 1200, 550}},
        {"wrong length field", record(40, OSWindow::ShowNormal, 40, 30), {0, 0, 1200, 550}},
        {"one byte short", [&] {
             std::vector<uint8_t> shorter = record(44, OSWindow::ShowNormal, 40, 30);
             shorter.pop_back();
             return shorter;
         }(),
         {0, 0, 1200, 550}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ProfilePath());
        if (c.stored)
            StorePlacement(*c.stored);
        OpenMainWindow();
        Platform::PumpEvents();
        Platform::Window* window = app->GetMainWindow()->GetWindowHandle();
        ASSERT_NE(nullptr, window);
        const Platform::WindowRect client = window->GetClientRect();
        EXPECT_EQ(c.expected.x, client.x);
        EXPECT_EQ(c.expected.y, client.y);
        EXPECT_EQ(c.expected.width, client.width);
        EXPECT_EQ(c.expected.height, client.height);
        EXPECT_FALSE(window->IsResizable());
        EXPECT_EQ(std::string(Platform::Window::MainWindowClassName), window->GetClassName());
        TearDown();
    }
}

TEST_F(ApplicationTest, ASkinWithoutTheRootControlFailsTheMainWindowNamingTheCall)
{
    MakeApplication(true, u"::NOROOT_SKINS");
    ASSERT_EQ(S_OK, app->Initialize());
    try {
        (void)app->CreateMainWindow(app->GetRendererType());
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(0u, std::string(error.what())
                          .find("Runtime Error : Null Pointer : Invalid Control Name : "
                                "VQ::LApplicationBase<class LApplication>::CreateMainWindow"))
            << error.what();
    }
    EXPECT_EQ(nullptr, app->GetMainWindow());
}

TEST_F(ApplicationTest, AnIdlePeriodMakesAtMostThreePassesTheFirstWithIdleAndNoneOnceExiting)
{
    MakeApplication();
    ASSERT_EQ(S_OK, app->Initialize());
    app->endLoopOnExit = false;
    const struct {
        bool exiting;
        int32_t count;
        bool pending;
        std::vector<bool> passes;
        bool again;
    } Cases[] = {
        {false, 0, true, {true}, true},
        {false, 1, true, {false}, true},
        {false, 2, true, {false}, false},
        {false, 0, false, {true}, false},
        {true, 0, true, {}, false},
        {true, 1, true, {}, false},
    };
    for (const auto& c : Cases) {
        if (c.exiting && !app->IsExiting())
            app->Receive(nullptr, ExitRequest());
        ASSERT_EQ(c.exiting, app->IsExiting());
        app->scriptedPending = c.pending;
        app->passes.clear();
        EXPECT_EQ(c.again, app->OnIdle(c.count)) << "count " << c.count;
        EXPECT_EQ(c.passes, app->passes) << "count " << c.count;
    }
}

TEST_F(ApplicationTest, TheExitRequestClosesTheMainWindowWithItsPlacementAndEndsTheLoop)
{
    OpenMainWindow();
    EXPECT_TRUE(HasHandOverSocket()) << "later starts find the main window";
    app->passes.clear();
    (void)app->GetNotificationCenter()->Post(u"NID_APP_EXIT_REQ", nullptr);
    (void)app->RunSequence();

    EXPECT_TRUE(app->IsExiting());
    EXPECT_EQ(1, app->exitRequests);
    EXPECT_EQ(nullptr, app->GetMainWindow());
    EXPECT_EQ(0, app->GetRootWindowCount());
    EXPECT_EQ(44u, StoredPlacement().size());
    EXPECT_FALSE(HasHandOverSocket()) << "the listener goes with the window";
    EXPECT_FALSE(app->HasShownStartupError());
    // Start-up's pass, the pass that took the request, and the final one after the loop.
    ASSERT_GE(app->passes.size(), 2u);
    EXPECT_TRUE(app->passes.back());
}

TEST_F(ApplicationTest, TheExitTakesWhatTheFocusedFieldHoldsBeforeTheWindowGoesAndOnlyOnce)
{
    OpenMainWindow();
    const RCPtr<LControl> root = app->GetRootWindow(0)->GetRootControl();
    ASSERT_TRUE(root);
    const RCPtr<FieldProbe> field(new FieldProbe(root, String(u"field")));
    field->Place();
    ASSERT_GE(field->SetFocus(true), 0);
    ASSERT_EQ(field.Get(), app->GetRootWindow(0)->GetFocusControl().Get());
    field->settled = 0;
    for (int request = 0; request < 2; ++request)
        (void)app->GetNotificationCenter()->Post(u"NID_APP_EXIT_REQ", nullptr);
    (void)app->RunSequence();

    EXPECT_EQ(nullptr, app->GetMainWindow());
    EXPECT_EQ(1, field->settled);
    EXPECT_TRUE(field->windowThere);
    field->ReleaseCyclicReferences();
}

TEST_F(ApplicationTest, AnExitRequestTheApplicationRefusesChangesNothing)
{
    OpenMainWindow();
    app->canExit = false;
    app->Receive(nullptr, ExitRequest());
    EXPECT_FALSE(app->IsExiting());
    EXPECT_EQ(0, app->exitRequests);
    EXPECT_NE(nullptr, app->GetMainWindow());
    EXPECT_TRUE(HasHandOverSocket()) << "later starts still find the window";
}

// Between the accepted request and the window's end a later start must not wait for a program that is
// ending: it finds no window and runs on its own with its command line.
TEST_F(ApplicationTest, ALaterStartOnceTheExitIsAcceptedFindsNoWindow)
{
    OpenMainWindow();
    app->Receive(nullptr, ExitRequest());
    ASSERT_TRUE(app->IsExiting());
    EXPECT_NE(nullptr, app->GetMainWindow()) << "the window closes later, from the loop";
    EXPECT_FALSE(HasHandOverSocket());
    EXPECT_EQ(Platform::HandOverResult::NoWindow,
              Platform::HandOverToRunningInstance("RKT4EditorMainWindowClass", "rkt4editor -open Song.rkt4"));
    // The window's close and the quit the exit posted end here, not in the next test's loop.
    (void)Platform::RunEventLoop({});
    EXPECT_EQ(nullptr, app->GetMainWindow());
}

TEST_F(ApplicationTest, AnExceptionOutOfTheLoopShowsTheStartupErrorAndBeginsTheExit)
{
    test::DialogScript dialogs;
    OpenMainWindow();
    ASSERT_TRUE(Platform::PostToLoop([] { throw std::runtime_error("a handler failed"); }));
    (void)app->RunSequence();

    EXPECT_TRUE(app->HasShownStartupError());
    EXPECT_TRUE(app->IsExiting()) << "the final pass delivered the exit request";
    const std::vector<test::DialogRecord> records = dialogs.Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ((std::vector<std::string>{"16", "Shell Error", "The test shell could not start."}), records[0].fields);
    // The exit posted a quit for a loop that has ended; it must not end the next test's loop.
    (void)Platform::RunEventLoop({});
}

// The entry up to Run, which only records that it came.
class RecordingProgram : public MFCFrameworkAppCore {
public:
    RecordingProgram() = default;
    explicit RecordingProgram(std::chrono::milliseconds handOverTimeout) : MFCFrameworkAppCore(handOverTimeout) {}

    void Run() override { ++runs; }
    using MFCFrameworkAppCore::GetNoticeProcess;
    int runs = 0;
};

// Waits for the process that shows a start's box to end, far longer than it takes once its box is
// answered; true when it exited with code 0. One that is still there then is killed.
bool BoxProcessEnded(int process)
{
    const Platform::FileDescriptor box(int(syscall(SYS_pidfd_open, process, 0)));
    pollfd ended{box.Get(), POLLIN, 0};
    int ready = 0;
    do
        ready = box.IsOpen() ? poll(&ended, 1, 60000) : -1;
    while (ready < 0 && errno == EINTR);
    if (ready != 1)
        (void)kill(process, SIGKILL);
    int status = 0;
    pid_t reaped = 0;
    do
        reaped = waitpid(process, &status, 0);
    while (reaped < 0 && errno == EINTR);
    return ready == 1 && reaped == process && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The application the entry runs, which stops at its start with the language it answers then.
class LanguageProbe : public LApplication {
public:
    static RCPtr<LanguageProbe> Create(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& strings,
                                       const String& commandLine)
    {
        return RCPtr<LanguageProbe>(new LanguageProbe(factory, strings, U8(commandLine)));
    }
    VQRESULT Initialize() override
    {
        answered = GetLanguage();
        return E_FAIL;
    }

    static inline int32_t answered = 0;

private:
    using LApplication::LApplication;
};

// The fixture's main control, noting whether the value start-up posted had reached it when it was
// first painted.
class PaintProbe : public LControl {
public:
    PaintProbe(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    VQRESULT Initialize() override
    {
        (void)Register(GetApplicationServices()->GetNotificationCenter(), StartupValue, 0);
        return LControl::Initialize();
    }
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        if (notification && notification->GetID() && std::u16string_view(notification->GetID()) == StartupValue)
            received = true;
        LControl::Receive(sender, notification);
    }
    VQRESULT RenderOverlay(const RCPtr<LRenderer>& renderer) override
    {
        if (!painted)
            receivedAtFirstPaint = received;
        painted = true;
        return LControl::RenderOverlay(renderer);
    }

    static constexpr char16_t StartupValue[] = u"NID_TEST_STARTUP_VALUE";
    static inline bool received = false;
    static inline bool painted = false;
    static inline bool receivedAtFirstPaint = false;
};

// The application the entry runs, posting a value at its start as the engine posts the values it
// starts with, and ending without a loop.
class StartupValueApplication : public LApplication {
public:
    static RCPtr<StartupValueApplication> Create(const RCPtr<LControlFactory>& factory,
                                                 const RCPtr<LStringTable>& strings, const String& commandLine)
    {
        return RCPtr<StartupValueApplication>(new StartupValueApplication(factory, strings, U8(commandLine)));
    }
    VQRESULT Initialize() override
    {
        const VQRESULT result = LApplication::Initialize();
        if (LControlFactory* factory = GetControlFactory())
            (void)factory->RegisterControlCreateFunction(String(u"Test.MainControl"), &LControl::Create<PaintProbe>);
        (void)GetNotificationCenter()->Post(PaintProbe::StartupValue, nullptr);
        return result;
    }
    void MainLoop() override {}

private:
    using LApplication::LApplication;
};

// The application the entry runs, failing where the test says: at its start, before the main window
// listens; with no root control, after it listens (the main control's type is left unregistered); or
// out of its loop.
class FailingApplication : public LApplication {
public:
    enum class Failure { Start, RootControl, Loop };

    static RCPtr<FailingApplication> Create(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& strings,
                                            const String& commandLine)
    {
        return RCPtr<FailingApplication>(new FailingApplication(factory, strings, U8(commandLine)));
    }
    VQRESULT Initialize() override
    {
        if (failure == Failure::Start)
            return E_FAIL;
        const VQRESULT result = LApplication::Initialize();
        if (failure == Failure::Loop)
            if (LControlFactory* factory = GetControlFactory())
                (void)factory->RegisterControlCreateFunction(String(u"Test.MainControl"),
                                                             &LControl::Create<TestMainControl>);
        return result;
    }
    void MainLoop() override { throw std::runtime_error("the loop failed"); }

    static inline Failure failure = Failure::Start;

private:
    using LApplication::LApplication;
};

class ProgramEntryTest : public ::testing::Test {
protected:
    test::TemporaryFolder runtime;
    test::ScopedEnvironmentVariable runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
    test::ScopedEnvironmentVariable allLocale{"LC_ALL", nullptr};
    test::ScopedEnvironmentVariable messagesLocale{"LC_MESSAGES", nullptr};
    test::ScopedEnvironmentVariable language{"LANG", "de_DE.UTF-8"};

    // A socket of the main window class that takes connections and never answers; ends with the test.
    void ListenWithoutAnswering(const std::string& name)
    {
        silent = test::ListenWithoutAnswering(runtime.Path() + "/" + name);
        ASSERT_TRUE(silent.IsOpen()) << std::strerror(errno);
    }

    Platform::FileDescriptor silent;
};

TEST_F(ProgramEntryTest, TheEntryTakesTheUsersLanguageAndTheDebugOptionOfTheWholeCommandLine)
{
    ASSERT_NE(&std::cerr, &GetDebugTraceStream()) << "nothing opened the console before";
    RecordingProgram program;
    const char* argv[] = {"/opt/rkt4/rkt4editor", "-debug_console", nullptr};
    EXPECT_EQ(MFCFrameworkAppCore::ExitNormal, program.WinMain(2, argv));
    EXPECT_EQ(1, program.runs);
    EXPECT_EQ(0x0407, program.GetLanguage());
    EXPECT_EQ("/opt/rkt4/rkt4editor -debug_console", program.GetCommandLine());
    EXPECT_EQ(&std::cerr, &GetDebugTraceStream()) << "the option opened the console";
}

TEST_F(ProgramEntryTest, TheApplicationAnswersTheLanguageTheEntryChose)
{
    const struct {
        int32_t given;
        int32_t answered;
    } Cases[] = {{-1, 0x0407}, {0x040C, 0x040C}, {0x0409, 0x0409}};
    for (const auto& c : Cases) {
        test::DialogScript dialogs;
        MFCFrameworkApp<LanguageProbe> program;
        const char* argv[] = {"rkt4editor", nullptr};
        LanguageProbe::answered = 0;
        EXPECT_EQ(MFCFrameworkAppCore::ExitStartupError, program.WinMain(1, argv, c.given));
        EXPECT_EQ(c.answered, LanguageProbe::answered) << "given " << c.given;
    }
}

TEST_F(ProgramEntryTest, TheFirstPaintShowsTheValuesStartUpPosted)
{
    test::TemporaryFolder config;
    test::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.Path()};
    PaintProbe::received = PaintProbe::painted = PaintProbe::receivedAtFirstPaint = false;
    MFCFrameworkApp<StartupValueApplication> program;
    const char* argv[] = {"rkt4editor", nullptr};
    EXPECT_EQ(MFCFrameworkAppCore::ExitNormal, program.WinMain(1, argv, 0x0409));
    ASSERT_TRUE(PaintProbe::painted);
    EXPECT_TRUE(PaintProbe::received);
    EXPECT_TRUE(PaintProbe::receivedAtFirstPaint);
}

TEST_F(ProgramEntryTest, ALaterStartWithoutARunningWindowRunsAsAFurtherInstance)
{
    const Platform::InstanceLock first(Platform::InstanceLockName);
    ASSERT_TRUE(first.IsFirstInstance());
    RecordingProgram program;
    const char* argv[] = {"rkt4editor", nullptr};
    EXPECT_EQ(MFCFrameworkAppCore::ExitNormal, program.WinMain(1, argv, 0x0409));
    EXPECT_EQ(1, program.runs);
}

// Where the files that keep the program to one instance cannot be kept at all, the start runs as an
// instance, as a program that cannot tell never refuses to start, and says why in one line on standard
// error: the folder and the cause.
TEST_F(ProgramEntryTest, AStartThatCannotKeepToOneInstanceSaysWhyInOneLineAndRuns)
{
    const std::string missing = runtime.Path() + "/missing";
    test::ScopedEnvironmentVariable missingRuntime{"XDG_RUNTIME_DIR", missing};
    RecordingProgram program;
    const char* argv[] = {"rkt4editor", nullptr};
    testing::internal::CaptureStderr();
    const int exitCode = program.WinMain(1, argv, 0x0409);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(MFCFrameworkAppCore::ExitNormal, exitCode);
    EXPECT_EQ(1, program.runs);
    EXPECT_EQ(std::string(program_invocation_short_name) + ": cannot keep to a single instance: " + missing + ": " +
                  std::strerror(ENOENT) + "; going on as an instance\n",
              errors);
}

// A running instance that does not take the command line in time, or one still starting without its
// window: the start says so, on standard error and in a box of its own (no window owns it), and fails,
// running no further instance beside it. The texts tell a window that never answered from one that
// came forward but did not take the line, and from an instance that has no window yet. The box is
// another process's, which the start does not wait for.
TEST_F(ProgramEntryTest, ALaterStartTheRunningInstanceDoesNotServeSaysSoAndFails)
{
    const Platform::InstanceLock first(Platform::InstanceLockName);
    ASSERT_TRUE(first.IsFirstInstance());
    const std::string socketName = "RKT4EditorMainWindowClass.1.1.socket";
    enum class Running { Silent, ComesForward, Starting };
    const struct {
        const char* name;
        Running running;
        // Far above what the listening window needs to answer the activation.
        std::chrono::milliseconds timeout;
        std::string error;
        const char* box;
    } Cases[] = {
        {"no answer", Running::Silent, std::chrono::milliseconds(50),
         ": the running instance did not answer within 50 ms", "does not answer"},
        // The window must answer the activation within the time: far above what it takes.
        {"came forward", Running::ComesForward, std::chrono::milliseconds(5000),
         ": the running instance came forward but did not take the command line within 5000 ms",
         "came to the front but did not take"},
        {"still starting", Running::Starting, std::chrono::milliseconds(50),
         ": another instance was still starting and opened no window within 50 ms",
         "is still starting and has not opened its window"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(runtime.Path() + "/" + socketName);
        silent.Close();
        // A start that went on as an instance and has no window yet.
        std::optional<Platform::InstanceStart> starting;
        if (c.running == Running::Starting) {
            starting.emplace(Platform::InstanceLockName, Platform::Window::MainWindowClassName, "",
                             std::chrono::seconds(10));
            ASSERT_EQ(Platform::HandOverResult::NoWindow, starting->Result());
        } else {
            ListenWithoutAnswering(socketName);
        }
        // Answers the activation and then reads the line without ever answering it. A process, not a
        // thread: the start copies itself to show its box, and a thread ending meanwhile could leave the
        // copy a lock of the allocator's that nobody lets go of.
        pid_t window = -1;
        if (c.running == Running::ComesForward) {
            window = fork();
            if (window == 0) {
                // A start first only sees whether the socket listens.
                int client = -1;
                uint8_t word[4];
                do {
                    if (client >= 0)
                        close(client);
                    client = accept(silent.Get(), nullptr, nullptr);
                } while (client >= 0 && recv(client, word, sizeof(word), MSG_WAITALL) != 4);
                if (client >= 0) {
                    const uint8_t acknowledged = 1;
                    (void)send(client, &acknowledged, 1, MSG_NOSIGNAL);
                    char buffer[256];
                    while (recv(client, buffer, sizeof(buffer), 0) > 0) {
                    }
                }
                _exit(0);
            }
            ASSERT_GT(window, 0);
        }
        test::DialogScript dialogs;
        RecordingProgram program(c.timeout);
        const char* argv[] = {"rkt4editor", "-open", "Song.rkt4", nullptr};
        testing::internal::CaptureStderr();
        const int exitCode = program.WinMain(3, argv, 0x0409);
        const std::string errors = testing::internal::GetCapturedStderr();
        if (window > 0) {
            // Should the start not have come, the window would wait for it for ever.
            (void)kill(window, SIGKILL);
            (void)waitpid(window, nullptr, 0);
        }
        EXPECT_EQ(MFCFrameworkAppCore::ExitHandOverTimedOut, exitCode);
        EXPECT_EQ(0, program.runs);
        EXPECT_NE(std::string::npos, errors.find(std::string(program_invocation_short_name) + c.error)) << errors;
        ASSERT_GT(program.GetNoticeProcess(), 0) << "no box, or shown by the start itself";
        ASSERT_TRUE(BoxProcessEnded(program.GetNoticeProcess()));
        const std::vector<test::DialogRecord> records = dialogs.Records();
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ("message", records[0].kind);
        ASSERT_EQ(3u, records[0].fields.size());
        EXPECT_EQ(std::to_string(Platform::MessageBoxIconWarning), records[0].fields[0]);
        EXPECT_EQ("Already Running", records[0].fields[1]);
        EXPECT_NE(std::string::npos, records[0].fields[2].find(c.box)) << records[0].fields[2];
        // The box names the program the user started.
        EXPECT_EQ(0u, records[0].fields[2].find("RKT4 Editor ")) << records[0].fields[2];
    }
}

// A start that gives up ends at once, its box still up until someone answers it; while it is up, the
// starts that give up after it say so on standard error only, so that starts beside a stopped
// instance stack no boxes. Once it has been answered, the next start that gives up shows its own.
TEST_F(ProgramEntryTest, AStartThatGivesUpEndsWhileItsBoxIsUpAndTheStartsAfterItShowNone)
{
    const Platform::InstanceLock first(Platform::InstanceLockName);
    ASSERT_TRUE(first.IsFirstInstance());
    ListenWithoutAnswering("RKT4EditorMainWindowClass.1.1.socket");
    test::HeldDialogTool tool;
    const char* argv[] = {"rkt4editor", "-open", "Song.rkt4", nullptr};
    const auto giveUp = [&] {
        RecordingProgram start(std::chrono::milliseconds(50));
        testing::internal::CaptureStderr();
        EXPECT_EQ(MFCFrameworkAppCore::ExitHandOverTimedOut, start.WinMain(3, argv, 0x0409));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, errors.find("the running instance did not answer within 50 ms")) << errors;
        EXPECT_EQ(0, start.runs);
        // The start is over: only its box's process goes on.
        return start.GetNoticeProcess();
    };

    const int box = giveUp();
    ASSERT_GT(box, 0);
    // Only the test lets the box go: the start ended before anyone answered it.
    ASSERT_TRUE(tool.WaitUntilUp()) << "no box came";
    for (int later = 1; later <= 3; ++later) {
        SCOPED_TRACE("later start " + std::to_string(later));
        EXPECT_EQ(0, giveUp()) << "a second box";
    }
    tool.LetGo();
    ASSERT_TRUE(BoxProcessEnded(box));
    EXPECT_EQ(1u, tool.Shown().size());

    tool.LetGo();
    const int next = giveUp();
    ASSERT_GT(next, 0) << "the box answered still counts as up";
    ASSERT_TRUE(BoxProcessEnded(next));
    EXPECT_EQ(2u, tool.Shown().size());
}

// Only a start that finds no instance alive may take every socket it finds for a crashed one's.
TEST_F(ProgramEntryTest, TheFirstStartClearsTheSocketsEndedInstancesLeft)
{
    ListenWithoutAnswering("RKT4EditorMainWindowClass.1.1.socket");
    // Its listener gone, as a crash leaves it.
    silent.Close();
    const std::string left = runtime.Path() + "/RKT4EditorMainWindowClass.1.1.socket";
    ASSERT_TRUE(std::filesystem::exists(left));
    RecordingProgram program;
    const char* argv[] = {"rkt4editor", nullptr};
    EXPECT_EQ(MFCFrameworkAppCore::ExitNormal, program.WinMain(1, argv, 0x0409));
    EXPECT_EQ(1, program.runs);
    EXPECT_FALSE(std::filesystem::exists(left));
}

// However the start fails, the program is ending from then on: while its box says so (the box runs the
// loop, as the desktop's dialog tool does), a later start finds no window, takes the start over and runs
// on. Told its command line was taken, it would exit as if handed over and no editor would run.
TEST_F(ProgramEntryTest, ALaterStartBesideAFailedStartsBoxRunsOnInItsPlace)
{
    test::TemporaryFolder config;
    test::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.Path()};
    // Stands in for the dialog tool: says when the box is up and keeps it up until the test lets it go.
    test::TemporaryFolder tool;
    const std::string up = tool.Path() + "/up";
    const std::string release = tool.Path() + "/release";
    ASSERT_EQ(0, mkfifo(up.c_str(), 0600));
    ASSERT_EQ(0, mkfifo(release.c_str(), 0600));
    std::ofstream(tool.Path() + "/zenity") << "#!/bin/sh\necho up >\"$FAKE_UP\"\nread answer <\"$FAKE_RELEASE\"\n";
    std::filesystem::permissions(tool.Path() + "/zenity", std::filesystem::perms::owner_all);
    test::ScopedEnvironmentVariable path{"PATH", tool.Path() + ":/usr/bin:/bin"};
    test::ScopedEnvironmentVariable dialogs{"VQ_DIALOGS", "zenity"};
    test::ScopedEnvironmentVariable upVariable{"FAKE_UP", up};
    test::ScopedEnvironmentVariable releaseVariable{"FAKE_RELEASE", release};
    const struct {
        const char* name;
        FailingApplication::Failure failure;
    } Cases[] = {
        {"before the main window listens", FailingApplication::Failure::Start},
        {"after the main window listens", FailingApplication::Failure::RootControl},
        {"out of the loop", FailingApplication::Failure::Loop},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        FailingApplication::failure = c.failure;
        // Open for writing too, so that neither end waits for the other, nor the test for a tool ended early.
        const Platform::FileDescriptor letGo(open(release.c_str(), O_RDWR | O_CLOEXEC));
        std::optional<Platform::HandOverResult> later;
        std::thread user([&] {
            const Platform::FileDescriptor box(open(up.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            pollfd shown{box.Get(), POLLIN, 0};
            // Far above the start's time; without a box the test fails rather than hangs.
            if (poll(&shown, 1, 60000) != 1)
                return;
            // Far above what a start that may go on needs; one told to wait gives up at the end.
            const Platform::InstanceStart start(Platform::InstanceLockName, Platform::Window::MainWindowClassName,
                                                "rkt4editor -open Later.rkt4", std::chrono::seconds(10));
            later = start.Result();
            EXPECT_EQ(1, write(letGo.Get(), "\n", 1));
        });
        MFCFrameworkApp<FailingApplication> program;
        const char* argv[] = {"rkt4editor", nullptr};
        EXPECT_EQ(MFCFrameworkAppCore::ExitStartupError, program.WinMain(1, argv, 0x0409));
        user.join();
        EXPECT_EQ(Platform::HandOverResult::NoWindow, later) << "what the later start was told";
        // The quit the exit of a failed loop posts ends here, not in the next loop.
        if (c.failure == FailingApplication::Failure::Loop)
            (void)Platform::RunEventLoop({});
    }
}

} // namespace
} // namespace VQ
