/*
 * Tests a control's list of looks and how it marks window areas for redraw. Looks are added by
 * index, and an empty pointer still takes a slot. Selection and per-look opacity decide which look
 * GetLook(-1) returns. The invalidation fixture attaches a 200x100 top control to a root window
 * built on fake platform services and places a 50x20 child at (10,10). Each test then reads the
 * window's dirty bounds after one step.
 */
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/harness/FakeWindowOSServices.h"

#include <gtest/gtest.h>

namespace VQ {
namespace {

using Testing::TestControl;
using String = StringT<char16_t, char>;

RCPtr<LLook> NewLook()
{
    return LLook::Create(LLookDescriptor::Create(String(u"look")), false);
}

// A control with a layout, placed so that later layouts keep it where it is.
RCPtr<TestControl> Place(const RCPtr<LControl>& parent, const char16_t* name, double x, double y, double width,
                         double height)
{
    return Testing::PlaceControl<TestControl>(parent, name, {x, y, width, height});
}

// GetBounds fills left, top, right and bottom into the fields named x, y, width and height, and
// the return line turns the far edges into sizes. For example, edges (15, 15, 25, 25) become {15,
// 15, 10, 10}.
RectT<int32_t> Bounds(const RectRegion& region)
{
    RectT<int32_t> edges;
    region.GetBounds(edges.x, edges.y, edges.width, edges.height);
    return {edges.x, edges.y, edges.width - edges.x, edges.height - edges.y};
}

// AddLook returns the new entry's index even for an empty pointer, so later indices do not shift.
// GetLook(-1) asks for the shown look.
TEST(ControlLooksTest, LookIndicesKeepEmptyEntriesAndTheShownLookIsTheFirstOpaqueOne)
{
    RCPtr<TestControl> control(new TestControl({}, String(u"c")));
    const RCPtr<LLook> first = NewLook();
    const RCPtr<LLook> third = NewLook();
    EXPECT_EQ(0, control->AddLook(first));
    EXPECT_EQ(1, control->AddLook({}));
    EXPECT_EQ(2, control->AddLook(third));

    // No look shown: the first one that exists.
    EXPECT_EQ(first, control->GetLook(-1));
    EXPECT_EQ(-1, control->GetVisibleLookIndex());
    // Entry 1 was added empty, so there is no look to return.
    EXPECT_FALSE(control->GetLook(1));

    EXPECT_EQ(S_OK, control->SelectLook(2));
    EXPECT_EQ(third, control->GetLook(-1));
    EXPECT_EQ(2, control->GetVisibleLookIndex());
    // An empty entry cannot be the shown look, whatever its opacity.
    EXPECT_EQ(S_OK, control->SetLookOpacity(1, 1.0f, true));
    EXPECT_EQ(first, control->GetLook(-1));
    // Index 3 is one past the three entries. SetLookOpacity refuses -1, although GetLook accepts
    // it.
    EXPECT_EQ(E_INVALIDARG, control->SetLookOpacity(3, 1.0f, false));
    EXPECT_EQ(E_INVALIDARG, control->SetLookOpacity(-1, 1.0f, false));
}

TEST(ControlLooksTest, OpacityOutOfRangeIsNotStoredButExclusiveStillClearsTheOthers)
{
    RCPtr<TestControl> control(new TestControl({}, String(u"c")));
    for (int i = 0; i < 3; ++i)
        control->AddLook(NewLook());
    control->SetLookOpacity(0, 0.5f, false);
    control->SetLookOpacity(1, 0.25f, false);
    // 1.5 lies outside the accepted range, so look 1 keeps its earlier 0.25. The exclusive flag
    // still zeroes looks 0 and 2, including look 0's 0.5.
    EXPECT_EQ(S_OK, control->SetLookOpacity(1, 1.5f, true));
    EXPECT_EQ(0.0f, control->GetLookOpacity(0));
    EXPECT_EQ(0.25f, control->GetLookOpacity(1));
    EXPECT_EQ(0.0f, control->GetLookOpacity(2));
}

class ControlInvalidationTest : public ::testing::Test {
protected:
    // The window must exist before top attaches to it. Dirty() at the end throws away whatever the
    // setup itself invalidated.
    ControlInvalidationTest() : window(LRootWindow::Create({}, &services))
    {
        top = Place({}, u"top", 0, 0, 200, 100);
        top->AttachToRootWindow(window.Get());
        child = Place(top, u"child", 10, 10, 50, 20);
        Dirty();
    }

    // Each call takes the window's dirty region, so the next call sees only newer invalidations.
    // Callers also use it just to reset. An empty region yields a zero rectangle.
    RectT<int32_t> Dirty()
    {
        RectRegion region;
        window->TakeDirtyRegion(region);
        return region.GetCount() ? Bounds(region) : RectT<int32_t>{};
    }

    Testing::ControlTestApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window;
    RCPtr<TestControl> top;
    RCPtr<TestControl> child;
};

TEST_F(ControlInvalidationTest, ClippedAreaIsCutToTheParentAndPlacedInTheWindow)
{
    child->Invalidate({-20, -20, 100, 100}, true);
    // In child coordinates, -20..80 becomes window 10-20..10+80 = -10..90 on each axis. Cutting
    // that to the top control, not to the child's own 50x20, leaves 0..90.
    EXPECT_EQ((RectT<int32_t>{0, 0, 90, 90}), Dirty());

    child->Invalidate({5, 5, 10, 10}, true);
    // The child's origin (10, 10) shifts (5, 5) to (15, 15).
    EXPECT_EQ((RectT<int32_t>{15, 15, 10, 10}), Dirty());
}

TEST_F(ControlInvalidationTest, UnclippedControlReachesTheWindowUncut)
{
    child->SetClipToParent(false);
    // Discards what the clip change itself invalidated, so only the next call is measured.
    Dirty();
    // Past the parent's bottom edge but inside the window's client area, which the window clips to.
    child->Invalidate({-5, -5, 100, 100}, true);
    // (-5, -5) plus the child's (10, 10) gives (5, 5). The bottom at 105 passes top's 100 edge and
    // is not cut.
    EXPECT_EQ((RectT<int32_t>{5, 5, 100, 100}), Dirty());
}

TEST_F(ControlInvalidationTest, HiddenOrEmptyControlInvalidatesNothing)
{
    EXPECT_FALSE(child->SetVisible(false));
    Dirty();
    // A hidden control's propagation returns 1 and adds no dirty area.
    EXPECT_EQ(1, child->PropagateInvalidate({10, 10, 50, 20}, true, {0, 0, 50, 20}));
    EXPECT_EQ(0u, Dirty().width);

    // Zero width, so any invalidation of it covers nothing.
    RCPtr<TestControl> empty = Place(top, u"empty", 0, 0, 0, 20);
    Dirty();
    empty->Invalidate({0, 0, 10, 10}, false);
    EXPECT_EQ(0u, Dirty().width);
}

TEST_F(ControlInvalidationTest, HidingInvalidatesTheAreaItLeaves)
{
    // Hiding and showing both invalidate the child's window area. The return value matches the
    // visibility just set.
    EXPECT_FALSE(child->SetVisible(false));
    EXPECT_EQ((RectT<int32_t>{10, 10, 50, 20}), Dirty());
    EXPECT_TRUE(child->SetVisible(true));
    EXPECT_EQ((RectT<int32_t>{10, 10, 50, 20}), Dirty());
    // Unchanged: nothing to redraw.
    EXPECT_TRUE(child->SetVisible(true));
    EXPECT_EQ(0, Dirty().width);
}

TEST_F(ControlInvalidationTest, ClipToParentKeepsEveryAncestorsOverflowCount)
{
    RCPtr<TestControl> grandchild = Place(child, u"grandchild", 0, 0, 5, 5);
    const int32_t modifications = child->GetChildren().GetModificationCount();
    // Turning clipping off on the grandchild raises the overflow count of every ancestor up to
    // top, and it bumps the modification count of child's list of children.
    EXPECT_FALSE(grandchild->SetClipToParent(false));
    EXPECT_EQ(1, child->GetOverflowCount());
    EXPECT_EQ(1, top->GetOverflowCount());
    EXPECT_GT(child->GetChildren().GetModificationCount(), modifications);
    // A repeat call with the same value adds no second count.
    EXPECT_FALSE(grandchild->SetClipToParent(false));
    EXPECT_EQ(1, top->GetOverflowCount());
    EXPECT_TRUE(grandchild->SetClipToParent(true));
    EXPECT_EQ(0, child->GetOverflowCount());
    EXPECT_EQ(0, top->GetOverflowCount());
}

// Same empty-region guard as Dirty(), for a look's clip region.
RectT<int32_t> RegionBounds(const RectRegion& region)
{
    return region.GetCount() ? Bounds(region) : RectT<int32_t>{};
}

TEST_F(ControlInvalidationTest, LookRegionsNeedALookAndRedrawTheControl)
{
    const RCPtr<LLook> look = NewLook();
    child->AddLook(look);
    child->AddLook({});
    RectRegion region;
    region.AddRect(0, 0, 10, 20);

    // Entry 1 is empty, so it can neither take a region nor serve as the other look of
    // SetLookRegionExcept.
    EXPECT_EQ(E_INVALIDARG, child->SetLookRegion(1, region)) << "an empty entry";
    EXPECT_EQ(E_INVALIDARG, child->SetLookRegionExcept(0, 1));
    EXPECT_EQ(0, Dirty().width);

    EXPECT_EQ(S_OK, child->SetLookRegion(0, region));
    EXPECT_EQ((RectT<int32_t>{0, 0, 10, 20}), RegionBounds(look->GetClipRegion()));
    // A successful region change redraws the whole child, seen in window coordinates as (10, 10)
    // and 50x20.
    EXPECT_EQ((RectT<int32_t>{10, 10, 50, 20}), Dirty());
    region.Clear();
    // Clearing the caller's region leaves the look's single rectangle, so the look keeps its own
    // copy.
    EXPECT_EQ(1u, look->GetClipRegion().GetCount()) << "a copy";

    child->ClearLookRegion(0);
    EXPECT_EQ(0u, look->GetClipRegion().GetCount());
    child->SetLookRegion(0, look->GetClipRegion());
    child->ClearLookRegion(1);
    child->ClearLookRegions();
    EXPECT_EQ(0u, look->GetClipRegion().GetCount());
}

TEST_F(ControlInvalidationTest, LookRegionExceptIsTheControlMinusTheOtherLooksRegion)
{
    const RCPtr<LLook> a = NewLook();
    const RCPtr<LLook> b = NewLook();
    child->AddLook(a);
    child->AddLook(b);
    RectRegion left;
    left.AddRect(0, 0, 10, 20);
    child->SetLookRegion(1, left);
    Dirty();

    EXPECT_EQ(S_OK, child->SetLookRegionExcept(0, 1));
    // The child's 0..50 width minus b's 0..10 leaves x 10..50, width 40.
    EXPECT_EQ((RectT<int32_t>{10, 0, 40, 20}), RegionBounds(a->GetClipRegion()));
    EXPECT_EQ((RectT<int32_t>{10, 10, 50, 20}), Dirty());

    // A look without a region leaves nothing to the other.
    child->ClearLookRegion(1);
    EXPECT_EQ(S_OK, child->SetLookRegionExcept(1, 0));
    // Look a still holds 10..50, so the child minus it leaves b with 0..10.
    EXPECT_EQ((RectT<int32_t>{0, 0, 10, 20}), RegionBounds(b->GetClipRegion()));
    // A look against itself.
    EXPECT_EQ(S_OK, child->SetLookRegionExcept(1, 1));
    // b's own 0..10 is read before it is replaced, so b becomes 10..50.
    EXPECT_EQ((RectT<int32_t>{10, 0, 40, 20}), RegionBounds(b->GetClipRegion()));
}

TEST_F(ControlInvalidationTest, LookImageRedrawsOnlyWhenTheShownLookChanged)
{
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(4, 4, RGBAColor());
    // With no looks at all there is nothing to put the image on.
    EXPECT_EQ(E_FAIL, child->SetLookImage(bitmap, ResizeStretch, false, 0)) << "no look at all";

    const RCPtr<LLook> shown = NewLook();
    const RCPtr<LLook> hidden = NewLook();
    child->AddLook(shown);
    child->AddLook(hidden);
    child->SelectLook(0);
    Dirty();

    // A null image with nothing to remove returns 1 and redraws nothing.
    EXPECT_EQ(1, child->SetLookImage({}, ResizeStretch, false, 0)) << "no image to remove";
    EXPECT_EQ(0, Dirty().width);
    EXPECT_EQ(S_OK, child->SetLookImage(bitmap, ResizeTile, true, 1));
    EXPECT_TRUE(hidden->GetImagePart());
    EXPECT_TRUE(hidden->GetImageReplacesClientPart());
    // The image lands on look 1, but look 0 is the selected one, so nothing is redrawn.
    EXPECT_EQ(0, Dirty().width) << "look 1 is not shown";
    // Index -1 targets the shown look, look 0, so the child's area is redrawn.
    EXPECT_EQ(S_OK, child->SetLookImage(bitmap, ResizeStretch, false, -1));
    EXPECT_TRUE(shown->GetImagePart());
    EXPECT_EQ((RectT<int32_t>{10, 10, 50, 20}), Dirty());
}

TEST_F(ControlInvalidationTest, LookPartReplacesTheClientPartWithoutRedrawing)
{
    const RCPtr<LVisualPart> part =
        LVisualPart::CreateFromBitmap(String(), LBitmap::CreateFilledBitmap(2, 2, RGBAColor()), ResizeStretch,
                                      nullptr, 1.0f, nullptr);
    // Fails before any look exists. Once a look exists, a null part is refused, and a valid one
    // becomes the client part with no redraw.
    EXPECT_EQ(E_FAIL, child->SetLookPart(part, 0));
    const RCPtr<LLook> look = NewLook();
    child->AddLook(look);
    Dirty();
    EXPECT_EQ(E_INVALIDARG, child->SetLookPart({}, 0));
    EXPECT_EQ(S_OK, child->SetLookPart(part, 0));
    EXPECT_EQ(part, look->GetClientPart());
    EXPECT_EQ(0, Dirty().width);
}

} // namespace
} // namespace VQ
