// The scroll view: content extent, bar need and layout, bar ranges in pixels or lines, and the two-way
// link between the bars' values and the scroll offset.
#include "vqframework/control/ScrollView.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/control/ControlTreeNotificationNames.h"

#include <algorithm>
#include <cmath>

namespace VQ {

namespace {

// Differences below a double's epsilon are noise of the layout arithmetic.
constexpr double ExtentTolerance = 2.220446049250313e-15;
// Relative rounding slack for bar values in whole lines.
constexpr double LineSlack = 1e-9;
// Stands for "no limit": the scroll range of an axis whose extent is not positive, and the clamp
// bounds that keep an automatic extent finite.
constexpr double Unbounded = CoordinateLimits<double>::Maximum;
// Bit masks tested against the conditions of OnConditionsChanged and the modifiers of a wheel
// event; the two wheel values are compared with the event's direction.
constexpr uint32_t LeftDragCondition = 0x80;
constexpr uint32_t ModifierShift = 0x8;
constexpr uint32_t ModifierAlt = 0x40;
constexpr int32_t WheelUp = 1;
constexpr int32_t WheelRight = 3;

// Leading and trailing blanks and letter case are ignored, so " TRUE " counts as true and anything
// else as false.
bool IsTrue(const LControl::String& value)
{
    return value.Trim().ToLower() == LControl::String(u"true");
}

// Shown: visible by its layout and with an area.
bool IsShown(const RCPtr<LControl>& control)
{
    return control && control->IsVisible(false);
}

// Axis 0 picks the width; any other value picks the height.
double Extent(const RectT<double>& rect, int32_t axis)
{
    return axis == 0 ? rect.width : rect.height;
}

} // namespace

LScrollView::LScrollView(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LScrollView::~LScrollView() = default;

// Null when the axis has no bar or the bar does not implement IScrollBarControl. A non-null result
// therefore also means BarControl(axis) is non-null.
IScrollBarControl* LScrollView::BarOf(int32_t axis) const
{
    const RCPtr<LControl>& bar = BarControl(axis);
    return bar ? dynamic_cast<IScrollBarControl*>(bar.Get()) : nullptr;
}

// Content size ------------------------------------------------------------------------------------------

VQRESULT LScrollView::SetClientExtent(double width, double height)
{
    // Checked first, so a NaN or infinite value is rejected and leaves the stored extent
    // untouched.
    if (!std::isfinite(width) || !std::isfinite(height))
        return E_INVALIDARG;
    if (std::fabs(width - m_clientExtent.x) < ExtentTolerance && std::fabs(height - m_clientExtent.y) < ExtentTolerance)
        return S_FALSE;
    // Holds a reference to the view while RefreshScrollBars and the notification run handlers that
    // could otherwise release it.
    const RCPtr<LControl> self(this);
    m_clientExtent = {width, height};
    RefreshScrollBars();
    Send(LNotification::Create(ClientExtentChangeName));
    return S_OK;
}

VQRESULT LScrollView::SetAutoClientExtent(int32_t mode, int32_t marginX, int32_t marginY)
{
    m_autoExtentMode = mode;
    m_autoExtentMargin[0] = marginX;
    m_autoExtentMargin[1] = marginY;
    UpdateAutoClientExtent();
    return S_OK;
}

VQRESULT LScrollView::UpdateAutoClientExtent()
{
    if (m_autoExtentMode == AutoExtentNone)
        return S_FALSE;
    // Clamping keeps each sum finite, so SetClientExtent never rejects it with E_INVALIDARG. Only
    // the axes named by the mode change; the other keeps its stored value.
    const PointT<double> children = ChildrenExtent();
    const double width = std::clamp(children.x + m_autoExtentMargin[0], -Unbounded, Unbounded);
    const double height = std::clamp(children.y + m_autoExtentMargin[1], -Unbounded, Unbounded);
    switch (m_autoExtentMode) {
    case AutoExtentX:
        return SetClientExtent(width, m_clientExtent.y);
    case AutoExtentY:
        return SetClientExtent(m_clientExtent.x, height);
    case AutoExtentBoth:
        return SetClientExtent(width, height);
    default:
        return S_OK;
    }
}

PointT<double> LScrollView::ChildrenExtent()
{
    PointT<double> extent;
    // Visits every child from the last inserted back to the first; the maxima do not depend on
    // that order. With no children the result is (0, 0). A child without a layout counts on both
    // axes.
    for (uint32_t i = m_children.GetCount(); i-- > 0;) {
        const RCPtr<LControl>& child = m_children.GetAt(i, ChildControlList::OrderInsertion);
        const RCPtr<LLayoutDescriptor>& layout = child->GetLayout();
        const RectT<double> rect = child->GetRect().Round().ToDouble();
        if (!(layout && layout->XIsDocked))
            extent.x = std::max(extent.x, rect.x + rect.width);
        if (!(layout && layout->YIsDocked))
            extent.y = std::max(extent.y, rect.y + rect.height);
    }
    return extent;
}

// Geometry ------------------------------------------------------------------------------------------------

RectT<double> LScrollView::GetViewRect()
{
    const RectT<double> client = GetLookClientRect(-1);
    double width = client.width;
    double height = client.height;
    // With a corner, its size is what each shown bar takes from the client area, not the bar's own
    // rectangle. Each result is held at 0, so a tiny client never gives a negative view.
    if (IsShown(m_vBar))
        width -= m_corner ? m_corner->GetRect().width : m_vBar->GetRect().width;
    if (IsShown(m_hBar))
        height -= m_corner ? m_corner->GetRect().height : m_hBar->GetRect().height;
    return {0, 0, std::max(width, 0.0), std::max(height, 0.0)};
}

RectT<double> LScrollView::GetScrollRange(const RCPtr<LControl>&)
{
    const RectT<double> view = GetViewRect();
    // Example: an extent of 800 and a view of 200 give a range of 600; an extent of 150 gives 0;
    // an extent of 0 gives Unbounded.
    const auto range = [](double extent, double viewSize) {
        return extent > 0 ? std::max(extent - viewSize, 0.0) : Unbounded;
    };
    return {0, 0, range(m_clientExtent.x, view.width), range(m_clientExtent.y, view.height)};
}

PointT<double> LScrollView::GetBarsRect()
{
    if (m_corner)
        return {m_corner->GetRect().width, m_corner->GetRect().height};
    return {m_vBar ? m_vBar->GetRect().width : 0.0, m_hBar ? m_hBar->GetRect().height : 0.0};
}

PointT<double> LScrollView::GetMaxSize()
{
    PointT<double> size = LControl::GetMaxSize();
    if (!m_layout)
        return size;
    const PointT<double> children = ChildrenExtent();
    // Only an axis whose maximum is named is replaced; the other keeps the base class's maximum.
    if (m_layout->XMaxSize.named)
        size.x = children.x;
    if (m_layout->YMaxSize.named)
        size.y = children.y;
    return size;
}

RectT<double> LScrollView::GetVisibleRect()
{
    const RectT<double> client = GetLookClientRect(-1);
    // Example: a client 100 wide, a minimum of 300 and an offset of 500 give a width of 300 and an
    // origin of 500 - 100 = 400, widening the area evenly on both sides. The size is then cut to
    // the children's extent beyond the origin, but never below 1.
    const PointT<double> size{std::max(client.width, m_minimumVisibleSize.x),
                              std::max(client.height, m_minimumVisibleSize.y)};
    const PointT<double> origin{std::max(m_scrollOffset.x - (size.x - client.width) / 2, 0.0),
                                std::max(m_scrollOffset.y - (size.y - client.height) / 2, 0.0)};
    const PointT<double> children = ChildrenExtent();
    return {origin.x, origin.y, std::max(std::min(size.x, children.x - origin.x), 1.0),
            std::max(std::min(size.y, children.y - origin.y), 1.0)};
}

RectT<double> LScrollView::GetClientRect()
{
    // Raised while the base class works out the client rect and lowered only in CheckClientSize.
    // In between, InvalidateChildInCache skips its extent and bar work.
    m_computingClientRect = true;
    return LControl::GetClientRect();
}

void LScrollView::CheckClientSize()
{
    LControl::CheckClientSize();
    m_computingClientRect = false;
    // After the size check the children may have moved, so the extent and the bars are brought up
    // to date, in that order.
    UpdateAutoClientExtent();
    LayoutScrollBars();
}

// Bars ----------------------------------------------------------------------------------------------------

void LScrollView::RefreshScrollBars()
{
    // The base keeps no image of its content; a derived view that does marks it for a full redraw.
    LayoutScrollBars();
}

void LScrollView::OnViewRectChanged() {}

void LScrollView::OnScrollBarShown(int32_t) {}

VQRESULT LScrollView::HookScrollBars()
{
    // Thicknesses come from the corner's layout first. A bar's current rectangle supplies any that
    // are still 0.
    m_vBarWidth = 0;
    m_hBarHeight = 0;
    if (m_corner) {
        // The skin's sizes: the corner's own layout is rewritten whenever a bar is shown or hidden.
        const RCPtr<LControlDescriptor>& descriptor = m_corner->GetControlDescriptor();
        const RCPtr<LLayoutDescriptor>& layout =
            descriptor && descriptor->GetLayout() ? descriptor->GetLayout() : m_corner->GetLayout();
        if (layout) {
            m_vBarWidth = layout->XSize.abs;
            m_hBarHeight = layout->YSize.abs;
        }
    }
    for (const int32_t axis : {AxisHorizontal, AxisVertical}) {
        const RCPtr<LControl> bar = BarControl(axis);
        if (!bar)
            continue;
        // Registered only before the view is created, so the rebuild through CreateFromDescriptor
        // does not register the same bar twice. Initialize enables the handler before calling
        // this.
        if (!m_created && m_viewHandler.IsEnabled())
            m_viewHandler->RegisterHandler(&LScrollView::OnScrollBarValueChange, bar, ValueChangeName, 0);
        double& thickness = axis == AxisVertical ? m_vBarWidth : m_hBarHeight;
        if (thickness == 0)
            thickness = axis == AxisVertical ? bar->GetRect().width : bar->GetRect().height;
    }
    LayoutScrollBars();
    return S_OK;
}

VQRESULT LScrollView::LayoutScrollBars()
{
    // Showing a bar changes layouts, and the notifications that causes can lead back here. The
    // guard turns that re-entry into an S_FALSE no-op. ScopedValue restores the flag however the
    // method is left.
    if (m_layingOutBars)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const Platform::ScopedValue layingOut(m_layingOutBars, true);

    const double vThickness = m_corner ? m_corner->GetRect().width : m_vBar ? m_vBar->GetRect().width : 0.0;
    const double hThickness = m_corner ? m_corner->GetRect().height : m_hBar ? m_hBar->GetRect().height : 0.0;
    const RectT<double> view = GetViewRect();
    // The bar thickness is added back when a bar currently takes space, giving the size the view
    // would have with no bar on that side.
    const double fullWidth = view.width + (vThickness > 0 ? m_vBarWidth : 0.0);
    const double fullHeight = view.height + (hThickness > 0 ? m_hBarHeight : 0.0);

    UpdateAutoClientExtent();

    // Vertical is decided first on the full height. Horizontal then allows for a vertical bar. If
    // only horizontal is needed, vertical is checked again on the height that bar leaves. Example:
    // a full height of 300, a horizontal bar of 16 and a content height of 290 give no vertical
    // bar at first (300 > 290) but one after (284 < 290).
    bool needsVertical = fullHeight < m_clientExtent.y;
    const bool needsHorizontal = fullWidth - (needsVertical ? m_vBarWidth : 0.0) < m_clientExtent.x;
    if (needsHorizontal && !needsVertical)
        needsVertical = fullHeight - m_hBarHeight < m_clientExtent.y;

    ShowScrollBar(AxisVertical, needsVertical);
    ShowScrollBar(AxisHorizontal, needsHorizontal);
    UpdateScrollBars();

    // Compares each bar's visibility now with whether it took space before the change, and calls
    // the hook only for a bar that was shown or hidden.
    if (m_vBar && IsShown(m_vBar) != (vThickness > 0))
        OnScrollBarShown(AxisVertical);
    if (m_hBar && IsShown(m_hBar) != (hThickness > 0))
        OnScrollBarShown(AxisHorizontal);
    // The view is read again after the bars change; only a different view rect calls the hook.
    if (!(GetViewRect() == view))
        OnViewRectChanged();

    // The extent is computed once more after the bars' show and hide, in case the layout moved the
    // children.
    UpdateAutoClientExtent();
    return S_OK;
}

void LScrollView::ShowScrollBar(int32_t axis, bool show)
{
    const RCPtr<LControl> bar = BarControl(axis);
    if (!bar)
        return;
    const double thickness = show ? (axis == AxisVertical ? m_vBarWidth : m_hBarHeight) : 0.0;
    // Without a corner, a bar is hidden by giving it no thickness and shown by giving it its
    // stored thickness. Nothing is rewritten when its shown state already matches.
    if (!m_corner) {
        if (IsShown(bar) != show)
            SetCrossThickness(bar, axis, thickness);
        return;
    }
    // The corner holds the bars' thickness, whatever the bar's own visibility: a bar the skin starts
    // hidden must leave no thickness there, and must show itself once it is needed.
    const RectT<double>& corner = m_corner->GetRect();
    if ((axis == AxisVertical ? corner.width : corner.height) != thickness)
        SetCrossThickness(m_corner, axis, thickness);
    if (bar->GetLayout() && bar->GetLayout()->IsVisible != show)
        bar->SetVisible(show);
}

void LScrollView::SetCrossThickness(const RCPtr<LControl>& target, int32_t axis, double thickness)
{
    if (!target->GetLayout())
        return;
    // A vertical bar's thickness is its width (axis 0), a horizontal bar's is its height (axis 1).
    // A target without a layout, or whose placement cannot be read, is left unchanged.
    const int32_t crossAxis = axis == AxisVertical ? 0 : 1;
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    if (target->GetLayout()->GetPlacement(crossAxis, position, size) != S_OK)
        return;
    // Keeps the existing position and sets an absolute size of its own.
    size.kind = ReferenceSelf;
    size.abs = thickness;
    target->SetPlacement(crossAxis, position, size);
}

void LScrollView::UpdateScrollBars()
{
    const RCPtr<LControl> self(this);
    for (const int32_t axis : {AxisHorizontal, AxisVertical}) {
        const RCPtr<LControl> bar = BarControl(axis);
        IScrollBarControl* steps = BarOf(axis);
        // An axis is skipped when its bar lacks the scroll-bar interface or has no parent.
        if (!steps || !bar->GetParent())
            continue;
        const double viewSize = Extent(GetViewRect(), axis);
        const double extent = m_clientExtent[axis];

        if (!InLineMode(axis)) {
            float thumb = 1.0f;
            float page = 1.0f;
            // Example: a view of 200 over an extent of 800 gives a thumb of 0.25, a page of 200 /
            // 600 ≈ 0.333, a line of 0.0333 and a range of 600. Content that fits keeps a full
            // thumb and page.
            if (viewSize < extent) {
                thumb = static_cast<float>(viewSize / extent);
                page = std::clamp(static_cast<float>(viewSize / (extent - viewSize)), 0.0f, 1.0f);
            }
            // Content that fits gives an empty range rather than a negative one, which would map the
            // bar's value to negative offsets.
            const double range = std::max(extent - viewSize, 0.0);
            bar->SetRange(0, range, 0);
            steps->SetThumbSize(thumb);
            steps->SetPageStep(page);
            steps->SetLineStep(page / 10.0);
            steps->LayoutThumb();
            // The bar's value is treated as a fraction of the range, so a value of 0.5 over a
            // range of 600 asks for an offset of 300. The offset changes only when that differs
            // from the current one.
            const double offset = std::max(std::round(range * bar->GetValue()), 0.0);
            if (offset != m_scrollOffset[axis]) {
                PointT<double> next = m_scrollOffset;
                next[axis] = offset;
                SetScrollOffset(next);
            }
            continue;
        }

        // Example: an extent of 170, a line size of 10 and a view of 30 give 17 lines with 3
        // visible. That makes a line step of 1/14, a page of 3/14, a thumb of 3/17 and a maximum
        // of 14 lines.
        const double lineSize = m_lineSize[axis];
        const double lines = std::trunc(extent / lineSize);
        const double visible = std::trunc(viewSize / lineSize);
        const double lineStep = visible < lines ? 1.0 / (lines - visible) : 1.0;
        steps->SetLineStep(lineStep);
        steps->SetPageStep(std::min(visible * lineStep, 1.0));
        steps->SetThumbSize(visible < lines ? visible / lines : 1.0);
        steps->LayoutThumb();
        // The value is read in the old range's units before the range is reset, then held at the
        // new maximum and written back.
        const double value = bar->NormalizedToValue(bar->GetValue());
        const double maximum = std::max(lines - visible, 0.0);
        bar->SetRange(0, maximum, 0);
        bar->SetValue(bar->ValueToNormalized(std::min(value, maximum)));
    }
}

VQRESULT LScrollView::OnScrollBarValueChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    // The sender is matched to a bar by pointer. A notification from anything else is ignored with
    // S_FALSE.
    int32_t axis = -1;
    if (m_vBar && sender.Get() == static_cast<LNotificationDistributor*>(m_vBar.Get()))
        axis = AxisVertical;
    else if (m_hBar && sender.Get() == static_cast<LNotificationDistributor*>(m_hBar.Get()))
        axis = AxisHorizontal;
    if (axis < 0)
        return S_FALSE;
    const RCPtr<LControl> bar = BarControl(axis);
    const double value = bar->NormalizedToValue(bar->GetValue());
    PointT<double> offset = m_scrollOffset;
    // A page of three lines in a range of 17 is 3/17 of it, which times 17 comes back as 2.9999…:
    // whole lines get a little slack before the fraction is cut off.
    offset[axis] =
        InLineMode(axis) ? std::trunc(value + LineSlack * std::max(1.0, std::abs(value))) * m_lineSize[axis] : std::round(value);
    SetScrollOffset(offset);
    return S_FALSE;
}

// Overrides --------------------------------------------------------------------------------------------------

VQRESULT LScrollView::Initialize()
{
    const VQRESULT result = LControl::Initialize();
    if (result < 0)
        return result;
    // Enabled before HookScrollBars so that it registers the bars' value-change handler. The
    // corner may be any child named "corner"; a bar counts only if it implements the scroll-bar
    // interface.
    m_viewHandler.Enable();
    m_corner = FindChild(String(u"corner"));
    const auto scrollBar = [this](const char16_t* name) {
        const RCPtr<LControl>& child = FindChild(String(name));
        return child && dynamic_cast<IScrollBarControl*>(child.Get()) ? child : RCPtr<LControl>();
    };
    m_hBar = scrollBar(u"hBar");
    m_vBar = scrollBar(u"vBar");
    return HookScrollBars();
}

VQRESULT LScrollView::ApplyCreateParams()
{
    const VQRESULT result = LControl::ApplyCreateParams();
    // Without create parameters, the auto-extent settings stay as they were. The base class's
    // result is returned either way.
    const RCPtr<LStringTable>& params = m_descriptor ? m_descriptor->GetCreateParams() : RCPtr<LStringTable>::Null;
    if (params) {
        String value;
        int32_t mode = AutoExtentNone;
        // Both parameters true combine to 1 | 2 = 3, which is AutoExtentBoth. Either setting
        // clears the margins to 0.
        if (params->GetString(u"AUTO_CLIENT_EXTENT_X", value) && IsTrue(value))
            mode |= AutoExtentX;
        if (params->GetString(u"AUTO_CLIENT_EXTENT_Y", value) && IsTrue(value))
            mode |= AutoExtentY;
        m_autoExtentMode = mode;
        m_autoExtentMargin[0] = 0;
        m_autoExtentMargin[1] = 0;
        UpdateAutoClientExtent();
    }
    return result;
}

VQRESULT LScrollView::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // First creation goes straight to the base class; the extra steps below apply only to a
    // rebuild.
    if (!m_created)
        return LControl::CreateFromDescriptor(descriptor);
    const RCPtr<LControl> self(this);
    // The rebuild moves children about; the extent follows once, at the end.
    const int32_t mode = m_autoExtentMode;
    m_autoExtentMode = AutoExtentNone;
    VQRESULT result = S_OK;
    try {
        result = LControl::CreateFromDescriptor(descriptor);
    } catch (...) {
        // The mode is restored before the exception goes on, so a failed rebuild does not leave
        // the view with auto-extent switched off.
        m_autoExtentMode = mode;
        throw;
    }
    // After the rebuild, the bars are hooked again and the extent is computed once with the
    // restored mode. The bars and the client size follow.
    HookScrollBars();
    m_autoExtentMode = mode;
    UpdateAutoClientExtent();
    LayoutScrollBars();
    CheckClientSize();
    return result;
}

PointT<double> LScrollView::SetScrollOffset(const PointT<double>& offset)
{
    // While the offset changes, InvalidateChildInCache does no bar or extent work.
    const Platform::ScopedValue setting(m_settingScrollOffset, true);
    return LControl::SetScrollOffset(offset);
}

void LScrollView::ScrollOffscreenCache(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    const RectT<double> view = GetViewRect();
    for (const int32_t axis : {AxisHorizontal, AxisVertical}) {
        const RCPtr<LControl> bar = BarControl(axis);
        if (!bar)
            continue;
        double range = std::max(m_clientExtent[axis] - Extent(view, axis), 0.0);
        double position = newOffset[axis];
        if (InLineMode(axis)) {
            // The bar runs over whole lines there (UpdateScrollBars), not pixels.
            const double lineSize = m_lineSize[axis];
            range = std::max(std::trunc(m_clientExtent[axis] / lineSize) - std::trunc(Extent(view, axis) / lineSize), 0.0);
            position = newOffset[axis] / lineSize;
        }
        const double value = range > 0 ? std::min(position / range, 1.0) : 0.0;
        // With the handler registered, its notification is held off while the value is set, so
        // OnScrollBarValueChange does not call SetScrollOffset again from inside this scroll.
        if (m_viewHandler.HasHandler(bar, ValueChangeName)) {
            const CAutoNotificationDisabler<LScrollView> quiet(m_viewHandler.Get(), bar, ValueChangeName);
            bar->SetValue(value);
        } else {
            bar->SetValue(value);
        }
    }
    LControl::ScrollOffscreenCache(oldOffset, newOffset);
}

void LScrollView::InvalidateChildInCache(const RCPtr<LControl>& child)
{
    // Skipped while a bar layout, an offset change or a client-rect computation is running. A
    // child docked on both axes lays the bars out again; any other child only updates the extent.
    if (!m_layingOutBars && !m_settingScrollOffset && !m_computingClientRect) {
        const RCPtr<LLayoutDescriptor>& layout = child ? child->GetLayout() : RCPtr<LLayoutDescriptor>::Null;
        if (layout && layout->XIsDocked && layout->YIsDocked)
            LayoutScrollBars();
        else
            UpdateAutoClientExtent();
    }
    LControl::InvalidateChildInCache(child);
}

void LScrollView::OnChildRemoved(const RCPtr<LControl>& child, int32_t index)
{
    LControl::OnChildRemoved(child, index);
    // Only a view attached to a root window recomputes its extent after a removal.
    if (GetRootWindow())
        UpdateAutoClientExtent();
}

void LScrollView::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    // Content dragging starts on the rising edge only, when the condition bit is set now and was
    // not set before.
    if (m_dragScroll && param && (param->currentConditions & LeftDragCondition) &&
        !(param->previousConditions & LeftDragCondition))
        SetDragMode(DragModeContent, 1);
}

VQRESULT LScrollView::StepBar(int32_t axis, const LMouseWheelParam& param, bool negative)
{
    const RCPtr<LControl> bar = BarControl(axis);
    IScrollBarControl* steps = BarOf(axis);
    if (!steps)
        return S_FALSE;
    // The step is a fraction of the bar's range, a page with Shift and a line otherwise. It is
    // added to the bar's value as it stands, with no clamping here.
    const double step = (param.modifiers & ModifierShift) ? steps->GetPageStep() : steps->GetLineStep();
    bar->SetValue(bar->GetValue() + (negative ? -step : step));
    return S_OK;
}

VQRESULT LScrollView::OnMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    const bool vertical = IsShown(m_vBar);
    const bool horizontal = IsShown(m_hBar);
    if (!param || (!vertical && !horizontal))
        return S_FALSE;
    // The vertical bar is preferred. Alt moves the wheel to the horizontal bar only when both bars
    // are shown. A wheel up steps back, towards the start.
    int32_t axis = vertical ? AxisVertical : AxisHorizontal;
    if (vertical && horizontal && (param->modifiers & ModifierAlt))
        axis = AxisHorizontal;
    return StepBar(axis, *param, param->direction == WheelUp);
}

VQRESULT LScrollView::OnMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    const bool vertical = IsShown(m_vBar);
    const bool horizontal = IsShown(m_hBar);
    if (!param || (!vertical && !horizontal))
        return S_FALSE;
    // A tilt to the right scrolls towards the end, one to the left back.
    return StepBar(horizontal ? AxisHorizontal : AxisVertical, *param, param->direction != WheelRight);
}

// Both are forwarded to the handler object, which holds the view's registrations.
void LScrollView::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_viewHandler.Receive(sender, notification);
}

VQRESULT LScrollView::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_viewHandler.Unregister(distributor, id);
}

} // namespace VQ
