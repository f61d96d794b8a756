// The tooltip on the harness: the control core makes it when the pointer rests on a control with a
// tooltip text; its delays run on the harness's clock and idle passes.
#include "vqframework/controls/ToolTip.h"

#include "tests/harness/UIHarness.h"
#include "vqframework/controlbase/ControlFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;
using Testing::UIHarness;

// A harness control whose tooltip text a test sets.
class TipControl : public Testing::HarnessControl {
public:
    using HarnessControl::HarnessControl;
    // Stores the text in the inherited m_tooltipText, which the control core reads when the
    // pointer comes to rest on this control; a control whose text is never set gets no tooltip, as
    // the label shows.
    void SetTooltip(const char16_t* text) { m_tooltipText = String(text); }
};

// Registered for both the panel class and the control class, so every control the harness builds
// from the fixture is a TipControl that can be given tooltip text.
RCPtr<LControl>& CreateTipControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                  const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<TipControl>(out, parent, descriptor);
}

// The skin's top-level "toolTip" as the application's skin has it (unclipped, z order 9999, sized to
// its text), drawn with the fixture's framed look: a 2-pixel margin around a filled client part.
void AddToolTipDescriptor(UIHarness& harness)
{
    LControlFactory& factory = harness.Factory();
    // The descriptor goes under the current skin's root, so the factory finds "toolTip" there as a
    // top-level entry when it makes the tooltip.
    const RCPtr<LControlDescriptor> root = factory.GetSkins().GetAt(uint32_t(factory.GetCurrentSkinIndex()));
    RCPtr<LControlDescriptor> descriptor =
        LControlDescriptor::Create(String(u"Framework.ToolTip"), String(u"toolTip"), root.Get());
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    // Unclipped, so the tooltip can stand 20 pixels below the pointer, outside the 100 by 30
    // rectangle of the control it belongs to.
    layout->ClipToParent = false;
    layout->Z_Order = 9999;
    // Zero absolute sizes with these overflow types let the text set the size: the size tests read
    // 30 by 15 back for "Tip".
    layout->TextOverflowXType = 1;
    layout->TextOverflowYType = 1;
    layout->XSize.abs = 0;
    layout->YSize.abs = 0;
    descriptor->SetLayout(layout);
    RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(String(u"Framed"));
    // The harness look's 2-pixel margin is why the draw test expects a filled part of 26 by 11 for
    // a 30 by 15 tooltip.
    skin->lookList = factory.FindLookList(String(u"Harness.Framed"));
    skin->fontName = String(u"Arial");
    skin->fontSize = 9;
    skin->fontStyle = 0;
    descriptor->SetSkin(skin);
    // The descriptor is added only once its layout and skin are set.
    root->AddChild(descriptor);
}

// The fixture panel ("first" at 10,10 and "second" at 120,10, both 100 by 30; "label" at 10,50, 210 by
// 20) with the real tooltip class.
class ToolTipTest : public ::testing::Test {
protected:
    void Build(bool withDescriptor = true)
    {
        // The tooltip class must be registered before Build, or the factory cannot make it.
        // ASSERT_EQ leaves this void method on failure, and the test then stops at its next fatal
        // check.
        ASSERT_EQ(S_OK, LToolTip::RegisterCreateFunctions(harness.Factory()));
        if (withDescriptor)
            AddToolTipDescriptor(harness);
        harness.RegisterControlClass(u"Harness.Panel", &CreateTipControl);
        harness.RegisterControlClass(u"Harness.Control", &CreateTipControl);
        // dynamic_cast gives null if the root was built as another class, and the ASSERT_TRUE
        // below then fails.
        panel = RCPtr<TipControl>(dynamic_cast<TipControl*>(harness.Build().Get()));
        first = harness.Find<TipControl>(u"first");
        second = harness.Find<TipControl>(u"second");
        label = harness.Find<TipControl>(u"label");
        ASSERT_TRUE(panel && first && second && label);
        // The label and the panel keep no text here; tests that need the panel's tooltip set it
        // themselves.
        first->SetTooltip(u"Tip");
        second->SetTooltip(u"Other tip");
        // Without the descriptor no tooltip can appear, so the checks in ForgetEarlierHides would
        // fail.
        if (withDescriptor)
            ForgetEarlierHides();
    }

    // Earlier tests of this process hid tooltips at times of their own clocks: one tooltip shown and
    // hidden here, and the clock moved well past it, leaves no recent hide behind.
    void ForgetEarlierHides()
    {
        harness.Move(UIHarness::CenterOf(first));
        // 501 is one millisecond past the 500 ms of rest that the tooltip waits for.
        harness.AdvanceClock(501);
        harness.RunIdle();
        ASSERT_TRUE(TipOf(first) && TipOf(first)->IsVisible(false));
        harness.Move(UIHarness::CenterOf(label));
        // 1000 ms is far beyond the 50 ms in which a hide still lets the next tooltip show at
        // once.
        harness.AdvanceClock(1000);
        harness.RunIdle();
        // The idle pass after the hide has already taken the tooltip off first.
        ASSERT_FALSE(TipOf(first));
    }

    // Null when the control has no child named "toolTip", or when that child is not an LToolTip.
    static RCPtr<LToolTip> TipOf(const RCPtr<LControl>& control)
    {
        return RCPtr<LToolTip>(dynamic_cast<LToolTip*>(control->FindChild(String(u"toolTip")).Get()));
    }
    // A null tip counts as not shown, so one check covers both a missing tooltip and a hidden one.
    static bool Shown(const RCPtr<LToolTip>& tip) { return tip && tip->IsVisible(false); }

    // Moves the clock to milliseconds before the millisecond clock wraps to 0.
    void SetClockBeforeWrap(uint32_t milliseconds)
    {
        // The sum wraps modulo 2^32. For example, with timeMs at 1000 and 510 asked for, the clock
        // moves by 2^32 - 1510 and then reads 2^32 - 510.
        harness.AdvanceClock(0u - milliseconds - harness.App().timeMs);
    }

    // Declared first, so it is destroyed last: the control references below are released while the
    // harness still exists.
    UIHarness harness;
    RCPtr<TipControl> panel;
    RCPtr<TipControl> first;
    RCPtr<TipControl> second;
    RCPtr<TipControl> label;
};

// Delays ----------------------------------------------------------------------------------------------

TEST_F(ToolTipTest, ShowsAfterMoreThan500MsOfRestAndHidesAfterMoreThan5000MsShown)
{
    Build();
    harness.Move(UIHarness::CenterOf(first));
    const RCPtr<LToolTip> tip = TipOf(first);
    ASSERT_TRUE(tip);
    EXPECT_EQ(String(u"Tip"), tip->GetText());
    // Moving onto the control makes the tooltip at once, but it only waits.
    EXPECT_EQ(LToolTip::StateWaiting, tip->GetState());
    EXPECT_FALSE(Shown(tip));

    // Exactly 500 ms is not enough; the rest must be longer than that.
    harness.AdvanceClock(500);
    harness.RunIdle();
    EXPECT_FALSE(Shown(tip));
    harness.AdvanceClock(1);
    harness.RunIdle();
    EXPECT_TRUE(Shown(tip));
    EXPECT_EQ(LToolTip::StateShown, tip->GetState());

    // The 5000 ms count from the moment it showed.
    harness.AdvanceClock(5000);
    harness.RunIdle();
    EXPECT_TRUE(Shown(tip));
    harness.AdvanceClock(1);
    // A single pass hides the tooltip and gives back its idle requests. Taking it off its parent
    // waits for the pass after that.
    harness.IdlePass();
    EXPECT_FALSE(Shown(tip));
    EXPECT_EQ(LToolTip::StateHidden, tip->GetState());
    EXPECT_EQ(0, tip->GetIdleRequests());
    harness.IdlePass();
    EXPECT_FALSE(tip->GetParent());
    EXPECT_FALSE(TipOf(first));
    // first holds no idle request for the tooltip either.
    EXPECT_EQ(0, first->GetIdleRequests());
}

TEST_F(ToolTipTest, TheLoopWakesARestingPointerOnlyToShowAndHideTheTooltip)
{
    Build();
    harness.Move(UIHarness::CenterOf(first));
    const RCPtr<LToolTip> tip = TipOf(first);
    ASSERT_TRUE(tip);
    uint32_t shownAt = 0;
    uint32_t hiddenAt = 0;
    // The loop sleeps until something asks to wake it. The callback sees the milliseconds elapsed
    // after each wake, and the returned count is the number of wakes.
    const int32_t wakeUps = harness.RunLoopFor(6000, [&](uint32_t elapsed) {
        if (!shownAt && Shown(tip))
            shownAt = elapsed;
        if (shownAt && !hiddenAt && !Shown(tip))
            hiddenAt = elapsed;
    });
    // The wakes fall exactly on the 501 ms show and on the hide 5001 ms after it.
    EXPECT_EQ(501u, shownAt);
    EXPECT_EQ(501u + 5001u, hiddenAt);
    EXPECT_LE(wakeUps, 22) << "4 a second at most while the tooltip waits or shows";
    EXPECT_FALSE(TipOf(first));
    // Once the tooltip is gone, a pointer resting in place wakes the loop no more.
    EXPECT_EQ(0, harness.RunLoopFor(10000)) << "the pointer still rests where the tooltip went";
}

TEST_F(ToolTipTest, ShowsAtOnceOnlyWhenTheLastShownTooltipWentLessThan50MsBefore)
{
    Build();
    const struct {
        uint32_t gap;
        bool atOnce;
    } cases[] = {{0, true}, {49, true}, {50, false}, {400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("gap " + std::to_string(c.gap));
        harness.Move(UIHarness::CenterOf(first));
        harness.AdvanceClock(501);
        harness.RunIdle();
        ASSERT_TRUE(Shown(TipOf(first)));
        harness.Move(UIHarness::CenterOf(label));
        // The gap runs from the hide, when the pointer reached the label, to the move onto second.
        harness.AdvanceClock(c.gap);
        harness.Move(UIHarness::CenterOf(second));
        const RCPtr<LToolTip> next = TipOf(second);
        ASSERT_TRUE(next);
        // A short gap shows the next tooltip during the Move itself, with no idle pass.
        EXPECT_EQ(c.atOnce, Shown(next));
        harness.AdvanceClock(500);
        harness.RunIdle();
        EXPECT_EQ(c.atOnce, Shown(next));
        harness.AdvanceClock(1);
        harness.RunIdle();
        EXPECT_TRUE(Shown(next));
        // Each case ends with the tooltip hidden and 1000 ms gone, so the next case starts with no
        // recent hide.
        harness.Move(UIHarness::CenterOf(label));
        harness.AdvanceClock(1000);
        harness.RunIdle();
    }
}

TEST_F(ToolTipTest, ATooltipHiddenBeforeItShowedIsNoRecentHide)
{
    Build();
    harness.Move(UIHarness::CenterOf(first));
    harness.AdvanceClock(300);
    harness.RunIdle();
    // This hide comes after 300 ms of waiting, before any show. The 10 ms gap that follows is
    // under 50, yet second still waits.
    harness.Move(UIHarness::CenterOf(label));
    harness.AdvanceClock(10);
    harness.Move(UIHarness::CenterOf(second));
    const RCPtr<LToolTip> next = TipOf(second);
    ASSERT_TRUE(next);
    EXPECT_FALSE(Shown(next));
    harness.AdvanceClock(500);
    harness.RunIdle();
    EXPECT_FALSE(Shown(next));
    harness.AdvanceClock(1);
    harness.RunIdle();
    EXPECT_TRUE(Shown(next));
}

TEST_F(ToolTipTest, DelaysCountAcrossTheWrapOfTheMillisecondClock)
{
    Build();
    // Waiting from 510 ms before the wrap: shown once the clock, past the wrap, reads 90.
    SetClockBeforeWrap(510);
    harness.Move(UIHarness::CenterOf(first));
    // The rest began at 2^32 - 510; after 400 ms the clock reads 2^32 - 110, too early.
    harness.AdvanceClock(400);
    harness.RunIdle();
    EXPECT_FALSE(Shown(TipOf(first)));
    // 200 ms more makes the clock read 90, that is 600 ms of rest, past 500.
    harness.AdvanceClock(200);
    harness.RunIdle();
    EXPECT_TRUE(Shown(TipOf(first)));
    harness.Move(UIHarness::CenterOf(label));
    harness.AdvanceClock(1000);
    harness.RunIdle();

    // Shown 5001 ms before the wrap: still there 1 ms before it, gone at 0.
    SetClockBeforeWrap(5502);
    harness.Move(UIHarness::CenterOf(first));
    // The tooltip shows at 2^32 - 5001; 5000 ms later the clock reads 2^32 - 1, and 1 ms after
    // that it reads 0.
    harness.AdvanceClock(501);
    harness.RunIdle();
    const RCPtr<LToolTip> tip = TipOf(first);
    ASSERT_TRUE(Shown(tip));
    harness.AdvanceClock(5000);
    harness.RunIdle();
    EXPECT_TRUE(Shown(tip));
    harness.AdvanceClock(1);
    harness.RunIdle();
    EXPECT_FALSE(Shown(tip));
    harness.Move(UIHarness::CenterOf(label));
    // Puts the pointer off first so the next case starts fresh.
    harness.RunIdle();

    // Hidden 1000 ms before the wrap: the next one, 1010 ms later, waits.
    SetClockBeforeWrap(1600);
    harness.Move(UIHarness::CenterOf(first));
    harness.AdvanceClock(501);
    harness.RunIdle();
    ASSERT_TRUE(Shown(TipOf(first)));
    // The tooltip showed at 2^32 - 1099, so the hide comes at 2^32 - 1000, and 1010 ms later the
    // clock reads 10.
    harness.AdvanceClock(99);
    harness.Move(UIHarness::CenterOf(label));
    harness.AdvanceClock(1010);
    harness.Move(UIHarness::CenterOf(second));
    EXPECT_FALSE(Shown(TipOf(second)));
    harness.Move(UIHarness::CenterOf(label));
    harness.RunIdle();

    // Hidden 20 ms before the wrap: the next one, 30 ms later, shows at once.
    SetClockBeforeWrap(600);
    harness.Move(UIHarness::CenterOf(first));
    harness.AdvanceClock(501);
    harness.RunIdle();
    ASSERT_TRUE(Shown(TipOf(first)));
    // The tooltip showed at 2^32 - 99; 79 ms later the hide comes at 2^32 - 20, and 30 ms after
    // that the clock reads 10. 30 is under 50.
    harness.AdvanceClock(79);
    harness.Move(UIHarness::CenterOf(label));
    harness.AdvanceClock(30);
    harness.Move(UIHarness::CenterOf(second));
    EXPECT_TRUE(Shown(TipOf(second)));
}

// The hide time is the process's, so a fresh process is needed to see its start: the threadsafe style
// runs the statement in a new run of this program, where no tooltip has gone yet.
TEST(ToolTipFreshProcessDeathTest, NoHideCountsAsRecentBeforeTheFirstTooltipWent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The harness sits in an inner scope because std::exit does not run the destructors of
    // automatic objects. Exit code 0 means the tooltip waited; the empty pattern accepts any
    // stderr.
    EXPECT_EXIT(
        {
            bool waited = false;
            {
                UIHarness harness;
                LToolTip::RegisterCreateFunctions(harness.Factory());
                AddToolTipDescriptor(harness);
                harness.RegisterControlClass(u"Harness.Control", &CreateTipControl);
                harness.Build();
                const RCPtr<TipControl> first = harness.Find<TipControl>(u"first");
                first->SetTooltip(u"Tip");
                // At 0 ms on the clock, as a hide at the start value 0 would have been.
                harness.Move(UIHarness::CenterOf(first));
                const RCPtr<LControl> tip = first->FindChild(String(u"toolTip"));
                waited = tip && !tip->IsVisible(false);
            }
            std::exit(waited ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Size and place ---------------------------------------------------------------------------------------

TEST_F(ToolTipTest, StandsTwentyPixelsBelowThePointerAndInsideTheWindow)
{
    Build();
    // With the panel's text set, a pointer anywhere on the panel outside its children gets a
    // tooltip.
    panel->SetTooltip(u"Tip");
    // The size the tests expect for "Tip". The window is 1200 by 550.
    const RectT<double> tipRect{0, 0, 30, 15};
    const struct {
        PointT<int32_t> pointer;
        PointT<double> expected;
    } cases[] = {
        {{500, 300}, {500, 320}},
        {{1190, 300}, {1200 - tipRect.width, 320}},
        {{500, 540}, {500, 550 - tipRect.height}},
        {{1199, 549}, {1200 - tipRect.width, 550 - tipRect.height}},
    };
    // Example at 1190,300: standing at x 1190 would end at 1220, so the tooltip moves left to
    // 1170. At 500,540: y 560 plus 15 passes 550, so it moves up to 535.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pointer.x) + "," + std::to_string(c.pointer.y));
        harness.Move(c.pointer);
        harness.AdvanceClock(501);
        harness.RunIdle();
        const RCPtr<LToolTip> tip = TipOf(panel);
        ASSERT_TRUE(Shown(tip));
        EXPECT_EQ(tipRect.width, tip->GetRect().width);
        EXPECT_EQ(tipRect.height, tip->GetRect().height);
        EXPECT_EQ(c.expected.x, tip->GetPositionInWindow().x);
        EXPECT_EQ(c.expected.y, tip->GetPositionInWindow().y);
        harness.Move(UIHarness::CenterOf(label));
        harness.AdvanceClock(1000);
        harness.RunIdle();
    }
}

TEST_F(ToolTipTest, ATooltipMovedUnderThePointerAtTheBottomEdgeStaysWhileThePointerMovesOverIt)
{
    Build();
    panel->SetTooltip(u"Tip");
    const PointT<int32_t> pointer{500, 540};
    harness.Move(pointer);
    harness.AdvanceClock(501);
    harness.RunIdle();
    const RCPtr<LToolTip> tip = TipOf(panel);
    ASSERT_TRUE(Shown(tip));
    // At y 535 against a pointer at 540, the tooltip lies under the pointer.
    ASSERT_LT(tip->GetPositionInWindow().y, pointer.y) << "the tooltip lies under the pointer";
    for (const int32_t step : {1, 2}) {
        harness.Move({pointer.x + step, pointer.y});
        harness.AdvanceClock(10);
        harness.RunIdle();
        // Moving over its own tooltip must neither replace the tooltip nor hide it.
        EXPECT_EQ(tip, TipOf(panel)) << step;
        EXPECT_TRUE(Shown(tip)) << step;
    }
}

TEST_F(ToolTipTest, StandsBelowThePointerInAScrolledParent)
{
    Build();
    // The scroll offset moves first's content. The tooltip still stands at the pointer's window
    // position plus 20.
    first->SetScrollOffset({5, 7});
    const PointT<int32_t> pointer = UIHarness::CenterOf(first);
    harness.Move(pointer);
    harness.AdvanceClock(501);
    harness.RunIdle();
    const RCPtr<LToolTip> tip = TipOf(first);
    ASSERT_TRUE(Shown(tip));
    EXPECT_EQ(pointer.x, tip->GetPositionInWindow().x);
    EXPECT_EQ(pointer.y + 20, tip->GetPositionInWindow().y);
}

TEST_F(ToolTipTest, IsNoWiderThanTheWindowLess8Pixels)
{
    Build();
    // Thirty copies of "word " make text far wider than the window, so it has to wrap.
    std::u16string text;
    for (int i = 0; i < 30; ++i)
        text += u"word ";
    first->SetTooltip(text.c_str());
    harness.Move(UIHarness::CenterOf(first));
    harness.AdvanceClock(501);
    harness.RunIdle();
    const RCPtr<LToolTip> tip = TipOf(first);
    ASSERT_TRUE(Shown(tip));
    // 1200 less 8. The wrapped text then needs more than one 15-pixel line.
    EXPECT_EQ(1192, tip->GetMaxSize().x);
    EXPECT_LE(tip->GetRect().width, 1192);
    EXPECT_GT(tip->GetRect().height, 15);
}

TEST_F(ToolTipTest, InAWindowSmallerThanItKeepsAPositiveMaximumWidthAndStartsAtTheTop)
{
    Build();
    panel->SetTooltip(u"Tip");
    // A window 5 by 10, smaller than the tooltip for "Tip".
    harness.Window().clientSize = {5, 10};
    harness.Move({2, 5});
    harness.AdvanceClock(501);
    harness.RunIdle();
    const RCPtr<LToolTip> tip = TipOf(panel);
    ASSERT_TRUE(Shown(tip));
    // 5 less 8 would be no maximum at all.
    EXPECT_EQ(1, tip->GetMaxSize().x);
    EXPECT_EQ(1, tip->GetRect().width);
    EXPECT_GT(tip->GetRect().height, 10);
    // x stays at the pointer's 2. The tooltip is taller than the window's 10 pixels, so no place
    // below fits, and y starts at 0.
    EXPECT_EQ(2, tip->GetPositionInWindow().x);
    EXPECT_EQ(0, tip->GetPositionInWindow().y);
}

// Order, hit testing and removal --------------------------------------------------------------------

TEST_F(ToolTipTest, LiesAboveEverythingAndTakesThePointerOverItsWholeRectangle)
{
    Build();
    harness.Move(UIHarness::CenterOf(first));
    harness.AdvanceClock(501);
    harness.RunIdle();
    const RCPtr<LToolTip> tip = TipOf(first);
    ASSERT_TRUE(Shown(tip));
    // The 9999 comes from the descriptor's layout.
    EXPECT_EQ(9999, tip->GetEffectiveZOrder());
    // The tooltip stands at first's center 60,25 plus 20 down, at 60,45, and covers 30 by 15 down
    // to 60. A point at y 55 is also over the label, which spans 50 to 70.
    const PointT<int32_t> corner = tip->GetPositionInWindow().Round();
    // Its corner, outside the look's filled part, and a point over the label below it.
    for (const PointT<int32_t> point : {corner, PointT<int32_t>{corner.x + 5, 55}}) {
        SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
        PointT<int32_t> local;
        // The local point is measured from the tooltip's corner, which shows the tooltip itself
        // took the hit.
        EXPECT_EQ(RCPtr<LControl>(tip), harness.RootWindow()->ControlAtPoint(point, local, false));
        EXPECT_EQ(point.x - corner.x, local.x);
        EXPECT_EQ(point.y - corner.y, local.y);
    }
}

TEST_F(ToolTipTest, DrawsItsLookAndTextAfterEverythingElse)
{
    Build();
    harness.Move(UIHarness::CenterOf(first));
    harness.AdvanceClock(501);
    harness.RunIdle();
    ASSERT_TRUE(Shown(TipOf(first)));
    // Clears earlier draws, so only this paint is checked.
    harness.Renderer().calls.clear();
    RectRegion region;
    region.AddRect(0, 0, 1200, 550);
    harness.RootWindow()->Paint(region);

    // The label it covers first; then its filled part (30 by 15 less the look's 2-pixel margin) and
    // its text on top.
    const std::vector<test::DrawCall>& calls = harness.Renderer().calls;
    ASSERT_GE(calls.size(), 3u);
    // The label is drawn in its own coordinates, at its full 210 by 20.
    EXPECT_EQ((RectT<int32_t>{0, 0, 210, 20}), calls[calls.size() - 3].rect);
    EXPECT_EQ("fill", calls[calls.size() - 2].what);
    // 30 less two 2-pixel margins is 26, and 15 less two is 11.
    EXPECT_EQ((RectT<int32_t>{0, 0, 26, 11}), calls[calls.size() - 2].rect);
    EXPECT_EQ("string", calls.back().what);
    EXPECT_EQ("Tip", calls.back().text);
}

TEST_F(ToolTipTest, GoesAtTheIdlePassAfterItsHideAndGivesBackItsIdleTicks)
{
    Build();
    harness.Move(UIHarness::CenterOf(first));
    const RCPtr<LToolTip> tip = TipOf(first);
    ASSERT_TRUE(tip);
    // Shown again, it still holds one request, which Hide gives back.
    tip->Show();
    EXPECT_EQ(1, tip->GetIdleRequests());
    harness.Move(UIHarness::CenterOf(label));
    // Moving the pointer off first hides the tooltip, and the hide gives back its request.
    EXPECT_EQ(0, tip->GetIdleRequests());
    EXPECT_EQ(first, tip->GetParent());
    // The tooltip leaves first only at the idle pass, not at the hide.
    harness.IdlePass();
    EXPECT_FALSE(tip->GetParent());
    EXPECT_EQ(0, first->GetIdleRequests());
}

TEST_F(ToolTipTest, NoTooltipWithoutTheSkinsDescriptor)
{
    Build(false);
    harness.Move(UIHarness::CenterOf(first));
    harness.AdvanceClock(501);
    harness.RunIdle();
    // Without the "toolTip" descriptor the rest makes no child at all.
    EXPECT_EQ(0u, first->GetChildren().GetCount());
}

TEST_F(ToolTipTest, NoTooltipForAControlWithoutText)
{
    Build();
    harness.Move(UIHarness::CenterOf(label));
    harness.AdvanceClock(501);
    harness.RunIdle();
    // The label was never given tooltip text, so resting on it makes nothing.
    EXPECT_EQ(0u, label->GetChildren().GetCount());
}

} // namespace
} // namespace VQ
