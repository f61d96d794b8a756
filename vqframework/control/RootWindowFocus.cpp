// Keys, focus and pointer capture as a root window keeps them for its tree.
#include "vqframework/control/RootWindow.h"

#include "vqframework/control/Control.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/services/ApplicationServices.h"

#include <utility>

namespace VQ {

namespace {
// The virtual keys of the modifiers.
constexpr uint32_t VirtualKeyShift = 0x10;
constexpr uint32_t VirtualKeyControl = 0x11;
constexpr uint32_t VirtualKeyMenu = 0x12;
} // namespace

// Replaces the focus control only; the previous focus and any text input stay as they are, unlike
// ClearFocusControl.
void LRootWindow::SetFocusControl(const RCPtr<LControl>& control)
{
    m_focusControl = control;
}

void LRootWindow::ClearFocusControl()
{
    // The text input control is a plain pointer: it must not outlive the focus it was started with.
    if (m_textInputControl && m_textInputControl == m_focusControl.Get())
        SetTextInputFocus(false, RCPtr<LControl>(), {});
    // The exchange leaves no focus and moves the old focus into the previous focus, which
    // RestoreFocus later gives back.
    m_previousFocusControl = std::exchange(m_focusControl, RCPtr<LControl>());
}

VQRESULT LRootWindow::SetCaptureControl(const RCPtr<LControl>& control)
{
    if (!control)
        return E_INVALIDARG;
    // Held: releasing the previous capture may run hooks that change the field.
    if (const RCPtr<LControl> previous = m_captureControl; previous && previous != control)
        previous->ReleaseCapture();
    // Assigned after the old control's ReleaseCapture, so a capture that hook sets is overwritten
    // by this control; passing the current capture control again releases nothing.
    m_captureControl = control;
    return S_OK;
}

VQRESULT LRootWindow::ClearCaptureControl()
{
    m_captureControl.Release();
    return S_OK;
}

void LRootWindow::OnCaptureLost()
{
    // The field is not cleared here; only the control's ReleaseCapture is called, on a held
    // reference.
    if (const RCPtr<LControl> capture = m_captureControl)
        capture->ReleaseCapture();
}

uint32_t LRootWindow::GetKeyModifiers()
{
    IApplicationServices* application = GetApplicationServices();
    if (!application)
        return 0;
    // Only the pressed state counts; the toggled state is read and dropped.
    const auto isDown = [application](uint32_t virtualKey) {
        bool pressed = false;
        bool toggled = false;
        application->GetKeyState(virtualKey, pressed, toggled);
        return pressed;
    };
    // Each key held adds its bit, so Ctrl and Shift together give ModifierCtrl | ModifierShift,
    // with none held 0.
    uint32_t modifiers = 0;
    if (isDown(VirtualKeyControl))
        modifiers |= KeyCode::ModifierCtrl;
    if (isDown(VirtualKeyShift))
        modifiers |= KeyCode::ModifierShift;
    if (isDown(VirtualKeyMenu))
        modifiers |= KeyCode::ModifierAlt;
    return modifiers;
}

void LRootWindow::KeyInput(const RCPtr<LKeyParam>& param)
{
    // Held: the focus control's key handling may drop the window's last other reference.
    const RCPtr<LRootWindow> self(this);
    // Any key hides the tooltip, even when no control has the focus to take the key.
    if (const RCPtr<LControl> owner = m_tooltipOwner)
        owner->ShowTooltip(false);
    if (const RCPtr<LControl> focus = m_focusControl)
        focus->KeyInput(param);
}

void LRootWindow::RestoreFocus()
{
    // With a focus control already set, or a previous focus now in another tree or none, the root
    // takes the focus instead.
    if (!m_focusControl) {
        // Only a control still in this window's tree may take the focus back.
        if (const RCPtr<LControl> previous = m_previousFocusControl; previous && previous->GetRootWindow().Get() == this) {
            previous->SetFocus(true);
            return;
        }
    }
    if (const RCPtr<LControl> root = m_rootControl)
        root->SetFocus(true);
}

void LRootWindow::OnDeactivate()
{
    SetHoverControl(RCPtr<LControl>());
    // Focus on the root, then killed: the control that had it is kept as the previous focus.
    if (const RCPtr<LControl> root = m_rootControl) {
        // Setting the focus on the root before killing it ensures there is a focus to kill.
        root->SetFocus(true);
        static_cast<UITarget&>(*root).KillFocus();
    }
}

void LRootWindow::FocusNextWindow(const RCPtr<LKeyParam>& param)
{
    IWindowOSServices* services = GetOSServices();
    if (!services || !services->IsActive() || services->IsModal())
        return;
    const bool backward = param && (param->key.GetCode() & KeyCode::ShiftBit) != 0;
    IApplicationServices* application = GetApplicationServices();
    const int32_t count = application ? application->GetRootWindowCount() : 0;
    // With at most one root window the focus wraps inside this one: Tab gives the root
    // SetFocus(true), Shift+Tab SetFocus(false).
    if (count <= 1) {
        if (const RCPtr<LControl> root = m_rootControl) {
            static_cast<UITarget&>(*root).KillFocus();
            root->SetFocus(!backward);
        }
        return;
    }
    // Wraps round the windows: with 3 windows, Shift+Tab from index 0 gives -1, then 2; Tab from
    // index 2 gives 3, then 0.
    int32_t index = application->IndexOfRootWindow(this) + (backward ? -1 : 1);
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    LRootWindow* next = application->GetRootWindow(index);
    IWindowOSServices* nextServices = next ? next->GetOSServices() : nullptr;
    // Only a window not yet active is asked to take the focus.
    if (nextServices && !nextServices->IsActive())
        nextServices->SetFocus();
}

void LRootWindow::SetTextInputFocus(bool active, const RCPtr<LControl>& control, const StringT<char16_t, char>& value)
{
    IWindowOSServices* services = GetOSServices();
    if (!services)
        return;
    if (active) {
        // Starting text input needs a control to record; without one nothing changes.
        if (!control)
            return;
        // Recorded before the services start the input, as a plain pointer that is only compared.
        m_textInputControl = control.Get();
        services->SetTextInputFocus(true, value);
        return;
    }
    if (control && control.Get() != m_textInputControl)
        return;
    m_textInputControl = nullptr;
    services->SetTextInputFocus(false, value);
}

} // namespace VQ
