/*
 * Keeps RectRegion's area as a singly linked list of disjoint rectangles whose nodes come from and
 * return to the shared RectNodePool. Adding subtracts the new rectangle first, so the list stays
 * disjoint. Subtracting splits each overlapped node into up to four pieces pushed at the head, and
 * hands the overlap to a collecting region or to the pool; Intersect uses that hand-over to keep
 * only the shared area. Normalize runs four passes whose order matters, each relying on the list
 * the previous one leaves. Coordinates from doubles or widened sums are clamped into the int32_t
 * range.
 */
#include "vqframework/graphics/RectRegion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VQ {

namespace {

// Touching is not overlap, as right and bottom are exclusive: (0,0,5,5) and (5,0,9,5) do not
// overlap, and an empty query rectangle overlaps nothing.
bool Overlaps(const RectNode& node, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return left < right && top < bottom && node.left < right && left < node.right && node.top < bottom &&
           top < node.bottom;
}

int32_t ClampToEdge(double value)
{
    return static_cast<int32_t>(std::clamp(value, CoordinateLimits<int32_t>::Minimum, CoordinateLimits<int32_t>::Maximum));
}

int32_t ClampToEdge(int64_t value)
{
    // Widened sums come back into int32_t here, saturating instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void SwapEdges(RectNode& a, RectNode& b)
{
    // Only edges move, never links, so passes can exchange two nodes without relinking.
    std::swap(a.left, b.left);
    std::swap(a.top, b.top);
    std::swap(a.right, b.right);
    std::swap(a.bottom, b.bottom);
}

} // namespace

RectRegion::~RectRegion()
{
    Clear();
}

void RectRegion::Clear()
{
    RectNodePool& pool = RectNodePool::Get();
    while (RectNode* node = m_head) {
        m_head = node->next;
        pool.Free(node);
    }
}

void RectRegion::PushFront(RectNode* node)
{
    node->next = m_head;
    m_head = node;
}

RectNode* RectRegion::PushNew(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    RectNode* node = RectNodePool::Get().Alloc();
    node->left = left;
    node->top = top;
    node->right = right;
    node->bottom = bottom;
    PushFront(node);
    return node;
}

void RectRegion::AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (right <= left || bottom <= top)
        return;
    // Cutting first keeps the list disjoint while the new rectangle stays one node: with
    // (0,0,10,10) present, adding (5,0,15,10) leaves (0,0,5,10) and pushes (5,0,15,10).
    SubtractRect(left, top, right, bottom);
    PushNew(left, top, right, bottom);
}

void RectRegion::AddRect(const RectT<double>& rect)
{
    if (std::isnan(rect.x) || std::isnan(rect.y) || std::isnan(rect.width) || std::isnan(rect.height))
        return;
    const int32_t left = ClampToEdge(std::trunc(rect.x + 0.5));
    const int32_t top = ClampToEdge(std::trunc(rect.y + 0.5));
    // left is added as a double, so nothing overflows before the clamp; x 2.5 and width 1.4 give
    // left 3 and right 3 + 1 = 4.
    const int32_t right = ClampToEdge(left + std::trunc(rect.width + 0.5));
    const int32_t bottom = ClampToEdge(top + std::trunc(rect.height + 0.5));
    AddRect(left, top, right, bottom);
}

void RectRegion::Append(const RectRegion& other)
{
    // Copies go in front of the walk, so appending a region to itself ends.
    for (const RectNode* node = other.m_head; node; node = node->next)
        PushNew(node->left, node->top, node->right, node->bottom);
}

void RectRegion::SubtractRect(int32_t left, int32_t top, int32_t right, int32_t bottom, RectRegion* collect)
{
    // An empty rectangle overlaps nothing; cutting with one would leave empty nodes.
    if (right <= left || bottom <= top)
        return;
    RectNode* prev = nullptr;
    RectNode* q = m_head;
    while (q) {
        // Saved first, as q may be unlinked and freed.
        RectNode* const next = q->next;
        if (!Overlaps(*q, left, top, right, bottom)) {
            prev = q;
            q = next;
            continue;
        }
        // q leaves the list before its pieces are pushed at the head; none of them overlaps the
        // cut rectangle, so the walk need not visit them.
        if (prev)
            prev->next = next;
        else
            m_head = next;
        // The cuts leave q as the overlap, taking full-width strips above and below first, then
        // the sides: cutting (2,3,5,6) from (0,0,10,10) pushes (0,0,10,3), (0,6,10,10), (0,3,2,6)
        // and (5,3,10,6), leaving q as (2,3,5,6).
        if (q->top < top) {
            PushNew(q->left, q->top, q->right, top);
            q->top = top;
        }
        if (bottom < q->bottom) {
            PushNew(q->left, bottom, q->right, q->bottom);
            q->bottom = bottom;
        }
        if (q->left < left) {
            PushNew(q->left, q->top, left, q->bottom);
            q->left = left;
        }
        if (right < q->right) {
            PushNew(right, q->top, q->right, q->bottom);
            q->right = right;
        }
        // Each collected piece has left this region, so pieces gathered over several cuts never
        // overlap one another.
        if (collect)
            collect->PushFront(q);
        else
            RectNodePool::Get().Free(q);
        // Nodes put at the head now stand before the successor when q was the head.
        if (!prev && m_head != next) {
            // Finds the last pushed piece, whose next is the successor, so a later unlink patches
            // the right link.
            prev = m_head;
            while (prev->next != next)
                prev = prev->next;
        }
        q = next;
    }
}

void RectRegion::Subtract(const RectRegion& other, RectRegion* collect)
{
    if (&other == this) {
        // Every node is its own overlap; walking the list being cut would read freed nodes.
        while (RectNode* node = m_head) {
            m_head = node->next;
            if (collect)
                collect->PushFront(node);
            else
                RectNodePool::Get().Free(node);
        }
        return;
    }
    for (const RectNode* node = other.m_head; node; node = node->next)
        SubtractRect(node->left, node->top, node->right, node->bottom, collect);
}

void RectRegion::Intersect(const RectRegion& other)
{
    // overlap gathers the area shared with other; after the swap it holds the rest, which its
    // destructor returns to the pool.
    RectRegion overlap;
    Subtract(other, &overlap);
    std::swap(m_head, overlap.m_head);
}

void RectRegion::Normalize()
{
    // Each pass needs the previous one's result: cutting needs tops sorted, merging needs the
    // bands cut, and joining compares whole spans that only merging produces.
    SortByTop();
    CutIntoBands();
    MergeWithinBands();
    JoinBands();
}

// Bubble passes, so that equal tops keep their order.
void RectRegion::SortByTop()
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (RectNode* node = m_head; node && node->next; node = node->next) {
            if (node->next->top < node->top) {
                SwapEdges(*node, *node->next);
                swapped = true;
            }
        }
    }
}

// Cuts every node at the band limit of its group, the nearest bottom or next top below its top,
// keeping the list sorted by top; the lower pieces are cut again when the walk reaches them.
void RectRegion::CutIntoBands()
{
    int32_t limit = 0;
    bool limitIsTop = false;
    for (RectNode* node = m_head; node; node = node->next) {
        // The limit is taken anew for the head, for a node starting at or past it, or for one not
        // reaching past it; any other node hangs below the limit of the group before it and is cut
        // there.
        if (node == m_head || node->top >= limit || node->bottom <= limit) {
            limit = node->bottom;
            limitIsTop = false;
            const RectNode* other = node->next;
            for (; other && other->top == node->top; other = other->next)
                limit = std::min(limit, other->bottom);
            // A (0,0,10,10) and B (20,0,30,4) share top 0 with the next top at 6, so the limit is
            // 4: A keeps (0,0,10,4), and the piece (0,4,10,10) is cut again at 6 later in the
            // walk.
            if (other && other->top < limit) {
                limit = other->top;
                limitIsTop = true;
            }
            if (limit >= node->bottom)
                continue;
        }
        RectNode* piece = RectNodePool::Get().Alloc();
        piece->left = node->left;
        piece->top = limit;
        piece->right = node->right;
        piece->bottom = node->bottom;
        node->bottom = limit;
        RectNode* after = node;
        if (limitIsTop) {
            // The piece starts at another node's top, so it goes in after the first node with that
            // top.
            while (after->top != limit && after->next)
                after = after->next;
        } else {
            // The piece starts at a bottom, so it goes in before the first node whose top is the
            // limit or more.
            while (after->next && after->next->top < limit)
                after = after->next;
        }
        piece->next = after->next;
        after->next = piece;
    }
}

// Within each run of equal tops, touching nodes merge and the rest bubble into order by left edge.
void RectRegion::MergeWithinBands()
{
    RectNodePool& pool = RectNodePool::Get();
    for (RectNode* first = m_head; first;) {
        const int32_t top = first->top;
        // Passes repeat after a merge as well: a merged node may touch one it has passed.
        bool changed = true;
        while (changed) {
            changed = false;
            RectNode* node = first;
            while (node->next && node->next->top == top) {
                RectNode* successor = node->next;
                if (node->right == successor->left || successor->right == node->left) {
                    node->left = std::min(node->left, successor->left);
                    node->right = std::max(node->right, successor->right);
                    node->next = successor->next;
                    pool.Free(successor);
                    changed = true;
                } else if (successor->left < node->left) {
                    // The smaller left moves forward by swapping contents. Lefts 20, 0 and 10,
                    // each 10 wide, take two changing passes: the first swaps and merges into
                    // (0,10) and (10,30), the second merges those into (0,30).
                    SwapEdges(*node, *successor);
                    node = successor;
                    changed = true;
                } else {
                    node = successor;
                }
            }
        }
        // first is never freed, as merges free only successors.
        while (first && first->top == top)
            first = first->next;
    }
}

// From the top, a node whose span continues unchanged in the adjoining band below is merged into
// that lower node, which keeps its place; a band is a run of equal bottoms, as merging moves tops.
void RectRegion::JoinBands()
{
    RectNodePool& pool = RectNodePool::Get();
    RectNode** bandLink = &m_head;
    while (*bandLink) {
        const int32_t bottom = (*bandLink)->bottom;
        RectNode** nextLink = bandLink;
        while (*nextLink && (*nextLink)->bottom == bottom)
            nextLink = &(*nextLink)->next;
        RectNode* const below = *nextLink;
        // Joining is tried only when the next run starts exactly at this band's bottom; a gap
        // leaves both runs as they are.
        if (below && below->top == bottom) {
            RectNode** link = bandLink;
            while (*link != below) {
                RectNode* upper = *link;
                RectNode* lower = below;
                while (lower && lower->bottom == below->bottom &&
                       !(lower->top == bottom && lower->left == upper->left && lower->right == upper->right))
                    lower = lower->next;
                if (lower && lower->bottom == below->bottom) {
                    // The lower node grows up over the upper one and keeps its place: (0,0,10,4)
                    // over (0,4,10,6) leaves (0,0,10,6).
                    lower->top = upper->top;
                    *link = upper->next;
                    pool.Free(upper);
                } else {
                    link = &upper->next;
                }
            }
            // nextLink may lie in a freed upper node; link now addresses below instead.
            nextLink = link;
        }
        bandLink = nextLink;
    }
}

void RectRegion::Offset(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    RectNode** link = &m_head;
    while (RectNode* node = *link) {
        // Sums are formed in 64 bits: left INT32_MAX - 5 and right INT32_MAX moved by 10 both
        // clamp to INT32_MAX, and the now empty node is dropped.
        node->left = ClampToEdge(int64_t{node->left} + dx);
        node->right = ClampToEdge(int64_t{node->right} + dx);
        node->top = ClampToEdge(int64_t{node->top} + dy);
        node->bottom = ClampToEdge(int64_t{node->bottom} + dy);
        if (node->left < node->right && node->top < node->bottom) {
            link = &node->next;
        } else {
            *link = node->next;
            RectNodePool::Get().Free(node);
        }
    }
}

uint32_t RectRegion::GetCount() const
{
    uint32_t count = 0;
    for (const RectNode* node = m_head; node; node = node->next)
        ++count;
    return count;
}

bool RectRegion::GetBounds(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
    left = top = right = bottom = 0;
    if (!m_head)
        return false;
    left = m_head->left;
    top = m_head->top;
    right = m_head->right;
    bottom = m_head->bottom;
    for (const RectNode* node = m_head->next; node; node = node->next) {
        left = std::min(left, node->left);
        top = std::min(top, node->top);
        right = std::max(right, node->right);
        bottom = std::max(bottom, node->bottom);
    }
    return true;
}

void RectRegion::GetRects(IArray<RectT<int32_t>>& rects) const
{
    rects.SetCount(0);
    // A node wider than the 32-bit range has its size clamped.
    for (const RectNode* node = m_head; node; node = node->next)
        rects.Add({node->left, node->top, ClampToEdge(int64_t{node->right} - node->left),
                   ClampToEdge(int64_t{node->bottom} - node->top)});
}

bool RectRegion::GetSingleRect(RectT<int32_t>& rect) const
{
    if (!m_head || m_head->next)
        return false;
    rect = {m_head->left, m_head->top, ClampToEdge(int64_t{m_head->right} - m_head->left),
            ClampToEdge(int64_t{m_head->bottom} - m_head->top)};
    return true;
}

bool RectRegion::Intersects(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    for (const RectNode* node = m_head; node; node = node->next) {
        if (Overlaps(*node, left, top, right, bottom))
            return true;
    }
    return false;
}

bool RectRegion::Intersects(const RectT<double>& rect, const PointT<double>& offset) const
{
    // The part left of or above 0 is cut off first, so nodes at negative coordinates are never
    // found by this overload.
    const double left = std::max(0.0, rect.x + offset.x);
    const double top = std::max(0.0, rect.y + offset.y);
    const double right = std::min(rect.x + rect.width + offset.x, CoordinateLimits<int32_t>::Maximum);
    const double bottom = std::min(rect.y + rect.height + offset.y, CoordinateLimits<int32_t>::Maximum);
    // Written so that NaN sides count as empty too.
    if (!(right - left > CoordinateLimits<double>::Epsilon) || !(bottom - top > CoordinateLimits<double>::Epsilon))
        return false;
    return Intersects(ConvertCoordinate<int32_t>(left), ConvertCoordinate<int32_t>(top), ConvertCoordinate<int32_t>(right),
                      ConvertCoordinate<int32_t>(bottom));
}

} // namespace VQ
