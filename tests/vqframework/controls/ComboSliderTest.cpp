/*
 * Tests a combo slider: a box whose text shows its normalized value scaled into a set range and
 * rounded, with a drop-down panel holding a slider that stays in step with it. The fixture builds
 * one skin with four boxes: an ordinary one, one near the right edge of the 1200-wide panel, one
 * whose panel is wider than the window, and one with no panel. Tests act through harness clicks
 * and moves, direct calls and a notification log. They check the text, the visible look index, the
 * panel's position in the window and the notifications sent.
 */
#include "vqframework/controls/ComboSlider.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controlbase/LayoutDescriptor.h"
#include "vqframework/controls/Slider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::ButtonLookList;
using Testing::SubControl;
using Testing::UIHarness;

// A combo slider whose panel, below it, holds a slider with a horizontal track.
std::string ComboSliderXml(const char* name, int x, int panelWidth)
{
    // The track is 120 wide, with a 10-wide thumb at each end, at x 10 and x 110.
    const std::string slider =
        SubControl("slider", "Framework.Slider", 0, 0, 120, 40, ButtonLookList,
                   SubControl("thumbStart", "Framework.Button", 10, 10, 10, 10, ButtonLookList) +
                       SubControl("thumbEnd", "Framework.Button", 110, 10, 10, 10, ButtonLookList));
    // The panel hangs below the box, so it draws and takes the pointer outside it.
    std::string panel = SubControl("dropDownPanel", "Framework.ComboSlider.DropDownPanel", 0, 20, panelWidth, 40,
                                   ButtonLookList, slider);
    // The attributes go in just after the "<SubControl" tag name, which opens the string
    // SubControl returns. So they land on the panel element and not on the slider nested in it.
    panel.insert(std::string("<SubControl").size(), R"( Z_Order="5" ClipToParent="False")");
    // The panel's y of 20 equals the box's height, so the panel starts at the box's lower edge.
    return SubControl(name, "Framework.ComboSlider", x, 10, 80, 20, ButtonLookList, panel);
}

class ComboSliderTest : public ::testing::Test {
protected:
    ComboSliderTest()
    {
        // "edge" at 1100 with a 150-wide panel would reach 1250, past the 1200-wide window. The
        // panel of "wide" is 1300, wider than the window.
        Testing::AddControlsSkin(harness, ComboSliderXml("combo", 100, 150) + ComboSliderXml("edge", 1100, 150) +
                                              ComboSliderXml("wide", 600, 1300) +
                                              SubControl("bare", "Framework.ComboSlider", 300, 10, 80, 20,
                                                         ButtonLookList));
        harness.Build(u"controls");
        combo = harness.Find<LComboSlider>(u"combo");
    }

    UIHarness harness;
    // Declared after harness, so it is destroyed first and its listeners unregister while the
    // controls still exist.
    Testing::NotificationLog log;
    RCPtr<LComboSlider> combo;
};

TEST_F(ComboSliderTest, TheTextShowsTheValueInRangeUnitsAndTheSliderFollowsIt)
{
    ASSERT_TRUE(combo && combo->GetSlider());
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_FALSE(combo->GetDropDownPanel()->IsVisible(false));
    combo->SetRange(0, 127, 0);
    // 0.5 of 0..127 is 63.5, which shows 64.
    combo->SetValue(0.5);
    EXPECT_EQ(LControl::String(u"64"), combo->GetText());
    EXPECT_DOUBLE_EQ(0.5, combo->GetSlider()->GetValue());

    // A tie rounds away from zero: 62.5 shows 63.
    combo->SetValue(combo->ValueToNormalized(62.5));
    EXPECT_EQ(LControl::String(u"63"), combo->GetText());

    log.Listen(combo, {u"NID_VALUE_CHANGE"});
    // 0.25 * 127 = 31.75, which shows 32. The change made through the slider reaches the combo as
    // exactly one value-change notification.
    combo->GetSlider()->SetValue(0.25);
    EXPECT_DOUBLE_EQ(0.25, combo->GetValue());
    EXPECT_EQ(LControl::String(u"32"), combo->GetText());
    EXPECT_EQ(std::vector<std::string>{"combo:NID_VALUE_CHANGE"}, log.Take());
}

TEST_F(ComboSliderTest, APressOpensThePanelInsideTheWindow)
{
    harness.Click(UIHarness::CenterOf(combo));
    EXPECT_TRUE(combo->IsDroppedDown());
    // Open, with the pointer over it.
    EXPECT_EQ(5, combo->GetVisibleLookIndex());
    // At the skin's place in the box's client area, inset by the box's frame.
    const double inset = combo->GetLookClientRect(-1).x;
    // The panel's x in the skin is 0, so it sits at the box's x of 100 plus the frame inset.
    EXPECT_DOUBLE_EQ(100 + inset, combo->GetDropDownPanel()->GetPositionInWindow().x);

    // Each opening starts again from the skin's place.
    const RCPtr<LPanel> panel = combo->GetDropDownPanel();
    ASSERT_EQ(0, combo->SetDroppedDown(false));
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    panel->GetLayout()->GetPlacement(0, position, size);
    // Moves the panel to 40 while it is closed; reopening must put it back at the skin's place.
    position.abs = 40;
    panel->SetPlacement(0, position, size);
    ASSERT_EQ(0, combo->SetDroppedDown(true));
    // Positions are read after the idle pass.
    harness.RunIdle();
    EXPECT_DOUBLE_EQ(100 + inset, panel->GetPositionInWindow().x);

    // Near the right edge the panel's right edge meets the top-level control's, the box's frame
    // counted; wider than the window it starts at the window's left edge.
    const struct {
        const char16_t* name;
        double x;
    } cases[] = {{u"edge", 1200 - 150}, {u"wide", 0}};
    for (const auto& c : cases) {
        const RCPtr<LComboSlider> control = harness.Find<LComboSlider>(c.name);
        ASSERT_EQ(0, control->SetDroppedDown(true));
        harness.RunIdle();
        EXPECT_TRUE(control->IsDroppedDown());
        EXPECT_DOUBLE_EQ(c.x, control->GetDropDownPanel()->GetPositionInWindow().x);
        EXPECT_EQ(0, control->SetDroppedDown(false));
        EXPECT_FALSE(control->IsDroppedDown());
    }
}

TEST_F(ComboSliderTest, AClickOnTheOpenPanelsSliderSetsTheValue)
{
    combo->SetRange(0, 127, 0);
    harness.Click(UIHarness::CenterOf(combo));
    ASSERT_TRUE(combo->IsDroppedDown());
    const RCPtr<LSlider> slider = combo->GetSlider();
    const PointT<double> origin = slider->GetPositionInWindow();
    // Beyond the thumb on the track: one page up.
    harness.Click({int32_t(origin.x) + 100, int32_t(origin.y) + 15});
    // One page from 0 is 0.1, and 0.1 * 127 = 12.7 shows 13. A click inside the panel leaves it
    // open.
    EXPECT_NEAR(0.1, combo->GetValue(), 1e-9);
    EXPECT_EQ(LControl::String(u"13"), combo->GetText());
    EXPECT_TRUE(combo->IsDroppedDown());
}

TEST_F(ComboSliderTest, WithoutItsPanelItKeepsOnlyTheValue)
{
    const RCPtr<LComboSlider> bare = harness.Find<LComboSlider>(u"bare");
    ASSERT_TRUE(bare);
    // With no panel, opening fails with E_FAIL and a click does nothing, but value and text still
    // work. SetValue returns the value set, and 0.5 of 0..10 shows 5.
    EXPECT_EQ(E_FAIL, bare->SetDroppedDown(true));
    EXPECT_FALSE(bare->IsDroppedDown());
    bare->SetRange(0, 10, 0);
    EXPECT_DOUBLE_EQ(0.5, bare->SetValue(0.5));
    EXPECT_EQ(LControl::String(u"5"), bare->GetText());
    harness.Click(UIHarness::CenterOf(bare));
    EXPECT_FALSE(bare->IsDroppedDown());
}

TEST_F(ComboSliderTest, ANewComboShowsZeroUntilARangeIsSet)
{
    // Before any SetRange the text is 0, and it stays 0 even after SetValue(0.5).
    EXPECT_EQ(LControl::String(u"0"), combo->GetText());
    EXPECT_EQ(LControl::String(u"0"), harness.Find<LComboSlider>(u"bare")->GetText());
    combo->SetValue(0.5);
    EXPECT_EQ(LControl::String(u"0"), combo->GetText());
}

TEST_F(ComboSliderTest, ARangeSetAfterTheValueShowsTheValueInTheNewRange)
{
    combo->SetValue(0.5);
    // The text is worked out again from the stored 0.5: 64 in 0..127, then 0 in -10..10.
    combo->SetRange(0, 127, 0);
    EXPECT_EQ(LControl::String(u"64"), combo->GetText());
    combo->SetRange(-10, 10, 0);
    EXPECT_EQ(LControl::String(u"0"), combo->GetText());
}

TEST_F(ComboSliderTest, OpeningOrClosingFromCodeShowsItsLookAtOnce)
{
    // With the pointer moved away and the focus given to "bare", the combo has neither, which is
    // look 0.
    harness.Move({5, 500});
    harness.Find(u"bare")->SetFocus(true);
    ASSERT_EQ(0, combo->GetVisibleLookIndex());
    // Open without the pointer: 4; closed again without focus or pointer: 0.
    ASSERT_EQ(0, combo->SetDroppedDown(true));
    // SetDroppedDown changes the look at once, with no idle pass.
    EXPECT_EQ(4, combo->GetVisibleLookIndex());
    ASSERT_EQ(0, combo->SetDroppedDown(false));
    EXPECT_EQ(0, combo->GetVisibleLookIndex());
}

TEST_F(ComboSliderTest, TheFocusLeavingAnOpenComboShowsItClosed)
{
    harness.Click(UIHarness::CenterOf(combo));
    ASSERT_TRUE(combo->IsDroppedDown());
    harness.Move({5, 500});
    // The focus moving to another control closes the open combo and shows look 0.
    harness.Find(u"bare")->SetFocus(true);
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(0, combo->GetVisibleLookIndex());
}

TEST_F(ComboSliderTest, AListenerClosingTheComboOnItsValueChangeLeavesNothingBehind)
{
    combo->SetRange(0, 127, 0);
    const RCPtr<test::RecordingClient> listener = log.Listen(combo, {u"NID_VALUE_CHANGE"});
    // The listener closes the combo from inside its own value-change notification.
    listener->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>&) { combo->Close(); };
    combo->GetSlider()->SetValue(0.25);
    // After the pending work runs, the value is kept and the combo has no parent.
    harness.RunIdle();
    EXPECT_DOUBLE_EQ(0.25, combo->GetValue());
    EXPECT_FALSE(combo->GetParent());
}

} // namespace
} // namespace VQ
