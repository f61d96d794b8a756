// Pointer input of a control: the root window's calls, the press, click and wheel hooks.
#include "vqframework/control/Control.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace VQ {

namespace {

// Single bits, tested against the root window's mask of held buttons.
constexpr int32_t ButtonLeft = 1;
constexpr int32_t ButtonMiddle = 2;
constexpr int32_t ButtonRight = 4;

// Only one button at a time; a combined value such as 3 is rejected.
bool IsButton(int32_t button)
{
    return button == ButtonLeft || button == ButtonMiddle || button == ButtonRight;
}

// The button's place in the left, middle, right order of the flags; -1 for none.
int32_t ButtonIndex(int32_t button)
{
    return button == ButtonLeft ? 0 : button == ButtonMiddle ? 1 : button == ButtonRight ? 2 : -1;
}

bool IsClippedByParent(const LControl& control)
{
    const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
    return !layout || layout->ClipToParent;
}

// Whether the control and all its ancestors clip to their parents.
bool ClipsAlongChain(const LControl& control)
{
    for (const LControl* c = &control; c; c = c->GetParent().Get())
        if (!IsClippedByParent(*c))
            return false;
    return true;
}

} // namespace

// The flag feeds the click test in MouseUp and the recomputed conditions.
VQRESULT LControl::MouseEnter()
{
    m_mouseOver = true;
    UpdateConditions();
    return S_OK;
}

VQRESULT LControl::MouseLeave()
{
    m_mouseOver = false;
    UpdateConditions();
    return S_OK;
}

VQRESULT LControl::MouseDown(const RCPtr<LMouseButtonParam>& param)
{
    if (!param || !IsButton(param->button))
        return E_INVALIDARG;
    // A control already holding the capture takes presses even after it was hidden or disabled;
    // otherwise 1 is returned and nothing runs.
    if (!m_captured && !(IsVisible(true) && IsEnabled(true)))
        return 1;
    // Held: hooks and receivers may drop the last other reference to the control.
    const RCPtr<LControl> self(this);

    // Focus is decided only on a press that starts a capture, not on presses of further buttons
    // while one is held.
    if (!m_captured) {
        // A press on a control that cannot hold the focus leaves the choice to its parent; the
        // search for a not-focusable ancestor stops at the nearest focus scope.
        bool parentDecides = m_notFocusable;
        if (!parentDecides && !m_focusScope) {
            for (const LControl* ancestor = m_parent.Get(); ancestor; ancestor = ancestor->m_parent.Get()) {
                if (ancestor->m_notFocusable) {
                    parentDecides = true;
                    break;
                }
                if (ancestor->m_focusScope)
                    break;
            }
        }
        // With parentDecides the parent is asked to focus on behalf of this control instead of
        // this control taking the focus itself.
        if (!parentDecides)
            SetFocus(true);
        else if (const RCPtr<LControl> parent = m_parent)
            parent->RequestFocus(self);
    }

    // IsButton has already limited the button, so the default case is the right button.
    switch (param->button) {
    case ButtonLeft:
        OnLeftDown(param);
        break;
    case ButtonMiddle:
        OnMiddleDown(param);
        break;
    default:
        OnRightDown(param);
        break;
    }
    Send(LNotification::Create(MouseDownName, param));
    // Only the first press records the capture and the press point; later presses while captured
    // leave them as they are.
    if (!m_captured)
        SetCapture(param->button, param->x, param->y);
    return S_OK;
}

// Returns 1 when hidden, disabled, already captured, outside a window, or when the button is not
// held in the window; button 0 captures without a press.
VQRESULT LControl::SetCapture(int32_t button, int32_t x, int32_t y)
{
    if (!(IsVisible(true) && IsEnabled(true)) || m_captured)
        return 1;
    // Outside a window no button can be held and no capture recorded.
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return 1;
    const RCPtr<LControl> self(this);

    if (button != 0) {
        if (!IsButton(button) || !(window->GetMouseButtons() & static_cast<uint32_t>(button)))
            return 1;
        // The press point is stored in the parent's space: the control's origin plus the local
        // offset.
        m_pressPoint = {m_rect.x + x, m_rect.y + y};
        m_dragOffset = {0, 0};
    }
    // Any kinetic motion or fling left from earlier stops with the new capture.
    for (KineticAxis& axis : m_kinetic) {
        axis.active = false;
        axis.fling = false;
    }
    m_captured = true;
    // Seeds the previous move time, so the first MouseMove measures from the capture.
    m_previousMoveTimeMs = GetApplicationTimeMs();
    m_flingVelocity = {0, 0};
    window->SetCaptureControl(self);

    // Button 0 sets no down flag, so it starts no press or drag.
    switch (button) {
    case ButtonLeft:
        m_leftDown = true;
        m_dragMode = DragModeNone;
        break;
    case ButtonMiddle:
        m_middleDown = true;
        break;
    case ButtonRight:
        m_rightDown = true;
        break;
    default:
        break;
    }
    UpdateConditions();

    // A receiver of the recomputation may have set the threshold to 0, or released the capture.
    if (m_dragThreshold == 0) {
        bool* const down[] = {&m_leftDown, &m_middleDown, &m_rightDown};
        bool* const drag[] = {&m_leftDrag, &m_middleDrag, &m_rightDrag};
        // ButtonIndex gives -1 for button 0, which skips the immediate drag.
        const int32_t index = ButtonIndex(button);
        if (index >= 0 && *down[index]) {
            *down[index] = false;
            *drag[index] = true;
            UpdateConditions();
            // The drag starts at the press offset, with no modifiers and pointer index 0.
            if (m_leftDrag && m_dragMode != DragModeNone)
                DragMove(LPointWithModifiersParam::Create({x, y}, 0, 0));
        }
    }
    return S_OK;
}

VQRESULT LControl::MouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    // Paired with the previous time stored at the end, so hooks can measure the interval between
    // moves.
    m_moveTimeMs = GetApplicationTimeMs();

    // Runs only while a button is pressed and not yet dragging, and not inside the move to the
    // press point.
    if (!m_pressPointMove && (m_leftDown || m_middleDown || m_rightDown)) {
        // The press point back in local space: it is taken off the current origin, so a control
        // that moved since the press sees the shifted point.
        const PointT<int32_t> press = PointT<double>{m_pressPoint.x - m_rect.x, m_pressPoint.y - m_rect.y}.Round();
        // The larger of the two axis distances: press (10, 10) and move (13, 16) give 6, which
        // crosses a threshold of 5.
        const int64_t distance =
            std::max(std::abs(int64_t{param->x} - press.x), std::abs(int64_t{param->y} - press.y));
        if (distance >= m_dragThreshold) {
            // The move to the press point sees the same down flags; with a threshold of 0 it would
            // cross the threshold again itself, so it skips this test.
            {
                const Platform::ScopedValue pressPointMove(m_pressPointMove, true);
                // Hooks and receivers see the pointer at the press point before the drag flags are
                // set.
                MouseMove(LPointWithModifiersParam::Create(press, param->modifiers, param->pointerIndex));
            }
            // One drag only: left over middle over right, and every down flag is cleared after.
            if (m_leftDown)
                m_leftDrag = true;
            else if (m_middleDown)
                m_middleDrag = true;
            else if (m_rightDown)
                m_rightDrag = true;
            m_leftDown = m_middleDown = m_rightDown = false;
            UpdateConditions();
        }
    }

    OnMouseMove(param);
    Send(LNotification::Create(MouseMoveName, param));
    // Content is moved only in a left drag that has a drag mode.
    if (m_leftDrag && m_dragMode != DragModeNone)
        DragMove(param);
    m_previousMoveTimeMs = m_moveTimeMs;
    return S_OK;
}

VQRESULT LControl::MouseUp(const RCPtr<LMouseButtonParam>& param)
{
    if (!param || !IsButton(param->button))
        return E_INVALIDARG;
    // A captured control hears its release even when it was disabled or hidden meanwhile.
    if (!m_captured && !(IsVisible(true) && IsEnabled(true)))
        return 1;
    const RCPtr<LControl> self(this);

    // A click needs the pointer still over the control, and either a press that never crossed the
    // threshold or a drag with no drag mode.
    bool click = false;
    switch (param->button) {
    case ButtonLeft:
        OnLeftUp(param);
        click = m_mouseOver && (m_leftDown || (m_leftDrag && m_dragMode == DragModeNone));
        // The release time is kept for content drags only.
        if (m_leftDrag && m_dragMode == DragModeContent)
            m_releaseTimeMs = GetApplicationTimeMs();
        break;
    case ButtonMiddle:
        OnMiddleUp(param);
        click = m_mouseOver && (m_middleDown || (m_middleDrag && m_dragMode == DragModeNone));
        break;
    default:
        OnRightUp(param);
        click = m_mouseOver && (m_rightDown || (m_rightDrag && m_dragMode == DragModeNone));
        break;
    }
    Send(LNotification::Create(MouseUpName, param));
    // With no button held the whole capture ends.
    if (m_captured && param->buttonsHeld == 0) {
        ReleaseCapture();
    } else if (m_captured) {
        // The capture stays for the buttons still held; this one's press or drag is over.
        bool* const down[] = {&m_leftDown, &m_middleDown, &m_rightDown};
        bool* const drag[] = {&m_leftDrag, &m_middleDrag, &m_rightDrag};
        // IsButton has been checked, so the index is 0, 1 or 2.
        const int32_t index = ButtonIndex(param->button);
        if (*down[index] || *drag[index]) {
            *down[index] = *drag[index] = false;
            UpdateConditions();
        }
    }
    // The click runs after the capture is released or narrowed, so click handlers see the control
    // no longer pressed.
    if (click && m_layout && m_layout->IsEnabled && (!m_parent || m_parent->IsEnabled(true)))
        OnClick(param);
    return S_OK;
}

VQRESULT LControl::ReleaseCapture()
{
    // Returns 1 when there is no capture to release.
    if (!m_captured)
        return 1;
    const RCPtr<LControl> self(this);
    // Every flag is cleared before the window is told, so its answer is what is returned.
    m_captured = false;
    m_leftDown = m_middleDown = m_rightDown = false;
    m_leftDrag = m_middleDrag = m_rightDrag = false;
    VQRESULT result = S_OK;
    if (const RCPtr<LRootWindow> window = GetRootWindow())
        result = window->ClearCaptureControl();
    UpdateConditions();
    return result;
}

VQRESULT LControl::SetDragThreshold(int32_t pixels)
{
    // Zero is allowed: a capture then turns its press into a drag at once.
    if (pixels < 0)
        return E_INVALIDARG;
    m_dragThreshold = pixels;
    return S_OK;
}

// Both wheels take the same route; the direction field picks the hook.
VQRESULT LControl::MouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    return RouteWheel(param);
}

VQRESULT LControl::MouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    return RouteWheel(param);
}

// Returns -1 for no parameter; directions 0 and 1 are vertical, any other horizontal.
VQRESULT LControl::RouteWheel(const RCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return -1;
    const bool vertical = param->direction == 0 || param->direction == 1;
    RCPtr<LControl> receiver(this);
    RCPtrArray<LControl> tried;
    // 1 means not handled, and the walk goes on while the hooks return it.
    VQRESULT result = 1;

    // Clears the exclusion flags again even when the search throws.
    struct Exclusion {
        explicit Exclusion(const RCPtrArray<LControl>& controls) : controls(controls) { Set(true); }
        ~Exclusion() { Set(false); }
        void Set(bool excluded)
        {
            for (uint32_t i = 0; i < controls.GetCount(); ++i)
                controls.GetAt(i)->m_hitTestExcluded = excluded;
        }
        const RCPtrArray<LControl>& controls;
    };

    while (receiver) {
        result = vertical ? receiver->OnMouseWheel(param) : receiver->OnMouseHWheel(param);
        // The first hook that returns anything other than 1 ends the walk with its result.
        if (result != 1)
            return result;
        // A control that clips all the way up can only lie within its parent, so the parent is
        // next.
        if (ClipsAlongChain(*receiver)) {
            receiver = RCPtr<LControl>(receiver->m_parent);
            continue;
        }
        // A control that may lie outside its parent passes the wheel to whatever else is under the
        // pointer, never back to one that had it.
        tried.Add(receiver);
        RCPtr<LControl> found;
        if (const RCPtr<LRootWindow> window = receiver->GetRootWindow()) {
            const Exclusion exclusion(tried);
            PointT<int32_t> localPoint;
            found = window->ControlAtPoint({param->x, param->y}, localPoint, true);
        }
        // A control already tried, or none found, ends the walk.
        receiver = found && tried.Find(found) < 0 ? found : RCPtr<LControl>();
    }
    // 1 when no control took the wheel.
    return result;
}

// The press, release and move hooks do nothing here.
void LControl::OnLeftDown(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnLeftUp(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleDown(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleUp(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnRightDown(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnRightUp(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnMouseMove(const RCPtr<LPointWithModifiersParam>&) {}

// 1 here means not handled, so RouteWheel passes the wheel on.
VQRESULT LControl::OnMouseWheel(const RCPtr<LMouseWheelParam>&)
{
    return 1;
}

VQRESULT LControl::OnMouseHWheel(const RCPtr<LMouseWheelParam>&)
{
    return 1;
}

VQRESULT LControl::OnClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    // A button outside the three gives E_INVALIDARG.
    switch (param->button) {
    case ButtonLeft:
        return LeftClick(param);
    case ButtonMiddle:
        return MiddleClick(param);
    case ButtonRight:
        return RightClick(param);
    default:
        return E_INVALIDARG;
    }
}

VQRESULT LControl::LeftClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    // Held: the action hook and receivers may drop the last other reference to the control.
    const RCPtr<LControl> self(this);
    // The action runs before the notification is sent.
    LeftClickAction(param);
    Send(LNotification::Create(LeftClickName, param));
    return S_OK;
}

VQRESULT LControl::MiddleClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    MiddleClickAction(param);
    Send(LNotification::Create(MiddleClickName, param));
    return S_OK;
}

VQRESULT LControl::RightClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    // The menu is read only after the action and the notification, so either may change it.
    RightClickAction(param);
    Send(LNotification::Create(RightClickName, param));
    // A copy: PrepareContextMenu may give the control another menu.
    if (const RCPtr<LMenuDescriptor> menu = GetContextMenu())
        ShowContextMenu(menu);
    return S_OK;
}

void LControl::LeftClickAction(const RCPtr<LMouseButtonParam>&) {}
void LControl::MiddleClickAction(const RCPtr<LMouseButtonParam>&) {}
void LControl::RightClickAction(const RCPtr<LMouseButtonParam>&) {}

} // namespace VQ
