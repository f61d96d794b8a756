// Which control lies under a point, and the colour of a control's looks there.
#include "vqframework/control/Control.h"

#include "vqframework/controlbase/VisualPart.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace VQ {

namespace {

// Lowest int32 value; GetEffectiveZOrder returns it when every control up the chain clips to its
// parent, and HitTest reads it as having no z-order of its own.
constexpr int32_t NoPriority = std::numeric_limits<int32_t>::min();

// Clamps a 64-bit sum into the int32 range instead of letting it wrap, so 2147483647 + 10 gives
// 2147483647.
int32_t Narrow(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A control without a layout descriptor counts as clipping to its parent.
bool ClipsToParent(const LControl& control)
{
    const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
    return !layout || layout->ClipToParent;
}

// Without a layout descriptor a control is not docked.
bool DockedOnBothAxes(const LControl& control)
{
    const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
    return layout && layout->XIsDocked && layout->YIsDocked;
}

// Left and top edges inside, right and bottom edges outside.
bool Inside(double x, double y, const RectT<double>& rect)
{
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// The right and bottom edges are summed in 64 bits, so a rect at x 2000000000 with width
// 2000000000 does not wrap to a negative edge.
bool Inside(const PointT<int32_t>& point, const RectT<int32_t>& rect)
{
    return int64_t{point.x} >= rect.x && int64_t{point.x} < int64_t{rect.x} + rect.width &&
           int64_t{point.y} >= rect.y && int64_t{point.y} < int64_t{rect.y} + rect.height;
}

// Depth first: each child is added before its own descendants, children in insertion order.
void AppendDescendants(const LControl& control, RCPtrArray<LControl>& list)
{
    const LControl::ChildControlList& children = control.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        const RCPtr<LControl> child = children.GetAt(i, LControl::ChildControlList::OrderInsertion);
        list.Add(child);
        AppendDescendants(*child, list);
    }
}

} // namespace

// The point is relative to the control's origin; adding the rounded origin back puts it in the
// parent's space to test against m_rect, so with x 10 and width 20, local 0 and 19 are inside and
// 20 is not.
bool LControl::ContainsPoint(const PointT<int32_t>& point)
{
    const PointT<int32_t> origin = PointT<double>{m_rect.x, m_rect.y}.Round();
    return Inside(double(int64_t{point.x} + origin.x), double(int64_t{point.y} + origin.y), m_rect);
}

// True only when every look with positive opacity gives a colour whose top eight bits are zero
// there; looks at opacity 0, or NaN, which fails the greater-than test, are skipped.
bool LControl::IsTransparentAt(const PointT<int32_t>& point)
{
    for (uint32_t i = 0; i < GetLookCount(); ++i) {
        if (!(GetLookOpacity(static_cast<int32_t>(i)) > 0.0f))
            continue;
        uint32_t color = LVisualPart::NoColor;
        GetColorAtPoint(color, point, static_cast<int32_t>(i));
        if (color >> 24 != 0)
            return false;
    }
    return true;
}

void LControl::GetColorAtPoint(uint32_t& color, const PointT<int32_t>& point, int32_t lookIndex)
{
    // Set first so a missing look at that index still leaves a defined colour.
    color = LVisualPart::NoColor;
    if (const RCPtr<LLook>& look = GetLook(lookIndex))
        color = look->GetColorAtPoint(point.x, point.y);
}

void LControl::HitTest(RCPtr<LControl>& hit, const PointT<int32_t>& point, bool mayHit, PointT<int32_t>& hitPoint,
                       int32_t& priority)
{
    // Copies, since the caller may pass the same object for the point and the hit point.
    const PointT<int32_t> p = point;
    hit.Release();
    hitPoint = {};
    // The hit is set from this reference at the end, and it keeps the control alive while its
    // children's hit tests run.
    const RCPtr<LControl> self(this);

    if (!IsVisible(false))
        return;
    const bool contains = ContainsPoint(p);
    // With overflow a child may reach outside this control, so a point outside it still goes to
    // the children.
    if (!contains && m_overflowCount == 0)
        return;

    const int32_t ownPriority = GetEffectiveZOrder();
    RCPtr<LControl> best;
    PointT<int32_t> bestPoint;
    int32_t bestPriority = NoPriority;
    if (m_children.GetCount() > 0) {
        const PointT<int32_t> scroll = m_scrollOffset.Round();
        // Each look with positive opacity has its own client rect, so the children are tested once
        // per such look.
        for (uint32_t look = 0; look < m_lookOpacities.GetCount(); ++look) {
            if (!(GetLookOpacity(static_cast<int32_t>(look)) > 0.0f))
                continue;
            const RectT<int32_t> client = GetLookClientRect(static_cast<int32_t>(look)).Round();
            const bool inClient = Inside(p, client);
            // Into the children's space: scroll added, client origin taken off; point (50, 40)
            // with scroll (0, 100) and client origin (5, 5) gives (45, 135).
            const PointT<int32_t> inChildren{Narrow(int64_t{p.x} + scroll.x - client.x),
                                             Narrow(int64_t{p.y} + scroll.y - client.y)};
            // From the last child in z order back to the first.
            for (uint32_t k = m_children.GetCount(); k-- > 0;) {
                // A child's hit test may change the list under the walk.
                if (k >= m_children.GetCount())
                    continue;
                const RCPtr<LControl> child = m_children.GetAt(k, ChildControlList::OrderZ);
                // A child that may lie outside this control is always asked; any other only until
                // one is found, and only when this control has a z-order, or the point is inside
                // it, may hit, and lies in the client area or the child is docked on both axes.
                const bool asked =
                    !ClipsToParent(*child) || child->m_overflowCount > 0 ||
                    (!best && (ownPriority != NoPriority ||
                               (contains && mayHit && (inClient || DockedOnBothAxes(*child)))));
                if (!asked)
                    continue;
                const PointT<int32_t> position = PointT<double>{child->m_rect.x, child->m_rect.y}.Round();
                const PointT<int32_t> childPoint{Narrow(int64_t{inChildren.x} - position.x),
                                                 Narrow(int64_t{inChildren.y} - position.y)};
                RCPtr<LControl> found;
                PointT<int32_t> foundPoint;
                // The child's own control will hit only when its z-order beats this value, so the
                // current best's priority is passed once there is one.
                int32_t foundPriority = best ? bestPriority : priority;
                // A point outside this control lets no descendant hit except by z-order.
                child->HitTest(found, childPoint, mayHit && contains, foundPoint, foundPriority);
                if (!found)
                    continue;
                const int32_t foundOrder = found->GetEffectiveZOrder();
                // Only a strictly higher effective z-order replaces the best, so on a tie the
                // first found stays.
                if (!best || foundOrder > bestPriority) {
                    best = found;
                    bestPoint = foundPoint;
                    bestPriority = foundOrder;
                }
            }
        }
    }

    if (best) {
        hit = best;
        hitPoint = bestPoint;
        priority = bestPriority;
        return;
    }

    // ControlAtPoint and RouteWheel set the exclusion flag so the search passes through controls
    // already tried.
    if (m_hitTestExcluded || !contains)
        return;
    // Without a z-order the control hits only when mayHit; with one, only when it exceeds the
    // priority passed in, so a caller's -5 lets a control of z-order 3 hit.
    if (!(ownPriority == NoPriority && mayHit) && !(priority < ownPriority))
        return;
    // The point is taken back into the parent's space, with the parent's scroll removed, so a part
    // of the control lying outside the parent's client rect is not hit.
    if (m_parent && ClipsToParent(*this) && !DockedOnBothAxes(*this)) {
        const RectT<double> parentClient = m_parent->GetLookClientRect(-1);
        const PointT<int32_t> origin = PointT<double>{m_rect.x, m_rect.y}.Round();
        const PointT<int32_t> clientOrigin = PointT<double>{parentClient.x, parentClient.y}.Round();
        const PointT<int32_t> parentScroll = m_parent->m_scrollOffset.Round();
        const int64_t x = int64_t{p.x} + origin.x + clientOrigin.x - parentScroll.x;
        const int64_t y = int64_t{p.y} + origin.y + clientOrigin.y - parentScroll.y;
        if (!Inside(double(x), double(y), parentClient))
            return;
    }
    // A transparent point lets the search fall through to what lies below.
    if (IsTransparentAt(p))
        return;
    hit = self;
    hitPoint = p;
    priority = ownPriority;
}

// Climbs from this control to the first one that accepts the dragged control as a drop; target is
// left empty when none does.
void LControl::ControlAtPoint(RCPtr<LControl>& target, const RCPtr<LControl>& dragged, const PointT<int32_t>& point)
{
    // Copies, since target may be the very reference dragged was passed in.
    const RCPtr<LControl> draggedControl = dragged;
    const PointT<int32_t> windowPoint = point;
    RCPtr<LControl> candidate(this);
    RCPtrArray<LControl> visited;

    // Clears the exclusion flags again even when the search throws.
    struct Exclusion {
        Exclusion(const RCPtr<LControl>& dragged, const RCPtrArray<LControl>& controls)
            : dragged(dragged), controls(controls)
        {
            Set(true);
        }
        ~Exclusion() { Set(false); }
        void Set(bool excluded)
        {
            if (dragged)
                dragged->m_hitTestExcluded = excluded;
            for (uint32_t i = 0; i < controls.GetCount(); ++i)
                controls.GetAt(i)->m_hitTestExcluded = excluded;
        }
        const RCPtr<LControl>& dragged;
        const RCPtrArray<LControl>& controls;
    };

    while (candidate && !candidate->AcceptsDrop(draggedControl)) {
        // A clipping candidate can only lie within its parent, so the parent is the next
        // candidate.
        if (ClipsToParent(*candidate)) {
            candidate = RCPtr<LControl>(candidate->m_parent);
            continue;
        }
        // A candidate seen before would repeat the same search, so the walk ends with no target.
        if (visited.Find(candidate) >= 0) {
            candidate.Release();
            break;
        }
        // The candidate and all its descendants are excluded from the root window's search, which
        // then finds what lies beneath them.
        visited.Add(candidate);
        RCPtrArray<LControl> descendants;
        candidate->GetDescendants(descendants);
        for (uint32_t i = 0; i < descendants.GetCount(); ++i)
            visited.Add(descendants.GetAt(i));

        RCPtr<LControl> found;
        if (const RCPtr<LRootWindow> rootWindow = candidate->GetRootWindow()) {
            const Exclusion exclusion(draggedControl, visited);
            PointT<int32_t> localPoint;
            found = rootWindow->ControlAtPoint(windowPoint, localPoint, false);
        }
        // A control already visited, or none found, ends the walk.
        candidate = found && visited.Find(found) < 0 ? found : RCPtr<LControl>();
    }
    target = candidate;
}

// The highest Z_Order among this control and those ancestors that do not clip; a non-clipping
// child at 2 under a non-clipping parent at 5 gives 5, and all clipping gives NoPriority.
int32_t LControl::GetEffectiveZOrder() const
{
    int32_t order = NoPriority;
    for (const LControl* control = this; control; control = control->m_parent.Get())
        if (!ClipsToParent(*control))
            order = std::max(order, control->m_layout->Z_Order);
    return order;
}

// The list is cleared first, so the count returned is this control's descendants alone.
int32_t LControl::GetDescendants(RCPtrArray<LControl>& list)
{
    list.Clear();
    AppendDescendants(*this, list);
    return static_cast<int32_t>(list.GetCount());
}

} // namespace VQ
