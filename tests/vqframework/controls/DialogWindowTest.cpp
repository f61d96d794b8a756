// The dialog in a real OS window on the video system's offscreen driver: the application's modal run
// goes through the OS window's modal loop, and the frame's close box closes the dialog as Cancel.
#include "vqframework/controls/Dialog.h"

#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/vqframework/controlbase/FakeMeasurementRenderer.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "tests/vqframework/renderer/RecordingRenderer.h"
#include "platform/window/EventLoop.h"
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
    std::vector<std::string> log;
    std::vector<RCPtr<test::RecordingClient>> listeners;
};

TEST_F(DialogWindowTest, TheCloseBoxEndsTheModalRunAsCancel)
{
    dialog = Testing::PlaceControl<LDialog>({}, u"dialog", {0, 0, 200, 100});
    ASSERT_EQ(S_OK, dialog->Initialize());
    Listen(u"NID_DIALOG_CLOSING");
    Listen(u"NID_DIALOG_CLOSED");
    // The application makes the dialog's OS window, owned by the main window, as its modal root window.
    RCPtr<OSWindow> window;
    app.services.openModalRootWindow = [&](const RCPtr<LControl>& control) -> IWindowOSServices* {
        window = MakeWindow(Platform::Window::DefaultClassName, main.Get());
        window->GetRootWindow()->SetRootControl(control);
        return window.Get();
    };
    bool ownerEnabled = true;
    int32_t passes = 0;
    app.services.processNotifications = [&](bool sendIdle) {
        ownerEnabled = main->GetWindowHandle()->IsEnabled();
        // The user closes the dialog's window through its frame.
        if (passes++ == 0)
            window->OnCloseRequest();
        const RCPtr<LRootWindow> root = window->GetRootWindow();
        return root && root->ProcessNotifications(sendIdle);
    };
    EXPECT_EQ(2, dialog->DoModal());
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(main->GetWindowHandle()->IsEnabled());
    EXPECT_EQ(nullptr, window->GetWindowHandle()) << "the loop ends with the window";
    EXPECT_EQ((std::vector<std::string>{"dialog:NID_DIALOG_CLOSING", "dialog:NID_DIALOG_CLOSED"}), log);
    app.services.processNotifications = nullptr;
}

} // namespace
} // namespace VQ
