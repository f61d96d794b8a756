// The dialog in a real OS window on the video system's offscreen driver: the application's modal run
// goes through the OS window's modal loop, and the frame's close box, or Alt+F4 typed in the dialog,
// closes the dialog as Cancel.
#include "vqframework/controls/Dialog.h"

#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/vqframework/controlbase/FakeMeasurementRenderer.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "tests/vqframework/renderer/RecordingRenderer.h"
#include "platform/window/EventLoop.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/control/OSWindow.h"
#include "vqframework/threads/UIThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;

// Before the video system starts, which happens once per process.
const bool g_offscreenDriver = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;

class DialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_offscreenDriver);
        SetUIThread();
        app.services.measurementRenderer = RCPtr<test::FakeMeasurementRenderer>(new test::FakeMeasurementRenderer());
        main = MakeWindow(Platform::Window::MainWindowClassName, nullptr);
        ASSERT_TRUE(main);
        mainRoot = Testing::PlaceControl<Testing::TestControl>({}, u"main", {0, 0, 200, 100});
        main->GetRootWindow()->SetRootControl(mainRoot);
    }
    void TearDown() override
    {
        if (main)
            (void)main->DestroyWindow();
        if (mainRoot)
            mainRoot->ReleaseCyclicReferences();
        if (dialog)
            dialog->ReleaseCyclicReferences();
        for (const RCPtr<test::RecordingClient>& listener : listeners)
            listener->UnregisterAll();
        Platform::PumpEvents();
    }

    RCPtr<OSWindow> MakeWindow(const char* className, OSWindow* owner)
    {
        Platform::WindowOptions options;
        options.className = className;
        options.rect = {100, 100, 200, 100};
        options.owner = owner ? owner->GetWindowHandle() : nullptr;
        std::string error;
        RCPtr<OSWindow> window = OSWindow::Create(options, &error);
        EXPECT_TRUE(window) << error;
        if (!window)
            return window;
        EXPECT_EQ(S_OK, window->AttachRenderer(renderer));
        window->GetWindowHandle()->SetHasFocus(true);
        window->OnSize(Platform::SizeKind::Restored, 200, 100);
        return window;
    }
    // A dialog whose closing and closed notifications are logged; its modal run makes its OS window,
    // owned by the main window and with the dialog holding the focus, as the application does.
    void MakeDialog()
    {
        dialog = Testing::PlaceControl<LDialog>({}, u"dialog", {0, 0, 200, 100});
        ASSERT_EQ(S_OK, dialog->Initialize());
        Listen(u"NID_DIALOG_CLOSING");
        Listen(u"NID_DIALOG_CLOSED");
        app.services.openModalRootWindow = [this](const RCPtr<LControl>& control) -> IWindowOSServices* {
            dialogWindow = MakeWindow(Platform::Window::DefaultClassName, main.Get());
            dialogWindow->GetRootWindow()->SetRootControl(control);
            dialogWindow->GetRootWindow()->SetFocusControl(control);
            return dialogWindow.Get();
        };
    }
    void Listen(const char16_t* id)
    {
        RCPtr<test::RecordingClient> listener(new test::RecordingClient("dialog", &log));
        listener->withId = true;
        listener->Register(dialog, id, 0);
        listeners.push_back(listener);
    }

    Testing::ControlTestApplication app;
    RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    RCPtr<OSWindow> main;
    RCPtr<LControl> mainRoot;
    RCPtr<LDialog> dialog;
    // The dialog's window, once its modal run made it.
    RCPtr<OSWindow> dialogWindow;
    std::vector<std::string> log;
    std::vector<RCPtr<test::RecordingClient>> listeners;
};

TEST_F(DialogWindowTest, TheCloseBoxEndsTheModalRunAsCancel)
{
    ASSERT_NO_FATAL_FAILURE(MakeDialog());
    bool ownerEnabled = true;
    int32_t passes = 0;
    app.services.processNotifications = [&](bool sendIdle) {
        ownerEnabled = main->GetWindowHandle()->IsEnabled();
        // The user closes the dialog's window through its frame.
        if (passes++ == 0)
            dialogWindow->OnCloseRequest();
        const RCPtr<LRootWindow> root = dialogWindow->GetRootWindow();
        return root && root->ProcessNotifications(sendIdle);
    };
    EXPECT_EQ(2, dialog->DoModal());
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(main->GetWindowHandle()->IsEnabled());
    EXPECT_EQ(nullptr, dialogWindow->GetWindowHandle()) << "the loop ends with the window";
    EXPECT_EQ((std::vector<std::string>{"dialog:NID_DIALOG_CLOSING", "dialog:NID_DIALOG_CLOSED"}), log);
    app.services.processNotifications = nullptr;
}

// Where no window manager takes Alt+F4, the program gets it: typed in the dialog it closes the dialog
// as the close box does, and only typed in the main window does it ask the program to end.
TEST_F(DialogWindowTest, AltF4ClosesTheDialogItIsTypedInAndEndsTheProgramOnlyFromTheMainWindow)
{
    std::vector<std::string> requests;
    RCPtr<test::RecordingClient> application(new test::RecordingClient("application", &requests));
    application->withId = true;
    const RCPtr<LGlobalHotKeyManager> hotKeys = LGlobalHotKeyManager::Create(application);
    ASSERT_TRUE(hotKeys->AddExitHotKey());
    app.services.hotKeyManager = [&] { return hotKeys; };
    // As the video system reports it: a system key, the left Alt held.
    const Platform::KeyInput altF4{true, true, 0x73, 0x2000, {Platform::InputState::LeftMenu, 0}};

    ASSERT_NO_FATAL_FAILURE(MakeDialog());
    int32_t passes = 0;
    bool closedByTheTest = false;
    app.services.processNotifications = [&](bool sendIdle) {
        if (passes++ == 0) {
            dialogWindow->OnKey(altF4);
            // A dialog the key left open is closed here, so that the run ends either way.
            if (log.empty()) {
                closedByTheTest = true;
                dialogWindow->OnCloseRequest();
            }
        }
        const RCPtr<LRootWindow> root = dialogWindow->GetRootWindow();
        return root && root->ProcessNotifications(sendIdle);
    };
    EXPECT_EQ(2, dialog->DoModal());
    EXPECT_FALSE(closedByTheTest) << "Alt+F4 left the dialog open";
    EXPECT_EQ((std::vector<std::string>{"dialog:NID_DIALOG_CLOSING", "dialog:NID_DIALOG_CLOSED"}), log);
    EXPECT_EQ(std::vector<std::string>{}, requests) << "Alt+F4 in the dialog asked the program to end";
    app.services.processNotifications = nullptr;

    main->GetRootWindow()->SetFocusControl(mainRoot);
    main->OnKey(altF4);
    EXPECT_EQ(std::vector<std::string>{"application:NID_APP_EXIT_REQ"}, requests);
    EXPECT_NE(nullptr, main->GetWindowHandle()) << "the main window closed by itself";
    app.services.hotKeyManager = nullptr;
}

} // namespace
} // namespace VQ
