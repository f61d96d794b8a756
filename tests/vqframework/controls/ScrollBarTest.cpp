/*
 * Drives the scroll bar through a UI harness and checks its value, thumb position, paging region
 * and per-look clip regions after presses, moves, idle time and keys. One skin holds a vertical
 * and a horizontal bar, each in a panel beside a focused sibling button, plus odd bars: one with
 * no thumb, one whose channel is shorter than its thumb, one with both arrows at one point and one
 * with no arrows. The fixture builds this skin once for each test. A second fixture docks a bar in
 * a framework panel used as a scroll view, to check that the view sizes the thumb and that moving
 * the bar scrolls the view.
 */
#include "vqframework/controls/ScrollBar.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controls/Button.h"
#include "vqframework/graphics/RectRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::AddScrollBarChannelLooks;
using Testing::ButtonLookList;
using Testing::ScrollBarXml;
using Testing::SubControl;
using Testing::UIHarness;


// Each bar in a panel of its own beside a button that holds the keyboard focus, so that keys reach
// one bar through its sibling.
std::string ScrollBarSkin()
{
    // Wraps a bar and a focusable button into a 400 × 300 panel, so that keys given to the button
    // reach the bar as its sibling.
    const auto withSibling = [](const char* panel, int x, int y, const std::string& bar, const char* sibling) {
        return SubControl(panel, "Harness.Panel", x, y, 400, 300, "Harness.Plain",
                          bar + SubControl(sibling, "Framework.Button", 300, 10, 60, 20, ButtonLookList));
    };
    // "bare" is built with the trailing false, and the test below finds it has no thumb. "stubby"
    // has a 12-pixel channel.
    return withSibling("vPanel", 0, 0, ScrollBarXml("vBar", true, 10, 10, 200), "vSibling") +
           withSibling("hPanel", 400, 0, ScrollBarXml("hBar", false, 10, 10, 200), "hSibling") +
           ScrollBarXml("bare", true, 850, 10, 100, false) + ScrollBarXml("stubby", true, 900, 10, 12) +
           // Both arrows at one point, and no arrows at all.
           SubControl("samePoint", "Framework.ScrollBar", 950, 10, 17, 100, "Harness.Plain",
                      SubControl("dec", "Framework.Button", 0, 0, 17, 17, ButtonLookList) +
                          SubControl("inc", "Framework.Button", 0, 0, 17, 17, ButtonLookList)) +
           SubControl("noArrows", "Framework.ScrollBar", 1000, 10, 100, 17, "Harness.Plain");
}

class ScrollBarTest : public ::testing::Test {
protected:
    ScrollBarTest()
    {
        AddScrollBarChannelLooks(harness);
        Testing::AddControlsSkin(harness, ScrollBarSkin());
        harness.Build(u"controls");
        vBar = harness.Find<LScrollbar>(u"vBar");
        hBar = harness.Find<LScrollbar>(u"hBar");
    }

    void Idle(uint32_t milliseconds)
    {
        harness.AdvanceClock(milliseconds);
        harness.RunIdle();
    }

    // Searches the bar's own children first, then the channel's, because the thumb lives inside
    // the channel. The result is empty if neither has the name.
    static RCPtr<LControl> Part(const RCPtr<LScrollbar>& bar, const char16_t* name)
    {
        const RCPtr<LControl>& part = bar->FindChild(LControl::String(name));
        return part ? part : bar->FindChild(LControl::String(u"channel"))->FindChild(LControl::String(name));
    }
    // Returns the thumb's offset along the bar's axis: y for a vertical bar, x for a horizontal
    // one.
    static double ThumbAt(const RCPtr<LScrollbar>& bar)
    {
        const RectT<double>& rect = bar->GetThumb()->GetRect();
        return bar->IsVertical() ? rect.y : rect.x;
    }
    // A point of the vertical bar's channel, y along it, in client pixels.
    PointT<int32_t> InVerticalChannel(int32_t y) const
    {
        const PointT<double> channel = Part(vBar, u"channel")->GetPositionInWindow();
        return {int32_t(channel.x) + 8, int32_t(channel.y) + y};
    }
    // Returns an empty vector when the look has no clip bounds; tests compare against empty to
    // mean "no region".
    static std::vector<int32_t> LookRegionBounds(const RCPtr<LControl>& control, int32_t look)
    {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        if (!control->GetLook(look)->GetClipRegion().GetBounds(left, top, right, bottom))
            return {};
        return {left, top, right, bottom};
    }

    UIHarness harness;
    Testing::NotificationLog log;
    RCPtr<LScrollbar> vBar, hBar;
};

TEST_F(ScrollBarTest, ANewBarHasItsDefaultsAndTakesItsOrientationFromTheArrows)
{
    ASSERT_TRUE(vBar && hBar);
    EXPECT_DOUBLE_EQ(0, vBar->GetValue());
    EXPECT_DOUBLE_EQ(0, vBar->NormalizedToValue(0));
    EXPECT_DOUBLE_EQ(100, vBar->NormalizedToValue(1));
    EXPECT_DOUBLE_EQ(0.02, vBar->GetLineStep());
    EXPECT_DOUBLE_EQ(0.2, vBar->GetPageStep());
    EXPECT_DOUBLE_EQ(0.1, vBar->GetThumbSize());
    EXPECT_EQ(0xFFu, vBar->GetKeyMask());
    // Never shorter than it is thick: 17, not the default 10.
    EXPECT_DOUBLE_EQ(17, vBar->GetMinThumbLength());
    // 200 × the default fraction 0.1 gives 20, which is above the 17 minimum.
    EXPECT_DOUBLE_EQ(20, vBar->GetThumbLength());
    EXPECT_DOUBLE_EQ(0, ThumbAt(vBar));

    EXPECT_TRUE(vBar->IsVertical());
    EXPECT_FALSE(hBar->IsVertical());
    // Arrows placed at one point, and no arrows at all, both leave the bar vertical.
    EXPECT_TRUE(harness.Find<LScrollbar>(u"samePoint")->IsVertical());
    EXPECT_TRUE(harness.Find<LScrollbar>(u"noArrows")->IsVertical());

    // The bar and its parts never take the focus; the arrows repeat.
    for (const char16_t* part : {u"dec", u"inc", u"channel", u"thumb"})
        EXPECT_TRUE(Part(vBar, part)->IsNotFocusable()) << LControl::String(part).ToUTF8().GetString();
    EXPECT_TRUE(vBar->IsNotFocusable());
    // Casts the inc part to a button to read its repeat flag; this assumes the part is a button,
    // as the skin builds it.
    EXPECT_TRUE(RCPtr<LButton>(dynamic_cast<LButton*>(Part(vBar, u"inc").Get()))->GetAutoRepeat());
}

TEST_F(ScrollBarTest, TheThumbIsNeverShorterThanItIsThickAndStandsAtItsRoundedPlace)
{
    vBar->SetThumbSize(0.03);
    vBar->LayoutThumb();
    // 200 × 0.03 = 6 is raised to the thumb's thickness.
    EXPECT_DOUBLE_EQ(17, vBar->GetThumbLength());
    EXPECT_DOUBLE_EQ(17, vBar->GetThumb()->GetRect().height);
    // (200 − 17) × 0.5 = 91.5 rounds away from zero.
    vBar->SetValue(0.5);
    EXPECT_DOUBLE_EQ(92, ThumbAt(vBar));
    vBar->SetValue(1);
    EXPECT_DOUBLE_EQ(183, ThumbAt(vBar));
    // Out-of-range values are clamped.
    vBar->SetValue(-3);
    EXPECT_DOUBLE_EQ(0, vBar->GetValue());

    // 200 × 0.25 gives a 50-pixel thumb, and (200 − 50) × 0.5 = 75. The thumb's cross-axis y stays
    // at 0.
    hBar->SetThumbSize(0.25);
    hBar->LayoutThumb();
    hBar->SetValue(0.5);
    EXPECT_DOUBLE_EQ(50, hBar->GetThumb()->GetRect().width);
    EXPECT_DOUBLE_EQ(75, ThumbAt(hBar));
    EXPECT_DOUBLE_EQ(0, hBar->GetThumb()->GetRect().y);
}

TEST_F(ScrollBarTest, AMissingThumbKeepsTheDefaultMinimumAndTheBarStillWorks)
{
    // Looked up through the harness; the fixture keeps no pointer to this bar.
    const RCPtr<LScrollbar> bare = harness.Find<LScrollbar>(u"bare");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->GetThumb());
    EXPECT_DOUBLE_EQ(10, bare->GetMinThumbLength());
    bare->SetThumbSize(0.5);
    bare->LayoutThumb();
    // SetValue returns the value it set, here 0.4 unchanged.
    EXPECT_DOUBLE_EQ(0.4, bare->SetValue(0.4));
    // With no thumb to page past, a press in the channel leaves the value at 0.4.
    harness.Press(UIHarness::CenterOf(Part(bare, u"channel")));
    harness.Release(UIHarness::CenterOf(Part(bare, u"channel")));
    EXPECT_DOUBLE_EQ(0.4, bare->GetValue());
    // The arrows still step by one line: 0.4 + 0.02.
    harness.Click(UIHarness::CenterOf(Part(bare, u"inc")));
    EXPECT_DOUBLE_EQ(0.42, bare->GetValue());
}

TEST_F(ScrollBarTest, PagingRepeatsAfterADelayWhileThePointerStaysOnThePagedStretch)
{
    const RCPtr<LControl> channel = Part(vBar, u"channel");
    log.Listen(vBar, {u"NID_VALUE_CHANGE"});
    // Thumb 0..20; the press at 150 is beyond it.
    harness.Press(InVerticalChannel(150));
    // The thumb moves to round(180 × 0.2) = 36, so it spans 36..56.
    EXPECT_DOUBLE_EQ(0.2, vBar->GetValue());
    EXPECT_EQ(2, vBar->GetPagingRegion());
    EXPECT_DOUBLE_EQ(36, ThumbAt(vBar));
    // Look 1 on the stretch from the thumb's end to the channel's end, across its thickness; look 0
    // on the rest.
    EXPECT_FLOAT_EQ(1.0f, channel->GetLookOpacity(1));
    EXPECT_EQ((std::vector<int32_t>{0, 56, 17, 200}), LookRegionBounds(channel, 1));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 17, 56}), LookRegionBounds(channel, 0));

    // Paging repeats only once the full 400 ms delay has passed, so the 400th millisecond is the
    // one that pages.
    Idle(399);
    EXPECT_DOUBLE_EQ(0.2, vBar->GetValue());
    Idle(1);
    EXPECT_DOUBLE_EQ(0.4, vBar->GetValue());
    // At 0.4 the thumb is at 72..92, so the pressed stretch now starts at 92.
    EXPECT_EQ((std::vector<int32_t>{0, 92, 17, 200}), LookRegionBounds(channel, 1));
    // After the delay, repeats come every 200 ms.
    Idle(199);
    EXPECT_DOUBLE_EQ(0.4, vBar->GetValue());
    Idle(1);
    EXPECT_NEAR(0.6, vBar->GetValue(), 1e-12);
    Idle(200);
    // The thumb (144..164) now lies under the pointer: paging stops there.
    EXPECT_NEAR(0.8, vBar->GetValue(), 1e-12);
    Idle(200);
    Idle(400);
    EXPECT_NEAR(0.8, vBar->GetValue(), 1e-12);
    // One notification for each page: 0.2, 0.4, 0.6 and 0.8.
    EXPECT_EQ(4u, log.Take().size());

    harness.Release(InVerticalChannel(150));
    EXPECT_EQ(0, vBar->GetPagingRegion());
    EXPECT_EQ(0, vBar->GetIdleRequests());
    // After release, look 0 is visible again, the pressed look is hidden and neither look keeps a
    // clip region.
    EXPECT_EQ(0, channel->GetVisibleLookIndex());
    EXPECT_FLOAT_EQ(0.0f, channel->GetLookOpacity(1));
    EXPECT_TRUE(LookRegionBounds(channel, 0).empty());
    EXPECT_TRUE(LookRegionBounds(channel, 1).empty());
}

TEST_F(ScrollBarTest, PagingPausesWhileThePointerIsOffTheChannelAndCountsNoTimeOutsideIt)
{
    vBar->SetValue(1);
    // Thumb at 180..200; a press at 50 pages towards the start.
    harness.Press(InVerticalChannel(50));
    // Pages back by 0.2. The thumb moves to round(180 × 0.8) = 144, so the pressed stretch runs
    // from 0 to 144.
    EXPECT_DOUBLE_EQ(0.8, vBar->GetValue());
    // Region 1 is the stretch before the thumb; region 2 is the stretch after it.
    EXPECT_EQ(1, vBar->GetPagingRegion());
    EXPECT_EQ((std::vector<int32_t>{0, 0, 17, 144}), LookRegionBounds(Part(vBar, u"channel"), 1));
    const PointT<int32_t> away{InVerticalChannel(50).x + 100, InVerticalChannel(50).y};
    harness.Move(away);
    Idle(1000);
    EXPECT_DOUBLE_EQ(0.8, vBar->GetValue());
    // Back over the stretch, the delay starts from now.
    harness.Move(InVerticalChannel(50));
    // The full 400 ms delay is needed again, not what was left of it when the pointer moved away.
    Idle(399);
    EXPECT_DOUBLE_EQ(0.8, vBar->GetValue());
    Idle(1);
    EXPECT_NEAR(0.6, vBar->GetValue(), 1e-12);
    harness.Release(InVerticalChannel(50));
}

TEST_F(ScrollBarTest, AThumbEdgeBelongsToThePagedStretchBesideIt)
{
    // Thumb at 90..110 along either bar: 90 pages back, 110 forward, 100 is the thumb.
    const struct {
        bool vertical;
        int32_t along;
        double value;
    } cases[] = {{true, 90, 0.3}, {true, 110, 0.7}, {true, 100, 0.5},
                 {false, 90, 0.3}, {false, 110, 0.7}, {false, 100, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical at " : "horizontal at ") << c.along);
        const RCPtr<LScrollbar>& bar = c.vertical ? vBar : hBar;
        // At 0.5 the thumb is at round(180 × 0.5) = 90 and runs to 110.
        bar->SetValue(0.5);
        const PointT<double> channel = Part(bar, u"channel")->GetPositionInWindow();
        const PointT<int32_t> point = c.vertical ? PointT<int32_t>{int32_t(channel.x) + 8, int32_t(channel.y) + c.along}
                                                 : PointT<int32_t>{int32_t(channel.x) + c.along, int32_t(channel.y) + 8};
        harness.Press(point);
        EXPECT_NEAR(c.value, bar->GetValue(), 1e-12);
        harness.Release(point);
        // Each press is released before the next case, so no paging carries over between cases.
        EXPECT_EQ(0, bar->GetPagingRegion());
    }
}

TEST_F(ScrollBarTest, AnArrowStepsALineAtThePressThenRepeats)
{
    const PointT<int32_t> inc = UIHarness::CenterOf(Part(vBar, u"inc"));
    harness.Press(inc);
    // The line step (0.02) is applied at the press itself.
    EXPECT_DOUBLE_EQ(0.02, vBar->GetValue());
    // An arrow repeats after a 300 ms delay and then every 100 ms.
    Idle(299);
    EXPECT_DOUBLE_EQ(0.02, vBar->GetValue());
    Idle(1);
    EXPECT_DOUBLE_EQ(0.04, vBar->GetValue());
    Idle(99);
    EXPECT_DOUBLE_EQ(0.04, vBar->GetValue());
    Idle(1);
    EXPECT_NEAR(0.06, vBar->GetValue(), 1e-12);
    harness.Release(inc);
    // Once released, no further steps come, however long the idle.
    Idle(500);
    EXPECT_NEAR(0.06, vBar->GetValue(), 1e-12);
    harness.Click(UIHarness::CenterOf(Part(vBar, u"dec")));
    EXPECT_NEAR(0.04, vBar->GetValue(), 1e-12);
    // The horizontal bar's inc arrow steps by the same line step.
    harness.Click(UIHarness::CenterOf(Part(hBar, u"inc")));
    EXPECT_DOUBLE_EQ(0.02, hBar->GetValue());
}

TEST_F(ScrollBarTest, TheValueFollowsADraggedThumbAndAValueSetMeanwhileWaitsForTheRelease)
{
    const struct {
        const char* what;
        double setDuringDrag;
        double afterRelease;
        double thumbAfterRelease;
    } cases[] = {
        {"in range", 0.3, 0.3, 54},
        {"above 1 is dropped", 1.5, 0.1, 18},
        {"below 0 is dropped", -1, 0.1, 18},
    };
    // The listener stays registered across all cases; Take() empties the log at the start of each
    // case.
    log.Listen(vBar, {u"NID_VALUE_CHANGE"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vBar->SetValue(0);
        log.Take();
        const PointT<int32_t> grip = UIHarness::CenterOf(vBar->GetThumb());
        harness.Press(grip);
        harness.Move({grip.x, grip.y + 9});
        EXPECT_TRUE(vBar->IsThumbDragging());
        // Thumb 20 long in a channel of 200: 9 of 180 pixels.
        EXPECT_DOUBLE_EQ(9, ThumbAt(vBar));
        EXPECT_DOUBLE_EQ(0.05, vBar->GetValue());
        // During a drag, SetValue returns the current dragged value and does not change it. What
        // happens to the set value is shown after the release.
        EXPECT_DOUBLE_EQ(0.05, vBar->SetValue(c.setDuringDrag));
        EXPECT_DOUBLE_EQ(0.05, vBar->GetValue());
        harness.Move({grip.x, grip.y + 18});
        EXPECT_DOUBLE_EQ(0.1, vBar->GetValue());
        // One notification per pixel step the pointer took.
        EXPECT_EQ(2u, log.Take().size());
        harness.Release({grip.x, grip.y + 18});
        EXPECT_FALSE(vBar->IsThumbDragging());
        // An in-range value set during the drag takes effect on release: 0.3 puts the thumb at
        // round(180 × 0.3) = 54. Out-of-range values are dropped, so the drag's 0.1 stays, with
        // the thumb at 18.
        EXPECT_DOUBLE_EQ(c.afterRelease, vBar->GetValue());
        EXPECT_DOUBLE_EQ(c.thumbAfterRelease, ThumbAt(vBar));
    }
}

TEST_F(ScrollBarTest, ADragBeyondTheChannelPinsTheThumbAtItsEnds)
{
    const PointT<int32_t> grip = UIHarness::CenterOf(vBar->GetThumb());
    harness.Press(grip);
    // Sideways movement is ignored. 500 pixels down pins the thumb at the run's end, 180, which is
    // a value of 1.
    harness.Move({grip.x + 40, grip.y + 500});
    EXPECT_DOUBLE_EQ(180, ThumbAt(vBar));
    EXPECT_DOUBLE_EQ(1, vBar->GetValue());
    harness.Move({grip.x, grip.y - 500});
    EXPECT_DOUBLE_EQ(0, ThumbAt(vBar));
    EXPECT_DOUBLE_EQ(0, vBar->GetValue());
    harness.Release({grip.x, grip.y - 500});
}

// A thumb as long as its channel or longer has no run: it stays at the channel's start and a drag
// leaves the value alone (the divisor of the thumb's value would be 0 or negative).
TEST_F(ScrollBarTest, AThumbThatFillsItsChannelStaysAtTheStartAndCannotBeDragged)
{
    const RCPtr<LScrollbar> stubby = harness.Find<LScrollbar>(u"stubby");
    ASSERT_TRUE(stubby && stubby->GetThumb());
    // A 17-pixel thumb in a 12-pixel channel.
    EXPECT_DOUBLE_EQ(17, stubby->GetThumbLength());
    stubby->SetValue(0.6);
    // The thumb does not fill the full channel, yet it has no run, so it stays at 0 whatever the
    // value.
    EXPECT_DOUBLE_EQ(0, ThumbAt(stubby));
    log.Listen(stubby, {u"NID_VALUE_CHANGE"});
    const PointT<int32_t> grip = UIHarness::CenterOf(stubby->GetThumb());
    harness.Press(grip);
    harness.Move({grip.x, grip.y + 3});
    harness.Move({grip.x, grip.y + 6});
    EXPECT_DOUBLE_EQ(0.6, stubby->GetValue());
    EXPECT_DOUBLE_EQ(0, ThumbAt(stubby));
    // A drag with no run sends no value-change notification.
    EXPECT_TRUE(log.Take().empty());
    harness.Release({grip.x, grip.y + 6});

    // The same with a fraction of 1, as a scroll view gives content that fits.
    vBar->SetThumbSize(1);
    vBar->LayoutThumb();
    vBar->SetValue(0.5);
    EXPECT_DOUBLE_EQ(200, vBar->GetThumbLength());
    EXPECT_DOUBLE_EQ(0, ThumbAt(vBar));
    const PointT<int32_t> center = UIHarness::CenterOf(vBar->GetThumb());
    harness.Press(center);
    harness.Move({center.x, center.y + 20});
    EXPECT_DOUBLE_EQ(0.5, vBar->GetValue());
    EXPECT_DOUBLE_EQ(0, ThumbAt(vBar));
    harness.Release({center.x, center.y + 20});
}

TEST_F(ScrollBarTest, KeysOfTheSiblingsMoveTheBarOfTheirOrientation)
{
    // Each case gives a key, a modifier value, which bar has the focused sibling, and the value
    // expected after the key, starting from 0.5.
    const struct {
        uint32_t key;
        uint32_t modifiers;
        bool vertical;
        double value;
    } cases[] = {
        {UIHarness::VirtualKeyDown, 0, true, 0.52},     {UIHarness::VirtualKeyUp, 0, true, 0.48},
        {UIHarness::VirtualKeyPageDown, 0, true, 0.7},  {UIHarness::VirtualKeyPageUp, 0, true, 0.3},
        {UIHarness::VirtualKeyHome, 0, true, 0},        {UIHarness::VirtualKeyEnd, 0, true, 1},
        {UIHarness::VirtualKeyLeft, 0, true, 0.5},      {UIHarness::VirtualKeyRight, 0, true, 0.5},
        {UIHarness::VirtualKeyRight, 0, false, 0.52},   {UIHarness::VirtualKeyLeft, 0, false, 0.48},
        {UIHarness::VirtualKeyHome, 0, false, 0},       {UIHarness::VirtualKeyEnd, 0, false, 1},
        {UIHarness::VirtualKeyUp, 0, false, 0.5},       {UIHarness::VirtualKeyDown, 0, false, 0.5},
        {UIHarness::VirtualKeyPageDown, 0, false, 0.5}, {UIHarness::VirtualKeyDown, 1, true, 0.5},
        {UIHarness::VirtualKeyEnd, 8, true, 0.5},       {UIHarness::VirtualKeyHome, 0x40, false, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers << " vertical "
                                        << c.vertical);
        const RCPtr<LScrollbar>& bar = c.vertical ? vBar : hBar;
        bar->SetValue(0.5);
        // The focus moves to the sibling of the bar under test in each case, so the key reaches
        // only that bar.
        ASSERT_TRUE(Succeeded(harness.Find(c.vertical ? u"vSibling" : u"hSibling")->SetFocus(true)));
        harness.Key(c.key, c.modifiers);
        EXPECT_NEAR(c.value, bar->GetValue(), 1e-12);
    }
}

TEST_F(ScrollBarTest, TheKeyMaskTurnsSingleKeysOff)
{
    ASSERT_EQ(S_OK, harness.Find(u"vSibling")->SetFocus(true));
    // Clearing bit 0x40 alone is enough to stop Home here, while End still works.
    EXPECT_EQ(S_OK, vBar->SetKeyMask(0xFF & ~0x40u));
    vBar->SetValue(0.5);
    harness.Key(UIHarness::VirtualKeyHome);
    EXPECT_DOUBLE_EQ(0.5, vBar->GetValue());
    harness.Key(UIHarness::VirtualKeyEnd);
    EXPECT_DOUBLE_EQ(1, vBar->GetValue());
    // Too wide: refused, its low eight bits kept.
    EXPECT_EQ(E_INVALIDARG, vBar->SetKeyMask(0x1FF));
    EXPECT_EQ(0xFFu, vBar->GetKeyMask());
    harness.Key(UIHarness::VirtualKeyHome);
    EXPECT_DOUBLE_EQ(0, vBar->GetValue());
    // A mask of 0 turns every key off.
    EXPECT_EQ(S_OK, vBar->SetKeyMask(0));
    harness.Key(UIHarness::VirtualKeyEnd);
    EXPECT_DOUBLE_EQ(0, vBar->GetValue());
}

TEST_F(ScrollBarTest, SetRangeKeepsTheValueInRangeUnitsAndRefusesBadRanges)
{
    // 0.4 of the default 0..100 range is 40. After SetRange(0, 50), 40 is kept, which is 0.8 of
    // the new range, and the thumb moves to round(180 × 0.8) = 144.
    vBar->SetValue(0.4);
    EXPECT_EQ(S_OK, vBar->SetRange(0, 50, 0));
    EXPECT_DOUBLE_EQ(40, vBar->NormalizedToValue(vBar->GetValue()));
    EXPECT_DOUBLE_EQ(0.8, vBar->GetValue());
    EXPECT_DOUBLE_EQ(144, ThumbAt(vBar));
    // Clamped into a range that no longer holds it.
    EXPECT_EQ(S_OK, vBar->SetRange(0, 20, 0));
    EXPECT_DOUBLE_EQ(1, vBar->GetValue());

    // A minimum of 10 with taper 1 is accepted. The refused cases pair taper 1 with a minimum of 0
    // or below, or use taper 2.
    EXPECT_EQ(S_OK, vBar->SetRange(10, 20, 1));
    const struct {
        double minimum, maximum;
        int32_t taper;
    } refused[] = {{0, 20, 1}, {-5, 20, 1}, {0, 20, 2}};
    for (const auto& r : refused) {
        EXPECT_EQ(E_INVALIDARG, vBar->SetRange(r.minimum, r.maximum, r.taper));
        // After each refusal the range stays at 10..20.
        EXPECT_DOUBLE_EQ(10, vBar->NormalizedToValue(0));
        EXPECT_DOUBLE_EQ(20, vBar->NormalizedToValue(1));
    }
}

// A scroll view of the framework with real bars: the view sizes and places their thumbs, and moving
// a bar scrolls the view.
class ScrollBarInViewTest : public ::testing::Test {
protected:
    ScrollBarInViewTest()
    {
        std::string bars = ScrollBarXml("vBar", true, 0, 0, 100);
        // Docked at the view's right edge, as tall as the view.
        const std::string placed = R"(Name="vBar" Class="Framework.ScrollBar" XIsDocked="True" YIsDocked="True")"
                                   R"( XPositionRel="1" XPlacementAnchor="1" YSizeToControl="Client" YSizeRel="1")";
        // Replaces everything before the first '>' of the generated bar tag with a new opening
        // tag. The '>' and the children are kept, while the name, docking and 17-pixel width come
        // from the new text.
        bars.replace(0, bars.find('>'), std::string("<SubControl ") + placed + R"( XSizeToControl="Self" XSizeAbs="17")");
        AddScrollBarChannelLooks(harness);
        Testing::AddControlsSkin(harness, SubControl("view", "Framework.Panel", 10, 10, 217, 134, "Harness.Plain",
                                                     bars + SubControl("sibling", "Framework.Button", 5, 5, 60, 20,
                                                                       ButtonLookList)));
        harness.Build(u"controls");
        view = harness.Find<LScrollView>(u"view");
        bar = harness.Find<LScrollbar>(u"vBar");
    }

    UIHarness harness;
    RCPtr<LScrollView> view;
    RCPtr<LScrollbar> bar;
};

TEST_F(ScrollBarInViewTest, TheViewSizesTheThumbAndTheBarScrollsTheView)
{
    ASSERT_TRUE(view && bar);
    ASSERT_EQ(bar.Get(), view->GetVerticalBar().Get());
    // Content 536 high in a view 134 high.
    ASSERT_EQ(S_OK, view->SetClientExtent(150, 536));
    ASSERT_TRUE(bar->IsVisible(true));
    EXPECT_DOUBLE_EQ(402, bar->NormalizedToValue(1));
    EXPECT_NEAR(0.25, bar->GetThumbSize(), 1e-6);
    EXPECT_NEAR(1.0 / 3, bar->GetPageStep(), 1e-6);
    EXPECT_NEAR(1.0 / 30, bar->GetLineStep(), 1e-6);
    // The channel is 100 long: a quarter of it.
    EXPECT_DOUBLE_EQ(25, bar->GetThumbLength());

    harness.Click(UIHarness::CenterOf(bar->FindChild(LControl::String(u"inc"))));
    // One line of 13.4 pixels reads back as a scroll offset of 13.
    EXPECT_DOUBLE_EQ(13, view->GetScrollOffset().y);
    ASSERT_EQ(S_OK, harness.Find(u"sibling")->SetFocus(true));
    harness.Key(UIHarness::VirtualKeyEnd);
    EXPECT_DOUBLE_EQ(402, view->GetScrollOffset().y);
    // At the end the thumb sits at 100 − 25 = 75.
    EXPECT_DOUBLE_EQ(75, bar->GetThumb()->GetRect().y);

    // A wheel notch over the view is a line, with Shift a page.
    view->SetScrollOffset({0, 0});
    const PointT<int32_t> inView = UIHarness::CenterOf(RCPtr<LControl>(view.Get()));
    harness.Wheel(inView, 0);
    EXPECT_DOUBLE_EQ(13, view->GetScrollOffset().y);
    // With modifier 8 the notch scrolls one page: 13 + 134 = 147.
    harness.Wheel(inView, 0, 8);
    EXPECT_DOUBLE_EQ(147, view->GetScrollOffset().y);

    // Scrolled from code, the bar follows.
    view->SetScrollOffset({0, 201});
    // 201 of 402 is 0.5, which puts the thumb at round(75 × 0.5) = 38.
    EXPECT_DOUBLE_EQ(0.5, bar->GetValue());
    EXPECT_DOUBLE_EQ(38, bar->GetThumb()->GetRect().y);

    // Dragging the thumb scrolls the view.
    const PointT<int32_t> grip = UIHarness::CenterOf(bar->GetThumb());
    harness.Press(grip);
    harness.Move({grip.x, grip.y + 15});
    harness.Release({grip.x, grip.y + 15});
    EXPECT_DOUBLE_EQ(53, bar->GetThumb()->GetRect().y);
    // Moving the thumb 15 from 38 to 53 gives a scroll offset in proportion to the run: 402 ×
    // 53/75, rounded.
    EXPECT_DOUBLE_EQ(std::round(402 * 53.0 / 75), view->GetScrollOffset().y);

    // Content that fits hides the bar; its thumb fills the channel.
    ASSERT_EQ(S_OK, view->SetClientExtent(150, 100));
    EXPECT_FALSE(bar->IsVisible(false));
    EXPECT_DOUBLE_EQ(1, bar->GetThumbSize());
    EXPECT_DOUBLE_EQ(0, view->GetScrollOffset().y);
}

} // namespace
} // namespace VQ
