// The application object with real windows on the video system's offscreen driver: start-up, skins,
// idle passes, the exit request and the later starts it turns away, dialogs' root windows, message boxes,
// cursors, folders and clocks.
#include "vqframework/application/ApplicationBase.h"

#include "platform/window/Cursors.h"
#include "platform/folders/KnownFolders.h"
#include "platform/instance/SingleInstance.h"
#include "platform/profile/ProfileStore.h"
#include "tests/platform/instance/QueuedTaskWatch.h"
#include "tests/support/DialogScript.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "tests/vqframework/renderer/RecordingRenderer.h"
#include "platform/window/EventLoop.h"
#include "vqframework/application/CursorIds.h"
#include "vqframework/control/OSWindow.h"
#include "vqframework/threads/UIThread.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;
using namespace std::chrono_literals;

// Before the video system starts, which happens once per process.
const bool g_offscreenDriver =
    setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0 && setenv("VQ_CLIPBOARD", "memory", 1) == 0;

// The names of the top-level controls built from a skin, in order.
std::vector<std::string> g_built;

// The top-level class of the test skins: it records each build from its descriptor.
class RecordingRoot : public LControl {
public:
    RecordingRoot(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    // The name is pushed before the base build runs, so g_built lists top-level builds in the
    // order the application asks for them, and a build whose base call fails still shows up.
    VQRESULT CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) override
    {
        g_built.push_back(Testing::U8(GetName()));
        return LControl::CreateFromDescriptor(descriptor);
    }
};

// Skins, each with the main control and a dialog holding a focusable panel; skin n's font is 8 + n
// points, so the UI font tells which skin it came from.
std::string SkinDocument(int skinCount)
{
    // With skinCount 0 the Skins element stays empty; StartUpFailsWithoutASkin relies on that to
    // make start-up fail.
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><Skins>)";
    for (int skin = 1; skin <= skinCount; ++skin) {
        // Skin numbers start at 1, so skin 1 gets 9 points and skin 2 gets 10. The zero-based skin
        // index i therefore has the font size 8 + 1 + i, which is what the switch test checks.
        document += R"(<Skin Name="Skin)" + std::to_string(skin) + R"(" FontName="Arial" FontSize=")" + std::to_string(8 + skin) +
                    R"(">)";
        // Both top-level controls use Test.Root so each rebuild is recorded. Each holds a panel
        // named field with TabStop set, so the focus can be put inside a dialog and followed
        // across a skin switch.
        for (const char* name : {"mainControl", "dialog"}) {
            document += std::string(R"(<SubControl Name=")") + name + R"(" Class="Test.Root">)" +
                        R"(<SubControl Name="field" Class="Framework.Panel" TabStop="1" XPositionToControl="Client")" +
                        R"( XPositionAbs="10" YPositionToControl="Client" YPositionAbs="10" XSizeToControl="Self")" +
                        R"( XSizeAbs="50" YSizeToControl="Self" YSizeAbs="20" /></SubControl>)";
        }
        document += "</Skin>";
    }
    return document + "</Skins></Varquen_Skin_Definitions>";
}

// The one string entry gives the command NID_EDIT_DELETE_REQ a key. The start-up test then finds
// that command in the hot-key manager.
constexpr char StringDocument[] = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />
    <StringTable ID="|PresetEditor">
      <String ID="GHK.NID_EDIT_DELETE_REQ"><Locale LCID="0x0009">VKEY_DELETE</Locale></String>
    </StringTable></Varquen_StringTable_Definitions>)";

// Overrides the platform hooks of the application base with stubs and recorders. Tests can then
// steer the work area, key state, user folder and exit decision, and read back each pass, removal,
// exit hook and handed-over command line.
class TestApplication : public LApplicationBase<TestApplication> {
public:
    explicit TestApplication(const RCPtr<LControlFactory>& factory)
        : LApplicationBase(factory, factory->GetFrameworkStringTable(), "rkt4")
    {
    }

    // Stubbed out. Tests that need a main window build it through the fixture's OpenMainWindow, or
    // call LApplicationBaseCore::CreateMainWindow explicitly as the hand-over test does.
    VQRESULT CreateMainWindow(int32_t) override { return E_NOTIMPL; }
    void MainLoop() override {}
    RectT<int32_t> GetWorkArea() override { return workArea; }
    // The key state is read only from keysDown, and toggled is always false. GetMouseButtons falls
    // back to this when no window is active.
    VQRESULT GetKeyState(uint32_t virtualKey, bool& pressed, bool& toggled) override
    {
        pressed = keysDown.count(virtualKey) != 0;
        toggled = false;
        return S_OK;
    }
    // Only FolderUserData is redirected, and only while userFolder is set. Settings files
    // therefore land in the test's temporary folder, and every other id, including invalid ones,
    // goes to the base.
    String GetFolder(int32_t pathId) override
    {
        if (pathId == FolderUserData && userFolder)
            return String(userFolder->c_str());
        return LApplicationBase::GetFolder(pathId);
    }
    // The flag is recorded and onPass runs before the base pass. onPass can therefore act, for
    // example closing a modal root window, and the same pass then handles the result.
    bool ProcessNotifications(bool sendIdle) override
    {
        passes.push_back(sendIdle);
        if (onPass)
            onPass();
        return LApplicationBase::ProcessNotifications(sendIdle);
    }
    // Records the index each removal reports. The exit test expects {2, 1}: the newest dialog goes
    // first.
    int32_t RemoveRootWindow(const LRootWindow* window) override
    {
        const int32_t index = LApplicationBase::RemoveRootWindow(window);
        removed.push_back(index);
        return index;
    }
    // Counts every exit hook. The base is called only when endsOnExit is set, so by default an
    // exit request leaves the windows and the loop alone.
    void OnExitRequested() override
    {
        ++exitHooks;
        if (endsOnExit)
            LApplicationBase::OnExitRequested();
    }
    // With no canExit set the exit is always allowed; otherwise the function decides.
    bool CanExit() override { return !canExit || canExit(); }
    int32_t ReceiveCommandLine(const String& commandLine) override
    {
        commandLines.push_back(Testing::U8(commandLine));
        return 0;
    }
    using LApplicationBaseCore::SetMillisecondClock;

    // The default area is 1600 x 1000 at the origin. The placement test narrows it to 800 x 600
    // before opening dialogs.
    RectT<int32_t> workArea{0, 0, 1600, 1000};
    std::set<uint32_t> keysDown;
    // Stands in for the user's settings folder; the system's when unset.
    std::optional<std::string> userFolder;
    std::vector<bool> passes;
    std::function<void()> onPass;
    std::vector<int32_t> removed;
    int exitHooks = 0;
    // The exit closes the main window and ends the loop, as the application's own does.
    bool endsOnExit = false;
    std::function<bool()> canExit;
    std::vector<std::string> commandLines;
};

class FrameworkAppTest : public ::testing::Test {
protected:
    // The environment must already be set before the video system starts. The calling thread is
    // made the UI thread, the build log is cleared, and an application with two skins is made.
    void SetUp() override
    {
        ASSERT_TRUE(g_offscreenDriver);
        SetUIThread();
        g_built.clear();
        MakeApplication(2);
    }
    // Tests also call this mid-test to start over. It can run again safely: after the first run
    // the vectors are empty and app is null, so a second run only pumps events.
    void TearDown() override
    {
        // Destroyed newest first, so dialogs go before the main window that owns them. Windows
        // whose platform window is already gone are skipped.
        for (size_t i = windows.size(); i-- > 0;)
            if (windows[i]->GetWindowHandle())
                (void)windows[i]->DestroyWindow();
        for (const RCPtr<test::RecordingClient>& client : clients)
            client->UnregisterAll();
        // Cyclic references between controls are broken before the holders are cleared; otherwise
        // clearing the vector would not free the controls.
        for (const RCPtr<LControl>& control : controls)
            control->ReleaseCyclicReferences();
        windows.clear();
        clients.clear();
        controls.clear();
        if (app) {
            (void)app->Shutdown();
            app.Release();
        }
        // Drains the events that destruction queued, so they do not reach the next application or
        // test.
        Platform::PumpEvents();
    }

    // The factory is rebuilt on every call, so each new application starts from a fresh parse. The
    // skin text is passed with its exact length, without a terminator.
    void MakeApplication(int skinCount)
    {
        factory = RCPtr<LControlFactory>(new LControlFactory(String(u"PresetEditor")));
        const std::string skins = SkinDocument(skinCount);
        ASSERT_EQ(S_OK, factory->ParseXML(skins.data(), int32_t(skins.size())))
            << Testing::U8(factory->GetParseErrorText());
        // sizeof minus 1 drops the terminating null of the literal. The string table is read for
        // locale 0x0409.
        factory->ParseStringTables(std::span<const char>(StringDocument, sizeof StringDocument - 1), {}, 0x0409);
        factory->RegisterControlCreateFunction(String(u"Test.Root"), &LControl::Create<RecordingRoot>);
        app = RCPtr<TestApplication>(new TestApplication(factory));
        // The settings files go to the fixture's folder. Start-up tests may point userFolder
        // elsewhere afterwards.
        app->userFolder = settingsFolder.Path();
    }

    // The main window: the first root window, at (100, 100) with a 400 x 300 client area.
    OSWindow& OpenMainWindow()
    {
        // The main window has its client area at (100, 100). Dialog positions are relative to that
        // point, as the placement cases show.
        RCPtr<OSWindow> window = MakeWindow(Platform::Window::MainWindowClassName, {100, 100, 400, 300});
        app->SetMainWindow(window.Get());
        RCPtr<LControl> root = app->CreateTopLevelControl(String(u"mainControl"));
        EXPECT_TRUE(root);
        (void)window->GetRootWindow()->SetRootControl(root);
        controls.push_back(root);
        return *window;
    }
    RCPtr<OSWindow> MakeWindow(const char* className, const Platform::WindowRect& rect)
    {
        Platform::WindowOptions options;
        options.className = className;
        options.rect = rect;
        std::string error;
        // On failure Create fills error, which the expectation below prints.
        RCPtr<OSWindow> window = OSWindow::Create(options, &error);
        EXPECT_TRUE(window) << error;
        if (window) {
            // Every window is given the fixture's single recording renderer. The placement test
            // checks that a dialog shares it with its owner.
            EXPECT_EQ(S_OK, window->AttachRenderer(renderer));
            windows.push_back(window);
        }
        return window;
    }
    // A dialog of the skin placed at the rectangle of the active window's client area, opened modeless.
    OSWindow* OpenDialog(const RectT<double>& rect = {20, 20, 200, 100})
    {
        RCPtr<LControl> dialog = app->CreateTopLevelControl(String(u"dialog"));
        EXPECT_TRUE(dialog);
        if (!dialog)
            return nullptr;
        // The control's rectangle decides where the dialog window lands, relative to the active
        // window's client area.
        dialog->SetRect({rect.x, rect.y}, {rect.width, rect.height});
        controls.push_back(dialog);
        // Returns the new root window's index, or a negative value when it did not open.
        const int32_t index = app->OpenRootWindow(dialog, true, false, false);
        EXPECT_GE(index, 0);
        return WindowAt(index);
    }
    // Adopts windows the application opened itself into windows, so TearDown destroys them. The
    // find prevents holding the same window twice.
    OSWindow* WindowAt(int32_t index)
    {
        LRootWindow* root = app->GetRootWindow(index);
        // The root window's OS services are cast with dynamic_cast; anything that is not an
        // OSWindow yields null.
        auto* window = root ? dynamic_cast<OSWindow*>(root->GetOSServices()) : nullptr;
        if (window && std::find(windows.begin(), windows.end(), RCPtr<OSWindow>(window)) == windows.end())
            windows.emplace_back(window);
        return window;
    }
    // The main window with a dialog over it, the dialog active; null when the dialog did not open.
    OSWindow* OpenActiveDialogOverMain()
    {
        OSWindow& main = OpenMainWindow();
        OSWindow* dialog = OpenDialog();
        if (dialog) {
            // Activation is set by flipping each handle's focus flag directly, not by any user
            // action. The main window is cleared first so only the dialog counts as active.
            SetActive(main, false);
            SetActive(*dialog, true);
        }
        return dialog;
    }
    static void SetActive(OSWindow& window, bool active) { window.GetWindowHandle()->SetHasFocus(active); }

    // Reads CurrentSkinIndex from the user settings file. The default of -100 cannot be a skin
    // index, so a missing value is told apart from index 0.
    int32_t ReadSavedSkinIndex()
    {
        const int32_t handle = app->OpenSettingsFile(IApplicationServices::SettingsFileUser);
        int32_t index = -100;
        EXPECT_NE(0, handle);
        EXPECT_EQ(S_OK, app->GetIniFileManager()->GetIniValueInt(handle, String(u"CurrentSkinIndex"), -100, index));
        return index;
    }

    // Declared first, so it is destroyed last, after the application that writes settings into it.
    test::TemporaryFolder settingsFolder;
    RCPtr<LControlFactory> factory;
    RCPtr<TestApplication> app;
    RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    std::vector<RCPtr<OSWindow>> windows;
    std::vector<RCPtr<LControl>> controls;
    std::vector<RCPtr<test::RecordingClient>> clients;
};

// Start-up ----------------------------------------------------------------------------------------

TEST_F(FrameworkAppTest, StartUpRegistersTheClassesAndSelectsTheSavedSkinKeptInRange)
{
    // Each case pairs a saved index with the skin selected at start-up. For two skins: no saved
    // value gives 0, 1 stays 1, 5 is brought down to the last skin 1, and -3 is brought up to 0.
    struct Case {
        std::optional<int32_t> saved;
        int32_t selected;
    };
    for (const Case& c : {Case{std::nullopt, 0}, Case{1, 1}, Case{5, 1}, Case{-3, 0}}) {
        SCOPED_TRACE(c.saved ? std::to_string(*c.saved) : "none");
        // Each case gets a fresh application and its own settings folder, so only the value
        // written below is stored.
        TearDown();
        test::TemporaryFolder folder;
        MakeApplication(2);
        app->userFolder = folder.Path();
        if (c.saved) {
            // A zero handle means the settings library beside the test could not open the file.
            const int32_t handle = app->OpenSettingsFile(IApplicationServices::SettingsFileUser);
            ASSERT_NE(0, handle) << "the settings library beside the test";
            ASSERT_EQ(S_OK, app->GetIniFileManager()->SetIniValueInt(handle, String(u"CurrentSkinIndex"), *c.saved));
        }
        ASSERT_EQ(S_OK, app->Initialize());
        EXPECT_EQ(c.selected, factory->GetCurrentSkinIndex());
        // The saved index is rewritten to the one selected, so a stored 5 reads back as 1.
        EXPECT_EQ(c.selected, ReadSavedSkinIndex());
        EXPECT_TRUE(app->GetDefaultFont());
        ControlCreateFunction function = nullptr;
        // Initialize must register each of these framework classes with the factory.
        for (const char16_t* name : {u"Framework.Button", u"Framework.OverlayButton", u"Framework.listboxNoScroll",
                                     u"Framework.ScrollChannel", u"Framework.ComboSlider.DropDownPanel",
                                     u"Framework.MenuItem", u"Framework.SplitterV", u"Framework.TreeViewItem"})
            EXPECT_EQ(S_OK, factory->GetControlCreateFunction(String(name), function)) << Testing::U8(String(name));
        EXPECT_TRUE(app->GetClipboard());
        EXPECT_TRUE(app->GetHotKeyManager()->HasCommand(String(u"NID_EDIT_DELETE_REQ")));
        EXPECT_TRUE(app->GetHotKeyManager()->HasCommand(String(u"NID_APP_EXIT_REQ")));
        EXPECT_EQ(String(u"RKT4EditorMainWindowClass"), app->GetMainWindowClassName());
    }
}

TEST_F(FrameworkAppTest, TheApplicationIsInstalledForItsLifetime)
{
    EXPECT_EQ(app.Get(), TestApplication::GetApplication());
    EXPECT_EQ(static_cast<IApplicationServices*>(app.Get()), GetApplicationServices());
    // The clock goes with the services base: by then nothing may reach the object as the services.
    struct Witness {
        IApplicationServices** seen;
        ~Witness() { *seen = GetApplicationServices(); }
    };
    // Starts as the application, so the expectation fails if the clock is never released.
    IApplicationServices* servicesAtClockEnd = app.Get();
    auto witness = std::make_shared<Witness>(Witness{&servicesAtClockEnd});
    app->SetMillisecondClock([witness] { return 0u; });
    // After this reset only the application's stored clock keeps the Witness alive.
    witness.reset();
    TearDown();
    EXPECT_EQ(nullptr, servicesAtClockEnd) << "still installed while its services base went";
    EXPECT_EQ(nullptr, LFrameworkApp::GetInstance());
    EXPECT_EQ(nullptr, GetApplicationServices());
    // With no application installed, ShowMessageBox returns 0 and shows nothing.
    EXPECT_EQ(0, ShowMessageBox(String(u"caption"), String(u"text"), 0)) << "no application, no box";
}

TEST_F(FrameworkAppTest, TheApplicationsEndLetsTheNotificationCentresGoAndTheNextStartsWithFreshOnes)
{
    ASSERT_EQ(S_OK, app->Initialize());
    RCPtr<test::RecordingClient> client(new test::RecordingClient("client", nullptr));
    ASSERT_TRUE(client->Register(app->GetNotificationCenter(), u"NID_TEST_LEFT", 0));
    ASSERT_EQ(S_OK, app->GetNotificationCenter()->Post(u"NID_TEST_LEFT", nullptr));
    // GetCenter yields a centre under this name, which FindCenter must no longer find once the
    // next application starts.
    ASSERT_TRUE(LNotificationCenterManager::GetInstance()->GetCenter(String(u"left over")));
    TearDown();
    EXPECT_EQ(0, client->GetRegistrationCount()) << "the centre went with the application";

    MakeApplication(2);
    ASSERT_EQ(S_OK, app->Initialize());
    EXPECT_FALSE(LNotificationCenterManager::GetInstance()->FindCenter(String(u"left over")));
    EXPECT_EQ(0, client->GetRegistrationCount());
    // The notification posted for the previous application was dropped with its centre, so this
    // pass delivers nothing to the client.
    EXPECT_FALSE(app->ProcessNotifications(false));
    EXPECT_EQ(0, client->received) << "nothing queued for the last application reaches the next";
    EXPECT_TRUE(app->GetHotKeyManager()->HasCommand(String(u"NID_APP_EXIT_REQ")));
}

TEST_F(FrameworkAppTest, StartUpFailsWithoutASkin)
{
    TearDown();
    MakeApplication(0);
    // With no skin, both start-up paths give E_FAIL.
    EXPECT_EQ(E_FAIL, app->RunApplicationStartup());
    EXPECT_EQ(E_FAIL, app->Initialize());
}

TEST_F(FrameworkAppTest, WithoutSettingsTheFirstSkinIsUsedAndNothingIsSaved)
{
    // The settings library is missing.
    ASSERT_EQ(S_OK, app->GetIniFileManager()->Unload());
    ASSERT_EQ(S_OK, app->Initialize());
    EXPECT_EQ(0, factory->GetCurrentSkinIndex());
    EXPECT_EQ(0, app->OpenSettingsFile(IApplicationServices::SettingsFileUser));
    // Nothing may be written to the folder while the library is gone.
    EXPECT_TRUE(std::filesystem::is_empty(settingsFolder.Path()));
}

// Skins -------------------------------------------------------------------------------------------

TEST_F(FrameworkAppTest, SetSkinRebuildsEveryRootWindowMainFirstAndKeepsTheFocusInTheActiveOne)
{
    ASSERT_EQ(S_OK, app->Initialize());
    OSWindow* dialog = OpenActiveDialogOverMain();
    ASSERT_TRUE(dialog);
    OSWindow& main = *windows.front();
    RCPtr<LControl> field = dialog->GetRootWindow()->GetRootControl()->FindChild(String(u"field"));
    ASSERT_TRUE(field);
    field->SetFocus(true);
    // Cleared, so only the builds caused by the switch below are counted.
    g_built.clear();

    ASSERT_EQ(S_OK, app->SetSkin(1));
    // Main first, then the dialog, in root-window order.
    EXPECT_EQ((std::vector<std::string>{"mainControl", "dialog"}), g_built);
    EXPECT_EQ(1, ReadSavedSkinIndex());
    EXPECT_TRUE(dialog->GetRootWindow()->GetFocusControl()) << "the focus stays in the dialog";
    EXPECT_FALSE(main.GetRootWindow()->GetFocusControl());
    // With two skins, index 2 is out of range: E_INVALIDARG, and the current index stays 1.
    EXPECT_EQ(E_INVALIDARG, app->SetSkin(2));
    EXPECT_EQ(1, factory->GetCurrentSkinIndex());
}

// A switch asked for while one runs (from a notification its busy cursor drains) waits for it to
// finish; the last request wins, and the skin shown, the UI font and the saved index agree.
TEST_F(FrameworkAppTest, ASkinSwitchAskedForDuringASwitchRunsAfterItAndTheLastRequestWins)
{
    // The requests are made from inside the running switch, by a notification its busy cursor
    // drains. A request equal to the skin already running adds no rebuild. Of {0, 1} only the last
    // counts, which matches the skin just shown, so there is one build. {1, 0} ends on 0, so the
    // dialog tree is built twice.
    struct Case {
        const char* name;
        std::vector<int32_t> requests;
        int32_t shown;
        std::vector<std::string> built;
    };
    const std::vector<std::string> once{"mainControl", "dialog"};
    const std::vector<std::string> twice{"mainControl", "dialog", "mainControl", "dialog"};
    for (const Case& c : {Case{"another skin", {0}, 0, twice}, Case{"the running skin", {1}, 1, once},
                          Case{"back to the running skin", {0, 1}, 1, once}, Case{"two others", {1, 0}, 0, twice},
                          Case{"no such skin", {5}, 1, once}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        MakeApplication(2);
        ASSERT_EQ(S_OK, app->Initialize());
        ASSERT_TRUE(OpenActiveDialogOverMain());
        std::vector<VQRESULT> results;
        RCPtr<test::RecordingClient> switcher(new test::RecordingClient("switch", nullptr));
        switcher->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                               const RCPtr<LNotification>&) {
            for (const int32_t request : c.requests)
                results.push_back(app->SetSkin(request));
        };
        // Registered on the application's centre. The Post below queues the notification so that
        // it is delivered during the switch, not before it.
        switcher->Register(app->GetNotificationCenter(), u"NID_TEST_SKIN", 0);
        clients = {switcher};
        ASSERT_EQ(S_OK, app->GetNotificationCenter()->Post(u"NID_TEST_SKIN", nullptr));
        g_built.clear();

        ASSERT_EQ(S_OK, app->SetSkin(1));
        EXPECT_EQ(1, switcher->received);
        std::vector<VQRESULT> expected(c.requests.size(), S_OK);
        // Any request of 2 or more is out of range for two skins and must return E_INVALIDARG. The
        // other requests are accepted even when they add no build.
        for (size_t i = 0; i < c.requests.size(); ++i)
            if (c.requests[i] >= 2)
                expected[i] = E_INVALIDARG;
        EXPECT_EQ(expected, results);
        EXPECT_EQ(c.built, g_built);
        EXPECT_EQ(c.shown, factory->GetCurrentSkinIndex());
        EXPECT_EQ(c.shown, ReadSavedSkinIndex());
        ASSERT_TRUE(app->GetDefaultFont());
        // The shown index i maps to the font size 8 + 1 + i; for example, shown 0 means Skin1's 9
        // points.
        EXPECT_EQ(float(8 + 1 + c.shown), app->GetDefaultFont()->GetSize()) << "the font of the skin shown";

        // The switch is over: the next one runs at once.
        g_built.clear();
        // 1 - shown toggles between the two skins, so this switch always changes the skin and must
        // build exactly once.
        ASSERT_EQ(S_OK, app->SetSkin(1 - c.shown));
        EXPECT_EQ(once, g_built);
        EXPECT_EQ(1 - c.shown, ReadSavedSkinIndex());
    }
}

// Idle passes and the exit ------------------------------------------------------------------------

TEST_F(FrameworkAppTest, AnIdlePassSurvivesWindowsThatGoDuringADrainAndSendsIdleOnlyWhenAsked)
{
    ASSERT_EQ(S_OK, app->Initialize());
    OSWindow& main = OpenMainWindow();
    // Not held: a window holds itself while its platform window exists.
    OSWindow* const older = OpenDialog();
    OSWindow* const newer = OpenDialog({40, 40, 200, 100});
    ASSERT_TRUE(older && newer);
    // Drops the fixture's holds on both dialogs. Destroying them during the drain then really
    // frees them while the pass is still running.
    windows.resize(1);
    std::vector<std::string> log;
    RCPtr<test::RecordingClient> idle(new test::RecordingClient("main", &log));
    // withId makes log entries read as name:notification, which the expected vectors use.
    idle->withId = true;
    idle->Register(main.GetRootWindow(), u"NID_IDLE", 0);
    // The newer dialog's drain takes both dialogs down, its own window included.
    RCPtr<test::RecordingClient> closer(new test::RecordingClient("newer", &log));
    // Destroys the older dialog and its own window from inside its handler. The pass must get
    // through without touching either afterwards.
    closer->withId = true;
    closer->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                         const RCPtr<LNotification>&) {
        (void)older->DestroyWindow();
        (void)newer->DestroyWindow();
    };
    closer->Register(newer->GetRootWindow(), u"NID_TEST_CLOSE", 0);
    clients = {idle, closer};
    ASSERT_EQ(S_OK, newer->GetRootWindow()->Post(u"NID_TEST_CLOSE", nullptr));

    (void)app->ProcessNotifications(false);
    EXPECT_EQ((std::vector<std::string>{"newer:NID_TEST_CLOSE"}), log);
    EXPECT_EQ(1, app->GetRootWindowCount());
    (void)app->ProcessNotifications(true);
    EXPECT_EQ((std::vector<std::string>{"newer:NID_TEST_CLOSE", "main:NID_IDLE"}), log);
}

TEST_F(FrameworkAppTest, TheExitRequestClosesTheDialogsNewestFirstButNeverTheMainWindow)
{
    ASSERT_EQ(S_OK, app->Initialize());
    OpenMainWindow();
    ASSERT_TRUE(OpenDialog());
    ASSERT_TRUE(OpenDialog({40, 40, 200, 100}));
    // Index 0 is the main window, and 1 and 2 are the dialogs in opening order.
    ASSERT_EQ(3, app->GetRootWindowCount());
    ASSERT_EQ(S_OK, app->GetNotificationCenter()->Post(u"NID_APP_EXIT_REQ", nullptr));

    (void)app->ProcessNotifications(true);
    EXPECT_TRUE(app->IsExiting());
    EXPECT_EQ(1, app->exitHooks);
    // Removals report index 2, then 1: the newest dialog goes first, and index 0 is never removed.
    EXPECT_EQ((std::vector<int32_t>{2, 1}), app->removed);
    EXPECT_EQ(1, app->GetRootWindowCount());
    EXPECT_EQ(windows.front()->GetRootWindow().Get(), app->GetRootWindow(0));
}

// A later start's hand-over from another thread while this one pumps the loop.
Platform::HandOverResult HandOverWhilePumping(const std::string& commandLine)
{
    // The other thread asks the running instance through its window class, while this thread pumps
    // so that the request is served.
    std::atomic<bool> finished = false;
    Platform::HandOverResult result = Platform::HandOverResult::TimedOut;
    std::thread later([&] {
        result = Platform::HandOverToRunningInstance(Platform::Window::MainWindowClassName, commandLine, 60s);
        finished = true;
        // Wakes the loop so the last pump returns at once instead of waiting out its second.
        Platform::WakeLoop();
    });
    // finished is checked after each pump of at most 1000 ms. The thread is joined only once it
    // has set finished, so result is read after it was written.
    while (!finished)
        (void)Platform::PumpEventsWaiting(1000);
    later.join();
    return result;
}

// The system's request to end the program (a signal, as a session's end sends it) only posts the exit
// request. A later start whose request reaches the loop in between, or just before the loop hears of
// the request, must not be told the ending program took it: it runs on its own. So too while the exit
// request posted by the program itself (its close box, its menu) waits to be received. Should the
// application refuse the exit, the window takes later starts again; while it decides (a question runs
// the loop) it takes none.
TEST_F(FrameworkAppTest, FromTheSystemsRequestToEndTheMainWindowTakesNoLaterStartUnlessTheExitIsRefused)
{
    test::TemporaryFolder runtime;
    // XDG_RUNTIME_DIR points at a folder of the test's own for the rest of the test.
    test::ScopedEnvironmentVariable runtimeDir("XDG_RUNTIME_DIR", runtime.Path());
    const struct {
        const char* name;
        bool exits;
        bool requestFirst;
        // The exit request is posted to the application as the close box does, not sent by the system.
        bool posted;
        // While the application decides, a loop of its own serves a further start's request.
        bool servesWhileDeciding = false;
    } Cases[] = {
        {"accepted", true, false, false},
        {"refused", false, false, false},
        {"accepted, the later start's request queued first", true, true, false},
        {"posted by the program, accepted", true, false, true},
        {"posted by the program, refused", false, false, true},
        {"refused after a start came while deciding", false, false, false, true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        MakeApplication(2);
        ASSERT_EQ(S_OK, app->Initialize());
        // The base version is called directly, because the test class's own CreateMainWindow
        // returns E_NOTIMPL.
        ASSERT_EQ(S_OK, app->LApplicationBaseCore::CreateMainWindow(app->GetRendererType()));
        ASSERT_TRUE(WindowAt(0));
        // An accepted exit then closes the main window and ends the loop, so MainLoop at 868
        // returns.
        app->endsOnExit = true;
        std::optional<Platform::HandOverResult> whileDeciding;
        // A refused exit ends no loop, so the decision itself posts a quit for the test. When
        // asked, it first serves a nested hand-over, which must be turned away while the decision
        // is open.
        app->canExit = [&, exits = c.exits] {
            if (c.servesWhileDeciding)
                whileDeciding = HandOverWhilePumping("rkt4 -open Deciding.rkt4");
            // Refused, the exit ends no loop: the test does.
            if (!exits)
                Platform::PostQuit(0);
            return exits;
        };
        (void)Platform::PumpEvents();

        // SDL_QUIT stands for the system's request to end the program.
        SDL_Event terminate{};
        terminate.type = SDL_QUIT;
        // The exit request is made in one of three ways: posted by the program, pushed now, or
        // pushed only after the later start's request is queued (requestFirst).
        if (c.posted)
            ASSERT_EQ(S_OK, app->GetNotificationCenter()->Post(u"NID_APP_EXIT_REQ", nullptr));
        else if (!c.requestFirst)
            ASSERT_EQ(1, SDL_PushEvent(&terminate));
        // Created before the thread starts, so it can see the later start's request reach the
        // loop's queue.
        test::QueuedTaskWatch queued;
        Platform::HandOverResult result = Platform::HandOverResult::TimedOut;
        // Only the request to come forward, which every start makes first: were it taken, the start
        // would end as if handed over.
        std::thread later([&] {
            // Only the request to come forward is made, with an empty command line; that alone
            // must not be taken.
            result = Platform::HandOverToRunningInstance(Platform::Window::MainWindowClassName, "", 60s);
        });
        const bool reachedLoop = queued.Wait(30s);
        if (c.requestFirst)
            EXPECT_EQ(1, SDL_PushEvent(&terminate));
        app->LApplicationBaseCore::MainLoop();
        later.join();
        ASSERT_TRUE(reachedLoop) << "the later start's request did not reach the loop";
        // In every case the first later start is turned away: NoWindow.
        EXPECT_EQ(Platform::HandOverResult::NoWindow, result);
        EXPECT_EQ(c.exits ? 1 : 0, app->exitHooks);
        if (c.servesWhileDeciding)
            EXPECT_EQ(Platform::HandOverResult::NoWindow, whileDeciding) << "the start that came while deciding";

        // After an accepted exit the window is gone, so a start finds NoWindow. After a refusal
        // the main window takes starts again, and the command line arrives through
        // ReceiveCommandLine.
        EXPECT_EQ(c.exits ? Platform::HandOverResult::NoWindow : Platform::HandOverResult::HandedOver,
                  HandOverWhilePumping("rkt4 -open Other.rkt4"));
        EXPECT_EQ(c.exits ? std::vector<std::string>{} : std::vector<std::string>{"rkt4 -open Other.rkt4"},
                  app->commandLines);
    }
}

// Root windows of dialogs -------------------------------------------------------------------------

TEST_F(FrameworkAppTest, ADialogIsPlacedWithinTheWorkAreaKeepingItsSize)
{
    ASSERT_EQ(S_OK, app->Initialize());
    app->workArea = {0, 0, 800, 600};
    OpenMainWindow();
    // Each case maps a control rectangle to the expected client rectangle on screen.
    struct Case {
        const char* what;
        RectT<double> control;
        Platform::WindowRect screen;
    };
    // Positions are offset by the main client origin (100, 100), then kept inside the 800 x 600
    // area. For example, (600, 450) becomes (700, 550); its right edge 900 exceeds 800, so x
    // becomes 600, and its bottom 650 exceeds 600, so y becomes 500. A 1000 x 700 dialog ends at
    // (-200, -100): right and bottom alignment win over left and top.
    const Case cases[] = {
        {"inside", {20, 30, 200, 100}, {120, 130, 200, 100}},
        {"off the left and top", {-150, -120, 200, 100}, {0, 0, 200, 100}},
        {"off the right and bottom", {600, 450, 200, 100}, {600, 500, 200, 100}},
        {"larger than the area", {10, 10, 1000, 700}, {-200, -100, 1000, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RCPtr<LControl> dialog = Testing::PlaceControl<Testing::TestControl>({}, u"dialog", c.control);
        controls.push_back(dialog);
        // Always index 1, because each case destroys its dialog at the end.
        const int32_t index = app->CreateRootWindow(dialog, false, true, false, false);
        ASSERT_EQ(1, index);
        OSWindow* window = WindowAt(index);
        ASSERT_TRUE(window);
        EXPECT_EQ(c.screen, window->GetWindowHandle()->GetClientRect());
        EXPECT_EQ(windows.front()->GetWindowHandle(), window->GetWindowHandle()->GetOwner());
        EXPECT_FALSE(window->GetWindowHandle()->IsResizable()) << "a modal window keeps its size";
        EXPECT_EQ(dialog.Get(), window->GetRootWindow()->GetRootControl().Get());
        EXPECT_EQ(renderer.Get(), window->GetRootWindow()->GetRenderer().Get()) << "shared with the owner";
        (void)window->DestroyWindow();
    }
}

TEST_F(FrameworkAppTest, RootWindowsNeedAnOwnerAndModelessOnesADescriptor)
{
    ASSERT_EQ(S_OK, app->Initialize());
    RCPtr<LControl> bare(new Testing::TestControl({}, String(u"bare")));
    controls.push_back(bare);
    // With no root window yet, nothing can own the modal window, so the call returns E_FAIL.
    EXPECT_EQ(E_FAIL, app->RunModalRootWindow(bare, true)) << "no root window to own it";
    OpenMainWindow();
    try {
        (void)app->OpenRootWindow(bare, true, false, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        // rfind from position 0 checks that the message begins with the expected text; anything
        // may follow it.
        EXPECT_EQ(0, std::string(error.what())
                         .rfind("Runtime Error : Null Pointer : Control descriptor is null : "
                                "VQ::LApplicationBase<class LApplication>::CreateRootWindow : ",
                                0))
            << error.what();
    }
    // The failed open adds no root window; only the main window remains.
    EXPECT_EQ(1, app->GetRootWindowCount());
}

TEST_F(FrameworkAppTest, WithoutTheProgramsIconImageTheIconIsEmptyAndDialogsStillOpen)
{
    ASSERT_EQ(S_OK, app->Initialize());
    // Without the program's icon image the icon has no pixels and a width of 0.
    EXPECT_TRUE(app->GetIcon().pixels.empty());
    EXPECT_EQ(0, app->GetIcon().width);
    OpenMainWindow();
    EXPECT_NE(nullptr, OpenDialog());
    EXPECT_EQ(2, app->GetRootWindowCount());
}

TEST_F(FrameworkAppTest, AModalRootWindowReturnsTheCodeItClosedWith)
{
    ASSERT_EQ(S_OK, app->Initialize());
    OSWindow& main = OpenMainWindow();
    RCPtr<LControl> dialog = Testing::PlaceControl<Testing::TestControl>({}, u"dialog", {10, 10, 200, 100});
    controls.push_back(dialog);
    bool ownerEnabled = true;
    // Runs on every pass of the modal loop. Once root window 1 exists, it records whether the
    // owner is enabled and closes the dialog with code 7.
    app->onPass = [&] {
        if (LRootWindow* root = app->GetRootWindow(1)) {
            ownerEnabled = main.GetWindowHandle()->IsEnabled();
            (void)root->Close(7);
        }
    };
    EXPECT_EQ(7, app->RunModalRootWindow(dialog, true));
    app->onPass = nullptr;
    // The owner was disabled while the modal window ran, and is enabled again after it closes.
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(main.GetWindowHandle()->IsEnabled());
    EXPECT_EQ(1, app->GetRootWindowCount());
}

// Message boxes -----------------------------------------------------------------------------------

TEST_F(FrameworkAppTest, AMessageBoxBelongsToTheActiveWindowOnlyOnceTheMainWindowExists)
{
    ASSERT_EQ(S_OK, app->Initialize());
    OSWindow* dialog = OpenActiveDialogOverMain();
    ASSERT_TRUE(dialog);
    OSWindow& main = *windows.front();
    // Without a main window no box has an owner, even though the dialog is active.
    app->SetMainWindow(nullptr);
    EXPECT_EQ(nullptr, app->GetMessageBoxOwner());
    app->SetMainWindow(&main);
    EXPECT_EQ(dialog->GetWindowHandle(), app->GetMessageBoxOwner());
    SetActive(*dialog, false);
    // With no window active, the owner falls back to the first root window, the main one.
    EXPECT_EQ(main.GetWindowHandle(), app->GetMessageBoxOwner()) << "none active: the first window";

    // The script answers each box with 1 and records its fields in the order style, caption, text.
    // MessageBox takes the text first, while both ShowMessageBox forms take the caption first.
    test::DialogScript script;
    EXPECT_EQ(1, app->MessageBox(String(u"text one"), String(u"caption one"), 16));
    EXPECT_EQ(1, ShowMessageBox(String(u"caption two"), String(u"text two"), 0));
    IApplicationServices& services = *app;
    EXPECT_EQ(1, services.ShowMessageBox(String(u"caption three"), String(u"text three"), 16));
    const std::vector<test::DialogRecord> records = script.Records();
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ((std::vector<std::string>{"16", "caption one", "text one"}), records[0].fields);
    EXPECT_EQ((std::vector<std::string>{"0", "caption two", "text two"}), records[1].fields);
    EXPECT_EQ((std::vector<std::string>{"16", "caption three", "text three"}), records[2].fields);
}

// Pointer and cursors -----------------------------------------------------------------------------

TEST_F(FrameworkAppTest, MouseButtonsComeFromTheKeyStateWhenNoWindowIsActive)
{
    ASSERT_EQ(S_OK, app->Initialize());
    struct Case {
        std::set<uint32_t> keys;
        uint32_t buttons;
    };
    // Key ids map to button bits: 1 gives 1, 4 gives 2 and 2 gives 4, so all three together give
    // 7.
    for (const Case& c : {Case{{}, 0}, Case{{1}, 1}, Case{{4}, 2}, Case{{2}, 4}, Case{{1, 2, 4}, 7}}) {
        app->keysDown = c.keys;
        EXPECT_EQ(c.buttons, app->GetMouseButtons()) << c.buttons;
    }
    OSWindow& main = OpenMainWindow();
    SetActive(main, true);
    // Once a window is active its own buttons are used, so the result is 0 even though keysDown
    // still holds the last case's keys {1, 2, 4}.
    EXPECT_EQ(0u, app->GetMouseButtons()) << "the active window's buttons";
}

TEST(FrameworkAppCursorTest, CursorIdsMapToShapesByText)
{
    // A separate copy of the DropMove text at a different address. Its case shows that ids are
    // matched by content, not by pointer.
    const std::u16string dropMoveCopy(CursorId::DropMove);
    struct Case {
        const char16_t* id;
        std::u16string_view shape;
    };
    // Split, rotate and magnifier ids map to an empty shape. Unknown text, a lowercase id and null
    // all fall back to Arrow, so the match is case-sensitive.
    const Case cases[] = {
        {CursorId::Wait, CursorId::Wait},
        {CursorId::IBeam, CursorId::IBeam},
        {CursorId::Help, CursorId::Help},
        {CursorId::DropCopy, CursorId::DropCopy},
        {dropMoveCopy.c_str(), CursorId::DropMove},
        {CursorId::SplitH, {}},
        {CursorId::SplitV, {}},
        {CursorId::Rotate, {}},
        {CursorId::Mag, {}},
        {CursorId::MagPlus, {}},
        {CursorId::MagMinus, {}},
        {u"UI_CURSOR_UNKNOWN", CursorId::Arrow},
        {u"ui_cursor_wait", CursorId::Arrow},
        {nullptr, CursorId::Arrow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shape, LApplicationBaseCore::GetCursorShapeId(c.id)) << Testing::U8(String(c.id ? c.id : u"null"));
}

TEST_F(FrameworkAppTest, CursorsAreTheShapesOfTheirIds)
{
    ASSERT_EQ(S_OK, app->Initialize());
    // The video system runs once a window exists.
    OpenMainWindow();
    // An id with an empty shape gives cursor 0.
    EXPECT_EQ(0u, app->GetCursor(CursorId::SplitH));
    EXPECT_EQ(Platform::GetCursorById(CursorId::Wait), app->GetCursorHandle(CursorId::Wait));
    // The free function falls back to the Arrow handle for unknown text, just as the shape lookup
    // does.
    EXPECT_EQ(Platform::GetCursorById(CursorId::Arrow), GetCursorHandle(u"UI_CURSOR_UNKNOWN"));
}

// Folders, settings and clocks --------------------------------------------------------------------

TEST_F(FrameworkAppTest, FolderIdsOutsideTheTableThrow)
{
    // FolderResources gives the text shown; the ids -1, 7 and 100 must each throw out_of_range.
    EXPECT_EQ(String(u"::"), app->GetFolder(LApplicationBaseCore::FolderResources));
    for (const int32_t id : {-1, 7, 100}) {
        try {
            (void)app->GetFolder(id);
            ADD_FAILURE() << id;
        } catch (const std::out_of_range& error) {
            // rfind from position 0 checks that the message begins with the expected text.
            EXPECT_EQ(0, std::string(error.what())
                             .rfind("Out of Range : Unknown Path ID. : VQ::MFCFrameworkApp<class LApplication>::GetFolder : ",
                                    0))
                << error.what();
        }
    }
}

TEST_F(FrameworkAppTest, TheUserFolderHoldsCompanyAndProductFoldersBothCreated)
{
    // The user configuration folder is redirected into the temporary folder for this test.
    test::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", settingsFolder.Path() + "/config");
    const std::string base = Platform::GetUserConfigFolder();
    if (base.empty())
        GTEST_SKIP() << "the system gives no user configuration folder";
    // Clears the override, so the base's own user-data path is built and created.
    app->userFolder.reset();
    EXPECT_EQ(String((base + "/Tuvex/RKT4 Editor").c_str()), app->GetFolder(LApplicationBaseCore::FolderUserData));
    // Both folder levels must exist after the lookup, not just the path text.
    EXPECT_TRUE(std::filesystem::is_directory(base + "/Tuvex"));
    EXPECT_TRUE(std::filesystem::is_directory(base + "/Tuvex/RKT4 Editor"));
}

TEST_F(FrameworkAppTest, TheProfileKeepsBytesInAFileNamedAfterCompanyAndProduct)
{
    test::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", settingsFolder.Path() + "/config");
    const std::string base = Platform::GetUserConfigFolder();
    if (base.empty())
        GTEST_SKIP() << "the system gives no user configuration folder";
    // The bytes include 0x00 and 0xFF, so the round trip must keep binary content exactly.
    const uint8_t bytes[] = {0x00, 0x2C, 0xAB, 0xFF};
    // A probe write first separates a store that cannot write, which skips the test, from a
    // failure of the application.
    if (!Platform::WriteProfileBinary(settingsFolder.Path() + "/probe.ini", "Probe", "Probe", bytes, sizeof bytes))
        GTEST_SKIP() << "the system's profile store cannot write";
    const String section(u"RKT4EditorMainWindowClass");
    ASSERT_EQ(S_OK, app->WriteProfileBinary(section, String(u"WP"), bytes, sizeof bytes));
    EXPECT_TRUE(std::filesystem::is_regular_file(base + "/Tuvex/RKT4Editor.ini"));
    std::vector<uint8_t> read;
    ASSERT_EQ(S_OK, app->ReadProfileBinary(section, String(u"WP"), read));
    EXPECT_EQ(std::vector<uint8_t>(std::begin(bytes), std::end(bytes)), read);
    // A missing key gives E_FAIL and leaves read empty, even though it held the earlier bytes.
    EXPECT_EQ(E_FAIL, app->ReadProfileBinary(section, String(u"Missing"), read));
    EXPECT_TRUE(read.empty());
}

TEST_F(FrameworkAppTest, SettingsFilesOpenOnceAndRetryAfterAFailure)
{
    // Id 2 returns handle 0 and creates nothing in the folder.
    EXPECT_EQ(0, app->OpenSettingsFile(2));
    EXPECT_TRUE(std::filesystem::is_empty(settingsFolder.Path())) << "id 2 touches nothing";

    // The settings library is missing at first.
    ASSERT_EQ(S_OK, app->GetIniFileManager()->Unload());
    // With the library unloaded the open fails. The failure is not cached, so the open after Load
    // tries again.
    EXPECT_EQ(0, app->OpenSettingsFile(IApplicationServices::SettingsFileUser));
    ASSERT_EQ(S_OK, app->GetIniFileManager()->Load(String()));
    const int32_t handle = app->OpenSettingsFile(IApplicationServices::SettingsFileUser);
    ASSERT_NE(0, handle) << "tried again";
    // Once open, the same handle is returned for the id.
    EXPECT_EQ(handle, app->GetSettingsFileHandle(IApplicationServices::SettingsFileUser));
    ASSERT_EQ(S_OK, app->GetIniFileManager()->SetIniValueInt(handle, String(u"Probe"), 1));
    // The file appears once a value is written through the handle.
    EXPECT_TRUE(std::filesystem::exists(settingsFolder.Path() + "/UserSettings.ini"));
}

TEST_F(FrameworkAppTest, TheSecondsClockCountsOnAcrossTheMillisecondWrap)
{
    // The clock starts 1000 ms below the 32-bit wrap. Adding 1500 wraps the raw value to 500, yet
    // the seconds still grow by 1.5.
    uint32_t now = 0xFFFFFFFFu - 999;
    app->SetMillisecondClock([&now] { return now; });
    const double start = app->GetSecondsSinceStart();
    now += 1500;
    EXPECT_EQ(500u, app->GetMilliseconds());
    EXPECT_DOUBLE_EQ(start + 1.5, app->GetSecondsSinceStart());
    // A further 2500 ms brings the total to 4.0 s from start, with the raw clock now at 3000.
    now += 2500;
    EXPECT_DOUBLE_EQ(start + 4.0, app->GetTimeSeconds());
    // The global function reads the same installed clock and returns its raw value.
    EXPECT_EQ(now, GetApplicationTimeMs());
}

} // namespace
} // namespace VQ
