#include "vqframework/controls/ToolTip.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>

namespace VQ {

namespace {

constexpr uint32_t ToolTipShowDelayMs = 500;
constexpr uint32_t ToolTipHideDelayMs = 5000;
// A tooltip asked for this soon after another went shows at once, as the pointer passes along a row.
constexpr uint32_t ToolTipHandOverMs = 50;
constexpr int32_t ToolTipPointerGap = 20;
constexpr int32_t ToolTipWindowMargin = 8;
// A window narrower than the margin still leaves a positive maximum: 0 would mean no maximum at all.
constexpr int32_t ToolTipNarrowestMaximum = 1;

// When the last tooltip that was on screen went, on the application's millisecond clock; shared by
// every tooltip of the process, all of them on the UI thread.
uint32_t g_lastToolTipHideTime = 0;
// Until a tooltip has gone from the screen, there is no hide time: a clock that starts near 0 would
// otherwise read as a hide just before.
bool g_toolTipHidden = false;

} // namespace

LToolTip::LToolTip(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LToolTip::~LToolTip() = default;

VQRESULT LToolTip::RegisterCreateFunctions(LControlFactory& factory)
{
    VQ_CHECK_RESULT(factory.RegisterControlCreateFunction(String(u"Framework.ToolTip"), &LControl::Create<LToolTip>));
    return S_OK;
}

VQRESULT LToolTip::Show()
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LRootWindow> window = GetRootWindow(); window && m_layout) {
        LayoutSizeSpec minimum;
        LayoutSizeSpec maximum;
        if (m_layout->GetSizeLimits(0, minimum, maximum) == S_OK) {
            const int64_t width = int64_t{window->GetClientSize().x} - ToolTipWindowMargin;
            maximum = LayoutSizeSpec{0, {}, 0, double(std::max<int64_t>(width, ToolTipNarrowestMaximum))};
            SetSizeLimits(0, minimum, maximum);
        }
    }
    const uint32_t now = GetApplicationTimeMs();
    // One idle request however often Show runs: Hide gives back one.
    const bool requestIdle = m_state == StateHidden;
    m_stateTime = now;
    if (g_toolTipHidden && now - g_lastToolTipHideTime < ToolTipHandOverMs) {
        m_state = StateShown;
        Place();
        SetVisible(true);
    } else {
        m_state = StateWaiting;
    }
    if (requestIdle)
        RequestTimedIdle();
    return S_OK;
}

VQRESULT LToolTip::Hide()
{
    // Held: the parent's close queue may end up with the last reference.
    const RCPtr<LControl> self(this);
    if (m_state != StateHidden) {
        m_state = StateHidden;
        ReleaseTimedIdle();
    }
    if (IsVisible(false)) {
        g_lastToolTipHideTime = GetApplicationTimeMs();
        g_toolTipHidden = true;
    }
    if (const RCPtr<LControl> parent = m_parent)
        parent->RemoveChildLater(self);
    return S_OK;
}

void LToolTip::Place()
{
    const RCPtr<LRootWindow> window = GetRootWindow();
    const RCPtr<LControl> parent = m_parent;
    if (!window || !parent || !m_layout)
        return;
    const PointT<int32_t> pointer = window->GetCursorPos();
    const PointT<int32_t> client = window->GetClientSize();
    const PointT<int32_t> size = PointT<double>{m_rect.width, m_rect.height}.Round();
    const PointT<double> parentPosition = parent->GetPositionInWindow();
    const PointT<double>& parentScroll = parent->GetScrollOffset();
    const PointT<int32_t> origin =
        PointT<double>{parentPosition.x - parentScroll.x, parentPosition.y - parentScroll.y}.Round();

    LayoutPositionSpec positions[2];
    LayoutSizeSpec sizes[2];
    for (int32_t axis = 0; axis < 2; ++axis) {
        LayoutPositionSpec unused;
        if (m_layout->GetPlacement(axis, unused, sizes[axis]) != S_OK)
            return;
        int64_t p = int64_t{pointer[axis]} + (axis == 1 ? ToolTipPointerGap : 0);
        if (p + size[axis] > client[axis])
            p = int64_t{client[axis]} - size[axis];
        if (p < 0)
            p = 0;
        // Measured from the parent's outer corner: the parent's client offset then plays no part.
        positions[axis] = LayoutPositionSpec{0, ReferenceParent, {}, 0, double(p - origin[axis]), false};
    }
    SetPlacementXY(positions[0], sizes[0], positions[1], sizes[1]);
}

VQRESULT LToolTip::OnCreated()
{
    SetVisible(false);
    return S_OK;
}

VQRESULT LToolTip::ApplyCreateParams()
{
    SetNotFocusable(true);
    // Near the window's bottom edge the tooltip is moved under the pointer; hovering it must not
    // count as leaving the control whose tooltip it is, or it would hide and come back.
    m_useParentTooltip = true;
    return S_OK;
}

bool LToolTip::IsTransparentAt(const PointT<int32_t>&)
{
    return false;
}

void LToolTip::OnIdle()
{
    const uint32_t now = GetApplicationTimeMs();
    if (m_state == StateWaiting && now - m_stateTime > ToolTipShowDelayMs) {
        m_state = StateShown;
        m_stateTime = now;
        Place();
        SetVisible(true);
    } else if (m_state == StateShown && now - m_stateTime > ToolTipHideDelayMs) {
        Hide();
    }
}

int32_t LToolTip::GetIdleDueMs()
{
    if (m_state == StateHidden)
        return -1;
    const uint32_t delay = m_state == StateWaiting ? ToolTipShowDelayMs : ToolTipHideDelayMs;
    // OnIdle acts once the delay is exceeded, a millisecond after it ends.
    const uint32_t elapsed = GetApplicationTimeMs() - m_stateTime;
    return elapsed > delay ? 0 : int32_t(delay + 1 - elapsed);
}

} // namespace VQ
