// Runs a control tree without a display: a fake application and platform window, a root window over
// them, a factory holding the fixture skin and strings, a clock the test moves, idle passes on
// demand, and pointer and key input injected through the active root window as the platform window
// would. A second root window, a modal dialog over the main one, is made when the application is asked
// to run one.
#pragma once

#include "tests/harness/FakeWindowOSServices.h"
#include "tests/harness/FixedMetricsRenderer.h"
#include "tests/vqframework/services/FakeApplicationServices.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlFactory.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

namespace VQ::Testing {

// The plain control class of the fixture skin ("Harness.Panel" and "Harness.Control"): LControl with a
// public constructor, for tests to derive their recording controls from.
class HarnessControl : public LControl {
public:
    HarnessControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
};

class UIHarness {
public:
    // The fixture skin's top-level control and its children.
    static constexpr char16_t PanelName[] = u"panel";
    // Virtual keys the tests use most.
    static constexpr uint32_t VirtualKeyTab = 0x09;
    static constexpr uint32_t VirtualKeyShift = 0x10;
    static constexpr uint32_t VirtualKeyControl = 0x11;
    static constexpr uint32_t VirtualKeyMenu = 0x12;
    static constexpr uint32_t VirtualKeyBack = 0x08;
    static constexpr uint32_t VirtualKeyReturn = 0x0D;
    static constexpr uint32_t VirtualKeyPageUp = 0x21;
    static constexpr uint32_t VirtualKeyPageDown = 0x22;
    static constexpr uint32_t VirtualKeyEnd = 0x23;
    static constexpr uint32_t VirtualKeyHome = 0x24;
    static constexpr uint32_t VirtualKeyLeft = 0x25;
    static constexpr uint32_t VirtualKeyUp = 0x26;
    static constexpr uint32_t VirtualKeyRight = 0x27;
    static constexpr uint32_t VirtualKeyDown = 0x28;
    static constexpr uint32_t VirtualKeyDelete = 0x2E;
    // Mouse buttons.
    static constexpr int32_t Left = 1;
    static constexpr int32_t Middle = 2;
    static constexpr int32_t Right = 4;

    // Installs the fake application with the factory, the renderer and the root window as its only,
    // active window, and loads the fixture skin and string table into the factory.
    UIHarness();
    // The same with the documents of a folder, or with the program's own resources for "::", in place
    // of the fixture (LControlFactory::LoadResources).
    UIHarness(const LControlFactory::String& resources, int32_t language);
    UIHarness(const UIHarness&) = delete;
    UIHarness& operator=(const UIHarness&) = delete;
    // Takes the tree and the window down through their cyclic references, then uninstalls the application.
    ~UIHarness();

    // The path of a file of the fixture folder.
    static LControlFactory::String FixturePath(std::string_view name);

    // Registers a control class before Build; the first registration of a class wins over the
    // harness's plain class.
    void RegisterControlClass(const char16_t* className, ControlCreateFunction function);
    // Creates the top-level control of that descriptor through the factory, installs it as the root
    // control and lays it out for the client size; none when the skin has no such descriptor.
    RCPtr<LControl> Build(const char16_t* descriptorName = PanelName);

    // The first control of that name in the main window's tree, then in the dialog's, depth first; none
    // when absent.
    RCPtr<LControl> Find(const char16_t* name) const;
    template <class T> RCPtr<T> Find(const char16_t* name) const
    {
        return RCPtr<T>(dynamic_cast<T*>(Find(name).Get()));
    }
    // The control's centre in client pixels, where a click hits it.
    static PointT<int32_t> CenterOf(const RCPtr<LControl>& control);

    // Clock and idle -----------------------------------------------------------------------------------

    // Moves the application's millisecond clock (which wraps) and its seconds clock on together.
    void AdvanceClock(uint32_t milliseconds);
    // One idle pass: the notification centres, then the root window's queue, each followed by its
    // "NID_IDLE" when sendIdle is set. True when notifications are still queued.
    bool IdlePass(bool sendIdle = true);
    // An idle period: a first pass with "NID_IDLE", then passes without while notifications remain,
    // at most maxPasses in all. The number of passes run.
    int32_t RunIdle(int32_t maxPasses = 10);
    // The program's main loop over spanMs of the clock, from an idle period: it sleeps a tick while an
    // idle client needs every tick, otherwise until the earliest time the clients gave, and for the
    // rest of the span when none gave one. Each wake-up runs an idle period, then awake(elapsedMs).
    // The number of wake-ups.
    int32_t RunLoopFor(uint32_t spanMs, const std::function<void(uint32_t elapsedMs)>& awake = {});

    // Pointer input (client pixels; modifiers 1 Ctrl, 8 Shift, 0x40 Alt) ------------------------------

    // A move to the point. Press, release, double click and wheel first move the pointer to their
    // point when it is elsewhere, as a real pointer travels there before it acts.
    void Move(const PointT<int32_t>& point, uint32_t modifiers = 0);
    void Press(const PointT<int32_t>& point, int32_t button = Left, uint32_t modifiers = 0);
    void Release(const PointT<int32_t>& point, int32_t button = Left, uint32_t modifiers = 0);
    // The second press of a double click, which the platform window sends in place of a press.
    void DoubleClick(const PointT<int32_t>& point, int32_t button = Left, uint32_t modifiers = 0);
    void Click(const PointT<int32_t>& point, int32_t button = Left, uint32_t modifiers = 0);
    // direction: 0 and 1 vertical, 2 and 3 horizontal.
    void Wheel(const PointT<int32_t>& point, int32_t direction, uint32_t modifiers = 0);

    // Keys --------------------------------------------------------------------------------------------

    // A key held again before its release is an auto-repeat (previous state 1).
    void KeyDown(uint32_t virtualKey, uint32_t modifiers = 0);
    void KeyUp(uint32_t virtualKey, uint32_t modifiers = 0);
    void Key(uint32_t virtualKey, uint32_t modifiers = 0);
    // One typed character per UTF-16 unit, with the modifiers held at the time.
    void Type(std::u16string_view text);

    // The second root window: a modal dialog over the main window -----------------------------------

    // Creates the top-level control of that descriptor without a root window, as the application does
    // for a dialog it is about to run; none when the skin has no such descriptor. Its cyclic
    // references go with the harness.
    RCPtr<LControl> CreateTopLevelControl(const char16_t* descriptorName);
    // The platform window of the dialog the application's RunModalRootWindow shows: owned by the main
    // window, with the control's rectangle as its client area (its position taken from the owner's
    // client origin). The dialog becomes the active window; the main window is disabled while the loop
    // runs and active again when the dialog has gone. Each step of its modal loop runs the first of
    // modalActions, if any, then an idle period (RunIdle). Only one dialog runs at a time: a second
    // request makes no window.
    FakeWindowOSServices& DialogWindow() { return m_dialogServices; }
    // The dialog's root window while its loop runs; none otherwise.
    const RCPtr<LRootWindow>& DialogRootWindow() const { return m_dialogWindow; }
    std::deque<std::function<void()>> modalActions;

    // The active window, which input goes to; input for a disabled one is dropped, as the platform's
    // modal loop drops it.
    LRootWindow& ActiveRootWindow() const;
    // The previous active window loses the keyboard focus, the new one gets it back.
    void Activate(const RCPtr<LRootWindow>& window);
    // The close box of the active window's frame, handled as the platform window does: a dialog root
    // control closes with 2, the main window asks the application to exit, any other window closes
    // with 0.
    void CloseBox();

    // Parts ------------------------------------------------------------------------------------------

    test::FakeApplicationServices& App() { return m_app; }
    FakeWindowOSServices& Window() { return m_services; }
    LControlFactory& Factory() { return *m_factory; }
    FixedMetricsRenderer& Renderer() { return *m_renderer; }
    const RCPtr<LRootWindow>& RootWindow() const { return m_window; }
    const RCPtr<LControl>& Root() const { return m_root; }

private:
    // The harness's own classes, after the test's, so that theirs stay.
    void RegisterHarnessClasses();
    FakeWindowOSServices& ServicesOf(const LRootWindow* window);
    // The active window when it takes input; null when it is disabled.
    LRootWindow* InputWindow();
    IWindowOSServices* OpenDialogWindow(const RCPtr<LControl>& control);
    void CloseDialogWindow(IWindowOSServices* window);
    void ModalStep();
    // Makes the held modifier keys match the modifiers of the event about to be sent.
    void HoldModifiers(uint32_t modifiers);
    void SetButton(int32_t button, bool down);
    void TravelTo(const PointT<int32_t>& point, uint32_t modifiers);
    uint32_t HeldModifiers() const;
    void SendKey(const KeyCode& key);

    // Declared first so that it is uninstalled last.
    test::FakeApplicationServices m_app;
    FakeWindowOSServices m_services;
    RCPtr<LControlFactory> m_factory;
    RCPtr<FixedMetricsRenderer> m_renderer;
    RCPtr<LRootWindow> m_window;
    RCPtr<LControl> m_root;
    FakeWindowOSServices m_dialogServices;
    RCPtr<LRootWindow> m_dialogWindow;
    // Made by CreateTopLevelControl.
    std::vector<RCPtr<LControl>> m_topLevelControls;
};

} // namespace VQ::Testing
