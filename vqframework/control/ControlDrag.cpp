// Moving, resizing and content drags of a control, drop targets and kinetic scrolling.
#include "vqframework/control/Control.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cmath>

namespace VQ {

namespace {

constexpr uint32_t FlagX = 0x1;
constexpr uint32_t FlagY = 0x2;
constexpr uint32_t EdgeRight = 0x4;
constexpr uint32_t EdgeLeft = 0x8;
constexpr uint32_t EdgeTop = 0x10;
constexpr uint32_t EdgeBottom = 0x20;
// The flags that let an axis scroll at the edges of the view.
constexpr uint32_t EdgeScrollMask[2] = {FlagX | EdgeRight | EdgeLeft, FlagY | EdgeTop | EdgeBottom};

// Pixels from an edge of the view within which a drag scrolls it, and the speed per pixel of depth.
constexpr double EdgeBand = 30;
constexpr double EdgeSpeed = 15;

// A release within this time of the last move flings when the content moved at least this fast.
constexpr uint32_t FlingWindowMs = 100;
constexpr double FlingMinimumSpeed = 1000;
// A fling keeps its speed this long after the release, then slows down.
constexpr uint32_t FlingCruiseMs = 1000;
// Moves closer together than this average their speed with the previous one.
constexpr double AveragingGapSeconds = 0.2;

bool IsDragMode(int32_t mode)
{
    return mode >= LControl::DragModeMoveDrop && mode <= LControl::DragModeContent;
}

// Content drags and flings take the flags as a whole: X for 1 or 3, Y for 2 or 3.
bool IsContentAxis(int32_t flags, int32_t axis)
{
    return flags == 3 || flags == (axis == 0 ? 1 : 2);
}

// Within [minimum, maximum]; the minimum wins when the range is empty.
double ClampTo(double value, double minimum, double maximum)
{
    return std::max(minimum, std::min(value, maximum));
}

double Origin(const RectT<double>& rect, int32_t axis)
{
    return axis == 0 ? rect.x : rect.y;
}

double Extent(const RectT<double>& rect, int32_t axis)
{
    return axis == 0 ? rect.width : rect.height;
}

// The position and size Abs of both axes, from which a drag counts.
void ReadStartAbs(const LLayoutDescriptor& layout, PointT<double>& position, PointT<double>& size)
{
    position = {layout.XPosition.abs, layout.YPosition.abs};
    size = {layout.XSize.abs, layout.YSize.abs};
}

void SetCursorById(const RCPtr<LRootWindow>& window, const char16_t* id)
{
    IApplicationServices* application = GetApplicationServices();
    if (window && application)
        window->SetCursor(application->GetCursorHandle(id));
}

// A scroll at an edge: towards the start (left, top) or the end of the axis, and how deep the pointer is.
struct EdgeRequest {
    int32_t direction = 0;
    double amount = 0;
};

} // namespace

VQRESULT LControl::SetDragMode(int32_t mode, int32_t flags)
{
    m_dragMode = mode;
    m_dragFlags = flags;
    return S_OK;
}

VQRESULT LControl::BeginDrag()
{
    // Every mode but the content drag works through the parent; a top-level control is not moved.
    if (!m_leftDrag || !IsDragMode(m_dragMode) || !m_layout || (!m_parent && m_dragMode != DragModeContent))
        return 1;
    const RCPtr<LControl> self(this);
    m_dragStartSize = {m_rect.width, m_rect.height};
    m_dragStartParentScroll = m_parent ? m_parent->m_scrollOffset : PointT<double>{};

    if (m_dragMode == DragModeMoveDrop) {
        m_dropTarget.Release();
        m_dragWasUnclipped = !m_layout->ClipToParent;
        SetClipToParent(false);
        // Docked, the control stays under the pointer while a drop target scrolls its parent.
        bool* const wasDocked[] = {&m_dragWasDockedX, &m_dragWasDockedY};
        for (int32_t axis = 0; axis < 2 && m_layout; ++axis) {
            LayoutPositionSpec position;
            LayoutSizeSpec size;
            m_layout->GetPlacement(axis, position, size);
            *wasDocked[axis] = position.docked;
            if (position.docked)
                continue;
            // The inverse of the rewrite at the drop, so that the control keeps its place whatever
            // else the position record refers to.
            position.docked = true;
            position.abs -= m_dragStartParentScroll[axis];
            SetPlacement(axis, position, size);
        }
    }
    if (m_layout)
        ReadStartAbs(*m_layout, m_dragStartPositionAbs, m_dragStartSizeAbs);
    return S_OK;
}

void LControl::SaveDragStart()
{
    m_pressPoint.x += m_dragOffset.x;
    m_pressPoint.y += m_dragOffset.y;
    // Later displacements count from the new press point.
    m_dragOffset = {0, 0};
    m_dragStartSize = {m_rect.width, m_rect.height};
    m_dragStartParentScroll = m_parent ? m_parent->m_scrollOffset : PointT<double>{};
    if (m_layout)
        ReadStartAbs(*m_layout, m_dragStartPositionAbs, m_dragStartSizeAbs);
}

VQRESULT LControl::DragMove(const RCPtr<LPointWithModifiersParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const int32_t mode = m_dragMode;
    if (!IsDragMode(mode) || (!m_parent && mode != DragModeContent))
        return 1;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> parent = m_parent;
    const uint32_t flags = static_cast<uint32_t>(m_dragFlags);
    const bool resizing = mode == DragModeResize || mode == DragModeResizeScroll;

    // The pointer in the parent's content coordinates, and its movement since the press.
    const PointT<double> p{static_cast<double>(param->x), static_cast<double>(param->y)};
    const PointT<double> q{m_rect.x + p.x, m_rect.y + p.y};
    PointT<double> d{q.x - m_pressPoint.x, q.y - m_pressPoint.y};
    // Taken before the control moves: afterwards the point would lie off the pointer by the move.
    const PointT<double> origin = GetPositionInWindow();
    const PointT<int32_t> windowPoint = PointT<double>{origin.x + p.x, origin.y + p.y}.Round();
    EdgeRequest request[2];

    if (mode != DragModeMoveDrop && mode != DragModeContent) {
        const RectT<double> view = parent->GetViewRect();
        const PointT<double> viewOrigin{parent->m_scrollOffset.x + view.x, parent->m_scrollOffset.y + view.y};
        RectT<double> limits{viewOrigin.x, viewOrigin.y, view.width, view.height};
        GetDragLimits(limits);

        for (int32_t axis = 0; axis < 2; ++axis) {
            const double press = m_pressPoint[axis];
            const double limitStart = Origin(limits, axis);
            const double limitSize = Extent(limits, axis);
            double lower = limitStart - press;
            double upper = limitStart + limitSize - press;
            if (resizing) {
                // The moving edge stops one pixel short of the fixed one.
                const double startSize = m_dragStartSize[axis];
                const uint32_t farEdge = axis == 0 ? EdgeRight : EdgeBottom;
                const uint32_t nearEdge = axis == 0 ? EdgeLeft : EdgeTop;
                if (flags & farEdge)
                    lower = std::max(lower, 1 - startSize);
                else if (flags & nearEdge)
                    upper = std::min(upper, startSize - 1);
            }

            if (mode == DragModeMoveScroll || mode == DragModeResizeScroll) {
                const double start = viewOrigin[axis];
                const double size = Extent(view, axis);
                const double pointer = press + d[axis];
                const bool allowed = (flags & EdgeScrollMask[axis]) != 0;
                // The band narrows by as much as the limits reach beyond the view.
                if (q[axis] <= start + size / 2) {
                    const double band = std::clamp(EdgeBand - std::trunc(std::trunc(start) - limitStart), 0.0, EdgeBand);
                    if (pointer <= start + band && allowed)
                        request[axis] = {-1, start + band - pointer};
                } else {
                    const double band =
                        std::clamp(std::trunc(start + size) - std::trunc(limitStart + limitSize) + EdgeBand, 0.0, EdgeBand);
                    if (pointer >= start + size - band && allowed)
                        request[axis] = {1, pointer - (start + size - band)};
                }
            }

            // A pointer held at the limits does not scroll the view on.
            const double clamped = ClampTo(d[axis], lower, upper);
            if (clamped != d[axis])
                request[axis] = {};
            d[axis] = clamped;
        }
        m_dragOffset = d;
    } else if (mode == DragModeMoveDrop) {
        m_dragOffset = d;
    }

    if (mode >= DragModeMoveDrop && mode <= DragModeMoveScroll) {
        for (int32_t axis = 0; axis < 2 && m_layout; ++axis) {
            if (!(flags & (axis == 0 ? FlagX : FlagY)))
                continue;
            LayoutPositionSpec position;
            LayoutSizeSpec size;
            m_layout->GetPlacement(axis, position, size);
            const double scrolled = position.docked ? parent->m_scrollOffset[axis] - m_dragStartParentScroll[axis] : 0;
            position.abs = m_dragStartPositionAbs[axis] + m_dragOffset[axis] - scrolled;
            SetPlacement(axis, position, size);
        }
    } else if (resizing) {
        for (int32_t axis = 0; axis < 2 && m_layout; ++axis) {
            const uint32_t farEdge = axis == 0 ? EdgeRight : EdgeBottom;
            const uint32_t nearEdge = axis == 0 ? EdgeLeft : EdgeTop;
            if (!(flags & (farEdge | nearEdge)))
                continue;
            LayoutPositionSpec position;
            LayoutSizeSpec size;
            m_layout->GetPlacement(axis, position, size);
            const double delta = m_dragOffset[axis];
            if (flags & farEdge) {
                size.abs = m_dragStartSizeAbs[axis] + delta;
            } else {
                const double scrolled =
                    position.docked ? parent->m_scrollOffset[axis] - m_dragStartParentScroll[axis] : 0;
                position.abs = m_dragStartPositionAbs[axis] + delta - scrolled;
                size.abs = m_dragStartSizeAbs[axis] - delta;
            }
            SetPlacement(axis, position, size);
        }
    } else if (mode == DragModeContent) {
        // The control's own range, as for the fling: the parent's would let the content go past its end.
        const RectT<double> range = GetScrollRange(self);
        const double dt = static_cast<int32_t>(m_moveTimeMs - m_previousMoveTimeMs) / 1000.0;
        // Two moves within one millisecond: the next one counts from the last stored displacement.
        if (dt > 0) {
            for (int32_t axis = 0; axis < 2; ++axis) {
                // The content follows the pointer.
                const double step = m_dragOffset[axis] - d[axis];
                double velocity = step / dt;
                if (m_flingVelocity[axis] != 0 && dt < AveragingGapSeconds)
                    velocity = 0.5 * velocity + 0.5 * m_flingVelocity[axis];
                m_flingVelocity[axis] = velocity;
                if (!IsContentAxis(m_dragFlags, axis) || step == 0)
                    continue;
                PointT<double> offset = m_scrollOffset;
                offset[axis] = ClampTo(offset[axis] + step, Origin(range, axis), Origin(range, axis) + Extent(range, axis));
                SetScrollOffset(offset);
            }
            m_dragOffset = d;
        }
    }

    RCPtr<LControl> scrollTarget = parent;
    if (mode == DragModeMoveDrop) {
        scrollTarget.Release();
        const RCPtr<LRootWindow> window = GetRootWindow();
        RCPtr<LControl> target;
        if (window) {
            RCPtr<LControl> hit;
            {
                // The dragged control stays out of the hit test, even when the search throws.
                const Platform::ScopedValue exclusion(m_hitTestExcluded, true);
                PointT<int32_t> localPoint;
                hit = window->ControlAtPoint(windowPoint, localPoint, false);
            }
            if (hit)
                hit->ControlAtPoint(target, self, windowPoint);
        }

        if (target == m_dropTarget) {
            if (target)
                target->OnDragOver(self, windowPoint);
            else
                SetCursorById(window, u"UI_CURSOR_NO_DROP");
        } else {
            if (const RCPtr<LControl> previous = m_dropTarget) {
                previous->StopKineticScroll(0);
                previous->StopKineticScroll(1);
                previous->OnDragLeave(self);
            }
            m_dropTarget = target;
            if (target) {
                SetCursorById(window, u"UI_CURSOR_DROP_MOVE");
                target->OnDragEnter(self);
                target->OnDragOver(self, windowPoint);
            } else {
                SetCursorById(window, u"UI_CURSOR_NO_DROP");
            }
        }

        if (target) {
            scrollTarget = target;
            const uint32_t edges = target->GetDropScrollEdges(self);
            if (edges) {
                const RectT<double> client = target->GetLookClientRect(-1);
                const PointT<double> targetOrigin = target->GetPositionInWindow();
                const PointT<double> scroll = target->m_scrollOffset;
                const PointT<int32_t> dropPoint =
                    PointT<double>{windowPoint.x - targetOrigin.x, windowPoint.y - targetOrigin.y}.Round();
                for (int32_t axis = 0; axis < 2; ++axis) {
                    const double content = dropPoint[axis] + scroll[axis] - Origin(client, axis);
                    const double farStart = scroll[axis] + Extent(client, axis) - EdgeBand;
                    const double nearEnd = scroll[axis] + EdgeBand;
                    if (content >= farStart) {
                        if (edges & (axis == 0 ? EdgeRight : EdgeBottom))
                            request[axis] = {1, content - farStart};
                    } else if (content <= nearEnd) {
                        if (edges & (axis == 0 ? EdgeLeft : EdgeTop))
                            request[axis] = {-1, nearEnd - content};
                    }
                }
            }
        }
    }

    if (scrollTarget) {
        if (!request[0].direction && !request[1].direction) {
            scrollTarget->StopKineticScroll(0);
            scrollTarget->StopKineticScroll(1);
        } else {
            const RectT<double> range = scrollTarget->GetScrollRange(self);
            for (int32_t axis = 0; axis < 2; ++axis) {
                if (!request[axis].direction) {
                    scrollTarget->StopKineticScroll(axis);
                    continue;
                }
                const double velocity = request[axis].direction * (request[axis].amount + 1) * EdgeSpeed;
                const double minimum = Origin(range, axis);
                scrollTarget->StartKineticScroll(axis, velocity, minimum + Extent(range, axis), minimum, self);
            }
        }
    }

    OnDragStep(param);
    return S_OK;
}

void LControl::OnDragStep(const RCPtr<LPointWithModifiersParam>&) {}

VQRESULT LControl::DragDrop()
{
    const int32_t mode = m_dragMode;
    if (!IsDragMode(mode))
        return 1;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> parent = m_parent;
    if (!parent && mode != DragModeContent) {
        // Taken out of its parent during the drag: no drop, but the target lets go of it (and of the
        // scrolling it does for it) and the cursor and clipping come back.
        if (const RCPtr<LControl> target = m_dropTarget) {
            m_dropTarget.Release();
            target->StopKineticScroll(0);
            target->StopKineticScroll(1);
            target->OnDragLeave(self);
            SetCursorById(target->GetRootWindow(), u"UI_CURSOR_ARROW");
        }
        if (mode == DragModeMoveDrop && !m_dragWasUnclipped)
            SetClipToParent(true);
        return 1;
    }

    if (mode == DragModeMoveDrop) {
        SetCursorById(GetRootWindow(), u"UI_CURSOR_ARROW");
        if (!m_dragWasUnclipped)
            SetClipToParent(true);
        const bool wasDocked[] = {m_dragWasDockedX, m_dragWasDockedY};
        for (int32_t axis = 0; axis < 2 && m_layout; ++axis) {
            if (wasDocked[axis])
                continue;
            LayoutPositionSpec position;
            LayoutSizeSpec size;
            m_layout->GetPlacement(axis, position, size);
            position.docked = false;
            position.abs += parent->m_scrollOffset[axis];
            SetPlacement(axis, position, size);
        }
        if (const RCPtr<LControl> target = m_dropTarget) {
            target->StopKineticScroll(0);
            target->StopKineticScroll(1);
            // What the target makes of the drop is its own affair.
            target->OnDrop(self);
            target->OnDragLeave(self);
            m_dropTarget.Release();
        }
        return S_OK;
    }

    if (parent) {
        parent->StopKineticScroll(0);
        parent->StopKineticScroll(1);
    }
    if (mode == DragModeContent) {
        // Only a release flings: MouseUp recorded its time before the drag ended. A drag ended any
        // other way finds an older release time, from before this drag's moves.
        const int32_t sinceMove = static_cast<int32_t>(m_releaseTimeMs - m_previousMoveTimeMs);
        if (sinceMove >= 0 && static_cast<uint32_t>(sinceMove) < FlingWindowMs) {
            const RectT<double> range = GetScrollRange(self);
            for (int32_t axis = 0; axis < 2; ++axis) {
                const double velocity = m_flingVelocity[axis];
                if (!IsContentAxis(m_dragFlags, axis) || std::fabs(velocity) < FlingMinimumSpeed)
                    continue;
                if (StartKineticScroll(axis, velocity, Extent(range, axis), 0, RCPtr<LControl>()) == S_OK)
                    m_kinetic[axis].fling = true;
            }
        }
    }
    return S_OK;
}

VQRESULT LControl::StartKineticScroll(int32_t axis, double velocity, double maximum, double minimum,
                                      const RCPtr<LControl>& redrag)
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    KineticAxis& kinetic = m_kinetic[axis];
    kinetic.velocity = velocity;
    kinetic.maximum = maximum;
    kinetic.minimum = minimum;
    kinetic.redragControl = redrag;
    if (kinetic.active)
        return S_OK;
    kinetic.active = true;
    kinetic.lastStepTime = GetApplicationTimeSeconds();
    if (!kinetic.idleHeld) {
        // Without ticks the axis would stay active and never move.
        const VQRESULT result = RequestIdle();
        if (Failed(result)) {
            kinetic.active = false;
            kinetic.redragControl.Release();
            return result;
        }
        kinetic.idleHeld = true;
    }
    return S_OK;
}

VQRESULT LControl::StopKineticScroll(int32_t axis)
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    KineticAxis& kinetic = m_kinetic[axis];
    kinetic.redragControl.Release();
    const bool wasActive = kinetic.active;
    kinetic.active = false;
    kinetic.fling = false;
    if (kinetic.idleHeld) {
        kinetic.idleHeld = false;
        ReleaseIdle();
    }
    return wasActive ? S_OK : 1;
}

void LControl::KineticStep()
{
    const RCPtr<LControl> self(this);
    for (int32_t axis = 0; axis < 2; ++axis) {
        KineticAxis& kinetic = m_kinetic[axis];
        if (!kinetic.active) {
            // Stopped by a press: the request it held goes now.
            if (kinetic.idleHeld) {
                kinetic.idleHeld = false;
                ReleaseIdle();
            }
            continue;
        }
        const double now = GetApplicationTimeSeconds();
        const double dt = now - kinetic.lastStepTime;
        // Whole pixels per step: a speed too slow to make one in a tick does not move at all.
        const double delta = detail::RoundWhole(kinetic.velocity * dt);
        kinetic.lastStepTime = now;

        if (delta != 0) {
            PointT<double> offset = m_scrollOffset;
            offset[axis] = ClampTo(offset[axis] + delta, kinetic.minimum, kinetic.maximum);
            SetScrollOffset(offset);
            const RCPtr<LControl> redrag = kinetic.redragControl;
            const RCPtr<LRootWindow> window = GetRootWindow();
            if (redrag && window) {
                // The pointer stood still while the content moved under it.
                const PointT<int32_t> cursor = window->GetCursorPos();
                const PointT<double> origin = redrag->GetPositionInWindow();
                const PointT<int32_t> point = PointT<double>{cursor.x - origin.x, cursor.y - origin.y}.Round();
                // A control that no longer drags (it left its parent, or its drag ended) stops the
                // scrolling it asked for.
                if (redrag->DragMove(LPointWithModifiersParam::Create(point, window->GetKeyModifiers(), 0)) != S_OK)
                    StopKineticScroll(axis);
            }
        }

        if (kinetic.active && kinetic.fling && GetApplicationTimeMs() - m_releaseTimeMs > FlingCruiseMs) {
            const double deceleration = detail::RoundWhole(m_kineticDeceleration * dt);
            if (std::fabs(kinetic.velocity) <= deceleration)
                StopKineticScroll(axis);
            else
                kinetic.velocity -= std::copysign(deceleration, kinetic.velocity);
        }
    }
}

bool LControl::AcceptsDrop(const RCPtr<LControl>&)
{
    return false;
}

uint32_t LControl::GetDropScrollEdges(const RCPtr<LControl>&)
{
    return 0;
}

void LControl::GetDragLimits(RectT<double>&) {}
void LControl::OnDragEnter(const RCPtr<LControl>&) {}
void LControl::OnDragOver(const RCPtr<LControl>&, const PointT<int32_t>&) {}
void LControl::OnDragLeave(const RCPtr<LControl>&) {}

VQRESULT LControl::OnDrop(const RCPtr<LControl>&)
{
    return E_FAIL;
}

} // namespace VQ
