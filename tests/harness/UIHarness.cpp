/*
 * Drives a control tree from a skin the way a user would. The harness owns a factory loaded from
 * the fixture or from given resources, one main root window over a FakeWindowOSServices, and at
 * most one dialog root window opened through the application's modal hooks. Input methods update
 * the pointer, button and key state in m_app and in both fake windows, then send the event to the
 * active root window, or drop it when that window is disabled. Idle passes and a simulated clock
 * stand in for the event loop. The destructor breaks the cyclic references of windows, trees and
 * loose top-level controls before releasing them.
 */
#include "tests/harness/UIHarness.h"

#include "platform/window/EventLoop.h"
#include "vqframework/control/DialogControl.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/notification/NotificationQueue.h"
#include "vqframework/storage/RCPtrArray.h"
#include "tests/support/TestPaths.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace VQ::Testing {

namespace {

using String = LControlFactory::String;

RCPtr<LControl>& CreateHarnessControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                      const RCPtr<LControlDescriptor>& descriptor)
{
    // Both harness class names make a HarnessControl.
    return LControl::Create<HarnessControl>(out, parent, descriptor);
}

// The English table: the fixture has no other language.
constexpr int32_t FixtureLanguage = 0x0409;

} // namespace

UIHarness::UIHarness() : UIHarness(String(), FixtureLanguage) {}

// An empty resource path selects the fixture's string table and skin. Any load failure throws,
// with the parser's text when it comes from LoadResources, so a harness never exists without a
// skin.
UIHarness::UIHarness(const String& resources, int32_t language)
    : m_factory(new LControlFactory(String(u"PresetEditor"))), m_renderer(FixedMetricsRenderer::Create())
{
    if (resources.IsEmpty()) {
        if (Failed(m_factory->LoadStringTables(FixturePath("StringTables.xml"), String(), language)) ||
            Failed(m_factory->LoadSkins(FixturePath("Skin.xml"))))
            throw std::runtime_error("the harness's fixture skin or string table did not load");
    } else if (Failed(m_factory->LoadResources(resources, language))) {
        throw std::runtime_error(std::string("the harness's skin or string tables did not load: ") +
                                 m_factory->GetParseErrorText().ToUTF8().GetString());
    }
    m_app.controlFactory = m_factory.Get();
    m_app.measurementRenderer = m_renderer;
    m_window = LRootWindow::Create(m_renderer, &m_services);
    m_app.rootWindows = {m_window.Get()};
    m_app.activeRootWindow = m_window.Get();
    // These hooks send dialogs that controls open into the harness's single dialog window, and put
    // loose top-level controls where the destructor can release them.
    m_app.openModalRootWindow = [this](const RCPtr<LControl>& control) { return OpenDialogWindow(control); };
    m_app.closeModalRootWindow = [this](IWindowOSServices* window) { CloseDialogWindow(window); };
    m_app.createTopLevelControl = [this](const String& name) { return CreateTopLevelControl(name.GetString()); };
    // The dialog window starts inactive and unfocused, and is owned by the main window, so its
    // RunModalLoop disables the main window. Each modal step runs ModalStep, letting queued
    // modalActions and idle processing run while a dialog waits.
    m_dialogServices.owner = &m_services;
    m_dialogServices.active = false;
    m_dialogServices.hasFocus = false;
    m_dialogServices.modalStep = [this] { ModalStep(); };
}

UIHarness::~UIHarness()
{
    // The window drops the tree first; the tree then lets go of its children and registrations.
    m_app.rootWindows.clear();
    m_app.activeRootWindow = nullptr;
    m_window->ReleaseCyclicReferences();
    if (m_root)
        m_root->ReleaseCyclicReferences();
    m_root.Release();
    m_window.Release();
    if (const RCPtr<LRootWindow> dialog = std::exchange(m_dialogWindow, RCPtr<LRootWindow>()))
        dialog->ReleaseCyclicReferences();
    for (const RCPtr<LControl>& control : m_topLevelControls)
        control->ReleaseCyclicReferences();
    m_topLevelControls.clear();
    m_app.openModalRootWindow = nullptr;
    m_app.closeModalRootWindow = nullptr;
    m_app.createTopLevelControl = nullptr;
    m_app.controlFactory = nullptr;
    m_app.measurementRenderer.Release();
}

String UIHarness::FixturePath(std::string_view name)
{
    // Built piece by piece: g++ 12 at -O2 misreads a chain of string + as writing out of bounds.
    std::string path = test::SourcePath("tests/harness/fixture");
    path += '/';
    path += name;
    return String(path.c_str());
}

void UIHarness::RegisterControlClass(const char16_t* className, ControlCreateFunction function)
{
    m_factory->RegisterControlCreateFunction(String(className), function);
}

// Called before every build, so both harness classes can be created whatever the test registered
// before.
void UIHarness::RegisterHarnessClasses()
{
    RegisterControlClass(u"Harness.Panel", &CreateHarnessControl);
    RegisterControlClass(u"Harness.Control", &CreateHarnessControl);
}

RCPtr<LControl> UIHarness::Build(const char16_t* descriptorName)
{
    RegisterHarnessClasses();
    RCPtr<LControl> control;
    // On failure the current tree is left as it was and a null pointer is returned.
    m_factory->CreateTopLevelControl(control, String(descriptorName), m_window.Get());
    if (!control)
        return control;
    // A tree built before is replaced; its cyclic references go with it.
    if (const RCPtr<LControl> previous = std::exchange(m_root, control)) {
        // The window lets go of the old tree before that tree's cycles are broken.
        m_window->SetRootControl(RCPtr<LControl>());
        previous->ReleaseCyclicReferences();
    }
    m_window->SetRootControl(control);
    const PointT<int32_t> client = m_window->GetClientSize();
    // With the fake's default client size, the new tree is laid out at 1200 by 550.
    control->UpdateLayout(client.x, client.y);
    return control;
}

RCPtr<LControl> UIHarness::Find(const char16_t* name) const
{
    const String wanted(name);
    const RCPtr<LControl> dialog = m_dialogWindow ? m_dialogWindow->GetRootControl() : RCPtr<LControl>();
    // The main tree is searched before the dialog's, and the first name that matches wins, so a
    // name found in both gives the main tree's control.
    for (const RCPtr<LControl>& root : {m_root, dialog}) {
        if (!root)
            continue;
        RCPtrArray<LControl> controls;
        root->GetDescendants(controls);
        for (uint32_t i = 0; i < controls.GetCount(); ++i)
            if (controls.GetAt(i)->GetName() == wanted)
                return controls.GetAt(i);
    }
    return RCPtr<LControl>();
}

RCPtr<LControl> UIHarness::CreateTopLevelControl(const char16_t* descriptorName)
{
    RegisterHarnessClasses();
    RCPtr<LControl> control;
    m_factory->CreateTopLevelControl(control, String(descriptorName), nullptr);
    // Kept so the destructor can break the control's cyclic references.
    if (control)
        m_topLevelControls.push_back(control);
    return control;
}

FakeWindowOSServices& UIHarness::ServicesOf(const LRootWindow* window)
{
    // Null and every window other than the dialog map to the main window's services.
    return window && window == m_dialogWindow.Get() ? m_dialogServices : m_services;
}

LRootWindow& UIHarness::ActiveRootWindow() const
{
    return m_dialogWindow && m_app.activeRootWindow == m_dialogWindow.Get() ? *m_dialogWindow : *m_window;
}

LRootWindow* UIHarness::InputWindow()
{
    LRootWindow& window = ActiveRootWindow();
    // Null when the active window is disabled, as the main window is while a dialog's modal loop
    // runs; input is then dropped.
    return ServicesOf(&window).enabled ? &window : nullptr;
}

void UIHarness::Activate(const RCPtr<LRootWindow>& window)
{
    LRootWindow* previous = &ActiveRootWindow();
    // Activating the window that is already active, or a null window, changes nothing.
    if (!window || previous == window.Get())
        return;
    FakeWindowOSServices& previousServices = ServicesOf(previous);
    previousServices.active = false;
    previousServices.hasFocus = false;
    // The old window is deactivated before the new one becomes active, then the new window
    // restores its own focus.
    previous->OnDeactivate();
    m_app.activeRootWindow = window.Get();
    FakeWindowOSServices& services = ServicesOf(window.Get());
    services.active = true;
    services.hasFocus = true;
    window->RestoreFocus();
}

void UIHarness::CloseBox()
{
    const RCPtr<LRootWindow> window(&ActiveRootWindow());
    // The main window's close box asks the application to exit, a dialog control is closed with
    // result 2, and any other window is closed with 0.
    if (window == m_window) {
        (void)m_app.center->Post(u"NID_APP_EXIT_REQ", nullptr);
        return;
    }
    if (auto* dialog = dynamic_cast<IDialogControl*>(window->GetRootControl().Get())) {
        (void)dialog->Close(2);
        return;
    }
    (void)window->Close(0);
}

IWindowOSServices* UIHarness::OpenDialogWindow(const RCPtr<LControl>& control)
{
    // Only one dialog window exists at a time; a second request gets null.
    if (!control || m_dialogWindow)
        return nullptr;
    // The window covers the control's rectangle, placed in the owner's client coordinates.
    const RectT<double>& rect = control->GetRect();
    const PointT<int32_t> position = PointT<double>{rect.x, rect.y}.Round();
    const PointT<int32_t> size = PointT<double>{rect.width, rect.height}.Round();
    // A control at (20, 30), sized 300 by 200, with the main origin at (100, 50), gives a dialog
    // origin of (120, 80) and a 300 by 200 client area; a zero size becomes 1.
    m_dialogServices.clientOrigin = {m_services.clientOrigin.x + position.x, m_services.clientOrigin.y + position.y};
    m_dialogServices.clientSize = {std::max(size.x, 1), std::max(size.y, 1)};
    m_dialogServices.enabled = true;
    m_dialogWindow = LRootWindow::Create(m_renderer, &m_dialogServices);
    m_app.AddRootWindow(m_dialogWindow);
    m_dialogWindow->SetRootControl(control);
    const PointT<int32_t> client = m_dialogWindow->GetClientSize();
    control->UpdateLayout(client.x, client.y);
    Activate(m_dialogWindow);
    return &m_dialogServices;
}

void UIHarness::CloseDialogWindow(IWindowOSServices* window)
{
    // Requests for any window other than the open dialog are ignored.
    if (!m_dialogWindow || window != &m_dialogServices)
        return;
    // Gone with its platform window: it takes no deactivation; the owner gets the focus back when the
    // dialog had it.
    const RCPtr<LRootWindow> dialog = std::exchange(m_dialogWindow, RCPtr<LRootWindow>());
    const bool wasActive = m_app.activeRootWindow == dialog.Get();
    (void)m_app.RemoveRootWindow(dialog.Get());
    dialog->ReleaseCyclicReferences();
    m_dialogServices.active = false;
    m_dialogServices.hasFocus = false;
    if (wasActive) {
        m_app.activeRootWindow = m_window.Get();
        m_services.active = true;
        m_services.hasFocus = true;
        m_window->RestoreFocus();
    }
}

void UIHarness::ModalStep()
{
    if (!modalActions.empty()) {
        // The action is moved out and popped before it runs, so it may queue further actions or
        // end the modal loop.
        const std::function<void()> action = std::move(modalActions.front());
        modalActions.pop_front();
        if (action)
            action();
    }
    RunIdle();
}

PointT<int32_t> UIHarness::CenterOf(const RCPtr<LControl>& control)
{
    // The result is in window coordinates, ready for Press, Click and Move.
    const PointT<double> origin = control->GetPositionInWindow();
    const RectT<double>& rect = control->GetRect();
    return PointT<double>{origin.x + rect.width / 2, origin.y + rect.height / 2}.Round();
}

void UIHarness::AdvanceClock(uint32_t milliseconds)
{
    m_app.timeMs += milliseconds;
    // Both the millisecond and the seconds clock advance by the same span.
    m_app.timeSeconds += milliseconds / 1000.0;
}

bool UIHarness::IdlePass(bool sendIdle)
{
    // Centres first, newest first, then the windows from the newest, as the application's idle
    // processing does.
    if (sendIdle)
        LNotificationQueue::BeginIdleRound();
    bool queued = LNotificationCenterManager::GetInstance()->ProcessNotifications(sendIdle);
    queued = m_app.center->ProcessNotifications(sendIdle) || queued;
    if (const RCPtr<LRootWindow> dialog = m_dialogWindow)
        queued = dialog->ProcessNotifications(sendIdle) || queued;
    queued = m_window->ProcessNotifications(sendIdle) || queued;
    if (sendIdle)
        LNotificationQueue::EndIdleRound();
    return queued;
}

int32_t UIHarness::RunIdle(int32_t maxPasses)
{
    int32_t passes = 0;
    bool queued = true;
    while (queued && passes < maxPasses)
        queued = IdlePass(passes++ == 0);
    return passes;
}

int32_t UIHarness::RunLoopFor(uint32_t spanMs, const std::function<void(uint32_t elapsedMs)>& awake)
{
    int32_t wakeUps = 0;
    uint32_t elapsed = 0;
    RunIdle();
    for (;;) {
        uint32_t wait = Platform::LoopTickMs;
        // While the queue needs idle ticks the loop wakes every LoopTickMs; otherwise it sleeps
        // until the next due time, and with nothing due it stops.
        if (!LNotificationQueue::NeedsIdleTicks()) {
            const int32_t due = LNotificationQueue::GetIdleDueMs(m_app.timeMs);
            if (due < 0)
                break;
            // A due time that never moves on still costs a wake-up per millisecond, which shows.
            wait = uint32_t(std::max(due, 1));
        }
        // A wait that would overshoot the span ends the loop. With a span of 100 and a due time 30
        // ahead each time, it wakes at 30, 60 and 90, then stops and advances the last 10,
        // returning 3.
        if (wait > spanMs - elapsed)
            break;
        AdvanceClock(wait);
        elapsed += wait;
        ++wakeUps;
        RunIdle();
        if (awake)
            awake(elapsed);
    }
    // The clock always advances by the whole span, however many wake-ups there were.
    AdvanceClock(spanMs - elapsed);
    return wakeUps;
}

void UIHarness::HoldModifiers(uint32_t modifiers)
{
    const struct {
        uint32_t modifier;
        uint32_t virtualKey;
    } keys[] = {{KeyCode::ModifierCtrl, VirtualKeyControl},
                {KeyCode::ModifierShift, VirtualKeyShift},
                {KeyCode::ModifierAlt, VirtualKeyMenu}};
    // The held set of the three modifier keys is made to match the mask exactly: a modifier absent
    // from it is released.
    for (const auto& key : keys) {
        if (modifiers & key.modifier)
            m_app.keysDown.insert(key.virtualKey);
        else
            m_app.keysDown.erase(key.virtualKey);
    }
}

uint32_t UIHarness::HeldModifiers() const
{
    uint32_t modifiers = 0;
    if (m_app.keysDown.count(VirtualKeyControl))
        modifiers |= KeyCode::ModifierCtrl;
    if (m_app.keysDown.count(VirtualKeyShift))
        modifiers |= KeyCode::ModifierShift;
    if (m_app.keysDown.count(VirtualKeyMenu))
        modifiers |= KeyCode::ModifierAlt;
    return modifiers;
}

void UIHarness::SetButton(int32_t button, bool down)
{
    // Only the left, middle and right bits are kept from the button value.
    const uint32_t bit = uint32_t(button) & uint32_t(Left | Middle | Right);
    uint32_t buttons = m_services.mouseButtons;
    if (down)
        buttons |= bit;
    else
        buttons &= ~bit;
    // One pointer: both windows see its buttons.
    m_services.mouseButtons = buttons;
    m_dialogServices.mouseButtons = buttons;
    m_app.mouseButtons = buttons;
}

void UIHarness::TravelTo(const PointT<int32_t>& point, uint32_t modifiers)
{
    // The pointer moves only when it is not already at the point in the active window, so a second
    // click on the same spot sends no MouseMove. The modifiers are updated either way.
    if (ServicesOf(&ActiveRootWindow()).cursorPos != point)
        Move(point, modifiers);
    HoldModifiers(modifiers);
}

void UIHarness::Move(const PointT<int32_t>& point, uint32_t modifiers)
{
    HoldModifiers(modifiers);
    const FakeWindowOSServices& active = ServicesOf(&ActiveRootWindow());
    // The point is in the active window's client coordinates. With a dialog at (120, 80), the
    // point (10, 10) is screen (130, 90), and the main window's cursor becomes (30, 40).
    const PointT<int32_t> screen{point.x + active.clientOrigin.x, point.y + active.clientOrigin.y};
    m_app.screenCursorPos = screen;
    for (FakeWindowOSServices* services : {&m_services, &m_dialogServices})
        services->cursorPos = {screen.x - services->clientOrigin.x, screen.y - services->clientOrigin.y};
    if (LRootWindow* window = InputWindow())
        window->MouseMove(point, modifiers, 0);
}

void UIHarness::Press(const PointT<int32_t>& point, int32_t button, uint32_t modifiers)
{
    TravelTo(point, modifiers);
    SetButton(button, true);
    if (LRootWindow* window = InputWindow())
        window->MouseButton(LRootWindow::ButtonPress, button, modifiers, point, 0);
}

void UIHarness::Release(const PointT<int32_t>& point, int32_t button, uint32_t modifiers)
{
    TravelTo(point, modifiers);
    SetButton(button, false);
    if (LRootWindow* window = InputWindow())
        window->MouseButton(LRootWindow::ButtonRelease, button, modifiers, point, 0);
}

void UIHarness::DoubleClick(const PointT<int32_t>& point, int32_t button, uint32_t modifiers)
{
    TravelTo(point, modifiers);
    // The button stays down after a double-click until a Release.
    SetButton(button, true);
    if (LRootWindow* window = InputWindow())
        window->MouseButton(LRootWindow::ButtonDoubleClick, button, modifiers, point, 0);
}

void UIHarness::Click(const PointT<int32_t>& point, int32_t button, uint32_t modifiers)
{
    Press(point, button, modifiers);
    Release(point, button, modifiers);
}

void UIHarness::Wheel(const PointT<int32_t>& point, int32_t direction, uint32_t modifiers)
{
    TravelTo(point, modifiers);
    if (LRootWindow* window = InputWindow())
        window->MouseWheel(point, modifiers, direction);
}

void UIHarness::SendKey(const KeyCode& key)
{
    if (LRootWindow* window = InputWindow())
        window->KeyInput(LKeyParam::Create(key, 1));
}

void UIHarness::KeyDown(uint32_t virtualKey, uint32_t modifiers)
{
    HoldModifiers(modifiers);
    // A key already held produces a repeat press.
    const bool repeat = !m_app.keysDown.insert(virtualKey).second;
    SendKey(KeyCode::FromVirtualKey(virtualKey, true, repeat, modifiers));
}

void UIHarness::KeyUp(uint32_t virtualKey, uint32_t modifiers)
{
    HoldModifiers(modifiers);
    m_app.keysDown.erase(virtualKey);
    // A release always follows its key's press.
    SendKey(KeyCode::FromVirtualKey(virtualKey, false, true, modifiers));
}

void UIHarness::Key(uint32_t virtualKey, uint32_t modifiers)
{
    KeyDown(virtualKey, modifiers);
    KeyUp(virtualKey, modifiers);
}

void UIHarness::Type(std::u16string_view text)
{
    // Only character events go out, with no key down or up, carrying whichever modifiers are held.
    for (const char16_t character : text)
        SendKey(KeyCode::FromCharacter(character, HeldModifiers()));
}

} // namespace VQ::Testing
