#include "tests/harness/UIHarness.h"

#include "vqframework/control/EventParams.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/storage/RCPtrArray.h"
#include "tests/support/TestPaths.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace VQ::Testing {

namespace {

using String = LControlFactory::String;

RCPtr<LControl>& CreateHarnessControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                      const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<HarnessControl>(out, parent, descriptor);
}

// The English table: the fixture has no other language.
constexpr int32_t FixtureLanguage = 0x0409;

} // namespace

UIHarness::UIHarness()
    : m_factory(new LControlFactory(String(u"PresetEditor"))), m_renderer(FixedMetricsRenderer::Create())
{
    if (Failed(m_factory->LoadStringTables(FixturePath("StringTables.xml"), String(), FixtureLanguage)) ||
        Failed(m_factory->LoadSkins(FixturePath("Skin.xml"))))
        throw std::runtime_error("the harness's fixture skin or string table did not load");
    m_app.controlFactory = m_factory.Get();
    m_app.measurementRenderer = m_renderer;
    m_window = LRootWindow::Create(m_renderer, &m_services);
    m_app.rootWindows = {m_window.Get()};
    m_app.activeRootWindow = m_window.Get();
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

RCPtr<LControl> UIHarness::Build(const char16_t* descriptorName)
{
    // After the test's own classes, so that theirs stay.
    RegisterControlClass(u"Harness.Panel", &CreateHarnessControl);
    RegisterControlClass(u"Harness.Control", &CreateHarnessControl);

    RCPtr<LControl> control;
    m_factory->CreateTopLevelControl(control, String(descriptorName), m_window.Get());
    if (!control)
        return control;
    // A tree built before is replaced; its cyclic references go with it.
    if (const RCPtr<LControl> previous = std::exchange(m_root, control)) {
        m_window->SetRootControl(RCPtr<LControl>());
        previous->ReleaseCyclicReferences();
    }
    m_window->SetRootControl(control);
    const PointT<int32_t> client = m_window->GetClientSize();
    control->UpdateLayout(client.x, client.y);
    return control;
}

RCPtr<LControl> UIHarness::Find(const char16_t* name) const
{
    if (!m_root)
        return RCPtr<LControl>();
    RCPtrArray<LControl> controls;
    m_root->GetDescendants(controls);
    const String wanted(name);
    for (uint32_t i = 0; i < controls.GetCount(); ++i)
        if (controls.GetAt(i)->GetName() == wanted)
            return controls.GetAt(i);
    return RCPtr<LControl>();
}

PointT<int32_t> UIHarness::CenterOf(const RCPtr<LControl>& control)
{
    const PointT<double> origin = control->GetPositionInWindow();
    const RectT<double>& rect = control->GetRect();
    return PointT<double>{origin.x + rect.width / 2, origin.y + rect.height / 2}.Round();
}

void UIHarness::AdvanceClock(uint32_t milliseconds)
{
    m_app.timeMs += milliseconds;
    m_app.timeSeconds += milliseconds / 1000.0;
}

bool UIHarness::IdlePass(bool sendIdle)
{
    // Centres first, newest first, then the window, as the application's idle processing does.
    bool queued = LNotificationCenterManager::GetInstance()->ProcessNotifications(sendIdle);
    queued = m_app.center->ProcessNotifications(sendIdle) || queued;
    queued = m_window->ProcessNotifications(sendIdle) || queued;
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

void UIHarness::HoldModifiers(uint32_t modifiers)
{
    const struct {
        uint32_t modifier;
        uint32_t virtualKey;
    } keys[] = {{KeyCode::ModifierCtrl, VirtualKeyControl},
                {KeyCode::ModifierShift, VirtualKeyShift},
                {KeyCode::ModifierAlt, VirtualKeyMenu}};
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
    const uint32_t bit = uint32_t(button) & uint32_t(Left | Middle | Right);
    if (down)
        m_services.mouseButtons |= bit;
    else
        m_services.mouseButtons &= ~bit;
    m_app.mouseButtons = m_services.mouseButtons;
}

void UIHarness::TravelTo(const PointT<int32_t>& point, uint32_t modifiers)
{
    if (m_services.cursorPos != point)
        Move(point, modifiers);
    HoldModifiers(modifiers);
}

void UIHarness::Move(const PointT<int32_t>& point, uint32_t modifiers)
{
    HoldModifiers(modifiers);
    m_services.cursorPos = point;
    m_app.screenCursorPos = {point.x + m_services.clientOrigin.x, point.y + m_services.clientOrigin.y};
    m_window->MouseMove(point, modifiers, 0);
}

void UIHarness::Press(const PointT<int32_t>& point, int32_t button, uint32_t modifiers)
{
    TravelTo(point, modifiers);
    SetButton(button, true);
    m_window->MouseButton(LRootWindow::ButtonPress, button, modifiers, point, 0);
}

void UIHarness::Release(const PointT<int32_t>& point, int32_t button, uint32_t modifiers)
{
    TravelTo(point, modifiers);
    SetButton(button, false);
    m_window->MouseButton(LRootWindow::ButtonRelease, button, modifiers, point, 0);
}

void UIHarness::DoubleClick(const PointT<int32_t>& point, int32_t button, uint32_t modifiers)
{
    TravelTo(point, modifiers);
    SetButton(button, true);
    m_window->MouseButton(LRootWindow::ButtonDoubleClick, button, modifiers, point, 0);
}

void UIHarness::Click(const PointT<int32_t>& point, int32_t button, uint32_t modifiers)
{
    Press(point, button, modifiers);
    Release(point, button, modifiers);
}

void UIHarness::Wheel(const PointT<int32_t>& point, int32_t direction, uint32_t modifiers)
{
    TravelTo(point, modifiers);
    m_window->MouseWheel(point, modifiers, direction);
}

void UIHarness::SendKey(const KeyCode& key)
{
    m_window->KeyInput(LKeyParam::Create(key, 1));
}

void UIHarness::KeyDown(uint32_t virtualKey, uint32_t modifiers)
{
    HoldModifiers(modifiers);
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
    for (const char16_t character : text)
        SendKey(KeyCode::FromCharacter(character, HeldModifiers()));
}

} // namespace VQ::Testing
