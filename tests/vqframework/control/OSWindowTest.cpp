// The OS window's handling of its platform window's events, on SDL's offscreen driver (no display):
// wheel notches, press count and capture, key and character codes, the paint sequence, system close,
// placement, modal loops and the command-line hand-over.
#include "tests/vqframework/control/OSWindowTestSupport.h"
#include "tests/vqframework/controlbase/FakeMeasurementRenderer.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "tests/vqframework/renderer/RecordingRenderer.h"
#include "tests/support/ControlDump.h"
#include "tests/support/IgnoringWindowEvents.h"
#include "tests/support/ResidentPages.h"
#include "tests/support/TemporaryFolder.h"
#include "platform/window/EventLoop.h"
#include "vqframework/control/ControlDump.h"
#include "vqframework/control/DialogControl.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/control/OSWindow.h"
#include "vqframework/threads/UIThread.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;
using Platform::InputState;
using Testing::PlainLook;
using Testing::Probe;
using Testing::Received;

// Before the video system starts, which happens once per process.
const bool g_offscreen = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;

// A dialog's root control: the close box closes it with a result.
class DialogProbe : public Probe, public IDialogControl {
public:
    // Probe's recording joined with IDialogControl, so a dialog's close box can reach this
    // Close(int32_t) through the dialog interface;
    // ADialogsCloseBoxClosesItWithoutWritingAPlacement expects exactly one result of 2 here.
    DialogProbe(const RCPtr<LControl>& parent, const String& name) : Probe(parent, name) {}
    using Probe::Close;
    // Records the result and returns S_OK without closing anything, so the window stays and the
    // test reads what the close box asked for; the using line keeps Probe's other Close overloads
    // from being hidden by this one.
    VQRESULT Close(int32_t result) override
    {
        closeResults.push_back(result);
        return S_OK;
    }
    // One entry per close that reached the dialog interface, in arrival order.
    std::vector<int32_t> closeResults;
};

// A root control that runs a test's action whenever it is drawn.
class PaintHookProbe : public Probe {
public:
    PaintHookProbe(const RCPtr<LControl>& parent, const String& name) : Probe(parent, name) {}
    // The count goes up before the hook runs, so a paint whose hook throws is still counted;
    // Probe's own overlay is drawn only when the hook returns.
    VQRESULT RenderOverlay(const RCPtr<LRenderer>& renderer) override
    {
        ++paints;
        if (whilePainted)
            whilePainted();
        return Probe::RenderOverlay(renderer);
    }
    // Empty unless a test sets it; the tests that do guard it with std::exchange so it acts on the
    // first paint only.
    std::function<void()> whilePainted;
    // Read before and after a pump to tell whether the loop painted at all.
    int32_t paints = 0;
};

// A root control that keeps the pointer when its button is let go, as a drag in progress would.
class KeepsCaptureProbe : public Probe {
public:
    KeepsCaptureProbe(const RCPtr<LControl>& parent, const String& name) : Probe(parent, name) {}
    // Returns S_OK without calling LControl::MouseUp, so the capture the control took survives its
    // release and only the window can end it.
    VQRESULT MouseUp(const RCPtr<LMouseButtonParam>&) override
    {
        ++releases;
        return S_OK;
    }
    // Lets a test show the capturing control got the release before the capture was ended.
    int32_t releases = 0;
};

// A recording renderer whose context setup always fails with E_OUTOFMEMORY, for the test that a
// failed attachment adds no root window.
class FailingContextRenderer : public LRecordingRenderer {
public:
    VQRESULT InitRenderContextInfo(const RectT<int32_t>&, Platform::IPresentTarget*, bool,
                                   RCPtr<LRenderContextInfo>& context) override
    {
        // Empties whatever context the caller passed in, so nothing left over looks like a made
        // context.
        context.Release();
        return E_OUTOFMEMORY;
    }
};

// Each test starts with the main window (the main-window class, whose close request asks the
// application to exit and whose close writes a placement) and a populated root; every window and
// root probe made is kept so TearDown can end them all.
class OSWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fails every test if choosing the offscreen driver failed, rather than run on whatever
        // video driver SDL would pick.
        ASSERT_TRUE(g_offscreen);
        SetUIThread();
        app.services.measurementRenderer = RCPtr<test::FakeMeasurementRenderer>(new test::FakeMeasurementRenderer());
        // The main-window class matters: the close tests expect an exit request and a placement
        // written under that class's name.
        main = MakeWindow(Platform::Window::MainWindowClassName, nullptr);
        ASSERT_TRUE(main);
        // Points into the deque of records, which keeps it valid while later Populate calls add
        // records at the back.
        probe = &Populate(main);
    }
    void TearDown() override
    {
        // Destroys every window made, including those a test already destroyed; the result is
        // ignored because a second destroy returns E_FAIL.
        for (const RCPtr<OSWindow>& window : windows)
            (void)window->DestroyWindow();
        // Each root probe lets go of its cyclic references once its window is gone.
        for (const RCPtr<Probe>& control : probes)
            control->ReleaseCyclicReferences();
        // Delivers what the destructions queued before the next test makes its windows.
        Platform::PumpEvents();
    }

    // A 200 x 100 window at (100, 100) with the recording renderer, active.
    RCPtr<OSWindow> MakeWindow(const char* className, OSWindow* owner)
    {
        Platform::WindowOptions options;
        options.className = className;
        options.rect = {100, 100, 200, 100};
        // Dialogs and boxes pass their owner here; a modal loop disables that owner while it runs.
        options.owner = owner ? owner->GetWindowHandle() : nullptr;
        std::string error;
        RCPtr<OSWindow> window = OSWindow::Create(options, &error);
        // EXPECT rather than ASSERT, since an ASSERT cannot sit in a function that returns a
        // value; callers check the window themselves.
        EXPECT_TRUE(window) << error;
        if (!window)
            return window;
        // Every window shares the fixture's one recording renderer.
        EXPECT_EQ(S_OK, window->AttachRenderer(renderer));
        // Marks the window focused, which no offscreen window gets otherwise; only a focused
        // window takes the hover capture, as the pointer-move test shows.
        window->GetWindowHandle()->SetHasFocus(true);
        // Lays the window out at 200 x 100 before the test's first event reaches it.
        window->OnSize(Platform::SizeKind::Restored, 200, 100);
        // Kept so TearDown destroys it.
        windows.push_back(window);
        return window;
    }

    // A 200 x 100 window at (100, 100) that the user may size, with the recording renderer and a populated
    // root control.
    RCPtr<OSWindow> MakeSizableWindow(RCPtr<Probe>& root)
    {
        Platform::WindowOptions options;
        options.rect = {100, 100, 200, 100};
        // Only a resizable window hands its root control's limits to the system as minimum and
        // maximum sizes; the fixed-size main window hands none.
        options.resizable = true;
        const RCPtr<OSWindow> window = OSWindow::Create(options);
        EXPECT_TRUE(window);
        if (!window)
            return window;
        // Recorded before the renderer is attached, so TearDown destroys it even if attaching
        // fails.
        windows.push_back(window);
        EXPECT_EQ(S_OK, window->AttachRenderer(renderer));
        // The root comes back through the out-parameter so the test can set its layout limits.
        Populate(window, &root);
        return window;
    }

    // A root control filling the window with two halves, the root holding the focus; what they receive.
    template <class T = Probe> Received& Populate(const RCPtr<OSWindow>& window, RCPtr<T>* rootOut = nullptr)
    {
        // The record is added at the back of a deque, so the reference returned stays valid across
        // later calls.
        Received& record = received.emplace_back();
        RCPtr<T> root = Testing::PlaceControl<T>({}, u"root", {0, 0, 200, 100}, {PlainLook()});
        // A point with x below 100 lands in left and from 100 on in right; the paint tests name
        // these halves.
        RCPtr<Probe> left = Testing::PlaceControl<Probe>(root, u"left", {0, 0, 100, 100});
        RCPtr<Probe> right = Testing::PlaceControl<Probe>(root, u"right", {100, 0, 100, 100});
        // All three controls write into one record, so presses, keys and wheels on any of them are
        // counted together.
        for (Probe* control : {static_cast<Probe*>(root.Get()), left.Get(), right.Get()})
            control->received = &record;
        // Only the halves log their paints; the root has no log here, so painted holds just left
        // and right.
        left->log = &painted;
        right->log = &painted;
        window->GetRootWindow()->SetRootControl(root);
        // The root must be focusable to take the focus and so receive the keys sent to the window.
        root->SetNotFocusable(false);
        window->GetRootWindow()->SetFocusControl(root);
        probes.push_back(root);
        if (rootOut)
            *rootOut = root;
        return record;
    }

    // held is the set of buttons down once this event has happened: pressing 4 while 1 is held
    // passes 1 | 4 = 5, and letting go of 1 then passes 4.
    static Platform::ButtonInput Button(uint32_t button, bool down, int32_t x, int32_t y, uint32_t held,
                                        bool doubleClick = false)
    {
        Platform::ButtonInput input;
        input.button = button;
        input.down = down;
        input.doubleClick = doubleClick;
        input.x = x;
        input.y = y;
        input.state.buttons = held;
        return input;
    }

    // Runs a loop to its first idle pass: the code of a quit found waiting, else -1.
    static int32_t QuitWaiting()
    {
        Platform::LoopClient client;
        bool idled = false;
        // Notes that an idle pass ran, so done ends the loop after it; returning false asks for no
        // further pass.
        client.idle = [&idled](int32_t) {
            idled = true;
            return false;
        };
        client.done = [&idled] { return idled; };
        int32_t code = 0;
        // RunEventLoop's result tells whether the loop stopped for a quit; only then does code
        // hold a value worth returning.
        return Platform::RunEventLoop(client, &code) ? code : -1;
    }

    Testing::ControlTestApplication app;
    // One recording renderer serves every window the fixture makes.
    RCPtr<LRecordingRenderer> renderer = LRecordingRenderer::Create();
    std::vector<RCPtr<OSWindow>> windows;
    std::vector<RCPtr<Probe>> probes;
    // A deque so that Received references already handed out stay valid as records are added.
    std::deque<Received> received;
    // Names of the halves in paint order; tests clear it just before the paint they check.
    std::vector<std::string> painted;
    RCPtr<OSWindow> main;
    // The main window's record, set in SetUp.
    Received* probe = nullptr;
};

// axis is 0 or 1; deltas are sent in order as separate messages; directions is what the root must
// receive, and remainder the wheel sum left behind on that axis.
struct WheelCase {
    int32_t axis;
    std::vector<int32_t> deltas;
    std::vector<int32_t> directions;
    int32_t remainder;
};

TEST_F(OSWindowTest, WheelDeltasAddUpToNotchesAndEachMessageStepsAtMostOnce)
{
    // A notch is 120 and each message steps at most once, the sum keeping what is left modulo 120:
    // -60 then 200 leaves 140, one step (1) and 20 kept; 360 steps once and keeps 0; -130 steps
    // once (0) and keeps -10; on axis 1, 119 then 1 steps up (3), and -240 steps down (2) leaving
    // 0.
    const WheelCase cases[] = {
        {0, {60, 60}, {1}, 0},        {0, {360}, {1}, 0},   {0, {-130}, {0}, -10}, {1, {120}, {3}, 0},
        {1, {-120}, {2}, 0},          {0, {60}, {}, 60},    {0, {-60, 200}, {1}, 20},
        {1, {119, 1, -240}, {3, 2}, 0},
    };
    for (const WheelCase& c : cases) {
        // A fresh window per case, so no wheel sum carries over from the case before.
        const RCPtr<OSWindow> window = MakeWindow(Platform::Window::DefaultClassName, nullptr);
        const Received& root = Populate(window);
        for (int32_t delta : c.deltas)
            window->OnWheel({c.axis, delta, 10, 10, {}});
        EXPECT_EQ(c.directions, root.wheels) << "axis " << c.axis << ", first delta " << c.deltas[0];
        EXPECT_EQ(c.remainder, window->GetWheelSum(c.axis));
        // A delta on one axis leaves the other axis's sum at zero.
        EXPECT_EQ(0, window->GetWheelSum(1 - c.axis));
    }
}

TEST_F(OSWindowTest, PressesInsideKeepTheCaptureUntilTheLastReleaseOutside)
{
    main->OnButton(Button(1, true, 10, 10, 1));
    EXPECT_TRUE(main->IsCaptured());
    // A second button pressed while the first is held, so both count toward the capture.
    main->OnButton(Button(4, true, 20, 10, 1 | 4));
    main->OnButton(Button(1, false, 20, 10, 4));
    EXPECT_TRUE(main->IsCaptured());
    // Still 2 after button 1 is let go: the count covers every press since the capture began and
    // falls to zero only when it ends.
    EXPECT_EQ(2u, main->GetPressCount());
    EXPECT_EQ(4u, main->GetMouseButtons()) << "the window's own record while captured";
    // The last held button let go at (300, 300), outside the 200 x 100 client, ends the capture.
    main->OnButton(Button(4, false, 300, 300, 0));
    EXPECT_FALSE(main->IsCaptured());
    EXPECT_EQ(0u, main->GetPressCount());
    // With the double-click flag set, the root records -1 rather than the button number.
    main->OnButton(Button(1, true, 10, 10, 1, true));
    EXPECT_EQ((std::vector<int32_t>{1, 4, -1}), probe->presses) << "presses, then a double click";

    // A release outside while another button is held keeps the capture.
    main->OnButton(Button(2, true, 10, 10, 1 | 2));
    main->OnButton(Button(2, false, 300, 10, 1));
    EXPECT_TRUE(main->IsCaptured());
}

TEST_F(OSWindowTest, PointerMovesTakeTheCaptureOverTheClientAreaAndLeaveItOutside)
{
    // A move over the client with no button held takes the hover capture, since the window is
    // focused.
    main->OnPointerMove({10, 10, {}});
    EXPECT_TRUE(main->IsCaptured());
    // The state's second field is 1, a button held, so leaving the client to x -5 keeps the
    // capture.
    main->OnPointerMove({-5, 10, {0, 1}});
    EXPECT_TRUE(main->IsCaptured()) << "a button still held";
    // The same point with nothing held: now the capture ends.
    main->OnPointerMove({-5, 10, {}});
    EXPECT_FALSE(main->IsCaptured());
    main->GetWindowHandle()->SetHasFocus(false);
    main->OnPointerMove({10, 10, {}});
    EXPECT_FALSE(main->IsCaptured()) << "an inactive window does not take it";
}

TEST_F(OSWindowTest, LettingGoOfTheHoverCaptureEndsItAsTheSystemWould)
{
    // Held so the test can make the root control give up its capture directly.
    const RCPtr<LControl> rootControl = main->GetRootWindow()->GetRootControl();
    main->OnPointerMove({10, 10, {}});
    ASSERT_TRUE(main->IsCaptured());
    main->OnButton(Button(1, true, 10, 10, 1));
    main->OnButton(Button(1, false, 10, 10, 0));
    EXPECT_TRUE(main->IsCaptured()) << "the pointer is still over the client area";
    // The control lets go with all arguments zero; the window's own capture is checked only once
    // the pointer moves out.
    ASSERT_EQ(S_OK, rootControl->SetCapture(0, 0, 0));
    main->OnPointerMove({-5, 10, {}});
    // Leaving the client after the control let go ends the window's capture and resets the press
    // count.
    EXPECT_FALSE(main->IsCaptured());
    EXPECT_EQ(0u, main->GetPressCount());
    EXPECT_EQ(nullptr, main->GetRootWindow()->GetCaptureControl()) << "the control let go of the pointer";

    // Inactive, so no hover capture: only the press can take it.
    main->GetWindowHandle()->SetHasFocus(false);
    main->OnButton(Button(1, true, 10, 10, 1));
    EXPECT_TRUE(main->IsCaptured()) << "a press on a window without the capture takes it";
    EXPECT_EQ(1u, main->GetPressCount());
}

TEST_F(OSWindowTest, AReleaseOutsideDeliversTheReleaseThenTheCaptureLoss)
{
    const RCPtr<OSWindow> window = MakeWindow(Platform::Window::DefaultClassName, nullptr);
    RCPtr<KeepsCaptureProbe> rootControl;
    // The root keeps the capture past any release, so ending it is the window's job.
    Populate<KeepsCaptureProbe>(window, &rootControl);
    window->OnButton(Button(1, true, 10, 10, 1));
    // The control takes the capture for button 1 at (10, 10) right after the press.
    ASSERT_EQ(S_OK, rootControl->SetCapture(1, 10, 10));
    // A release far outside with nothing held: the control gets MouseUp first, and only then is
    // the capture ended.
    window->OnButton(Button(1, false, 300, 300, 0));
    EXPECT_EQ(1, rootControl->releases) << "the capturing control saw the release";
    EXPECT_FALSE(window->IsCaptured());
    EXPECT_EQ(0u, window->GetPressCount());
    EXPECT_EQ(nullptr, window->GetRootWindow()->GetCaptureControl()) << "and then lost the pointer";
}

TEST_F(OSWindowTest, LeavingTheWindowEndsTheHoverCaptureThroughOneSynthesizedMove)
{
    main->OnPointerMove({10, 10, {}});
    ASSERT_TRUE(main->IsCaptured());
    // The offscreen driver's pointer rests at the screen origin, outside the window at (100, 100).
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    leave.window.windowID = main->GetWindowHandle()->GetId();
    ASSERT_EQ(1, SDL_PushEvent(&leave));
    // On the leave the window looks at where the pointer really is, outside, and gives up the
    // capture.
    Platform::PumpEvents();
    EXPECT_FALSE(main->IsCaptured());
    PointT<int32_t> where;
    ASSERT_EQ(S_OK, main->GetCursorPos(where));
    const Platform::PointerState pointer = Platform::GetPointerState();
    // The position is the system pointer minus the client origin at (100, 100), so with the
    // pointer at the origin it is negative on both axes.
    EXPECT_EQ((PointT<int32_t>{pointer.x - 100, pointer.y - 100}), where);
}

// A press in progress ends when another window takes the focus or a box takes the window's input, so
// that a held auto-repeat button or a drag does not go on behind the box until the release.
TEST_F(OSWindowTest, FocusLossAndDisablingEndTheCapture)
{
    Platform::Window& native = *main->GetWindowHandle();
    // Three ways the window loses its input; each case starts from a fresh press and must end both
    // the capture and the press count.
    const struct {
        const char* what;
        std::function<void()> end;
    } Cases[] = {
        {"focus lost", [this] { main->OnFocusLost(); }},
        {"disabled under a modal window", [&native] { native.SetEnabled(false); }},
        {"disabled by a dialog loop", [this, &native] {
             // Starts true so a loop that never asked the condition fails the check below.
             bool capturedInLoop = true;
             EXPECT_EQ(Platform::DialogLoopEnd::Finished, Platform::RunDialogLoop(&native, [&] {
                           capturedInLoop = main->IsCaptured();
                           return true;
                       }));
             EXPECT_FALSE(capturedInLoop);
         }},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        main->OnButton(Button(1, true, 10, 10, 1));
        ASSERT_TRUE(main->IsCaptured());
        c.end();
        EXPECT_FALSE(main->IsCaptured());
        EXPECT_EQ(0u, main->GetPressCount());
        // Enabled again so every case starts with a window that takes input; the modal case leaves
        // it disabled.
        native.SetEnabled(true);
        // The release of the ended press arrives late; it must not take the capture again.
        main->OnButton(Button(1, false, 10, 10, 0));
        EXPECT_FALSE(main->IsCaptured()) << "the release of the ended press takes nothing";
    }
}

// A root control that takes presses and gives clicks as any control does.
class ClickProbe : public Probe {
public:
    ClickProbe(const RCPtr<LControl>& parent, const String& name) : Probe(parent, name) {}
    // Goes straight to LControl::MouseDown, so the press is handled as any control handles it,
    // which is what captures the pointer and later clicks.
    VQRESULT MouseDown(const RCPtr<LMouseButtonParam>& param) override { return LControl::MouseDown(param); }
};

// A button pressed before a box opens and released while the box is up (a dialog loop runs, or a modal
// window of ours is open) ends its press and the capture but gives no click, whose command would run
// behind the box; the next press clicks again.
TEST_F(OSWindowTest, AReleaseWhileTheWindowIsDisabledEndsThePressWithoutAClick)
{
    // Where the release lands: in the enabled window, inside a running dialog loop, in the queue a
    // finished dialog loop leaves, or in a window disabled under a modal one.
    enum class Release { Enabled, DuringDialogLoop, QueuedAtDialogLoopEnd, UnderModalWindow };
    const struct {
        const char* what;
        Release release;
    } Cases[] = {
        {"released in the enabled window", Release::Enabled},
        {"released while a dialog loop runs", Release::DuringDialogLoop},
        {"released still queued when a dialog loop ends", Release::QueuedAtDialogLoopEnd},
        {"released under a modal window", Release::UnderModalWindow},
    };
    const RCPtr<OSWindow> window = MakeWindow(Platform::Window::DefaultClassName, nullptr);
    RCPtr<ClickProbe> button;
    Populate<ClickProbe>(window, &button);
    std::vector<std::string> log;
    const RCPtr<test::RecordingClient> client(new test::RecordingClient("c", &log));
    client->withId = true;
    // All three button clicks are watched, so a click of any button would show in the log.
    for (const char16_t* id : {u"NID_LEFT_CLICK", u"NID_MIDDLE_CLICK", u"NID_RIGHT_CLICK"})
        ASSERT_NE(nullptr, client->Register(RCPtr<LNotificationDistributor>(button.Get()), id, 0));
    Platform::Window& native = *window->GetWindowHandle();
    // Queues a motion or a left-button event at (50, 50) for this window; any type other than
    // motion is filled in as a button event.
    const auto push = [&native](uint32_t type) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = native.GetId();
            event.motion.x = 50;
            event.motion.y = 50;
        } else {
            event.button.windowID = native.GetId();
            event.button.button = SDL_BUTTON_LEFT;
            // A click count of 1, so the press is not taken for part of a double click.
            event.button.clicks = 1;
            event.button.x = 50;
            event.button.y = 50;
        }
        EXPECT_EQ(1, SDL_PushEvent(&event));
    };
    // A loop that ends without polling again leaves SDL's poll sentinel queued, which ends the next
    // round of polling before the events behind it.
    const auto pump = [] {
        for (int32_t round = 0; round < 2; ++round)
            Platform::PumpEvents();
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // Over the button first: a box may have taken the window's activation and hover.
        push(SDL_MOUSEMOTION);
        push(SDL_MOUSEBUTTONDOWN);
        pump();
        // The press reached the root, which now holds the capture.
        ASSERT_EQ(button.Get(), window->GetRootWindow()->GetCaptureControl().Get());
        // The control lets go as soon as the box takes the window's input, before the release.
        bool capturedUnderTheBox = false;
        // Run while the box holds the window's input: by then neither the control nor the window
        // may hold the capture.
        const auto underTheBox = [&] {
            capturedUnderTheBox = window->GetRootWindow()->GetCaptureControl() || window->IsCaptured();
        };
        // Set by a second task posted after the release is pushed, so the dialog loop runs until
        // the release has gone through it.
        bool drained = false;
        switch (c.release) {
        case Release::Enabled:
            push(SDL_MOUSEBUTTONUP);
            pump();
            break;
        case Release::DuringDialogLoop:
            // Looked at inside the loop, then released there.
            ASSERT_TRUE(Platform::PostToLoop([&] {
                underTheBox();
                push(SDL_MOUSEBUTTONUP);
                EXPECT_TRUE(Platform::PostToLoop([&drained] { drained = true; }));
            }));
            EXPECT_EQ(Platform::DialogLoopEnd::Finished,
                      Platform::RunDialogLoop(&native, [&drained] { return drained; }));
            break;
        case Release::QueuedAtDialogLoopEnd:
            // The condition pushes the release and ends the loop at once, so the release is still
            // queued when the loop returns and the pump after it delivers it.
            EXPECT_EQ(Platform::DialogLoopEnd::Finished, Platform::RunDialogLoop(&native, [&] {
                          underTheBox();
                          push(SDL_MOUSEBUTTONUP);
                          return true;
                      }));
            pump();
            break;
        case Release::UnderModalWindow:
            // Disabling the window is what a modal window over it does; the release then arrives
            // while it is disabled.
            native.SetEnabled(false);
            underTheBox();
            push(SDL_MOUSEBUTTONUP);
            pump();
            native.SetEnabled(true);
            break;
        }
        // Never set in the enabled case, where nothing looks; in the others it shows the capture
        // had ended before the release came.
        EXPECT_FALSE(capturedUnderTheBox);
        EXPECT_EQ(nullptr, window->GetRootWindow()->GetCaptureControl().Get()) << "the press is over";
        // In the enabled window the pointer is still over the client, so the window may keep its
        // hover capture; only the other cases check the window's capture and count.
        if (c.release != Release::Enabled) {
            EXPECT_FALSE(window->IsCaptured()) << "the window's capture ended too";
            EXPECT_EQ(0u, window->GetPressCount());
        }
        // Only a release in the enabled window clicks.
        EXPECT_EQ(c.release == Release::Enabled ? std::vector<std::string>{"c:NID_LEFT_CLICK"}
                                                : std::vector<std::string>{},
                  log);

        // A full click afterwards, motion first to restore the hover, must click exactly once
        // whatever the case before did.
        log.clear();
        push(SDL_MOUSEMOTION);
        push(SDL_MOUSEBUTTONDOWN);
        push(SDL_MOUSEBUTTONUP);
        pump();
        EXPECT_EQ(std::vector<std::string>{"c:NID_LEFT_CLICK"}, log) << "the next press clicks";
    }
    // Unregistered before the button goes, so the client holds no registration past the test.
    client->UnregisterAll();
}

TEST_F(OSWindowTest, KeyMessagesCarryTheirModifierBitsSidesAndPreviousState)
{
    const uint32_t keyA = 'A';
    // The first press of A with left Ctrl held; flags 0, so its previous state is 0.
    main->OnKey({false, true, keyA, 0, {InputState::LeftControl, 0}});
    // Flags 0x4000 mark a key already down: the autorepeat gets previous state 1.
    main->OnKey({false, true, keyA, 0x4000, {InputState::LeftControl, 0}});
    // A release with flags 0xC000 and no modifiers.
    main->OnKey({false, false, keyA, 0xC000, {}});
    // Alt counts through the message's context, with its side.
    main->OnKey({true, true, keyA, 0x2000, {InputState::RightMenu | InputState::LeftShift, 0}});
    // Left Alt held but flags 0: without the context flag no Alt bit is set.
    main->OnKey({false, true, keyA, 0, {InputState::LeftMenu, 0}});
    ASSERT_EQ(5u, probe->keys.size());
    // The expected code is built the same way the window must build it for A pressed with Ctrl.
    EXPECT_EQ(KeyCode::FromVirtualKey(keyA, true, false, 1 | 2), probe->keys[0]);
    EXPECT_EQ(KeyCode::SideLeftCtrl, probe->keys[0].GetSideMask());
    EXPECT_NE(0u, probe->keys[0].GetCode() & KeyCode::CtrlBit);
    EXPECT_EQ(0, probe->keys[0].GetPreviousState());
    EXPECT_EQ(1, probe->keys[1].GetPreviousState()) << "an autorepeat";
    EXPECT_EQ(1, probe->keys[2].GetPreviousState()) << "every release";
    EXPECT_FALSE(probe->keys[2].IsVirtualKeyDown());
    EXPECT_EQ(KeyCode::SideRightAlt | KeyCode::SideLeftShift, probe->keys[3].GetSideMask());
    EXPECT_NE(0u, probe->keys[3].GetCode() & KeyCode::AltBit);
    EXPECT_EQ(0u, probe->keys[4].GetCode() & KeyCode::AltBit) << "no Alt without the context flag";
}

TEST_F(OSWindowTest, KeysWithoutAVirtualKeyMakeACodeOnlyAsSystemKeysOrChords)
{
    // No virtual key, not a system key and only Ctrl held: no code is made.
    main->OnKey({false, true, 0, 0, {InputState::LeftControl, 0}});
    EXPECT_TRUE(probe->keys.empty());
    // With the 0x2000 context flag and Ctrl plus Alt held it is a chord, which does make a code.
    main->OnKey({false, true, 0, 0x2000, {InputState::LeftControl | InputState::LeftMenu, 0}});
    // A system key with no virtual key makes a code even with nothing held.
    main->OnKey({true, true, 0, 0, {}});
    ASSERT_EQ(2u, probe->keys.size());
    // A code made without a virtual key carries no character.
    EXPECT_EQ(0, probe->keys[0].GetCharacter());
    EXPECT_NE(0u, probe->keys[0].GetCode() & KeyCode::CtrlBit);
}

TEST_F(OSWindowTest, CharactersCarryShiftCtrlAndAltContextAndNoneWhileAWindowsKeyIsHeld)
{
    // Right Shift held: the character carries the Shift modifier.
    main->OnCharacter({u'é', 0, {InputState::RightShift, 0}});
    // Alt counts only with the 0x2000 context flag, as it does for keys.
    main->OnCharacter({u'x', 0x2000, {InputState::LeftMenu, 0}});
    // A held left Windows key drops the character, so three messages give two keys.
    main->OnCharacter({u'y', 0, {InputState::LeftWin, 0}});
    ASSERT_EQ(2u, probe->keys.size());
    EXPECT_EQ(KeyCode::FromCharacter(u'é', KeyCode::ModifierShift), probe->keys[0]);
    EXPECT_EQ(KeyCode::FromCharacter(u'x', KeyCode::ModifierAlt), probe->keys[1]);
}

// dirty is invalidated in the root window first, skipped when its width is 0; update is the
// platform's update rectangle given to OnPaint; painted is which halves must draw.
struct PaintCase {
    const char* name;
    RectT<int32_t> dirty;
    Platform::WindowRect update;
    std::vector<std::string> painted;
};

TEST_F(OSWindowTest, APaintDrawsTheDirtyRegionOnlyUnlessTheUpdateCompletesTheWholeClient)
{
    // Dirty left plus an update of the right half cover the whole 200 x 100 client, so both halves
    // draw; an update alone is copied from what was drawn, and a 50 x 50 piece of the right does
    // not complete the client, so only left draws.
    const PaintCase cases[] = {
        {"dirty alone", {0, 0, 100, 100}, {}, {"left"}},
        {"update alone is only copied", {}, {100, 0, 100, 100}, {}},
        {"dirty and update make the whole", {0, 0, 100, 100}, {100, 0, 100, 100}, {"left", "right"}},
        {"dirty and part of the rest", {0, 0, 100, 100}, {100, 0, 50, 50}, {"left"}},
    };
    for (const PaintCase& c : cases) {
        // Clears any dirty region left by the case before or by the first layout.
        RectRegion discard;
        main->GetRootWindow()->TakeDirtyRegion(discard);
        painted.clear();
        if (c.dirty.width > 0)
            main->GetRootWindow()->Invalidate(c.dirty.x, c.dirty.y, c.dirty.width, c.dirty.height);
        main->OnPaint(c.update);
        // The halves that drew, checked against the case's list in order.
        EXPECT_EQ(c.painted, painted) << c.name;
        RectRegion left;
        main->GetRootWindow()->TakeDirtyRegion(left);
        // Whatever was drawn, the paint leaves no dirty region behind.
        EXPECT_EQ(0u, left.GetCount()) << c.name << ": the dirty region was taken";
    }
}

// The control dump written to a file of the test's own (name: its path inside the test's folder), and
// off again after it.
class DumpToFile {
public:
    explicit DumpToFile(const std::string& name = "dump.txt") : m_file(m_folder.Path() + "/" + name)
    {
        // The control dump goes to this file for as long as the object lives.
        ControlDump::SetFileForTesting(m_file);
    }
    ~DumpToFile() { ControlDump::SetFileForTesting(std::string()); }
    // Not copyable: a copy's destructor would turn the dump off while this one still expects it
    // on.
    DumpToFile(const DumpToFile&) = delete;
    DumpToFile& operator=(const DumpToFile&) = delete;
    const std::string& File() const { return m_file; }

private:
    // Declared before m_file: members are built in declaration order, and m_file's initialiser
    // reads this folder's path.
    test::TemporaryFolder m_folder;
    std::string m_file;
};

// A test that reads the dump and then the window's pixels must find the frame the dump describes:
// the dump is written when the platform window tells that the frame went out, not as it is drawn.
TEST_F(OSWindowTest, TheControlDumpTellsOfAFrameOnlyOnceItIsPresented)
{
    const DumpToFile dump;
    const std::string& file = dump.File();
    RCPtr<Probe> root = RCPtrDynamicCast<Probe>(main->GetRootWindow()->GetRootControl());
    ASSERT_TRUE(root);
    // Reads the file afresh each time and takes the root control's entry, which holds its text.
    const auto shown = [&] { return test::ReadControlDump(file)["root"]; };
    const std::pair<const char16_t*, std::string> frames[] = {{u"first", "first"}, {u"second", "second"}};
    for (const auto& [text, utf8] : frames) {
        // The dump as it stood before this frame's text was set.
        const std::string before = shown();
        root->SetText(text);
        main->InvalidateAll();
        // The paint draws the new text but must not write the dump yet.
        main->OnPaint({});
        EXPECT_EQ(before, shown()) << "the dump told of the frame before it was presented";
        // The notice that the frame went out is what writes the dump, now with this frame's text.
        main->OnPresented();
        EXPECT_EQ(utf8, shown()) << "the dump did not follow the presented frame";
    }
    // Without a paint of its own, a notice brings nothing new on screen.
    root->SetText(u"third");
    main->OnPresented();
    EXPECT_EQ("second", shown());
}

// The dump is a debug aid: when writing it fails (here: its folder is not there yet), the paint loop
// goes on, the failure is said once, and a later paint writes what the window shows.
TEST_F(OSWindowTest, AControlDumpThatFailsLeavesThePaintLoopRunning)
{
    // A file in a subfolder that does not exist yet, so every write fails until the folder is
    // made.
    const DumpToFile dump("later/dump.txt");
    const std::string& file = dump.File();
    RCPtr<Probe> root = RCPtrDynamicCast<Probe>(main->GetRootWindow()->GetRootControl());
    ASSERT_TRUE(root);
    root->SetText(u"unwritten");
    // Captures standard error to count the failure messages.
    testing::internal::CaptureStderr();
    // Two failing paints, so the test can show the failure is told once and not once per paint.
    for (int paint = 0; paint < 2; ++paint) {
        main->InvalidateAll();
        EXPECT_NO_THROW(Platform::PumpEvents()) << "paint " << paint;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // One line on standard error means one message for both failures.
    EXPECT_EQ(1u, std::count(errors.begin(), errors.end(), '\n')) << errors;
    EXPECT_NE(std::string::npos, errors.find("control dump: cannot update " + file)) << errors;
    // The failed write leaves no paint open.
    EXPECT_FALSE(main->GetWindowHandle()->IsPainting());
    EXPECT_TRUE(test::ReadControlDump(file).empty());
    // With the folder there, the next paint's write succeeds.
    std::filesystem::create_directory(std::filesystem::path(file).parent_path());
    root->SetText(u"written");
    main->InvalidateAll();
    Platform::PumpEvents();
    EXPECT_EQ("written", test::ReadControlDump(file)["root"]);
}

TEST_F(OSWindowTest, APaintThatThrowsLeavesTheWindowAbleToPaintAgain)
{
    const RCPtr<OSWindow> window = MakeWindow(Platform::Window::DefaultClassName, nullptr);
    RCPtr<PaintHookProbe> root;
    Populate<PaintHookProbe>(window, &root);
    bool thrown = false;
    // Throws on the first paint only: std::exchange sets the flag and returns its old value, false
    // just the first time.
    root->whilePainted = [&thrown] {
        if (!std::exchange(thrown, true))
            throw std::runtime_error("paint failed");
    };
    window->InvalidateAll();
    // The exception passes out of PumpEvents to the test.
    EXPECT_THROW(Platform::PumpEvents(), std::runtime_error) << "the failure reaches the loop's caller";
    // Even so the platform window has left its painting state.
    EXPECT_FALSE(window->GetWindowHandle()->IsPainting());
    const int32_t before = root->paints;
    window->InvalidateAll();
    EXPECT_NO_THROW(Platform::PumpEvents()) << "the renderer's frame was closed";
    // A later paint ran, so the failure left the window able to draw.
    EXPECT_GT(root->paints, before);
}

TEST_F(OSWindowTest, ARedrawWhilePaintingWaitsForTheLoopsNextPaint)
{
    const RCPtr<OSWindow> window = MakeWindow(Platform::Window::DefaultClassName, nullptr);
    RCPtr<PaintHookProbe> root;
    Populate<PaintHookProbe>(window, &root);
    // Lets the first paint and its layout happen before the count is read.
    Platform::PumpEvents();
    VQRESULT redrawn = E_FAIL;
    bool nested = false;
    // On the first paint only, asks for a redraw from inside that paint.
    root->whilePainted = [&] {
        if (!std::exchange(nested, true))
            redrawn = window->Redraw();
    };
    const int32_t before = root->paints;
    EXPECT_EQ(S_OK, window->Redraw());
    EXPECT_EQ(S_OK, redrawn);
    // The outer Redraw painted once; the nested Redraw reported S_OK without painting inside the
    // paint.
    EXPECT_EQ(before + 1, root->paints) << "not painted inside its own paint";
    Platform::PumpEvents();
    // The next pump paints what the nested redraw asked for.
    EXPECT_EQ(before + 2, root->paints) << "the loop paints what the nested redraw asked for";
}

TEST_F(OSWindowTest, AWindowMovedBackFromBeyondTheWorkAreaIsRedrawnWhole)
{
    // A work area 1000 wide: a 200-wide window at x 900 reaches to 1100, 100 beyond it.
    app.services.workArea = {0, 0, 1000, 800};
    const auto takeDirty = [this] {
        RectRegion dirty;
        main->GetRootWindow()->TakeDirtyRegion(dirty);
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        dirty.GetBounds(left, top, right, bottom);
        return RectT<int32_t>{left, top, right - left, bottom - top};
    };
    const RectT<int32_t> whole{0, 0, 200, 100};
    // A first move to settle; its dirty region is thrown away.
    main->OnMove();
    (void)takeDirty();
    EXPECT_EQ(S_OK, main->SetWindowRect(900, 100, 200, 100));
    main->OnMove();
    EXPECT_NE(whole, takeDirty()) << "reaching beyond is noted, not redrawn yet";
    EXPECT_EQ(S_OK, main->SetWindowRect(100, 100, 200, 100));
    main->OnMove();
    // Moving back from x 900 to x 100 brings that part inside again, and the whole client is
    // marked dirty.
    EXPECT_EQ(whole, takeDirty()) << "the part that was beyond the work area is drawn again";
    // A further move, with nothing beyond the work area before it, dirties nothing whole.
    main->OnMove();
    EXPECT_NE(whole, takeDirty()) << "once";
}

TEST_F(OSWindowTest, AResizableWindowSizedByTheUserIsFittedToTheRootControlsLimits)
{
    RCPtr<Probe> root;
    const RCPtr<OSWindow> window = MakeSizableWindow(root);
    ASSERT_TRUE(window);
    LLayoutDescriptor& layout = *root->GetLayout();
    // A minimum width of 150 and a maximum height of 120; the other two limits stay unset.
    layout.XMinSize.abs = 150;
    layout.YMaxSize.abs = 120;
    Platform::Window* native = window->GetWindowHandle();
    // 300 x 110 already fits; a width of 100 rises to 150; a height of 400 falls to 120.
    struct Case {
        PointT<int32_t> dragged;
        PointT<int32_t> fitted;
    } cases[] = {{{300, 110}, {300, 110}}, {{100, 110}, {150, 110}}, {{300, 400}, {300, 120}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dragged.x << "x" << c.dragged.y);
        // As the user left it; the window system may already hold it within the limits it was given.
        native->SetClientRect({100, 100, c.dragged.x, c.dragged.y});
        const Platform::WindowRect given = native->GetClientRect();
        // The window is told the size the system reports, which it then fits to the limits.
        window->OnSize(Platform::SizeKind::Restored, given.width, given.height);
        EXPECT_EQ((Platform::WindowRect{100, 100, c.fitted.x, c.fitted.y}), native->GetClientRect());
        // The render context follows the fitted size, not the dragged one.
        EXPECT_EQ((RectT<int32_t>{0, 0, c.fitted.x, c.fitted.y}), window->GetRenderContext()->GetRect());
    }
    int32_t width = 0, height = 0;
    SDL_GetWindowMinimumSize(native->GetNativeWindow(), &width, &height);
    // Only the limits set go to the system; the minimum height it reports is 1 where the layout
    // set none.
    EXPECT_EQ((PointT<int32_t>{150, 1}), (PointT<int32_t>{width, height})) << "the fixed limits go to the system";
    SDL_GetWindowMaximumSize(native->GetNativeWindow(), &width, &height);
    EXPECT_EQ(120, height);

    // A window of fixed size is sized only by the program: the system gets no limits for the user.
    main->GetRootWindow()->GetRootControl()->GetLayout()->XMinSize.abs = 150;
    // The main window is not resizable, so its root's minimum width of 150 must reach no system
    // limit.
    main->OnSize(Platform::SizeKind::Restored, 200, 100);
    SDL_GetWindowMinimumSize(main->GetWindowHandle()->GetNativeWindow(), &width, &height);
    // No minimum width was handed to the system.
    EXPECT_EQ(0, width);
}

TEST_F(OSWindowTest, AWindowOfFixedSizeThatAToolSizedGoesBackToItsSizeAndOneWithoutFixedLimitsKeepsItsOwn)
{
    Platform::Window* native = main->GetWindowHandle();
    LLayoutDescriptor& layout = *main->GetRootWindow()->GetRootControl()->GetLayout();
    // No window manager holds the window: a tool gave it another size, which the window system reports.
    const auto sizedByATool = [&](int32_t width, int32_t height) {
        native->SetClientRect({100, 100, width, height});
        const Platform::WindowRect given = native->GetClientRect();
        main->OnSize(Platform::SizeKind::Restored, given.width, given.height);
    };
    // No limits: the tool's size of 260 x 150 stays.
    sizedByATool(260, 150);
    EXPECT_EQ((Platform::WindowRect{100, 100, 260, 150}), native->GetClientRect()) << "no limits: the size stays";

    // Minimum equal to maximum on both axes make a fixed size of 200 x 100.
    layout.XMinSize.abs = layout.XMaxSize.abs = 200;
    layout.YMinSize.abs = layout.YMaxSize.abs = 100;
    // The tool's size is undone and the client set back to 200 x 100.
    sizedByATool(260, 150);
    EXPECT_EQ((Platform::WindowRect{100, 100, 200, 100}), native->GetClientRect());
    EXPECT_EQ((RectT<int32_t>{0, 0, 200, 100}), main->GetRenderContext()->GetRect());

    // A window manager that refuses the fixed size reports the other size again: the window keeps it
    // rather than fight, until a report of the fixed size starts over.
    const auto refused = [&](int32_t width, int32_t height) {
        native->SetClientRect({100, 100, width, height});
        // Reports the size given without reading it back, as a window manager that keeps its own
        // size would.
        main->OnSize(Platform::SizeKind::Restored, width, height);
    };
    // The first report of the other size is still set back.
    refused(300, 120);
    EXPECT_EQ((Platform::WindowRect{100, 100, 200, 100}), native->GetClientRect()) << "set back the first time";
    // The same other size reported again: the window takes it and lays out at 300 x 120 each time
    // rather than set it back over and over.
    for (int i = 0; i < 2; ++i) {
        refused(300, 120);
        EXPECT_EQ((Platform::WindowRect{100, 100, 300, 120}), native->GetClientRect()) << i;
        EXPECT_EQ((RectT<int32_t>{0, 0, 300, 120}), main->GetRenderContext()->GetRect()) << "laid out as shown";
    }
    // A report of the fixed size ends the refusal, so the next other size is set back again.
    sizedByATool(200, 100);
    sizedByATool(300, 120);
    EXPECT_EQ((Platform::WindowRect{100, 100, 200, 100}), native->GetClientRect()) << "set back again";

    // Limits that leave room are no fixed size.
    layout.XMaxSize.abs = 400;
    // With a maximum width of 400 the width is no longer fixed, so 260 stays; the height is still
    // fixed, and the tool gave it 100 already.
    sizedByATool(260, 100);
    EXPECT_EQ((Platform::WindowRect{100, 100, 260, 100}), native->GetClientRect());
}

TEST_F(OSWindowTest, TheLoopPaintsWhatTheRootWindowInvalidatesFromAnotherThread)
{
    // The first paint lays the tree out, which invalidates it again.
    for (int32_t round = 0; round < 10 && Platform::PumpEvents() > 0; ++round) {
    }
    RectRegion discard;
    main->GetRootWindow()->TakeDirtyRegion(discard);
    painted.clear();
    // A 5 x 5 square at x 120, inside the right half, invalidated from a second thread.
    std::thread other([this] { main->GetRootWindow()->Invalidate(120, 10, 5, 5); });
    other.join();
    // Waits up to 5000 ms for the loop to be woken and do its work.
    ASSERT_TRUE(Platform::PumpEventsWaiting(5000));
    // Only the right half draws: the other thread's region reached the paint as it was, not as the
    // whole client.
    EXPECT_EQ((std::vector<std::string>{"right"}), painted);
}

TEST_F(OSWindowTest, AWindowWithoutARootWindowClearsItsUpdateAndIgnoresInput)
{
    // Default options and no renderer attached, so the window has no root window.
    const RCPtr<OSWindow> bare = OSWindow::Create({});
    ASSERT_TRUE(bare);
    // The pump takes the platform window's update and drops it, so none is left pending.
    bare->GetWindowHandle()->Invalidate({0, 0, 10, 10});
    Platform::PumpEvents();
    Platform::WindowRect update;
    EXPECT_FALSE(bare->GetWindowHandle()->TakePendingUpdate(update));
    // Input to it is ignored: no press is counted.
    bare->OnKey({false, true, 'A', 0, {}});
    bare->OnButton(Button(1, true, 1, 1, 1));
    EXPECT_EQ(0u, bare->GetPressCount());
    EXPECT_EQ(S_OK, bare->DestroyWindow());
    // A second destroy fails.
    EXPECT_EQ(E_FAIL, bare->DestroyWindow());
    RectT<int32_t> rect{1, 2, 3, 4};
    // After destruction the rectangle cannot be read, and the argument keeps what it held.
    EXPECT_EQ(E_FAIL, bare->GetClientRect(rect));
    EXPECT_EQ((RectT<int32_t>{1, 2, 3, 4}), rect);
}

TEST_F(OSWindowTest, AFailedRenderContextFailsTheAttachment)
{
    const RCPtr<OSWindow> window = OSWindow::Create({});
    ASSERT_TRUE(window);
    // The renderer's failure code comes back unchanged from the attachment.
    EXPECT_EQ(E_OUTOFMEMORY, window->AttachRenderer(RCPtr<LRenderer>(new FailingContextRenderer())));
    EXPECT_FALSE(window->GetRootWindow());
    // No root window was registered for the failed attachment.
    EXPECT_EQ(1, app.services.GetRootWindowCount()) << "the main window alone";
    window->DestroyWindow();
}

// The memory the first frame is drawn into is readied on another thread while the tree is built. A
// window that replaces its renderer or ends before that thread is done waits for it rather than free
// memory the thread still touches (which the address sanitizer would report).
TEST_F(OSWindowTest, TheFirstFramesMemoryIsReadiedAndLetGoOnlyOnceReady)
{
    {
        const RCPtr<OSWindow> window = OSWindow::Create({});
        ASSERT_TRUE(window);
        ASSERT_EQ(S_OK, window->CreateRenderer(LRenderer::GDIPlus));
        // The memory the first frame goes into, at least 640 x 480 x 4 bytes.
        const std::span<uint8_t> memory = window->GetRenderContext()->GetDrawingMemory();
        ASSERT_GE(memory.size(), 640u * 480u * 4u);
        // Starts readying the memory, then waits for it, so every page must be resident
        // afterwards.
        window->PrepareFirstFrame();
        window->GetWindowHandle()->FinishPreparingSurface();
        EXPECT_TRUE(test::AllPagesResident(memory));
        EXPECT_EQ(S_OK, window->DestroyWindow());
    }
    const struct {
        const char* ending;
        std::function<VQRESULT(OSWindow&)> end;
    } endings[] = {
        {"a renderer in its place", [](OSWindow& window) { return window.CreateRenderer(LRenderer::GDIPlus); }},
        {"the window's end", [](OSWindow& window) { return window.DestroyWindow(); }},
    };
    // Each ending runs right after the readying starts, without waiting for it first.
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.ending);
        const RCPtr<OSWindow> window = OSWindow::Create({});
        ASSERT_TRUE(window);
        ASSERT_EQ(S_OK, window->CreateRenderer(LRenderer::GDIPlus));
        // No FinishPreparingSurface here: the ending itself must wait for the readying to be done.
        window->PrepareFirstFrame();
        EXPECT_EQ(S_OK, ending.end(*window));
        (void)window->DestroyWindow();
    }
}

TEST_F(OSWindowTest, ClientRectAndConversionsUseTheClientArea)
{
    RectT<int32_t> rect;
    EXPECT_EQ(S_OK, main->GetClientRect(rect));
    EXPECT_EQ((RectT<int32_t>{0, 0, 200, 100}), rect);
    PointT<int32_t> point;
    // Client (5, 6) is screen (105, 106): the client's origin is the window's place at (100, 100).
    main->ClientToScreen(point, {5, 6});
    EXPECT_EQ((PointT<int32_t>{105, 106}), point);
    main->ScreenToClient(point, {105, 106});
    EXPECT_EQ((PointT<int32_t>{5, 6}), point);
    // After the move the client origin maps to (50, 60).
    EXPECT_EQ(S_OK, main->SetWindowRect(50, 60, 300, 150));
    main->ClientToScreen(point, {0, 0});
    EXPECT_EQ((PointT<int32_t>{50, 60}), point);
}

TEST_F(OSWindowTest, TheMainWindowsCloseBoxAsksTheApplicationToExit)
{
    std::vector<std::string> log;
    RCPtr<test::RecordingClient> client(new test::RecordingClient("exit", &log));
    // Listens on the application's notification center for the exit request.
    client->Register(app.services.center, u"NID_APP_EXIT_REQ", 0);
    // The close request posts NID_APP_EXIT_REQ, which the center's drain delivers.
    main->OnCloseRequest();
    app.services.center->ProcessNotifications(false);
    EXPECT_EQ((std::vector<std::string>{"exit"}), log);
    // The main window stays open and writes no placement; closing is left to the application.
    EXPECT_NE(nullptr, main->GetWindowHandle()) << "not closed by itself";
    EXPECT_TRUE(app.services.profileWrites.empty());
    client->UnregisterAll();
}

TEST_F(OSWindowTest, ClosingTheMainWindowWritesItsPlacement)
{
    // The posted close ends the main window: its handle goes and the root window count falls to
    // zero.
    main->OnClosePosted();
    EXPECT_EQ(nullptr, main->GetWindowHandle());
    EXPECT_EQ(0, app.services.GetRootWindowCount());
    ASSERT_EQ(1u, app.services.profileWrites.size());
    const auto& write = app.services.profileWrites[0];
    // Written under the window's class name, entry WP.
    EXPECT_EQ(String(u"RKT4EditorMainWindowClass"), write.section);
    EXPECT_EQ(String(u"WP"), write.entry);
    // Eleven 32-bit fields of 4 bytes each; the right and bottom are 100 + 200 = 300 and 100 + 100
    // = 200.
    ASSERT_EQ(44u, write.bytes.size());
    int32_t fields[11];
    std::memcpy(fields, write.bytes.data(), sizeof fields);
    // Length, flags, shown normally, no minimised or maximised position, the outer rectangle (the
    // offscreen driver draws no frame).
    EXPECT_EQ((std::vector<int32_t>{44, 0, 1, -1, -1, -1, -1, 100, 100, 300, 200}),
              std::vector<int32_t>(fields, fields + 11));
}

TEST_F(OSWindowTest, APlacementWrittenOnCloseReturnsANewWindowToTheSameRectangle)
{
    // The placement written on close is taken at (150, 120).
    EXPECT_EQ(S_OK, main->SetWindowRect(150, 120, 200, 100));
    main->OnClosePosted();
    ASSERT_EQ(1u, app.services.profileWrites.size());
    const std::vector<uint8_t> stored = app.services.profileWrites[0].bytes;
    // A new main window made at (100, 100), which the stored record must move.
    const RCPtr<OSWindow> next = MakeWindow(Platform::Window::MainWindowClassName, nullptr);
    ASSERT_EQ(S_OK, next->ApplyPlacement(stored.data(), stored.size()));
    EXPECT_EQ((Platform::WindowRect{150, 120, 200, 100}), next->GetWindowHandle()->GetClientRect());
    EXPECT_TRUE(next->GetWindowHandle()->IsVisible());
    const OSWindow::Placement again = next->GetPlacement();
    // The placement read back is byte for byte the stored one.
    EXPECT_EQ(stored, std::vector<uint8_t>(again.begin(), again.end()));
}

// A placement record: length, flags, show state, minimised and maximised positions, the outer rectangle.
std::vector<uint8_t> PlacementRecord(RectT<int32_t> outer, int32_t length = 44)
{
    // Right and bottom are x + width and y + height, so a negative width gives a record whose
    // right lies left of its left.
    const int32_t fields[11] = {length, 0, 1, -1, -1, -1, -1, outer.x, outer.y, outer.x + outer.width,
                                outer.y + outer.height};
    std::vector<uint8_t> bytes(sizeof fields);
    std::memcpy(bytes.data(), fields, sizeof fields);
    return bytes;
}

// The record gives the place; the size follows the window's own rules: a fixed window keeps its size, a
// sizable one fits the work area and its root control's limits.
TEST_F(OSWindowTest, APlacementIsKeptWithinTheWorkAreaAndTheWindowsSizeRulesAndAForeignRecordChangesNothing)
{
    app.services.workArea = {0, 0, 1000, 800};
    RCPtr<Probe> root;
    const RCPtr<OSWindow> sizable = MakeSizableWindow(root);
    ASSERT_TRUE(sizable);
    root->GetLayout()->XMinSize.abs = 150;
    root->GetLayout()->YMaxSize.abs = 300;
    OSWindow* const fixed = main.Get();
    // Work area 1000 x 800: at (900, 750) a 200 x 100 window moves to x 800 and y 700 to fit; a
    // sizable 1200 x 900 shrinks to 1000 wide at x 0 and to the root's maximum height of 300 at y
    // 10; a sizable 100 wide rises to the minimum of 150.
    struct Case {
        const char* name;
        OSWindow* window;
        std::vector<uint8_t> record;
        VQRESULT result;
        Platform::WindowRect placed;
    } cases[] = {
        {"within", fixed, PlacementRecord({300, 200, 200, 100}), S_OK, {300, 200, 200, 100}},
        {"beyond the right and bottom", fixed, PlacementRecord({900, 750, 200, 100}), S_OK, {800, 700, 200, 100}},
        {"beyond the left and top", fixed, PlacementRecord({-50, -20, 200, 100}), S_OK, {0, 0, 200, 100}},
        {"fixed, another size", fixed, PlacementRecord({300, 200, 400, 50}), S_OK, {300, 200, 200, 100}},
        {"fixed, beyond the work area", fixed, PlacementRecord({10, 10, 1200, 900}), S_OK, {10, 10, 200, 100}},
        {"sizable, another size", sizable.Get(), PlacementRecord({300, 200, 400, 250}), S_OK, {300, 200, 400, 250}},
        {"sizable, beyond the work area", sizable.Get(), PlacementRecord({10, 10, 1200, 900}), S_OK, {0, 10, 1000, 300}},
        {"sizable, below the minimum", sizable.Get(), PlacementRecord({300, 200, 100, 100}), S_OK, {300, 200, 150, 100}},
        {"another length field", fixed, PlacementRecord({300, 200, 200, 100}, 40), E_INVALIDARG, {100, 100, 200, 100}},
        {"inverted", fixed, PlacementRecord({300, 200, -200, 100}), E_INVALIDARG, {100, 100, 200, 100}},
        {"short", fixed, std::vector<uint8_t>(43, 0), E_INVALIDARG, {100, 100, 200, 100}},
    };
    // A rejected record, whether its length field is 40, it is inverted or it is 43 bytes, returns
    // E_INVALIDARG and moves nothing.
    for (const Case& c : cases) {
        // Each case starts from (100, 100, 200, 100), which a rejected record must leave as it is.
        EXPECT_EQ(S_OK, c.window->SetWindowRect(100, 100, 200, 100));
        EXPECT_EQ(c.result, c.window->ApplyPlacement(c.record.data(), c.record.size())) << c.name;
        EXPECT_EQ(c.placed, c.window->GetWindowHandle()->GetClientRect()) << c.name;
    }
}

TEST_F(OSWindowTest, ADialogsCloseBoxClosesItWithoutWritingAPlacement)
{
    const RCPtr<OSWindow> dialog = MakeWindow(Platform::Window::DefaultClassName, main.Get());
    Populate(dialog);
    // The close request is carried out by the root window's drain, not at once.
    dialog->OnCloseRequest();
    const RCPtr<LRootWindow> root = dialog->GetRootWindow();
    root->ProcessNotifications(false);
    // The drain closed the dialog without writing a placement, its class not being the main
    // window's.
    EXPECT_EQ(nullptr, dialog->GetWindowHandle()) << "closed with the root window's drain";
    EXPECT_EQ(1, app.services.GetRootWindowCount());
    EXPECT_TRUE(app.services.profileWrites.empty());

    // A dialog whose root takes the dialog interface.
    const RCPtr<OSWindow> other = MakeWindow(Platform::Window::DefaultClassName, main.Get());
    RCPtr<DialogProbe> dialogRoot;
    Populate<DialogProbe>(other, &dialogRoot);
    // The close box calls that root's Close with the result 2.
    other->OnCloseRequest();
    EXPECT_EQ((std::vector<int32_t>{2}), dialogRoot->closeResults);
}

TEST_F(OSWindowTest, EndModalOutsideALoopDestroysTheWindowDuringItsRootWindowsDrain)
{
    RCPtr<OSWindow> dialog = MakeWindow(Platform::Window::DefaultClassName, main.Get());
    Populate(dialog);
    const RCPtr<LRootWindow> root = dialog->GetRootWindow();
    // Close(3) outside any modal loop leaves the close for the drain.
    EXPECT_EQ(S_OK, root->Close(3));
    // Only the window's hold on itself remains: the drain destroys it from inside a call on it.
    windows.pop_back();
    // With the fixture's and the test's references gone, only the window's hold on itself remains.
    dialog.Release();
    root->ProcessNotifications(false);
    // After the drain the root window has no OS services left: the window is gone.
    EXPECT_EQ(nullptr, root->GetOSServices());
    EXPECT_EQ(1, app.services.GetRootWindowCount());
}

TEST_F(OSWindowTest, AModalLoopDisablesItsOwnerAndReturnsTheCloseResult)
{
    const RCPtr<OSWindow> dialog = MakeWindow(Platform::Window::DefaultClassName, main.Get());
    Populate(dialog);
    const RCPtr<LRootWindow> root = dialog->GetRootWindow();
    bool ownerEnabledDuringLoop = true;
    bool shownDuringLoop = false;
    // Runs at each notification pass inside the modal loop: notes the owner's state and whether
    // the dialog shows, then closes with 5 and drains.
    app.services.processNotifications = [&](bool sendIdle) {
        ownerEnabledDuringLoop = main->GetWindowHandle()->IsEnabled();
        shownDuringLoop = dialog->GetWindowHandle()->IsVisible();
        EXPECT_TRUE(dialog->IsModal());
        root->Close(5);
        return root->ProcessNotifications(sendIdle);
    };
    // The loop returns the close's result.
    EXPECT_EQ(5, dialog->RunModalLoop());
    EXPECT_FALSE(ownerEnabledDuringLoop);
    EXPECT_TRUE(shownDuringLoop) << "a hidden dialog shows at its first idle moment";
    // After the loop the owner is enabled again and linked to no modal dialog.
    EXPECT_TRUE(main->GetWindowHandle()->IsEnabled());
    EXPECT_EQ(nullptr, main->GetWindowHandle()->GetModalDialog());
    EXPECT_EQ(nullptr, dialog->GetWindowHandle()) << "the loop ends with the window";
    EXPECT_FALSE(dialog->IsModal());
}

// A close is carried out by the window's own drain, which may have run already in this idle pass (the
// windows drain from the newest): until then it keeps the loop ticking as a queued notification does.
TEST_F(OSWindowTest, APendingCloseKeepsTheLoopTickingUntilItsWindowsDrainCarriesItOut)
{
    const RCPtr<OSWindow> dialog = MakeWindow(Platform::Window::DefaultClassName, main.Get());
    Populate(dialog);
    const RCPtr<LRootWindow> root = dialog->GetRootWindow();
    // The count before any close, since other queues may be pending.
    const uint32_t before = LNotificationQueue::GetPendingQueueCount();
    EXPECT_EQ(S_OK, root->Close(3));
    // A second close of the same window adds nothing to the count.
    EXPECT_EQ(S_OK, root->Close(4));
    EXPECT_EQ(before + 1, LNotificationQueue::GetPendingQueueCount()) << "counted once";
    // While the close waits, the loop is asked to keep ticking.
    EXPECT_TRUE(LNotificationQueue::NeedsIdleTicks());
    root->ProcessNotifications(false);
    EXPECT_EQ(before, LNotificationQueue::GetPendingQueueCount());
    EXPECT_EQ(nullptr, dialog->GetWindowHandle()) << "closed outside a loop";

    // A window that goes with its close still pending holds nothing.
    RCPtr<OSWindow> gone = MakeWindow(Platform::Window::DefaultClassName, main.Get());
    Populate(gone);
    // A close left pending on a window the test is about to end.
    EXPECT_EQ(S_OK, gone->GetRootWindow()->Close(6));
    EXPECT_EQ(before + 1, LNotificationQueue::GetPendingQueueCount());
    // Removed from the fixture so the test's reference is the last one.
    windows.pop_back();
    (void)gone->DestroyWindow();
    // Once the window is gone and its last reference dropped, the pending close no longer counts.
    gone.Release();
    EXPECT_EQ(before, LNotificationQueue::GetPendingQueueCount());

    // Nor one whose window goes while a control still holds it.
    RCPtr<OSWindow> held = MakeWindow(Platform::Window::DefaultClassName, main.Get());
    Populate(held);
    // Held past the window's end, as a control holding its root window would.
    const RCPtr<LRootWindow> heldRoot = held->GetRootWindow();
    EXPECT_EQ(S_OK, heldRoot->Close(7));
    EXPECT_EQ(before + 1, LNotificationQueue::GetPendingQueueCount());
    windows.pop_back();
    (void)held->DestroyWindow();
    held.Release();
    EXPECT_EQ(before, LNotificationQueue::GetPendingQueueCount());
    // With its window gone, the root window has nothing left to close.
    EXPECT_EQ(E_FAIL, heldRoot->Close(8)) << "nothing left to close";
}

// With nothing to tick for the loop waits without a time-out; a post from another thread ends the wait
// through the wake the window installs, and the idle pass that follows delivers it.
TEST_F(OSWindowTest, APostFromAnotherThreadIsDeliveredByALoopWaitingWithoutATimeOut)
{
    const RCPtr<LNotificationDistributor> distributor = test::MakeDistributor();
    const RCPtr<LNotificationQueue> queue(new LNotificationQueue());
    ASSERT_EQ(S_OK, queue->SetDistributor(distributor));
    const RCPtr<test::RecordingClient> client(new test::RecordingClient("c", nullptr));
    ASSERT_NE(nullptr, client->Register(distributor, u"NID_FROM_WORKER", 0));
    // Drains events left over from SetUp, so the loop reaches its wait.
    Platform::PumpEvents();
    std::thread poster;
    Platform::LoopClient loop;
    // Each idle pass drains the worker's queue.
    loop.idle = [&](int32_t) {
        queue->ProcessNotifications(false);
        return false;
    };
    // The loop ends once the post has been delivered.
    loop.done = [&] { return client->received > 0; };
    // Asked just before each wait, so the post comes after the idle pass that found nothing.
    loop.ticking = [&] {
        if (!poster.joinable())
            poster = std::thread([&queue] { EXPECT_EQ(S_OK, queue->Post(u"NID_FROM_WORKER", nullptr)); });
        return false;
    };
    // The post must have called the installed wake: a stray event alone could also end the wait.
    static std::atomic<int> wakes{0};
    wakes = 0;
    static LNotificationQueue::WakeHook installed = nullptr;
    // The wrapper captures nothing, reaching the count and the previous hook through statics, and
    // passes each wake on to the window's own.
    installed = LNotificationQueue::SetWakeHook([] {
        ++wakes;
        if (installed)
            installed();
    });
    EXPECT_NE(nullptr, installed) << "the window installs the loop's wake";
    // The loop ended through done, not a quit.
    EXPECT_FALSE(Platform::RunEventLoop(loop));
    poster.join();
    // Puts the window's wake back as it was.
    LNotificationQueue::SetWakeHook(installed);
    EXPECT_EQ(1, client->received);
    // At least one wake came through the hook.
    EXPECT_GE(wakes.load(), 1);
    client->UnregisterAll();
    queue->Shutdown();
}

// An ending program's idle passes run no round, so the last round's time stays behind: once passed it
// restarts the idle passes once, and the loop then sleeps until an event rather than spinning.
TEST_F(OSWindowTest, APassedIdleDueTimeThatNoRoundRenewsRestartsIdlePassesOnce)
{
    const RCPtr<LNotificationDistributor> distributor = test::MakeDistributor();
    const RCPtr<LNotificationQueue> queue(new LNotificationQueue());
    ASSERT_EQ(S_OK, queue->SetDistributor(distributor));
    const RCPtr<test::RecordingClient> client(new test::RecordingClient("c", nullptr));
    // Each delivery notes an idle due time through NoteIdleDue(10, 0).
    client->action = [](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        LNotificationQueue::NoteIdleDue(10, 0);
    };
    ASSERT_NE(nullptr, client->Register(distributor, u"NID_IDLE", 0));
    // One idle round with sendIdle true, whose NID_IDLE makes the client note the due time; no
    // later round renews it.
    LNotificationQueue::BeginIdleRound();
    queue->ProcessNotifications(true);
    LNotificationQueue::EndIdleRound();
    ASSERT_FALSE(LNotificationQueue::NeedsIdleTicks()) << "a ticking loop would not ask for the due time";
    Platform::PumpEvents();

    int32_t waits = 0;
    int32_t dueNow = 0;
    bool ended = false;
    Platform::LoopClient loop;
    loop.idle = [](int32_t) { return false; };
    loop.ticking = [] { return LNotificationQueue::NeedsIdleTicks(); };
    // Called before each wait: counts the waits, and how many found the due time already come (0).
    loop.idleDue = [&] {
        ++waits;
        const int32_t due = LNotificationQueue::GetIdleDueMs(1000);
        dueNow += due == 0 ? 1 : 0;
        // The loop is about to sleep without a time-out: a task of its own ends it from there.
        if (due < 0 && !ended)
            EXPECT_TRUE(Platform::PostToLoop([&ended] { ended = true; }));
        return due;
    };
    // Gives up after 20 waits, so a loop that spins still ends.
    loop.done = [&] { return ended || waits > 20; };
    EXPECT_FALSE(Platform::RunEventLoop(loop));
    EXPECT_TRUE(ended) << "spun through " << waits << " waits";
    // A stray event of the system may add a pass.
    EXPECT_LE(waits, 3);
    // The passed due time restarted the idle passes exactly once.
    EXPECT_EQ(1, dueNow);
    client->UnregisterAll();
    queue->Shutdown();
}

TEST_F(OSWindowTest, AModalLoopReturnsMinusOneWhenTheApplicationQuits)
{
    const RCPtr<OSWindow> dialog = MakeWindow(Platform::Window::DefaultClassName, main.Get());
    Populate(dialog);
    // Every notification pass posts a quit with code 4.
    app.services.processNotifications = [](bool) {
        Platform::PostQuit(4);
        return false;
    };
    // The quit ends the modal loop with -1.
    EXPECT_EQ(-1, dialog->RunModalLoop());
    EXPECT_TRUE(main->GetWindowHandle()->IsEnabled());
    // Cleared so the next loop meets the quit without the dialog's handler.
    app.services.processNotifications = nullptr;
    EXPECT_EQ(4, QuitWaiting()) << "the outermost modal loop passes the quit on to the next loop";
}

TEST_F(OSWindowTest, AModalLoopLeftByAnExceptionReleasesItsOwner)
{
    const RCPtr<OSWindow> dialog = MakeWindow(Platform::Window::DefaultClassName, main.Get());
    Populate(dialog);
    // Every notification pass throws.
    app.services.processNotifications = [](bool) -> bool { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(dialog->RunModalLoop(), std::runtime_error);
    // The exception left the loop yet the dialog is no longer modal, the owner is enabled and
    // unlinked, and the dialog's window is gone.
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_TRUE(main->GetWindowHandle()->IsEnabled());
    EXPECT_EQ(nullptr, main->GetWindowHandle()->GetModalDialog());
    EXPECT_EQ(nullptr, dialog->GetWindowHandle());
}

// The owner hears it was disabled once the loop's promises stand: whatever its handler does, the owner
// that remains takes input again and the dialog goes. A box the handler opens over the same owner is
// what a click on the owner raises while it is up, and the dialog is again once it is gone, also when
// the box's window goes before its loop ends.
TEST_F(OSWindowTest, AModalLoopKeepsItsPromisesWhateverTheOwnersHandlerDoesWhenDisabled)
{
    // What the owner's handler does when the modal loop disables it.
    enum class Handler { Throws, DestroysTheDialog, DestroysTheOwner, OpensABox, OpensABoxWhoseWindowGoes };
    const struct {
        const char* what;
        Handler handler;
        int32_t result;
    } Cases[] = {
        {"throws", Handler::Throws, 0},
        {"destroys the dialog", Handler::DestroysTheDialog, -1},
        {"destroys the owner", Handler::DestroysTheOwner, 2},
        {"opens a box over the owner", Handler::OpensABox, 2},
        {"opens a box whose window is destroyed during its loop", Handler::OpensABoxWhoseWindowGoes, 2},
    };
    // Replaces the owner's event handler and reacts only to being disabled; the base ignores every
    // other event.
    struct Hook : test::IgnoringWindowEvents {
        std::function<void()> disabled;
        void OnDisabled() override { disabled(); }
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<OSWindow> owner = MakeWindow(Platform::Window::DefaultClassName, nullptr);
        Populate(owner);
        const RCPtr<OSWindow> dialog = MakeWindow(Platform::Window::DefaultClassName, owner.Get());
        Populate(dialog);
        const uint32_t ownerId = owner->GetWindowHandle()->GetId();
        Platform::Window* const dialogNative = dialog->GetWindowHandle();
        RCPtr<OSWindow> box;
        int32_t boxResult = 0;
        Hook hook;
        // Runs when the dialog's modal loop disables the owner.
        hook.disabled = [&] {
            switch (c.handler) {
            case Handler::Throws:
                throw std::runtime_error("disabled");
            case Handler::DestroysTheDialog:
                (void)dialog->DestroyWindow();
                break;
            case Handler::DestroysTheOwner:
                (void)owner->DestroyWindow();
                break;
            case Handler::OpensABox:
            case Handler::OpensABoxWhoseWindowGoes:
                // A box over the same owner runs a modal loop of its own from inside the handler.
                box = MakeWindow(Platform::Window::DefaultClassName, owner.Get());
                Populate(box);
                boxResult = box->RunModalLoop();
                break;
            }
        };
        // The owner's events now reach the hook instead of the owner.
        owner->GetWindowHandle()->SetEventHandler(&hook);
        // Whatever the loop does, the owner that remains gets its handler back before the hook goes.
        struct Restore {
            decltype(app.services.processNotifications)& notifications;
            const RCPtr<OSWindow>& owner;
            uint32_t ownerId;
            ~Restore()
            {
                // Clears the notification handler, whose lambda refers to this case's locals.
                notifications = nullptr;
                // Looked up by id, so an owner that was destroyed is skipped rather than touched.
                if (Platform::Window* ownerNative = Platform::Window::FromId(ownerId))
                    ownerNative->SetEventHandler(owner.Get());
            }
        } restore{app.services.processNotifications, owner, ownerId};
        bool linkedDuringLoop = false;
        bool linkedToTheBox = false;
        // The innermost modal window closes first: the box while its loop runs, else the dialog.
        app.services.processNotifications = [&](bool sendIdle) {
            const RCPtr<LRootWindow> root = (box && box->IsModal() ? box : dialog)->GetRootWindow();
            if (!root)
                return false;
            Platform::Window* ownerNative = Platform::Window::FromId(ownerId);
            // Records whether the owner is linked to the dialog during the dialog's own passes,
            // and to the box during the box's.
            if (ownerNative && root == dialog->GetRootWindow())
                linkedDuringLoop = ownerNative->GetModalDialog() == dialogNative;
            else if (ownerNative)
                linkedToTheBox = ownerNative->GetModalDialog() == box->GetWindowHandle();
            // In the last case the box's window is destroyed from inside its own loop, which then
            // returns -1.
            if (root != dialog->GetRootWindow() && c.handler == Handler::OpensABoxWhoseWindowGoes) {
                (void)box->DestroyWindow();
                return false;
            }
            // The dialog closes with 2, the box with 1.
            root->Close(root == dialog->GetRootWindow() ? 2 : 1);
            return root->ProcessNotifications(sendIdle);
        };
        if (c.handler == Handler::Throws)
            EXPECT_THROW(dialog->RunModalLoop(), std::runtime_error);
        else
            EXPECT_EQ(c.result, dialog->RunModalLoop());

        EXPECT_EQ(nullptr, dialog->GetWindowHandle());
        EXPECT_FALSE(dialog->IsModal());
        Platform::Window* ownerNative = Platform::Window::FromId(ownerId);
        // Only the case that destroys the owner leaves no owner behind.
        EXPECT_EQ(c.handler == Handler::DestroysTheOwner, ownerNative == nullptr);
        if (ownerNative) {
            EXPECT_TRUE(ownerNative->IsEnabled());
            EXPECT_EQ(nullptr, ownerNative->GetModalDialog());
        }
        if (c.handler == Handler::OpensABox || c.handler == Handler::OpensABoxWhoseWindowGoes) {
            // A box that closed normally returns 1; one whose window went returns -1.
            EXPECT_EQ(c.handler == Handler::OpensABox ? 1 : -1, boxResult);
            EXPECT_TRUE(linkedToTheBox);
            EXPECT_TRUE(linkedDuringLoop) << "the box gave the dialog its link back";
        }
    }
}

TEST_F(OSWindowTest, IdleKicksFollowTheApplicationsCountRule)
{
    bool pending = true;
    app.services.processNotifications = [&](bool) { return pending; };
    // With notifications pending, counts 0 and 1 keep the kicks going and count 2 does not; with
    // nothing pending even count 0 stops.
    EXPECT_TRUE(OSWindow::KickIdle(0));
    EXPECT_TRUE(OSWindow::KickIdle(1));
    EXPECT_FALSE(OSWindow::KickIdle(2));
    pending = false;
    EXPECT_FALSE(OSWindow::KickIdle(0));
    // The four calls passed counts 0, 1, 2 and 0, and only those at count 0 sent NID_IDLE.
    EXPECT_EQ((std::vector<bool>{true, false, false, true}), app.services.idlePasses) << "NID_IDLE at count 0";
}

struct CopyDataCase {
    const char* name;
    uint32_t dataId;
    std::string bytes;
    bool enabled;
    std::vector<String> received;
};

TEST_F(OSWindowTest, ACommandLineHandOverIsReadWithinItsBytesAndOnlyWhileEnabled)
{
    // 1125 is the id read as a command line; the length-17 constructor keeps the zero and the junk
    // after it, which must not be read.
    const CopyDataCase cases[] = {
        {"text to its zero", 1125, std::string("-open a.syx\0junk", 17), true, {String(u"-open a.syx")}},
        {"no zero: no further than the bytes sent", 1125, "abc", true, {String(u"abc")}},
        {"other id", 7, std::string("abc\0", 4), true, {}},
        {"disabled", 1125, std::string("abc\0", 4), false, {}},
    };
    for (const CopyDataCase& c : cases) {
        app.services.commandLines.clear();
        // Each case sets whether the window takes input before the hand-over.
        main->GetWindowHandle()->SetEnabled(c.enabled);
        // A copy of just those bytes, so an over-read shows under the address sanitizer.
        std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
        // Passes the exact byte count, without any zero added.
        main->OnCopyData(c.dataId, bytes.data(), bytes.size());
        EXPECT_EQ(c.received, app.services.commandLines) << c.name;
    }
    // The last case left the window disabled; later tests need it enabled.
    main->GetWindowHandle()->SetEnabled(true);
}

} // namespace
} // namespace VQ
