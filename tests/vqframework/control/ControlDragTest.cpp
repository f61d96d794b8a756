// Drags in each mode within their limits, the drop-target protocol with its cursors, scrolling at the
// edges of a view or drop target, content drags with their flings, and the kinetic steps, all on the
// harness's clock and pointer.
#include "tests/harness/UIHarness.h"
#include "tests/vqframework/control/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::NameOf;
using Log = std::vector<std::string>;

constexpr uint32_t LeftDownBit = 0x10;
constexpr uintptr_t ArrowCursor = 101;
constexpr uintptr_t DropMoveCursor = 102;
constexpr uintptr_t NoDropCursor = 103;
constexpr double Unlimited = 4503599627370496.0;

// Chooses its drag mode when the left button goes down, as the controls library's controls do, keeps
// the scroll offsets it is given, and logs what it hears as a drop target.
class DragControl : public Testing::TestControl {
public:
    using TestControl::TestControl;
    // Tests run the kinetic step where an idle tick would.
    using LControl::KineticStep;

    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override
    {
        if (param->currentConditions & ~param->previousConditions & LeftDownBit)
            SetDragMode(mode, flags);
    }
    PointT<double> SetScrollOffset(const PointT<double>& offset) override
    {
        m_scrollOffset = offset;
        return m_scrollOffset;
    }
    RectT<double> GetScrollRange(const RCPtr<LControl>& control) override
    {
        return scrollRange ? *scrollRange : LControl::GetScrollRange(control);
    }
    void GetDragLimits(RectT<double>& limits) override
    {
        if (dragLimits)
            limits = *dragLimits;
    }
    bool AcceptsDrop(const RCPtr<LControl>&) override { return acceptsDrops; }
    uint32_t GetDropScrollEdges(const RCPtr<LControl>&) override { return dropEdges; }
    void OnDragEnter(const RCPtr<LControl>& dragged) override { Note("enter " + NameOf(dragged.Get())); }
    void OnDragOver(const RCPtr<LControl>& dragged, const PointT<int32_t>& point) override
    {
        Note("over " + NameOf(dragged.Get()) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    void OnDragLeave(const RCPtr<LControl>& dragged) override { Note("leave " + NameOf(dragged.Get())); }
    VQRESULT OnDrop(const RCPtr<LControl>& dragged) override
    {
        Note("drop " + NameOf(dragged.Get()));
        return S_OK;
    }

    const KineticAxis& Kinetic(int32_t axis) const { return m_kinetic[axis]; }
    const PointT<double>& FlingVelocity() const { return m_flingVelocity; }
    bool Clips() const { return m_layout->ClipToParent; }
    bool Docked(int32_t axis) const { return axis == 0 ? m_layout->XIsDocked : m_layout->YIsDocked; }

    void Note(const std::string& what)
    {
        if (log)
            log->push_back(NameOf(this) + ":" + what);
    }

    int32_t mode = DragModeNone;
    int32_t flags = 0;
    std::optional<RectT<double>> scrollRange;
    std::optional<RectT<double>> dragLimits;
    bool acceptsDrops = false;
    uint32_t dropEdges = 0;
    Log* log = nullptr;
};

// A 200 x 100 view at (100, 100) of the harness's panel with one 40 x 30 item at (80, 40) in it.
class ControlDragTest : public ::testing::Test {
protected:
    ControlDragTest()
    {
        h.Build();
        plainLook = h.Root()->GetLook(-1)->GetDescriptor();
        h.App().cursors = {{u"UI_CURSOR_ARROW", ArrowCursor},
                           {u"UI_CURSOR_DROP_MOVE", DropMoveCursor},
                           {u"UI_CURSOR_NO_DROP", NoDropCursor}};
        view = Place(h.Root(), u"view", {100, 100, 200, 100});
        item = Place(view, u"item", {80, 40, 40, 30});
    }

    RCPtr<DragControl> Place(const RCPtr<LControl>& parent, const char16_t* name, const RectT<double>& rect)
    {
        RCPtr<DragControl> control =
            Testing::PlaceControl<DragControl>(parent, name, rect, {LLook::Create(plainLook, false)});
        control->Initialize();
        control->log = &log;
        return control;
    }

    // A point of the control, in window client pixels.
    static PointT<int32_t> At(const RCPtr<LControl>& control, int32_t x, int32_t y)
    {
        const PointT<int32_t> origin = control->GetPositionInWindow().Round();
        return {origin.x + x, origin.y + y};
    }
    static PointT<int32_t> Offset(const PointT<int32_t>& point, int32_t dx, int32_t dy)
    {
        return {point.x + dx, point.y + dy};
    }

    // Presses at the point and moves one pixel right, which starts the drag.
    void BeginDragAt(const RCPtr<DragControl>& control, int32_t mode, int32_t flags, const PointT<int32_t>& point)
    {
        control->mode = mode;
        control->flags = flags;
        h.Press(point);
        h.Move(Offset(point, 1, 0));
    }
    void MoveAfter(uint32_t milliseconds, const PointT<int32_t>& point)
    {
        h.AdvanceClock(milliseconds);
        h.Move(point);
    }
    void TickAfter(uint32_t milliseconds, const RCPtr<DragControl>& control)
    {
        h.AdvanceClock(milliseconds);
        control->KineticStep();
    }

    Testing::UIHarness h;
    RCPtr<LLookDescriptor> plainLook;
    Log log;
    RCPtr<DragControl> view;
    RCPtr<DragControl> item;
};

TEST_F(ControlDragTest, MovesWithinTheViewAlongTheFlaggedAxes)
{
    item->SetParent(RCPtr<LControl>());
    // The press is at (10, 10) of the item, (90, 50) in the view; the pointer stays in the view
    // (0, 0, 200, 100) or the drag limits.
    struct Case {
        int32_t flags;
        PointT<int32_t> drag;
        std::optional<RectT<double>> limits;
        PointT<double> expected;
    } cases[] = {
        {3, {30, 10}, {}, {110, 50}},
        {1, {30, 10}, {}, {110, 40}},
        {2, {30, 10}, {}, {80, 50}},
        {3, {500, 500}, {}, {190, 90}},
        {3, {-500, -500}, {}, {-10, -10}},
        {3, {500, 0}, RectT<double>{10, 10, 120, 50}, {120, 40}},
    };
    for (const Case& k : cases) {
        const RCPtr<DragControl> moved = Place(view, u"moved", {80, 40, 40, 30});
        moved->dragLimits = k.limits;
        const PointT<int32_t> press = At(moved, 10, 10);
        BeginDragAt(moved, LControl::DragModeMove, k.flags, press);
        MoveAfter(10, Offset(press, k.drag.x, k.drag.y));
        h.Release(Offset(press, k.drag.x, k.drag.y));
        EXPECT_EQ(k.expected.x, moved->GetRect().x) << k.flags << " " << k.drag.x;
        EXPECT_EQ(k.expected.y, moved->GetRect().y) << k.flags << " " << k.drag.x;
        EXPECT_EQ(40, moved->GetRect().width);
        moved->SetParent(RCPtr<LControl>());
    }
}

TEST_F(ControlDragTest, ResizesByTheFlaggedEdgesNeverBelowOnePixel)
{
    item->SetParent(RCPtr<LControl>());
    struct Case {
        int32_t mode;
        int32_t flags;
        PointT<int32_t> drag;
        RectT<double> expected;
    } cases[] = {
        {LControl::DragModeResize, 0x4, {25, 0}, {80, 40, 65, 30}},
        // The view would let the pointer go 90 pixels left; the width stops at 1.
        {LControl::DragModeResize, 0x4, {-200, 0}, {80, 40, 1, 30}},
        {LControl::DragModeResize, 0x8, {-20, 0}, {60, 40, 60, 30}},
        {LControl::DragModeResize, 0x8, {200, 0}, {119, 40, 1, 30}},
        // The top edge moves down, the bottom edge stays at 70.
        {LControl::DragModeResize, 0x10, {0, 10}, {80, 50, 40, 20}},
        {LControl::DragModeResize, 0x20, {0, -100}, {80, 40, 40, 1}},
        {LControl::DragModeResizeScroll, 0x24, {10, 5}, {80, 40, 50, 35}},
    };
    for (const Case& k : cases) {
        const RCPtr<DragControl> sized = Place(view, u"sized", {80, 40, 40, 30});
        const PointT<int32_t> press = At(sized, 10, 10);
        BeginDragAt(sized, k.mode, k.flags, press);
        MoveAfter(10, Offset(press, k.drag.x, k.drag.y));
        h.Release(Offset(press, k.drag.x, k.drag.y));
        EXPECT_EQ(k.expected, sized->GetRect()) << k.flags << " " << k.drag.x << "," << k.drag.y;
        sized->SetParent(RCPtr<LControl>());
    }
}

TEST_F(ControlDragTest, ReBasedDragCountsFromWhereTheControlWasPlacedSince)
{
    const PointT<int32_t> press = At(item, 10, 10);
    BeginDragAt(item, LControl::DragModeMove, 1, press);
    MoveAfter(10, Offset(press, 20, 0));
    EXPECT_EQ(100, item->GetRect().x);

    // The code moves the control during the drag and re-bases it there.
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    item->GetLayout()->GetPlacement(0, position, size);
    position.abs = 10;
    item->SetPlacement(0, position, size);
    item->SaveDragStart();
    MoveAfter(10, Offset(press, 25, 0));
    EXPECT_EQ(15, item->GetRect().x);
    h.Release(Offset(press, 25, 0));
}

TEST_F(ControlDragTest, ViewScrollsWhileTheDragIsInTheEdgeBandAndTheControlFollowsThePointer)
{
    const PointT<int32_t> press = At(item, 10, 10);
    BeginDragAt(item, LControl::DragModeMoveScroll, 1, press);
    EXPECT_EQ(0, view->GetIdleRequests());

    // 10 pixels inside the right edge of the view: 20 deep in the 30-pixel band.
    const PointT<int32_t> nearRight = At(view, 190, 50);
    MoveAfter(10, nearRight);
    EXPECT_TRUE(view->Kinetic(0).active);
    EXPECT_EQ(315, view->Kinetic(0).velocity);
    EXPECT_EQ(item, view->Kinetic(0).redragControl);
    EXPECT_FALSE(view->Kinetic(1).active);
    EXPECT_EQ(1, view->GetIdleRequests());

    // 63 pixels per 200 ms; the item stays under the pointer.
    TickAfter(200, view);
    EXPECT_EQ(63, view->GetScrollOffset().x);
    EXPECT_EQ(nearRight.x - 10, At(item, 0, 0).x);
    TickAfter(200, view);
    EXPECT_EQ(126, view->GetScrollOffset().x);
    EXPECT_EQ(nearRight.x - 10, At(item, 0, 0).x);

    // Flags 1 let only X scroll, even at the bottom edge.
    const PointT<int32_t> nearBottomRight = Offset(nearRight, 0, 45);
    MoveAfter(10, nearBottomRight);
    EXPECT_TRUE(view->Kinetic(0).active);
    EXPECT_FALSE(view->Kinetic(1).active);

    // Out of the band the view stops and lets go of its idle ticks.
    MoveAfter(10, At(view, 100, 50));
    EXPECT_FALSE(view->Kinetic(0).active);
    EXPECT_FALSE(view->Kinetic(0).redragControl);
    EXPECT_EQ(0, view->GetIdleRequests());

    // Near the left edge it scrolls back, and no further than the start of its range.
    MoveAfter(10, At(view, 5, 50));
    EXPECT_EQ(-(25 + 1) * 15, view->Kinetic(0).velocity);
    TickAfter(1000, view);
    EXPECT_EQ(0, view->GetScrollOffset().x);

    // The release ends the scrolling.
    h.Release(At(view, 5, 50));
    EXPECT_FALSE(view->Kinetic(0).active);
    EXPECT_EQ(0, view->GetIdleRequests());
}

TEST_F(ControlDragTest, PointerHeldAtTheLimitsDoesNotScroll)
{
    // The limits end inside the band: the pointer is clamped there, which drops the request.
    view->scrollRange = RectT<double>{0, 0, 500, 500};
    item->dragLimits = RectT<double>{0, 0, 180, 100};
    const PointT<int32_t> press = At(item, 10, 10);
    BeginDragAt(item, LControl::DragModeMoveScroll, 1, press);
    MoveAfter(10, At(view, 195, 50));
    EXPECT_FALSE(view->Kinetic(0).active);
    EXPECT_EQ(0, view->GetIdleRequests());
    h.Release(At(view, 195, 50));
}

TEST_F(ControlDragTest, DropTargetsHearEnterOverLeaveAndDropWithTheirCursors)
{
    const RCPtr<DragControl> binA = Place(h.Root(), u"binA", {400, 100, 100, 100});
    const RCPtr<DragControl> binB = Place(h.Root(), u"binB", {550, 100, 100, 100});
    binA->acceptsDrops = binB->acceptsDrops = true;

    const PointT<int32_t> press = At(item, 10, 10);
    BeginDragAt(item, LControl::DragModeMoveDrop, 3, press);
    // Over the view, which takes nothing, while the item leaves its parent's clipping.
    EXPECT_EQ(NoDropCursor, h.Window().cursor);
    EXPECT_FALSE(item->Clips());
    EXPECT_TRUE(item->Docked(0) && item->Docked(1));
    EXPECT_EQ(Log{}, log);

    MoveAfter(10, At(binA, 50, 50));
    MoveAfter(10, At(binA, 60, 50));
    EXPECT_EQ(DropMoveCursor, h.Window().cursor);
    MoveAfter(10, At(binB, 50, 60));
    EXPECT_EQ((Log{"binA:enter item", "binA:over item 450,150", "binA:over item 460,150", "binA:leave item",
                   "binB:enter item", "binB:over item 600,160"}),
              log);
    log.clear();

    MoveAfter(10, At(view, 50, 50));
    EXPECT_EQ(NoDropCursor, h.Window().cursor);
    MoveAfter(10, At(binB, 50, 60));
    log.clear();
    h.Release(At(binB, 50, 60));
    EXPECT_EQ((Log{"binB:drop item", "binB:leave item"}), log);
    EXPECT_EQ(ArrowCursor, h.Window().cursor);

    // Back in its parent's clipping and undocked, where the pointer left it.
    EXPECT_TRUE(item->Clips());
    EXPECT_FALSE(item->Docked(0) || item->Docked(1));
    EXPECT_EQ((PointT<double>{80 + 410, 40 + 10}), (PointT<double>{item->GetRect().x, item->GetRect().y}));
}

TEST_F(ControlDragTest, AControlTakenOutOfItsParentMidDragEndsTheScrollingItStarted)
{
    // Edge scrolling of the parent (mode 3) stops at the next step, its idle request released.
    BeginDragAt(item, LControl::DragModeMoveScroll, 1, At(item, 10, 10));
    const PointT<int32_t> nearRight = At(view, 190, 50);
    MoveAfter(10, nearRight);
    ASSERT_TRUE(view->Kinetic(0).active);
    item->SetParent(RCPtr<LControl>());
    h.Release(nearRight);
    TickAfter(200, view);
    const double stoppedAt = view->GetScrollOffset().x;
    TickAfter(200, view);
    EXPECT_FALSE(view->Kinetic(0).active);
    EXPECT_EQ(stoppedAt, view->GetScrollOffset().x);
    EXPECT_EQ(0, view->GetIdleRequests());
}

TEST_F(ControlDragTest, AControlTakenOutOfItsParentMidDropDragLeavesTheTargetWithoutADrop)
{
    const RCPtr<DragControl> target = Place(h.Root(), u"target", {400, 100, 100, 100});
    target->acceptsDrops = true;
    target->dropEdges = 0x4 | 0x8 | 0x10 | 0x20;
    BeginDragAt(item, LControl::DragModeMoveDrop, 3, At(item, 10, 10));
    MoveAfter(10, At(target, 50, 90));
    ASSERT_TRUE(target->Kinetic(1).active);
    log.clear();
    item->SetParent(RCPtr<LControl>());
    h.Release(At(target, 50, 90));
    EXPECT_EQ(Log{"target:leave item"}, log);
    EXPECT_FALSE(target->Kinetic(1).active);
    EXPECT_EQ(0, target->GetIdleRequests());
    EXPECT_EQ(ArrowCursor, h.Window().cursor);
    EXPECT_TRUE(item->Clips());
}

TEST_F(ControlDragTest, DropTargetScrollsNearItsEdgesAndStopsWhenLeft)
{
    const RCPtr<DragControl> target = Place(h.Root(), u"target", {400, 100, 100, 100});
    target->acceptsDrops = true;
    target->dropEdges = 0x4 | 0x8 | 0x10 | 0x20;
    target->scrollRange = RectT<double>{0, 0, 300, 400};

    const PointT<int32_t> press = At(item, 10, 10);
    BeginDragAt(item, LControl::DragModeMoveDrop, 3, press);
    // 10 pixels above the bottom: 20 deep in the band.
    MoveAfter(10, At(target, 50, 90));
    EXPECT_FALSE(target->Kinetic(0).active);
    EXPECT_TRUE(target->Kinetic(1).active);
    EXPECT_EQ(315, target->Kinetic(1).velocity);
    EXPECT_EQ(400, target->Kinetic(1).maximum);
    EXPECT_EQ(item, target->Kinetic(1).redragControl);
    EXPECT_EQ(1, target->GetIdleRequests());

    TickAfter(200, target);
    EXPECT_EQ(63, target->GetScrollOffset().y);
    // Still over the target, which keeps hearing the drag as it scrolls.
    EXPECT_EQ("target:over item 450,190", log.back());

    // Near the top edge, in content coordinates that now include the scroll.
    MoveAfter(10, At(target, 50, 5));
    EXPECT_EQ(-(25 + 1) * 15, target->Kinetic(1).velocity);

    MoveAfter(10, At(view, 50, 50));
    EXPECT_FALSE(target->Kinetic(1).active);
    EXPECT_EQ(0, target->GetIdleRequests());
    h.Release(At(view, 50, 50));
}

TEST_F(ControlDragTest, ContentFollowsThePointerAndFlingsAfterAQuickRelease)
{
    const RCPtr<DragControl> content = Place(h.Root(), u"content", {400, 100, 200, 100});
    content->scrollRange = RectT<double>{0, 0, 10000, 10000};
    content->ScrollOffset() = {5000, 5000};

    // Dragging right by 50 moves the content right: the offset falls by 50.
    const PointT<int32_t> press = At(content, 20, 50);
    BeginDragAt(content, LControl::DragModeContent, 3, press);
    MoveAfter(20, Offset(press, 50, 0));
    EXPECT_EQ((PointT<double>{4950, 5000}), content->GetScrollOffset());

    // 300 pixels in 200 ms: 1500 px/s, too far apart to average with the speed before.
    MoveAfter(200, Offset(press, 350, 0));
    const double velocity = content->FlingVelocity().x;
    EXPECT_EQ(-1500, velocity);
    EXPECT_EQ(4650, content->GetScrollOffset().x);

    h.AdvanceClock(50);
    h.Release(Offset(press, 350, 0));
    EXPECT_TRUE(content->Kinetic(0).active && content->Kinetic(0).fling);
    EXPECT_FALSE(content->Kinetic(1).active);
    EXPECT_EQ(1, content->GetIdleRequests());

    // Constant speed for one second after the release.
    for (int32_t tick = 0; tick < 10; ++tick)
        TickAfter(100, content);
    EXPECT_EQ(4650 - 1500, content->GetScrollOffset().x);
    EXPECT_EQ(velocity, content->Kinetic(0).velocity);

    // Then 100 px/s less per 100 ms tick until it stops.
    TickAfter(100, content);
    EXPECT_EQ(velocity + 100, content->Kinetic(0).velocity);
    int32_t ticks = 1;
    while (content->Kinetic(0).active && ticks < 100) {
        TickAfter(100, content);
        ++ticks;
    }
    EXPECT_EQ(15, ticks);
    EXPECT_FALSE(content->Kinetic(0).fling);
    EXPECT_EQ(0, content->GetIdleRequests());
    // 150 + 140 + ... + 10 pixels while slowing down.
    EXPECT_EQ(4650 - 1500 - 1200, content->GetScrollOffset().x);
    TickAfter(100, content);
    EXPECT_EQ(4650 - 1500 - 1200, content->GetScrollOffset().x);
}

TEST_F(ControlDragTest, FlingStartsOnlyFastAndSoonAfterTheLastMove)
{
    struct Case {
        int32_t flags;
        PointT<int32_t> drag;
        uint32_t releaseAfterMs;
        bool flingX;
        bool flingY;
    } cases[] = {
        {3, {999, 0}, 0, false, false},
        {3, {1000, 0}, 0, true, false},
        {3, {-1000, 1200}, 99, true, true},
        {3, {1000, 0}, 100, false, false},
        {1, {1000, 1000}, 0, true, false},
        {2, {1000, 1000}, 0, false, true},
        // Flags other than exactly 1, 2 or 3 select no axis.
        {5, {1000, 1000}, 0, false, false},
    };
    for (const Case& k : cases) {
        const RCPtr<DragControl> content = Place(h.Root(), u"content", {400, 100, 200, 100});
        content->ScrollOffset() = {5000, 5000};
        const PointT<int32_t> press = At(content, 20, 50);
        BeginDragAt(content, LControl::DragModeContent, k.flags, press);
        // One move a second after the last: the speed is the distance alone.
        MoveAfter(1000, Offset(press, k.drag.x, k.drag.y));
        h.AdvanceClock(k.releaseAfterMs);
        h.Release(Offset(press, k.drag.x, k.drag.y));
        const std::string label = std::to_string(k.flags) + " " + std::to_string(k.drag.x) + " " +
                                  std::to_string(k.releaseAfterMs);
        EXPECT_EQ(k.flingX, content->Kinetic(0).active && content->Kinetic(0).fling) << label;
        EXPECT_EQ(k.flingY, content->Kinetic(1).active && content->Kinetic(1).fling) << label;
        EXPECT_EQ(int32_t(k.flingX) + int32_t(k.flingY), content->GetIdleRequests()) << label;
        if (k.flingX) {
            EXPECT_EQ(Unlimited, content->Kinetic(0).maximum) << label;
        }
        content->StopKineticScroll(0);
        content->StopKineticScroll(1);
        content->SetParent(RCPtr<LControl>());
    }
}

TEST_F(ControlDragTest, MoveSpeedsAverageOnlyWithinAFifthOfASecond)
{
    const RCPtr<DragControl> content = Place(h.Root(), u"content", {400, 100, 200, 100});
    const PointT<int32_t> press = At(content, 20, 50);
    BeginDragAt(content, LControl::DragModeContent, 3, press);
    MoveAfter(100, Offset(press, 0, 100));
    EXPECT_EQ((PointT<double>{0, -1000}), content->FlingVelocity());
    MoveAfter(199, Offset(press, 0, 300));
    EXPECT_NEAR(-0.5 * 1000 - 0.5 * 200 / 0.199, content->FlingVelocity().y, 1e-9);
    MoveAfter(200, Offset(press, 0, 320));
    EXPECT_EQ(-100, content->FlingVelocity().y);
    // A move in the same millisecond changes nothing, and the next counts from the last one handled.
    h.Move(Offset(press, 0, 400));
    EXPECT_EQ(-100, content->FlingVelocity().y);
    MoveAfter(1000, Offset(press, 0, 400));
    EXPECT_EQ(-80, content->FlingVelocity().y);
    h.Release(Offset(press, 0, 400));
}

TEST_F(ControlDragTest, ContentDragStaysWithinTheControlsOwnRange)
{
    // The parent's range is unbounded; the content's own ends at 100.
    const RCPtr<DragControl> content = Place(h.Root(), u"content", {400, 100, 200, 100});
    content->scrollRange = RectT<double>{0, 0, 100, 60};
    const PointT<int32_t> press = At(content, 190, 90);
    BeginDragAt(content, LControl::DragModeContent, 3, press);
    MoveAfter(20, Offset(press, -150, -20));
    EXPECT_EQ((PointT<double>{100, 20}), content->GetScrollOffset());
    MoveAfter(20, Offset(press, -150, -100));
    EXPECT_EQ((PointT<double>{100, 60}), content->GetScrollOffset());
    MoveAfter(20, Offset(press, 150, 0));
    EXPECT_EQ((PointT<double>{0, 0}), content->GetScrollOffset());
    h.Release(Offset(press, 150, 0));
}

TEST_F(ControlDragTest, KineticAxesHoldOneIdleRequestEachAndStepInWholePixels)
{
    EXPECT_EQ(E_INVALIDARG, view->StartKineticScroll(2, 100, 10, 0, RCPtr<LControl>()));
    EXPECT_EQ(E_INVALIDARG, view->StopKineticScroll(-1));
    EXPECT_EQ(1, view->StopKineticScroll(0));

    EXPECT_EQ(S_OK, view->StartKineticScroll(0, 4, 1000, 0, RCPtr<LControl>()));
    EXPECT_EQ(S_OK, view->StartKineticScroll(0, 4, 1000, 0, RCPtr<LControl>()));
    EXPECT_EQ(S_OK, view->StartKineticScroll(1, -300, 50, -20, RCPtr<LControl>()));
    EXPECT_EQ(2, view->GetIdleRequests());

    // 4 px/s makes 0.4 pixels per 100 ms tick, which never adds up; Y stops at its minimum.
    for (int32_t tick = 0; tick < 5; ++tick)
        TickAfter(100, view);
    EXPECT_EQ((PointT<double>{0, -20}), view->GetScrollOffset());
    // A slower tick rate moves it.
    TickAfter(200, view);
    EXPECT_EQ(1, view->GetScrollOffset().x);

    EXPECT_EQ(S_OK, view->StopKineticScroll(0));
    EXPECT_EQ(1, view->StopKineticScroll(0));
    EXPECT_EQ(S_OK, view->StopKineticScroll(1));
    EXPECT_EQ(0, view->GetIdleRequests());
}

TEST_F(ControlDragTest, PressStopsAFlingAndItsIdleRequestGoesAtTheNextTick)
{
    const RCPtr<DragControl> content = Place(h.Root(), u"content", {400, 100, 200, 100});
    content->ScrollOffset() = {5000, 5000};
    const PointT<int32_t> press = At(content, 20, 50);
    BeginDragAt(content, LControl::DragModeContent, 1, press);
    MoveAfter(20, Offset(press, 60, 0));
    h.Release(Offset(press, 60, 0));
    ASSERT_TRUE(content->Kinetic(0).fling);
    EXPECT_EQ(1, content->GetIdleRequests());

    h.Press(Offset(press, 60, 0));
    EXPECT_FALSE(content->Kinetic(0).active);
    const PointT<double> held = content->GetScrollOffset();
    TickAfter(100, content);
    EXPECT_EQ(held, content->GetScrollOffset());
    EXPECT_EQ(0, content->GetIdleRequests());
    h.Release(Offset(press, 60, 0));

    // A new fling holds one request again, not two.
    BeginDragAt(content, LControl::DragModeContent, 1, press);
    MoveAfter(20, Offset(press, 60, 0));
    h.Release(Offset(press, 60, 0));
    EXPECT_EQ(1, content->GetIdleRequests());
    content->StopKineticScroll(0);
    EXPECT_EQ(0, content->GetIdleRequests());
}

TEST_F(ControlDragTest, TopLevelControlIsNotMovedByADragMode)
{
    const RCPtr<LControl> root = h.Root();
    const RectT<double> before = root->GetRect();
    EXPECT_EQ(S_OK, root->SetDragMode(LControl::DragModeMove, 3));
    EXPECT_EQ(1, root->DragMove(LPointWithModifiersParam::Create({50, 50}, 0, 0)));
    EXPECT_EQ(1, root->DragDrop());
    EXPECT_EQ(before, root->GetRect());
}

} // namespace
} // namespace VQ
