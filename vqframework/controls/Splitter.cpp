#include "vqframework/controls/Splitter.h"

#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VQ {

namespace {

constexpr uint32_t SplitterMouseOverBit = 0x4;
constexpr uint32_t SplitterCapturedBit = 0x8;
constexpr uint32_t SplitterLeftDragBit = 0x80;
// Sizes closer than this count as equal.
constexpr double SplitterSizeEpsilon = 2.220446049250313e-15;
// Drag flags of SetDragMode: the axes the bar follows the pointer on.
constexpr int32_t SplitterDragAlongX = 1;
constexpr int32_t SplitterDragAlongY = 2;

enum SplitterLook : int32_t {
    SplitterLookNormal = 0,
    SplitterLookHover = 1,
    SplitterLookDragged = 2,
    SplitterLookFocusOffset = 3,
    SplitterLookDisabled = 6,
};

double SplitterStart(const RectT<double>& rect, int32_t axis)
{
    return axis == 0 ? rect.x : rect.y;
}

double SplitterExtent(const RectT<double>& rect, int32_t axis)
{
    return axis == 0 ? rect.width : rect.height;
}

// The size the control's minimum rules alone give it on the axis. Read on a copy of its rectangle:
// laying the control out at size 0 to find it would move the focus away from a focused pane.
double SplitterMinimumExtent(LControl& control, int32_t axis)
{
    const RectT<double>& rect = control.GetRect();
    PointT<double> position{rect.x, rect.y};
    PointT<double> size{rect.width, rect.height};
    size[axis] = 0;
    control.ApplyMinSize(position, size);
    return size[axis];
}

// The anchor's length the limits start from. An absolute record is read as written, since it may lie
// below the minimum the layout shows; a share of the box changes with the box, so what the layout
// made of it counts.
double SplitterAnchorExtent(LControl& anchor, const LayoutSizeSpec& size, int32_t axis)
{
    return size.kind == ReferenceSelf ? size.abs : SplitterExtent(anchor.GetRect(), axis);
}

} // namespace

LSplitterBase::LSplitterBase(const RCPtr<LControl>& parent, const String& name, int32_t orientation)
    : LControl(parent, name), m_orientation(orientation)
{
}

LSplitterBase::~LSplitterBase() = default;

VQRESULT LSplitterBase::RegisterCreateFunctions(LControlFactory& factory)
{
    if (const VQRESULT result =
            factory.RegisterControlCreateFunction(String(u"Framework.SplitterH"), &LControl::Create<LSplitterH>);
        Failed(result))
        return result;
    return factory.RegisterControlCreateFunction(String(u"Framework.SplitterV"), &LControl::Create<LSplitterV>);
}

VQRESULT LSplitterBase::Initialize()
{
    const VQRESULT result = LControl::Initialize();
    if (IApplicationServices* services = GetApplicationServices())
        SetCursor(services->GetCursorHandle(m_orientation == OrientationHorizontal ? u"UI_CURSOR_SIZE_NS"
                                                                                    : u"UI_CURSOR_SIZE_WE"));
    return result;
}

void LSplitterBase::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    if (param) {
        const bool wasDragged = (param->previousConditions & SplitterLeftDragBit) != 0;
        const bool dragged = (param->currentConditions & SplitterLeftDragBit) != 0;
        if (dragged && !wasDragged)
            SetDragMode(DragModeMoveScroll,
                        m_orientation == OrientationHorizontal ? SplitterDragAlongY : SplitterDragAlongX);
        else if (!dragged && wasDragged)
            m_anchor.Release();
    }
    UpdateLook();
}

void LSplitterBase::UpdateLook()
{
    int32_t look = SplitterLookNormal;
    if (!IsEnabled(true)) {
        look = SplitterLookDisabled;
    } else {
        const uint32_t conditions = GetConditions();
        const bool over = (conditions & SplitterMouseOverBit) != 0;
        const bool captured = (conditions & SplitterCapturedBit) != 0;
        if (captured && (conditions & SplitterLeftDragBit))
            look = over ? SplitterLookDragged : SplitterLookHover;
        else if (over && !captured)
            look = SplitterLookHover;
        if (m_hasFocus)
            look += SplitterLookFocusOffset;
    }
    SelectLook(look);
}

VQRESULT LSplitterBase::BeginDrag()
{
    // A listener to the drag's start may have ended it already, and its drop has run: fixing the
    // bar now would leave it fixed for good.
    if (!(GetConditions() & SplitterLeftDragBit))
        return LControl::BeginDrag();
    const RCPtr<LControl> self(this);
    const int32_t axis = GetAxis();
    const double position = SplitterStart(m_rect, axis);
    m_minPosition = 0;
    m_maxPosition = NoMaximum;
    m_anchor.Release();

    if (m_layout && m_parent) {
        LayoutPositionSpec placement;
        LayoutSizeSpec size;
        m_layout->GetPlacement(axis, placement, size);
        if (placement.kind == ReferencePositionNamed) {
            const RCPtr<LControl>& named = m_parent->FindChild(placement.name);
            if (named.Get() != this)
                m_anchor = named;
        }
        if (const RCPtr<LControl> anchor = m_anchor; anchor && anchor->GetLayout()) {
            m_savedOffset = placement.abs;
            m_savedRelative = placement.rel;
            // Fixed where it stands, so that the drag can move it.
            LayoutPositionSpec fixed = placement;
            fixed.kind = ReferenceClient;
            fixed.name = String();
            fixed.rel = 0;
            fixed.abs = position + static_cast<double>(placement.anchor) * SplitterExtent(m_rect, axis) -
                        (placement.docked ? m_parent->GetScrollOffset()[axis] : 0);
            SetPlacement(axis, fixed, size);

            LayoutPositionSpec anchorPlacement;
            LayoutSizeSpec anchorSize;
            anchor->GetLayout()->GetPlacement(axis, anchorPlacement, anchorSize);
            // The drag adds to the record's absolute part, whatever else the size holds.
            m_anchorStartSize = anchorSize.abs;
            const double current = SplitterAnchorExtent(*anchor, anchorSize, axis);
            const double minimum = SplitterMinimumExtent(*anchor, axis);
            const double maximum = anchor->GetMaxSize()[axis];
            m_minPosition = std::max(m_minPosition, position - (current - minimum));
            if (maximum > 0)
                m_maxPosition = std::min(m_maxPosition, position + (maximum - current));
        } else {
            m_anchor.Release();
        }
        ApplyDependantLimits(position, false, m_minPosition, m_maxPosition);
    }
    // Limits that cross (a pane already below its minimum) are ordered as the layout orders them,
    // so that the drag keeps a range rather than a negative extent.
    if (m_minPosition > m_maxPosition)
        std::swap(m_minPosition, m_maxPosition);
    // They bound the pointer, which grips the bar where it was pressed.
    const double grip = m_pressPoint[axis] - position;
    m_minPosition += grip;
    m_maxPosition += grip;
    return LControl::BeginDrag();
}

void LSplitterBase::ApplyDependantLimits(double position, bool computed, double& lo, double& hi)
{
    const int32_t axis = GetAxis();
    const RCPtr<LControl> parent = m_parent;
    const int32_t index = parent->GetChildren().IndexOf(this);
    if (index < 0)
        return;
    for (uint32_t i = static_cast<uint32_t>(index) + 1; i < parent->GetChildren().GetCount(); ++i) {
        const RCPtr<LControl> sibling = parent->GetChildren().GetAt(i, ChildControlList::OrderInsertion);
        const RCPtr<LLayoutDescriptor> layout = sibling->GetLayout();
        if (!layout)
            continue;
        LayoutPositionSpec placement;
        LayoutSizeSpec size;
        layout->GetPlacement(axis, placement, size);
        // Sized up to the bar: the pane lies before the bar's far edge and grows as the bar moves on.
        const bool sizedTo = size.kind == ReferenceSizeNamed && parent->FindChild(size.name).Get() == this;
        // Placed after the bar with a size of its own making: it shrinks as the bar moves on.
        const bool placedAfter = !sizedTo && placement.kind == ReferencePositionNamed && size.kind != ReferenceSelf &&
                                 parent->FindChild(placement.name).Get() == this;
        if (!sizedTo && !placedAfter)
            continue;

        double current = SplitterExtent(sibling->GetRect(), axis);
        if (computed) {
            RectT<double> rect;
            if (ComputeControlRect(layout.Get(), parent.Get(), {}, {}, {}, rect) != S_OK)
                continue;
            current = SplitterExtent(rect, axis);
            PointT<double> limitedPosition{rect.x, rect.y};
            PointT<double> limitedSize{rect.width, rect.height};
            sibling->ApplyMinSize(limitedPosition, limitedSize);
            sibling->ApplyMaxSize(limitedPosition, limitedSize);
            // Only a pane held by one of its limits pulls the bar.
            if (std::fabs(limitedSize[axis] - current) < SplitterSizeEpsilon)
                continue;
        }
        const double minimum = SplitterMinimumExtent(*sibling, axis);
        const double maximum = sibling->GetMaxSize()[axis];
        if (sizedTo) {
            lo = std::max(lo, position - (current - minimum));
            if (maximum > 0)
                hi = std::min(hi, position + (maximum - current));
        } else {
            hi = std::min(hi, position + (current - minimum));
            if (maximum > 0)
                lo = std::max(lo, position - (maximum - current));
        }
    }
}

void LSplitterBase::GetDragLimits(RectT<double>& limits)
{
    if (GetAxis() == 0) {
        limits.x = m_minPosition;
        limits.width = m_maxPosition - m_minPosition;
    } else {
        limits.y = m_minPosition;
        limits.height = m_maxPosition - m_minPosition;
    }
}

void LSplitterBase::OnDragStep(const RCPtr<LPointWithModifiersParam>& param)
{
    LControl::OnDragStep(param);
    const RCPtr<LControl> anchor = m_anchor;
    if (!anchor || !anchor->GetLayout())
        return;
    const int32_t axis = GetAxis();
    LayoutPositionSpec placement;
    LayoutSizeSpec size;
    anchor->GetLayout()->GetPlacement(axis, placement, size);
    size.abs = m_anchorStartSize + m_dragOffset[axis];
    anchor->SetPlacement(axis, placement, size);
}

VQRESULT LSplitterBase::DragDrop()
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LControl> anchor = m_anchor; anchor && m_layout) {
        const int32_t axis = GetAxis();
        LayoutPositionSpec placement;
        LayoutSizeSpec size;
        m_layout->GetPlacement(axis, placement, size);
        placement.kind = ReferencePositionNamed;
        placement.name = anchor->GetName();
        placement.rel = m_savedRelative;
        placement.abs = m_savedOffset;
        SetPlacement(axis, placement, size);
    }
    return LControl::DragDrop();
}

VQRESULT LSplitterBase::UpdateLayout(int32_t width, int32_t height)
{
    const RCPtr<LControl> self(this);
    LControl::UpdateLayout(width, height);
    if (!m_layout || !m_parent)
        return S_OK;

    const int32_t axis = GetAxis();
    const double position = SplitterStart(m_rect, axis);
    double lo = 0;
    double hi = NoMaximum;
    LayoutPositionSpec placement;
    LayoutSizeSpec size;
    m_layout->GetPlacement(axis, placement, size);
    RCPtr<LControl> anchor;
    LayoutPositionSpec anchorPlacement;
    LayoutSizeSpec anchorSize;
    if (placement.kind == ReferencePositionNamed) {
        const RCPtr<LControl>& named = m_parent->FindChild(placement.name);
        if (named.Get() != this && named && named->GetLayout())
            anchor = named;
    }
    if (anchor) {
        anchor->GetLayout()->GetPlacement(axis, anchorPlacement, anchorSize);
        const double current = SplitterAnchorExtent(*anchor, anchorSize, axis);
        const double minimum = SplitterMinimumExtent(*anchor, axis);
        const double maximum = anchor->GetMaxSize()[axis];
        lo = std::max(0.0, position - (current - minimum));
        if (maximum > 0)
            hi = std::min(hi, position + (maximum - current));
    }
    ApplyDependantLimits(position, true, lo, hi);
    if (lo > hi)
        std::swap(lo, hi);

    double shift = 0;
    if (position < lo)
        shift = lo - position;
    else if (position > hi)
        shift = hi - position;
    // The bar, placed after its anchor, follows the anchor's new size.
    if (shift != 0 && anchor) {
        anchorSize.abs += shift;
        anchor->SetPlacement(axis, anchorPlacement, anchorSize);
    }
    return S_OK;
}

} // namespace VQ
