// The pointer as a root window sees it: the control under it, the hover control and the cursor.
#include "vqframework/control/RootWindow.h"

#include "vqframework/control/Control.h"
#include "vqframework/services/ApplicationServices.h"

#include <limits>
#include <utility>

namespace VQ {

RCPtr<LControl> LRootWindow::ControlAtPoint(const PointT<int32_t>& point, PointT<int32_t>& localPoint, bool updateHover)
{
    localPoint = {};
    if (!m_rootControl)
        return RCPtr<LControl>();
    // Held: the hover change below may replace the root control.
    const RCPtr<LControl> root = m_rootControl;
    const PointT<int32_t> origin = PointT<double>{root->GetRect().x, root->GetRect().y}.Round();
    const PointT<int32_t> inRoot{
        detail::NarrowCoordinate<int32_t>(int64_t(point.x) - origin.x),
        detail::NarrowCoordinate<int32_t>(int64_t(point.y) - origin.y),
    };
    RCPtr<LControl> hit;
    int32_t priority = std::numeric_limits<int32_t>::min();
    root->HitTest(hit, inRoot, true, localPoint, priority);
    if (!hit)
        localPoint = {};
    if (updateHover)
        SetHoverControl(hit);
    return hit;
}

void LRootWindow::SetHoverControl(const RCPtr<LControl>& control)
{
    // While a control holds the capture, the hover is that control or nothing.
    RCPtr<LControl> candidate = control;
    if (m_captureControl && candidate != m_captureControl)
        candidate = RCPtr<LControl>();
    if (candidate == m_hoverControl)
        return;

    RCPtr<LControl> owner;
    if (candidate && candidate != m_captureControl) {
        owner = candidate->GetTooltipOwner();
        if (owner && owner->GetTooltipText().IsEmpty())
            owner = RCPtr<LControl>();
    }
    // Each change is recorded before the controls hear of it, so that a hook that moves the hover
    // again finds the state it acts on, and its result is not overwritten afterwards.
    if (owner != m_tooltipOwner) {
        const RCPtr<LControl> oldOwner = std::exchange(m_tooltipOwner, owner);
        if (oldOwner)
            oldOwner->ShowTooltip(false);
        if (owner && owner == m_tooltipOwner)
            owner->ShowTooltip(true);
    }

    const RCPtr<LControl> oldHover = std::exchange(m_hoverControl, candidate);
    // A tooltip hook may already have made the candidate the hover control.
    if (oldHover == candidate)
        return;
    if (oldHover && (oldHover->GetParent() || oldHover->GetRootWindow()))
        oldHover->MouseLeave();
    if (candidate && candidate == m_hoverControl)
        candidate->MouseEnter();
}

PointT<int32_t> LRootWindow::GetCursorPos()
{
    PointT<int32_t> point;
    IWindowOSServices* services = GetOSServices();
    if (!services)
        return point;
    if (services->IsActive()) {
        if (Failed(services->GetCursorPos(point)))
            point = {};
        return point;
    }
    IApplicationServices* application = GetApplicationServices();
    if (!application)
        return point;
    if (Failed(services->ScreenToClient(point, application->GetScreenCursorPos())))
        point = {};
    return point;
}

IWindowOSServices::CursorHandle LRootWindow::SetCursor(IWindowOSServices::CursorHandle cursor)
{
    IWindowOSServices* services = GetOSServices();
    if (!services)
        return 0;
    if (!cursor) {
        IApplicationServices* application = GetApplicationServices();
        cursor = application ? application->GetCursorHandle(u"UI_CURSOR_ARROW") : 0;
    }
    return services->SetCursor(cursor);
}

uint32_t LRootWindow::GetMouseButtons()
{
    IWindowOSServices* services = GetOSServices();
    if (!services)
        return 0;
    if (services->IsActive())
        return services->GetMouseButtons();
    IApplicationServices* application = GetApplicationServices();
    return application ? application->GetMouseButtons() : 0;
}

namespace {

// A client point in the coordinates of a control of the tree.
PointT<int32_t> ToControl(LControl& control, const PointT<int32_t>& point)
{
    const PointT<int32_t> origin = control.GetPositionInWindow().Round();
    return {detail::NarrowCoordinate<int32_t>(int64_t(point.x) - origin.x),
            detail::NarrowCoordinate<int32_t>(int64_t(point.y) - origin.y)};
}

bool IsButtonBit(int32_t button)
{
    return button == 1 || button == 2 || button == 4;
}

} // namespace

void LRootWindow::MouseButton(int32_t kind, int32_t button, uint32_t modifiers, const PointT<int32_t>& point,
                              int32_t pointerIndex)
{
    IWindowOSServices* services = GetOSServices();
    if (!services || !services->IsActive())
        return;
    // Held: the controls' hooks may drop the window's last other reference.
    const RCPtr<LRootWindow> self(this);
    // Hover and capture first see the pointer where the button went.
    if (point != GetCursorPos())
        MouseMove(point, modifiers, pointerIndex);
    if (const RCPtr<LControl> owner = m_tooltipOwner)
        owner->ShowTooltip(false);
    const bool knownPointer = pointerIndex >= 0 && pointerIndex < PointerCount;
    const uint32_t bit = IsButtonBit(button) ? uint32_t(button) : 0;

    if (kind == ButtonRelease) {
        if (knownPointer)
            m_buttonsHeld[pointerIndex] &= ~bit;
        const RCPtr<LControl> capture = m_captureControl;
        if (!capture || !bit)
            return;
        const RCPtr<LMouseButtonParam> param =
            LMouseButtonParam::Create(button, ToControl(*capture, point), modifiers,
                                      (m_doubleClickButtons & bit) ? 1 : 0, GetMouseButtons(), pointerIndex);
        m_doubleClickButtons &= ~bit;
        capture->MouseUp(param);
        return;
    }
    if (kind != ButtonPress && kind != ButtonDoubleClick)
        return;

    // A double click comes in place of the second press: its button is held as well.
    if (knownPointer)
        m_buttonsHeld[pointerIndex] |= bit;
    RCPtr<LControl> target = m_captureControl;
    PointT<int32_t> local;
    if (target)
        local = ToControl(*target, point);
    else
        target = ControlAtPoint(point, local, true);
    if (!target || !bit)
        return;
    const bool doubleClick = kind == ButtonDoubleClick;
    const RCPtr<LMouseButtonParam> param =
        LMouseButtonParam::Create(button, local, modifiers, doubleClick ? 1 : 0, GetMouseButtons(), pointerIndex);
    if (doubleClick)
        m_doubleClickButtons |= bit;
    else
        m_doubleClickButtons &= ~bit;
    target->MouseDown(param);
}

void LRootWindow::MouseMove(const PointT<int32_t>& point, uint32_t modifiers, int32_t pointerIndex)
{
    IWindowOSServices* services = GetOSServices();
    if (!services || !services->IsActive())
        return;
    const RCPtr<LRootWindow> self(this);
    PointT<int32_t> local;
    // The hover rule keeps the hover on the capture control, or none, while there is one.
    RCPtr<LControl> target = ControlAtPoint(point, local, true);
    if (const RCPtr<LControl> capture = m_captureControl) {
        target = capture;
        local = ToControl(*capture, point);
    }
    if (target)
        target->MouseMove(LPointWithModifiersParam::Create(local, modifiers, pointerIndex));
}

void LRootWindow::MouseWheel(const PointT<int32_t>& point, uint32_t modifiers, int32_t direction)
{
    IWindowOSServices* services = GetOSServices();
    if (!services || !services->IsActive())
        return;
    const RCPtr<LRootWindow> self(this);
    if (const RCPtr<LControl> owner = m_tooltipOwner)
        owner->ShowTooltip(false);
    RCPtr<LControl> target = m_captureControl;
    if (!target) {
        PointT<int32_t> local;
        target = ControlAtPoint(point, local, true);
    }
    if (!target)
        return;
    // The point stays in client pixels: the controls pass the wheel on to others.
    const RCPtr<LMouseWheelParam> param = LMouseWheelParam::Create(point, modifiers, direction);
    const bool vertical = direction == 0 || direction == 1;
    const auto send = [&](LControl& control) {
        return vertical ? control.MouseWheel(param) : control.MouseHWheel(param);
    };
    if (send(*target) == 1)
        if (const RCPtr<LControl> focus = m_focusControl)
            send(*focus);
}

} // namespace VQ
