// Keys, focus and pointer capture as a root window keeps them for its tree.
#include "vqframework/control/RootWindow.h"

#include "vqframework/application/ApplicationServices.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/KeyCode.h"

#include <utility>

namespace VQ {

namespace {
// The virtual keys of the modifiers.
constexpr uint32_t VirtualKeyShift = 0x10;
constexpr uint32_t VirtualKeyControl = 0x11;
constexpr uint32_t VirtualKeyMenu = 0x12;
} // namespace

void LRootWindow::SetFocusControl(const RCPtr<LControl>& control)
{
    m_focusControl = control;
}

void LRootWindow::ClearFocusControl()
{
    m_previousFocusControl = std::exchange(m_focusControl, RCPtr<LControl>());
}

VQRESULT LRootWindow::SetCaptureControl(const RCPtr<LControl>& control)
{
    if (!control)
        return E_INVALIDARG;
    // Held: releasing the previous capture may run hooks that change the field.
    if (const RCPtr<LControl> previous = m_captureControl; previous && previous != control)
        previous->ReleaseCapture();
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
    if (const RCPtr<LControl> capture = m_captureControl)
        capture->ReleaseCapture();
}

uint32_t LRootWindow::GetKeyModifiers()
{
    IApplicationServices* application = GetApplicationServices();
    if (!application)
        return 0;
    const auto isDown = [application](uint32_t virtualKey) {
        bool pressed = false;
        bool toggled = false;
        application->GetKeyState(virtualKey, pressed, toggled);
        return pressed;
    };
    uint32_t modifiers = 0;
    if (isDown(VirtualKeyControl))
        modifiers |= KeyCode::ModifierCtrl;
    if (isDown(VirtualKeyShift))
        modifiers |= KeyCode::ModifierShift;
    if (isDown(VirtualKeyMenu))
        modifiers |= KeyCode::ModifierAlt;
    return modifiers;
}

// Stubs until built.
void LRootWindow::KeyInput(const RCPtr<LKeyParam>&) {}
void LRootWindow::RestoreFocus() {}
void LRootWindow::OnDeactivate() {}
void LRootWindow::FocusNextWindow(const RCPtr<LKeyParam>&) {}
void LRootWindow::SetTextInputFocus(bool, const RCPtr<LControl>&, const StringT<char16_t, char>&) {}

} // namespace VQ
