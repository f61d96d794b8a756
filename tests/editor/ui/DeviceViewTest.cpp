// The device view in the editor's window, built from the program's own skin and texts on the headless
// harness: its buttons and menu requests run the right transfer, its file commands go through the
// scripted dialogs into the engine and the settings, and the get and send travel to the simulated
// controller and back.
#include "editor/ui/DeviceView.h"

#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"
#include "editor/preset/PresetManager.h"
#include "editor/ui/MainControl.h"
#include "platform/midi/virtual/VirtualMidiDriver.h"
#include "tests/devicecontrol/generatedcode/engine/ModelTestSupport.h"
#include "tests/editor/ui/EditorWindowTestSupport.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestPaths.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controlbase/MenuDescriptor.h"
#include "vqframework/controls/Dialog.h"
#include "vqframework/controls/FrameworkControls.h"
#include "vqframework/controls/MainMenu.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/system/LIniFileManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace VQ::test {
namespace {

using String = LControlFactory::String;
using Testing::UIHarness;

// The main control as the device view sees it: its class, with none of its own start-up.
class StandInMainControl : public LMainControl {
public:
    // The class is LMainControl, so anything that looks for the main control's class finds it, but
    // each override below calls LControl's version directly. LMainControl's own Initialize,
    // AdjustWindowRect, Receive, Unregister and ReleaseCyclicReferences never run.
    StandInMainControl(const RCPtr<LControl>& parent, const String& name) : LMainControl(parent, name) {}
    VQRESULT Initialize() override { return LControl::Initialize(); }
    int32_t AdjustWindowRect(RectT<double>& rect) override { return LControl::AdjustWindowRect(rect); }
    // Notifications sent to the main control get only the base control's handling, so the view
    // under it is the only editor code that answers requests in these tests.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        LControl::Receive(sender, notification);
    }
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override
    {
        return LControl::Unregister(distributor, id);
    }
    VQRESULT ReleaseCyclicReferences() override { return LControl::ReleaseCyclicReferences(); }
};

// Keeps the ids of what it receives.
class RequestListener : public LNotificationClient {
public:
    // The sender is ignored and each id is appended in arrival order, duplicates kept, so a test
    // can tell both what arrived and how many times.
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        received.push_back(Utf8(String(notification->GetID())));
    }
    std::vector<std::string> received;
};

// The editor's window on the harness with the program's skin and texts, the device view built from
// it and a recording MIDI manager in the application.
class EditorWindow {
public:
    // The fields have defaults and no constructor, so tests can write designated initializers such
    // as {.removedButton = button} and leave the other fields as they are.
    struct Options {
        // The main control's class is the editor's; else a plain panel holds the view.
        bool mainControlClass = true;
        // "dialogAbout" builds a dialog; else a plain panel.
        bool aboutIsDialog = true;
        // A program-bank button taken out of the skin.
        const char16_t* removedButton = nullptr;
    };

    // The defaults give the editor's main control, a real about dialog and the full program bank.
    EditorWindow() : EditorWindow(Options{}) {}
    // The harness gets the same skin name and code that EngineWindow uses. Classes are registered
    // and texts copied before anything is built, so the first Build already sees the editor's
    // classes and the program's captions.
    explicit EditorWindow(const Options& options) : harness(String(u"::"), 0x0409)
    {
        EditorClasses classes;
        classes.mainControl =
            options.mainControlClass ? &LControl::Create<StandInMainControl> : EditorClasses::Plain;
        // Both choices are non-null, so PresetEditor.DialogAbout is always registered here;
        // RegisterEditorClasses skips only null entries.
        classes.dialogAbout = options.aboutIsDialog ? &LControl::Create<LDialog> : EditorClasses::Plain;
        RegisterEditorClasses(harness, classes);
        UseProgramTexts(harness);
        // Every transfer the view starts reaches this recorder, unless a fixture replaces the
        // application's manager as DeviceViewTransferTest does.
        harness.App().midiManager = midi;
        // The descriptor is removed from programBankPanel's children before any Build, so the view
        // is made without that button. EXPECT_TRUE records a failure if the path is wrong, for
        // example a misspelt button name.
        if (options.removedButton) {
            EXPECT_TRUE(FindInSkin(harness, u"mainControl", {u"viewDevice", u"programBankPanel", options.removedButton},
                                   true));
        }
    }
    // This drops the fake application's references to the recorder and to any engine or settings
    // store a fixture put there. The next test's application then starts without them.
    ~EditorWindow()
    {
        harness.App().midiManager = nullptr;
        harness.App().engine = nullptr;
        harness.App().settingsStore = nullptr;
    }

    // The whole main control is built from the skin, and the view is looked up by its skin name.
    // The view can throw from its Initialize during this build;
    // AMissingProgramBankButtonStopsTheViewNamingTheButton relies on that.
    RCPtr<LDeviceView> Build()
    {
        harness.Build(u"mainControl");
        return harness.Find<LDeviceView>(u"viewDevice");
    }

    // If the control is missing, ASSERT_TRUE leaves only this helper, with the name in the
    // message. The caller's later checks then fail on their own.
    void Click(const char16_t* name)
    {
        const RCPtr<LControl> control = harness.Find(name);
        ASSERT_TRUE(control) << Utf8(String(name));
        // The click lands on the control's centre. RunIdle then drains whatever the click posted,
        // so the transfer and its message box are done before the caller checks them.
        harness.Click(UIHarness::CenterOf(control));
        harness.RunIdle();
    }
    void PostToWindow(const char16_t* id)
    {
        // The request goes to the root window with no payload, the way the main menu's entries
        // arrive. It must be accepted with S_OK before the idle pass handles it.
        ASSERT_EQ(harness.RootWindow()->Post(id, nullptr), S_OK);
        harness.RunIdle();
    }
    void PostToApplication(const char16_t* id)
    {
        // The request goes to the application's centre, the route the hot keys take, rather than
        // to the window.
        ASSERT_EQ(harness.App().center->Post(id, nullptr), S_OK);
        harness.RunIdle();
    }

    // The vector is returned by reference so that tests can clear it between cases.
    std::vector<FakeApplicationServices::MessageBox>& Boxes() { return harness.App().messageBoxes; }

    UIHarness harness;
    RCPtr<RecordingMidiManager> midi = RecordingMidiManager::Create();

};

TEST(DeviceViewTest, EachButtonAndEachMenuRequestRunsItsTransferOnce)
{
    // button picks how the case is started: a click on the control named source, or a post of
    // source to the window. call is the single entry the recorder must hold afterwards.
    struct Case {
        const char16_t* source;
        bool button;
        const char* call;
        // The transfer's outcome box.
        const char* caption;
    };
    // The menu ids with PRESET0 reach program 0, the same program as the sendToRam button. Only
    // the get of program 0 has no button. With the recorder's default results, every send shows
    // "Send Success" and every get shows "Retrieve Successful".
    const Case cases[] = {
        {u"sendToRam", true, "send 0", "Send Success"},
        {u"sendProgram1", true, "send 1", "Send Success"},
        {u"sendProgram2", true, "send 2", "Send Success"},
        {u"sendProgram3", true, "send 3", "Send Success"},
        {u"sendProgram4", true, "send 4", "Send Success"},
        {u"getProgram1", true, "get 1", "Retrieve Successful"},
        {u"getProgram2", true, "get 2", "Retrieve Successful"},
        {u"getProgram3", true, "get 3", "Retrieve Successful"},
        {u"getProgram4", true, "get 4", "Retrieve Successful"},
        {u"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE", false, "send 0", "Send Success"},
        {u"NID_MENU_FILE_SEND_PRESET1_TO_DEVICE", false, "send 1", "Send Success"},
        {u"NID_MENU_FILE_SEND_PRESET2_TO_DEVICE", false, "send 2", "Send Success"},
        {u"NID_MENU_FILE_SEND_PRESET3_TO_DEVICE", false, "send 3", "Send Success"},
        {u"NID_MENU_FILE_SEND_PRESET4_TO_DEVICE", false, "send 4", "Send Success"},
        {u"NID_MENU_FILE_GET_PRESET0_TO_DEVICE", false, "get 0", "Retrieve Successful"},
        {u"NID_MENU_FILE_GET_PRESET1_TO_DEVICE", false, "get 1", "Retrieve Successful"},
        {u"NID_MENU_FILE_GET_PRESET2_TO_DEVICE", false, "get 2", "Retrieve Successful"},
        {u"NID_MENU_FILE_GET_PRESET3_TO_DEVICE", false, "get 3", "Retrieve Successful"},
        {u"NID_MENU_FILE_GET_PRESET4_TO_DEVICE", false, "get 4", "Retrieve Successful"},
    };
    EditorWindow window;
    const RCPtr<LDeviceView> view = window.Build();
    ASSERT_TRUE(view);
    // Attached again, the view still runs each request once.
    view->RegisterRootWindowHandlers();

    // Calls and boxes are cleared first, so each case sees only its own effect. The exact
    // comparison of vectors catches a request that ran twice, which is what the second
    // registration above could cause.
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(String(c.source)));
        window.midi->calls.clear();
        window.Boxes().clear();
        if (c.button)
            window.Click(c.source);
        else
            window.PostToWindow(c.source);
        EXPECT_EQ(window.midi->calls, std::vector<std::string>{c.call});
        // ASSERT_EQ ends the whole test on a wrong box count, so the cases after it are not run
        // and Boxes()[0] is never read from an empty vector.
        ASSERT_EQ(window.Boxes().size(), 1u);
        EXPECT_EQ(window.Boxes()[0].caption, c.caption);
    }
}

// Once the window shows another tree (or none), no request of the window may reach the view that was
// taken down with the old one.
TEST(DeviceViewTest, AViewTakenOffItsWindowNoLongerRunsTheWindowsMenuRequests)
{
    EditorWindow window;
    ASSERT_TRUE(window.Build());
    // A null root control takes the built tree off the window. The idle pass lets that teardown
    // finish, and the calls are cleared so nothing recorded during build or teardown is counted.
    ASSERT_EQ(window.harness.RootWindow()->SetRootControl(RCPtr<LControl>()), S_OK);
    window.harness.RunIdle();
    window.midi->calls.clear();

    // One send id and one get id, each of which would reach the recorder if the old view were
    // still attached.
    for (const char16_t* id : {u"NID_MENU_FILE_SEND_PRESET1_TO_DEVICE", u"NID_MENU_FILE_GET_PRESET2_TO_DEVICE"}) {
        SCOPED_TRACE(Utf8(String(id)));
        window.PostToWindow(id);
        // gtest evaluates the streamed message only on failure. front() is therefore read only
        // when calls is not empty.
        EXPECT_TRUE(window.midi->calls.empty()) << window.midi->calls.front();
        EXPECT_TRUE(window.Boxes().empty());
    }
}

TEST(DeviceViewTest, AMissingProgramBankButtonStopsTheViewNamingTheButton)
{
    // Each button gets a fresh window, because taking the descriptor out changes that harness's
    // skin for good.
    for (const char16_t* button : {u"sendProgram2", u"getProgram2", u"sendToRam"}) {
        const std::string name = Utf8(String(button));
        SCOPED_TRACE(name);
        EditorWindow window({.removedButton = button});
        try {
            // If Build returns instead of throwing, the failure is recorded and the loop goes on
            // to the next button.
            window.Build();
            ADD_FAILURE() << "built without " << name;
        } catch (const std::runtime_error& error) {
            // rfind(prefix, 0) == 0 checks that the message starts with the prefix. For
            // "sendProgram2" it must start with "Runtime Error : Null Pointer : cannot find child
            // sendProgram2 : LDeviceView::Initialize : ". Of the rest, only the source path is
            // checked. Exceptions of other types are not caught and fail the test.
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("Runtime Error : Null Pointer : cannot find child " + name +
                                        " : LDeviceView::Initialize : ",
                                    0),
                      0u)
                << message;
            EXPECT_NE(message.find("editor/ui/DeviceView.cpp"), std::string::npos) << message;
        }
    }
}

TEST(DeviceViewTest, ExitRequestAsksTheApplicationToExit)
{
    EditorWindow window;
    ASSERT_TRUE(window.Build());
    const RCPtr<RequestListener> listener(new RequestListener());
    // The listener hears only NID_APP_EXIT_REQ on the application's centre, so the window's own
    // menu id is not counted.
    listener->Register(window.harness.App().center, u"NID_APP_EXIT_REQ", 0);

    window.PostToWindow(u"NID_MENU_FILE_EXIT_REQ");
    // Posted while the window drained, after the centre's turn in that pass.
    window.harness.RunIdle();

    // Exactly one exit request, in response to exactly one menu request.
    EXPECT_EQ(listener->received, std::vector<std::string>{"NID_APP_EXIT_REQ"});
    // Unregistering before the listener's last reference goes keeps the centre from holding a
    // client the test has finished with.
    listener->UnregisterAll();
}

TEST(DeviceViewTest, AboutRunsANewDialogModallyWithTheSystemMenuAndNothingWithoutOne)
{
    struct Case {
        const char* what;
        bool aboutIsDialog;
        bool skinHasDialog;
        size_t runs;
    };
    // runs counts modal runs over two about requests. A dialog class runs twice. A plain panel, or
    // a null control when the skin has no dialog, runs none, though both requests still ask for
    // dialogAbout.
    const Case cases[] = {
        {"a dialog", true, true, 2},
        {"a class that is no dialog", false, true, 0},
        {"no dialog in the skin", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorWindow window({.aboutIsDialog = c.aboutIsDialog});
        ASSERT_TRUE(window.Build());
        FakeApplicationServices& app = window.harness.App();
        std::vector<LControl*> made;
        // The harness's own factory is kept so the wrapper can call it and so it can be restored
        // at the end of each case.
        const auto create = app.createTopLevelControl;
        // Without a dialog in the skin the wrapper answers with a null control. Every answer's raw
        // pointer is kept so the two requests' dialogs can be compared.
        app.createTopLevelControl = [&](const String& name) {
            RCPtr<LControl> control = c.skinHasDialog ? create(name) : RCPtr<LControl>();
            made.push_back(control.Get());
            return control;
        };
        for (int i = 0; i < 2; ++i) {
            // The queued action closes the box so the modal run returns. Clearing after each post
            // drops an action left unused when no modal run happened, so it cannot act on the next
            // request.
            window.harness.modalActions.push_back([&] { window.harness.CloseBox(); });
            window.PostToWindow(u"NID_MENU_HELP_ABOUT_REQ");
            window.harness.modalActions.clear();
        }

        // Even with nothing run, each request asked for one top-level control, so the count is 2
        // in every case.
        ASSERT_EQ(app.createdTopLevelControls.size(), 2u);
        EXPECT_EQ(Utf8(app.createdTopLevelControls[0]), "dialogAbout");
        // For a dialog this is {true, true}; in the other cases it is an empty vector.
        EXPECT_EQ(app.modalRuns, std::vector<bool>(c.runs, true));
        if (c.runs) {
            // Different pointers show that each request makes its own dialog rather than reusing
            // the first one.
            EXPECT_NE(made[0], made[1]) << "a dialog is built for every request";
        }
        app.createTopLevelControl = create;
    }
}

TEST(DeviceViewTest, TheMainMenuAsksTheViewForEntryStatesOnlyInsideTheMainControl)
{
    for (const bool mainControlClass : {true, false}) {
        SCOPED_TRACE(mainControlClass ? "in the main control" : "in another panel");
        EditorWindow window({.mainControlClass = mainControlClass});
        ASSERT_TRUE(window.Build());
        // The main menu is a control of the built tree, found by its skin name.
        const RCPtr<LMainMenu> menu = window.harness.Find<LMainMenu>(u"mainMenu");
        ASSERT_TRUE(menu);

        LMenuItemInfo info;
        // enabled is set beforehand so the later check can show that the view left it unchanged.
        info.enabled = true;
        const VQRESULT answer =
            menu->GetMenuItemState(LMenuDescriptor::Create(), 0, String(u"NID_MENU_FILE_EXIT_REQ"), info);

        // Inside the main control's class the view answers with S_OK; in a plain panel the answer
        // is S_FALSE.
        EXPECT_EQ(answer, mainControlClass ? S_OK : S_FALSE);
        EXPECT_TRUE(info.enabled) << "the view leaves the entry as its descriptor has it";
        EXPECT_FALSE(info.checked);
    }
}

// A real engine and settings store behind the view, with the program's files in a folder of the test.
class DeviceViewFileTest : public ::testing::Test {
protected:
    // The window member is constructed before this body runs, so the engine is in the application
    // before any test calls Build. The settings store stays unset until a test calls OpenSettings.
    DeviceViewFileTest()
    {
        engine = LRootModuleEngine::Create();
        EXPECT_EQ(engine->Initialize(0), S_OK);
        window.harness.App().engine = engine;
    }
    // The ini file is closed only when OpenSettings ran, and the application's reference is
    // dropped. The window's destructor later clears the engine and the manager.
    ~DeviceViewFileTest() override
    {
        if (store) {
            EXPECT_EQ(store->CloseIniFile(handle, 0), S_OK);
            window.harness.App().settingsStore = nullptr;
        }
    }

    // The library is loaded from the folder TestPath names. UserSettings.ini is opened inside the
    // test's temporary folder, so the remembered folder is written there and not into any real
    // settings.
    void OpenSettings()
    {
        store = LIniFileManager::Create();
        ASSERT_EQ(store->Load(String(TestPath("SETTINGS_LIBRARY_FOLDER").c_str())), S_OK);
        ASSERT_EQ(store->OpenIniFile(Path("UserSettings.ini"), u"1_0_0", u"RKT4 Editor", handle), S_OK);
        window.harness.App().settingsStore = store;
        window.harness.App().settingsFileHandle = handle;
    }
    std::string LastFolder()
    {
        String stored;
        EXPECT_EQ(store->GetIniValueStr(handle, u"PresetLastFolderPath", u"<none>", stored), S_OK);
        return Utf8(stored);
    }

    String Path(const std::string& name) const { return String((files.Path() + "/" + name).c_str()); }
    // The whole file is read as bytes. A file that cannot be opened reads as an empty vector,
    // which ASSERT_FALSE(newer.empty()) guards against.
    Bytes ReadFile(const std::string& name) const
    {
        std::ifstream stream(files.Path() + "/" + name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    // The file is created or truncated. A path whose folder is missing writes nothing and reports
    // nothing.
    void WriteFile(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream stream(files.Path() + "/" + name, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<Bytes> Values() const
    {
        Array<ParamValue> values;
        // ParamRange{0, 17} covers ids 0 to 16, each converted to its bytes in id order. The
        // transfer test concatenates them to compare whole programs.
        EXPECT_EQ(engine->GetParamValues(ParamRange{0, 17}, values, -1), S_OK);
        std::vector<Bytes> program;
        for (uint32_t i = 0; i < values.GetCount(); ++i)
            program.push_back(BytesOf(values.GetAt(i).value));
        return program;
    }
    // A program unlike the default one, saved through the view as "other.rkt4"; the engine then holds
    // the default program again.
    std::vector<Bytes> SaveOtherProgram(const RCPtr<LDeviceView>& view)
    {
        // Three ids are changed and the result is kept as "other". The script answers the save
        // dialog with other.rkt4. Afterwards all 17 ids are set back to "before", so the engine
        // again holds what it had on entry.
        const std::vector<Bytes> before = Values();
        EXPECT_EQ(engine->SetParamValue(ParamDescriptor(0), Blob({9})), S_OK);
        EXPECT_EQ(engine->SetParamValue(ParamDescriptor(3), Blob({70, 9, 9, 1})), S_OK);
        EXPECT_EQ(engine->SetParamValue(ParamDescriptor(12), Blob({20, 5, 100})), S_OK);
        const std::vector<Bytes> other = Values();
        // The script answers the dialogs opened while it exists, one entry per dialog in order, as
        // the cancel tests' two entries and two records show.
        DialogScript script({files.Path() + "/other.rkt4"});
        EXPECT_EQ(view->SavePreset(), S_OK);
        for (uint32_t id = 0; id < 17; ++id)
            EXPECT_EQ(engine->SetParamValue(ParamDescriptor(int32_t(id)), Blob(before[id])), S_OK);
        return other;
    }

    EditorWindow window;
    RCPtr<LRootModuleEngine> engine;
    TemporaryFolder files;
    RCPtr<LIniFileManager> store;
    int32_t handle = 0;
};

TEST_F(DeviceViewFileTest, OpenOffersTheProgramFilesAndLoadsTheChosenOneIntoTheEngine)
{
    const RCPtr<LDeviceView> view = window.Build();
    ASSERT_TRUE(view);
    const std::vector<Bytes> other = SaveOtherProgram(view);
    // The check is only meaningful if the file differs from what the engine holds before the load.
    ASSERT_NE(Values(), other);

    DialogScript script({files.Path() + "/other.rkt4"});
    window.PostToWindow(u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE");

    EXPECT_EQ(Values(), other);
    EXPECT_TRUE(window.Boxes().empty());
    const std::vector<DialogRecord> records = script.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "open");
    // The open dialog gets the title, the temporary folder, and the filter split into its two
    // pairs. Here the second pair's pattern is "*", while the view's own filter string below ends
    // in "*.*".
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{"Select Preset File", files.Path(),
                                                           "RKT4 Editor (*.rkt4)|*.rkt4", "All Files (*.*)|*"}));
    EXPECT_EQ(Utf8(view->GetPresetFileFilter(0)), "RKT4 Editor (*.rkt4)|*.rkt4|All Files (*.*)|*.*");
    EXPECT_EQ(Utf8(view->GetPresetFileDefaultExtension()), "*.rkt4");
}

TEST_F(DeviceViewFileTest, CancelledDialogsChangeNothingAndShowNothing)
{
    OpenSettings();
    const RCPtr<LDeviceView> view = window.Build();
    ASSERT_TRUE(view);
    const std::vector<Bytes> before = Values();

    // One "cancel" answers LoadPreset's dialog and the other answers SavePreset's.
    DialogScript script({"cancel", "cancel"});
    // A cancel gives a negative result and no box. The last folder stays unwritten, so a cancelled
    // dialog stores no folder.
    EXPECT_LT(view->LoadPreset(), 0);
    EXPECT_LT(view->SavePreset(), 0);

    EXPECT_EQ(script.Records().size(), 2u);
    EXPECT_EQ(Values(), before);
    EXPECT_TRUE(window.Boxes().empty());
    EXPECT_EQ(LastFolder(), "<none>");
}

// A file dialog that could not be shown at all (no dialog program on the desktop) is no cancel: the
// user asked to open or save and learns, once, that nothing happened.
TEST_F(DeviceViewFileTest, AFileDialogThatCannotBeShownIsToldNotTakenForACancel)
{
    OpenSettings();
    const RCPtr<LDeviceView> view = window.Build();
    ASSERT_TRUE(view);
    const std::vector<Bytes> before = Values();

    // "fail" means the dialog could not be shown at all, which the view reports as E_UNEXPECTED
    // rather than as a cancel.
    DialogScript script({"fail", "fail"});
    EXPECT_EQ(view->LoadPreset(), E_UNEXPECTED);
    EXPECT_EQ(view->SavePreset(), E_UNEXPECTED);

    EXPECT_EQ(script.Records().size(), 2u);
    EXPECT_EQ(Values(), before);
    EXPECT_EQ(LastFolder(), "<none>");
    // Two boxes, in call order, each captioned with the title of the dialog that failed.
    ASSERT_EQ(window.Boxes().size(), 2u);
    const char* const captions[] = {"Select Preset File", "Select Save Location"};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(window.Boxes()[i].caption, captions[i]);
        EXPECT_EQ(window.Boxes()[i].text,
                  "No file dialog can be shown: install zenity or kdialog.");
        EXPECT_EQ(window.Boxes()[i].style, 16u);
    }
}

// Once the window has let its tree go, the hot keys still posted to the application's centre must
// not reach the view that belonged to it.
TEST_F(DeviceViewFileTest, AClosedWindowsViewNoLongerAnswersTheApplicationsHotKeys)
{
    {
        // The local reference is released at the end of this scope, so once the root is cleared
        // the window held the only reference to the view.
        const RCPtr<LDeviceView> view = window.Build();
        ASSERT_TRUE(view);
    }
    ASSERT_EQ(window.harness.RootWindow()->SetRootControl(RCPtr<LControl>()), S_OK);
    window.harness.RunIdle();

    // Two answers are scripted so that, if the save and the open did reach the old view, the save
    // would create After.rkt4 and the checks below would fail.
    DialogScript script({files.Path() + "/After.rkt4", files.Path() + "/After.rkt4"});
    window.PostToApplication(u"NID_MENU_FILE_SAVE_PRESET_TO_FILE");
    window.PostToApplication(u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE");

    EXPECT_TRUE(script.Records().empty()) << "a file dialog opened for a window that is gone";
    EXPECT_FALSE(std::filesystem::exists(files.Path() + "/After.rkt4"));
    EXPECT_TRUE(window.Boxes().empty());
}

TEST_F(DeviceViewFileTest, AFileTheEditorCannotReadShowsTheLoadBoxAndKeepsTheValues)
{
    const RCPtr<LDeviceView> view = window.Build();
    ASSERT_TRUE(view);
    SaveOtherProgram(view);
    // The saved file is copied with its first byte set to 2, and a separate 4-byte file is
    // written.
    Bytes newer = ReadFile("other.rkt4");
    ASSERT_FALSE(newer.empty());
    newer[0] = 2;
    WriteFile("newer.rkt4", newer);
    WriteFile("short.rkt4", {1, 0, 0, 0});
    struct Case {
        const char* file;
        int32_t result;
    };
    // The copy with the changed first byte gives -2 and the 4-byte file gives -3. Both show the
    // same incompatibility box.
    const Case cases[] = {{"newer.rkt4", -2}, {"short.rkt4", -3}};
    // After SaveOtherProgram the engine is back to its earlier values, and a failed load must
    // leave it there.
    const std::vector<Bytes> before = Values();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        window.Boxes().clear();
        DialogScript script({files.Path() + "/" + c.file});

        EXPECT_EQ(view->LoadPreset(), c.result);

        EXPECT_EQ(Values(), before);
        ASSERT_EQ(window.Boxes().size(), 1u);
        EXPECT_EQ(window.Boxes()[0].caption, "Preset File Load");
        EXPECT_EQ(window.Boxes()[0].text, "Program file is not compatible with this version of the program editor");
        EXPECT_EQ(window.Boxes()[0].style, 16u);
    }
}

// A chosen file the system then would not give (gone, or something else in its place by the time it
// is read) gets a box that names it and says why; the values stay.
TEST_F(DeviceViewFileTest, AChosenFileTheSystemWillNotGiveGetsABoxNamingItAndTheCauseAndKeepsTheValues)
{
    namespace fs = std::filesystem;
    const RCPtr<LDeviceView> view = window.Build();
    ASSERT_TRUE(view);
    SaveOtherProgram(view);
    // The chosen file sits in its own subfolder, so one case can put a file where that folder was.
    const std::string folder = files.Path() + "/Kept";
    const std::string chosen = folder + "/Chosen.rkt4";
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* cause;
    };
    // Each change runs between the dialog's answer and the read. For the last case, the path
    // <temp>/Kept/Chosen.rkt4 then passes through the plain file Kept, which gives "Not a
    // directory".
    const Case cases[] = {
        {"removed", [&] { fs::remove(chosen); }, "No such file or directory"},
        {"a folder in its place",
         [&] {
             fs::remove(chosen);
             fs::create_directory(chosen);
         },
         "Is a directory"},
        {"a link to itself in its place",
         [&] {
             fs::remove(chosen);
             fs::create_symlink("Chosen.rkt4", chosen);
         },
         "Too many levels of symbolic links"},
        {"a file in its folder's place",
         [&] {
             fs::remove_all(folder);
             WriteFile("Kept", {1});
         },
         "Not a directory"},
    };
    // The load announces itself before it reads: the file changes then.
    const Case* current = nullptr;
    // The action calls the current case's change. current is set before each load and stays null
    // until the loop, when nothing posts the pre-load notification.
    RCPtr<test::RecordingClient> changer(new test::RecordingClient("change", nullptr));
    changer->action = [&](auto&, auto&, auto&) { current->change(); };
    // The client listens to the view's preset manager, which announces the load before reading the
    // file.
    changer->Register(RCPtr<LNotificationDistributor>(view->GetPresetManager()), u"NID_PRESETFILE_PRE_LOAD", 0);
    const std::vector<Bytes> before = Values();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is rebuilt and the saved program copied in each time, so every case starts
        // from a readable file. This also removes the plain file Kept that the last case writes.
        fs::remove_all(folder);
        fs::create_directory(folder);
        fs::copy_file(files.Path() + "/other.rkt4", chosen);
        current = &c;
        window.Boxes().clear();
        DialogScript script({chosen});

        // Every cause gives -3, the same result as the 4-byte file.
        EXPECT_EQ(view->LoadPreset(), -3);

        EXPECT_EQ(Values(), before);
        ASSERT_EQ(window.Boxes().size(), 1u);
        EXPECT_EQ(window.Boxes()[0].caption, "Preset File Load");
        // For "removed" the text reads "The program file <temp>/Kept/Chosen.rkt4 could not be
        // read: No such file or directory.".
        EXPECT_EQ(window.Boxes()[0].text, "The program file " + chosen + " could not be read: " + c.cause + ".");
        EXPECT_EQ(window.Boxes()[0].style, 16u);
    }
    changer->UnregisterAll();
}

TEST_F(DeviceViewFileTest, SaveWritesTheEnginesProgramAndRemembersTheFolder)
{
    OpenSettings();
    const RCPtr<LDeviceView> view = window.Build();
    ASSERT_TRUE(view);
    // Id 1 is changed first, so the saved file holds something other than the start-up values.
    ASSERT_EQ(engine->SetParamValue(ParamDescriptor(1), Blob({37, 0, 0, 0})), S_OK);
    const std::vector<Bytes> saved = Values();

    // Ctrl+S reaches the view through the application's centre; the typed name gets the extension.
    DialogScript script({files.Path() + "/Live"});
    window.PostToApplication(u"NID_MENU_FILE_SAVE_PRESET_TO_FILE");

    const std::vector<DialogRecord> records = script.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "save");
    ASSERT_GE(records[0].fields.size(), 2u);
    EXPECT_EQ(records[0].fields[0], "Select Save Location");
    // The text after the last '/' of the suggested path must be "/Untitled", whatever folder comes
    // before it.
    EXPECT_EQ(records[0].fields[1].substr(records[0].fields[1].rfind('/')), "/Untitled");
    // The answer "Live" has no extension, and the file appears as Live.rkt4.
    EXPECT_EQ(ReadFile("Live.rkt4").size(), 477u);
    EXPECT_TRUE(window.Boxes().empty());
    // After a save, the folder of the chosen file is what the settings remember.
    EXPECT_EQ(LastFolder(), files.Path());

    // The file holds the engine's values: loaded back over another program, they return.
    ASSERT_EQ(engine->SetParamValue(ParamDescriptor(1), Blob({50, 1, 1, 0})), S_OK);
    DialogScript reopen({files.Path() + "/Live.rkt4"});
    window.PostToApplication(u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE");
    EXPECT_EQ(Values(), saved);
    EXPECT_EQ(reopen.Records().size(), 1u);
}

TEST_F(DeviceViewFileTest, TheProgramsCtrlSAndCtrlOKeysSaveAndOpen)
{
    OpenSettings();
    const RCPtr<LDeviceView> view = window.Build();
    ASSERT_TRUE(view);
    // The program's own key bindings, posting to the application's centre as the application's do.
    UIHarness& harness = window.harness;
    // The manager posts to the centre's posting receiver, which is where the application's hot
    // keys arrive.
    const RCPtr<LGlobalHotKeyManager> keys = LGlobalHotKeyManager::Create(harness.App().center->GetPostingReceiver());
    // The bindings come from the program's application string table under GHK_WIN.
    ASSERT_EQ(S_OK, keys->GetHotKeyMap().Load(harness.Factory().GetApplicationStringTable().Get(),
                                              LControl::String(u"GHK_WIN")));
    // The lambda holds a reference to keys, so clearing hotKeyManager at the end drops the
    // application's hold on it.
    harness.App().hotKeyManager = [keys] { return keys; };
    ASSERT_EQ(engine->SetParamValue(ParamDescriptor(2), Blob({41, 2, 3, 1})), S_OK);
    const std::vector<Bytes> saved = Values();

    DialogScript save({files.Path() + "/Keys"});
    // Harness key 'S' with modifier 1 must open the save dialog. Writing Keys.rkt4 shows that it
    // went through SavePreset.
    harness.Key('S', 1);
    harness.RunIdle();
    ASSERT_EQ(save.Records().size(), 1u);
    EXPECT_EQ(save.Records()[0].kind, "save");
    EXPECT_EQ(ReadFile("Keys.rkt4").size(), 477u);

    ASSERT_EQ(engine->SetParamValue(ParamDescriptor(2), Blob({60, 0, 0, 0})), S_OK);
    DialogScript open({files.Path() + "/Keys.rkt4"});
    // The open key loads the saved file back over the changed id 2.
    harness.Key('O', 1);
    harness.RunIdle();
    ASSERT_EQ(open.Records().size(), 1u);
    EXPECT_EQ(open.Records()[0].kind, "open");
    EXPECT_EQ(Values(), saved);
    EXPECT_TRUE(window.Boxes().empty());
    harness.App().hotKeyManager = nullptr;
}

TEST_F(DeviceViewFileTest, AFailedSaveIsToldAndTheChosenFolderIsStillRemembered)
{
    OpenSettings();
    const RCPtr<LDeviceView> view = window.Build();
    ASSERT_TRUE(view);
    // The folder is never created, so writing inside it fails.
    const std::string missing = files.Path() + "/no such folder";

    DialogScript script({missing + "/Live.rkt4"});
    EXPECT_LT(view->SavePreset(), 0);

    ASSERT_EQ(window.Boxes().size(), 1u);
    EXPECT_EQ(window.Boxes()[0].caption, "Preset File Save");
    EXPECT_EQ(window.Boxes()[0].text,
              "The program file could not be saved. Check that the folder exists and is writable, and try again.");
    EXPECT_EQ(window.Boxes()[0].style, 16u);
    // The folder is stored even though the save failed, and it is still not created.
    EXPECT_EQ(LastFolder(), missing);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// The simulated controller behind the real MIDI manager: a click on a program-bank button moves the
// program between it and the engine.
class DeviceViewTransferTest : public DeviceViewFileTest {
protected:
    DeviceViewTransferTest()
    {
        // The virtual driver is installed before the manager is created, so the manager sees the
        // simulated controller's ports.
        Platform::SetMidiDriver(&driver);
        controller = &driver.AttachController(driver.AddInput(u"RKT4"), driver.AddOutput(u"RKT4"));
        manager = LMidiManager::Create();
        // Long enough for any machine: a reply is expected.
        manager->SetReplyTimeout(10000);
        // The real manager replaces the window's recorder for this fixture's tests.
        window.harness.App().midiManager = manager;
    }
    // The application's reference is dropped first and then the fixture's own, so the manager is
    // released before the driver is uninstalled. The driver member itself is destroyed after this
    // body.
    ~DeviceViewTransferTest() override
    {
        window.harness.App().midiManager = nullptr;
        manager = nullptr;
        Platform::SetMidiDriver(nullptr);
    }

    Platform::VirtualMidiDriver driver;
    Platform::SimulatedController* controller = nullptr;
    RCPtr<LMidiManager> manager;
};

TEST_F(DeviceViewTransferTest, GetProgramTwoLoadsTheControllersProgramAndSendToRamPutsTheEnginesOnTheWire)
{
    ASSERT_TRUE(window.Build());
    // The 57 bytes follow (i * 7 + 3) & 0x7F: i = 0 gives 3, i = 1 gives 10, i = 20 gives 143 &
    // 127 = 15. The mask keeps every byte below 0x80.
    Bytes stored(57);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = uint8_t((i * 7 + 3) & 0x7F);
    controller->SetProgram(2, stored);

    window.Click(u"getProgram2");

    Bytes program;
    for (const Bytes& value : Values())
        program.insert(program.end(), value.begin(), value.end());
    // The engine's 17 values, concatenated in id order, must reproduce the controller's 57 bytes
    // exactly.
    EXPECT_EQ(program, stored);
    ASSERT_EQ(window.Boxes().size(), 1u);
    EXPECT_EQ(window.Boxes()[0].caption, "Retrieve Successful");
    EXPECT_EQ(window.Boxes()[0].text, "The program has been successfully retrieved.");

    // A pad edited through the engine goes out with the rest of the program.
    ASSERT_EQ(engine->SetParamValue(ParamDescriptor(1), Blob({37, 1, 2, 0})), S_OK);
    // Id 1's four bytes take positions 1 to 4 of the concatenated program, after the single byte
    // of id 0.
    program[1] = 37;
    program[2] = 1;
    program[3] = 2;
    program[4] = 0;
    window.Boxes().clear();
    window.Click(u"sendToRam");

    // The frame expected is this fixed 8-byte header, the whole program, and 0xF7.
    Bytes expected = {0xF0, 0x7D, 0x7F, 0x3C, 0x61, 0x00, 0x3A, 0x00};
    expected.insert(expected.end(), program.begin(), program.end());
    expected.push_back(0xF7);
    const std::vector<Bytes> received = controller->GetReceived();
    ASSERT_FALSE(received.empty());
    // The last message is compared because the earlier get exchange is also recorded by the
    // controller.
    EXPECT_EQ(received.back(), expected);
    ASSERT_EQ(window.Boxes().size(), 1u);
    EXPECT_EQ(window.Boxes()[0].caption, "Send Success");
}

} // namespace
} // namespace VQ::test
