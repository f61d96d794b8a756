/*
 * Checks a list box with a real vertical scroll bar docked inside it. The bar's value tracks the
 * first shown row, the bar's arrows, the mouse wheel and the paging keys scroll in whole rows, and
 * a hovered row keeps its look through a scroll. The fixture builds the bar's markup from the
 * shared helper, rewrites its opening tag to dock it, adds a row template and fills the list with
 * 20 rows.
 */
#include "vqframework/controls/ListBox.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/controls/ScrollBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace VQ {
namespace {

using Testing::UIHarness;

// A list with the real vertical bar docked at its right, its client area 50 high for rows of 15: the
// last page is not a whole number of rows.
class ListBoxScrollBarTest : public ::testing::Test {
protected:
    ListBoxScrollBarTest()
    {
        std::string barXml = Testing::ScrollBarXml("vBar", true, 0, 0, 16);
        const std::string placed = R"(Name="vBar" Class="Framework.ScrollBar" XIsDocked="True" YIsDocked="True")"
                                   R"( XPositionRel="1" XPlacementAnchor="1" YSizeToControl="Client" YSizeRel="1")";
        // Everything before the first '>' is replaced, so the helper's attributes give way to a
        // docked placement: right edge, full client height, 17 pixels wide. The '>' itself and the
        // bar's children are kept.
        barXml.replace(0, barXml.find('>'), std::string("<SubControl ") + placed + R"( XSizeToControl="Self" XSizeAbs="17")");
        const std::string row =
            R"(<SubControl Name="templateItem" Class="Framework.ListBoxItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="1" TextOverflowYType="Expand" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
            std::string(Testing::ButtonLookList) + R"(" /></SubControl>)";
        Testing::AddScrollBarChannelLooks(harness);
        Testing::AddControlsSkin(harness,
                                 Testing::SubControl("list", "Framework.ListBox", 10, 10, 217, 50, "Harness.Plain", row + barXml));
        harness.Build(u"controls");
        list = harness.Find<LListBox>(u"list");
        bar = harness.Find<LScrollbar>(u"vBar");
        // The loop guard skips filling when the list was not found, and the tests' asserts then
        // report the missing list.
        for (int i = 0; list && i < 20; ++i)
            list->InsertItem(list->GetItemCount(),
                             RCPtr<LRefCountedObject>(LListBox::TextItem::Create(LControl::String(u"x")).Get()));
    }

    UIHarness harness;
    RCPtr<LListBox> list;
    RCPtr<LScrollbar> bar;
};

TEST_F(ListBoxScrollBarTest, TheBarFollowsTheLastPageAndItsArrowsStepWholeRows)
{
    ASSERT_TRUE(list && bar);
    ASSERT_EQ(15, list->GetItemHeight());
    EXPECT_EQ(S_OK, list->ScrollToItem(19));
    // With 20 rows and 3 whole rows showing, the last page starts at row 20 − 3 = 17.
    EXPECT_EQ(17, list->GetFirstShownIndex());
    EXPECT_DOUBLE_EQ(1.0, bar->GetValue()) << "the bar shows the last page";
    harness.Click(UIHarness::CenterOf(bar->FindChild(LControl::String(u"dec"))));
    EXPECT_EQ(16, list->GetFirstShownIndex()) << "one row up from the last page";
    list->ScrollToItem(0);
    harness.Click(UIHarness::CenterOf(bar->FindChild(LControl::String(u"inc"))));
    EXPECT_EQ(1, list->GetFirstShownIndex());
    // One arrow step moves by one row height, 15 pixels.
    EXPECT_DOUBLE_EQ(15, list->GetScrollOffset().y);
}

TEST_F(ListBoxScrollBarTest, TheWheelScrollsWholeRowsAndTheRowUnderThePointerKeepsItsHover)
{
    ASSERT_TRUE(list && bar);
    const RCPtr<LControl> row(list->GetItemControl(0).Get());
    const PointT<int32_t> at = UIHarness::CenterOf(row);
    harness.Move(at);
    EXPECT_EQ(1, row->GetVisibleLookIndex());
    harness.Wheel(at, 0);
    // Whatever the wheel moves, the offset lands on a multiple of the 15-pixel row height.
    EXPECT_EQ(0.0, std::fmod(list->GetScrollOffset().y, 15.0));
    EXPECT_LT(0, list->GetFirstShownIndex());
    // Idle work runs before the check, so any deferred hover update has already happened.
    harness.RunIdle();
    EXPECT_EQ(1, row->GetVisibleLookIndex()) << "still under the pointer";
}

TEST_F(ListBoxScrollBarTest, PagingKeysOnTheListMoveTheBarAndTheRowsWithIt)
{
    ASSERT_TRUE(list && bar);
    // Clicking a row gives the list the focus that the keys need.
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(list->GetItemControl(0).Get())));
    ASSERT_TRUE(list->HasFocus());
    struct Step {
        uint32_t key;
        int32_t firstShown;
        double value;
    };
    // 20 rows of 15 in 50 pixels: three whole rows show, so the bar runs over 17 rows, a page of 3.
    const Step steps[] = {
        {UIHarness::VirtualKeyEnd, 17, 1.0},
        {UIHarness::VirtualKeyHome, 0, 0.0},
        {UIHarness::VirtualKeyPageDown, 3, 3.0 / 17},
        {UIHarness::VirtualKeyPageDown, 6, 6.0 / 17},
        {UIHarness::VirtualKeyPageUp, 3, 3.0 / 17},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        harness.Key(step.key);
        EXPECT_EQ(step.firstShown, list->GetFirstShownIndex());
        // The bar's value is the first shown row divided by 17, so two pages down gives 6 / 17.
        // The scroll offset is that row times 15.
        EXPECT_NEAR(step.value, bar->GetValue(), 1e-12);
        EXPECT_DOUBLE_EQ(15.0 * step.firstShown, list->GetScrollOffset().y);
    }
    EXPECT_EQ(0, list->GetCaretIndex()) << "paging scrolls; it does not move the caret";
}

} // namespace
} // namespace VQ
