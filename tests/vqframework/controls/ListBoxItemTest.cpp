/*
 * Checks the list-box row control: which look index it shows for each mix of selection, mark,
 * hover, press, disabled and blank states, that it never takes focus, and that clipped text
 * becomes its tooltip. It also checks that in a menu-mode list a press on a row captures the list
 * instead of the row. The fixture builds a lone row, a button below it, and a menu list whose rows
 * come from an overlay-button template.
 */
#include "vqframework/controls/ListBoxItem.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controls/ListBox.h"

#include <gtest/gtest.h>

#include <string>

namespace VQ {
namespace {

using Testing::SubControl;
using Testing::UIHarness;
using String = LControl::String;

// A menu-mode list whose rows grow to the harness's line height of 15, beside a lone row.
std::string RowTestListXml()
{
    return std::string(
               R"(<SubControl Name="menu" Class="Framework.ListBox" XPositionToControl="Client" XPositionAbs="300" YPositionToControl="Client" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="200" YSizeToControl="Self" YSizeAbs="64"><Skin Name="Look" LookList="Harness.Framed" />)") +
           R"(<SubControl Name="templateItem" Class="Framework.OverlayButton" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="1" TextOverflowYType="Expand" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
           Testing::ButtonLookList + R"(" /></SubControl></SubControl>)";
}

class ListBoxItemTest : public ::testing::Test {
protected:
    ListBoxItemTest()
    {
        Testing::RegisterStandInControls(harness);
        Testing::AddControlsSkin(harness, SubControl("row", "Framework.ListBoxItem", 10, 10, 100, 20, Testing::ButtonLookList) +
                                              SubControl("other", "Framework.Button", 10, 100, 100, 20, Testing::ButtonLookList) +
                                              RowTestListXml());
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        row = harness.Find<LListBoxItem>(u"row");
        menu = harness.Find<LListBox>(u"menu");
    }

    UIHarness harness;
    RCPtr<LListBoxItem> row;
    RCPtr<LListBox> menu;
};

TEST_F(ListBoxItemTest, PicksItsLookFromSelectionMarkAndHover)
{
    ASSERT_TRUE(row);
    const struct {
        bool selected;
        bool marked;
        bool hover;
        int32_t look;
    } cases[] = {
        {false, false, false, 0}, {false, true, false, 3}, {true, false, false, 7}, {true, true, false, 10},
        {false, false, true, 1},  {false, true, true, 4},  {true, false, true, 8},  {true, true, true, 11},
    };
    // The look indices form a grid. The base is 0 when unselected and unmarked, 3 when marked, 7
    // when selected and 10 when both, and hover adds 1, so selected and hovered gives 7 + 1 = 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        row->SetValue(c.selected ? 1.0 : 0.0);
        row->SetMarked(c.marked);
        row->SetHighlighted(c.hover);
        // With no press or disable state, the stored look and the visible look agree.
        EXPECT_EQ(c.look, row->GetLookIndex());
        EXPECT_EQ(c.look, row->GetVisibleLookIndex());
    }
}

TEST_F(ListBoxItemTest, APressDraggedOverTheRowShowsPressedAndOffItHover)
{
    const struct {
        bool selected;
        bool marked;
        int32_t pressed;
        int32_t hover;
        int32_t normal;
    } cases[] = {
        {false, false, 2, 1, 0},
        {false, true, 5, 4, 3},
        {true, false, 9, 8, 7},
        {true, true, 12, 11, 10},
    };
    const PointT<int32_t> center = UIHarness::CenterOf(RCPtr<LControl>(row.Get()));
    // Pressed adds 2 to the same bases, so marked gives 3 + 2 = 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        row->SetValue(c.selected ? 1.0 : 0.0);
        row->SetMarked(c.marked);
        harness.Move(center);
        EXPECT_EQ(c.hover, row->GetVisibleLookIndex());
        harness.Press(center);
        // A 5-pixel move keeps the pointer on the row while the press holds capture.
        harness.Move({center.x + 5, center.y});
        EXPECT_EQ(c.pressed, row->GetVisibleLookIndex()) << "captured, dragged and under the pointer";
        // Sixty pixels down from the centre of the 20-high row, at y 80, is off the row and above
        // the button at y 100.
        harness.Move({center.x, center.y + 60});
        EXPECT_EQ(c.hover, row->GetVisibleLookIndex()) << "dragged off the row";
        harness.Release({center.x, center.y + 60});
        // Releasing off the row leaves its selection unchanged, so it returns to the unhovered
        // base look.
        EXPECT_EQ(c.normal, row->GetVisibleLookIndex());
    }
}

TEST_F(ListBoxItemTest, DisabledAndBlankLooksOverrideTheRest)
{
    row->SetHighlighted(true);
    row->SetMarked(true);
    row->SetEnabled(false);
    // A disabled row shows 6 whatever its hover and mark, and 13 once it is selected.
    EXPECT_EQ(6, row->GetVisibleLookIndex());
    row->SetValue(1.0);
    EXPECT_EQ(13, row->GetVisibleLookIndex());
    row->SetEnabled(true);
    row->SetText(String(u"Separator"));
    // Blank forces look 13 and clears the text even while the row is enabled.
    row->SetBlank(true);
    EXPECT_EQ(13, row->GetVisibleLookIndex());
    EXPECT_EQ(String(), row->GetText());
    row->SetBlank(false);
    EXPECT_EQ(String(), row->GetText()) << "the list binds the text again, not the row";
    EXPECT_EQ(11, row->GetVisibleLookIndex());
}

TEST_F(ListBoxItemTest, NeverTakesTheFocusAndShowsACutOffTextAsItsTooltip)
{
    EXPECT_TRUE(row->IsNotFocusable());
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(row.Get())));
    EXPECT_FALSE(row->HasFocus());
    // 10 pixels a character against a text area of 100.
    row->SetText(String(u"Ten chars!"));
    EXPECT_EQ(String(), row->GetTooltipText());
    row->SetText(String(u"Eleven char"));
    EXPECT_EQ(String(u"Eleven char"), row->GetTooltipText());
}

TEST_F(ListBoxItemTest, InMenuModeAPressOnARowCapturesTheList)
{
    ASSERT_TRUE(menu);
    for (const char16_t* text : {u"one", u"two"})
        menu->InsertItem(menu->GetItemCount(), RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(text)).Get()));
    // The test switches menu mode with SetSizeToContent: true here and false below.
    menu->SetSizeToContent(true);
    const RCPtr<LListBoxItem> second = menu->GetItemControl(1);
    ASSERT_TRUE(second);
    // Rows inside the list show their parent's tooltip.
    EXPECT_TRUE(second->UsesParentTooltip());
    const PointT<int32_t> center = UIHarness::CenterOf(RCPtr<LControl>(second.Get()));
    harness.Press(center);
    // The press is captured by the list, not by the row under the pointer.
    EXPECT_EQ(RCPtr<LControl>(menu.Get()), harness.RootWindow()->GetCaptureControl());
    harness.Move({center.x + 5, center.y});
    EXPECT_NE(2, second->GetVisibleLookIndex()) << "the row itself never shows pressed";
    harness.Release({center.x + 5, center.y});
    EXPECT_FALSE(menu->IsVisible(false)) << "the release over a row activated it, which hides a drop-down";

    // Outside menu mode the row keeps its own capture.
    menu->SetVisible(true);
    menu->SetSizeToContent(false);
    harness.Press(center);
    // Here capture stays with the row that was pressed.
    EXPECT_EQ(RCPtr<LControl>(second.Get()), harness.RootWindow()->GetCaptureControl());
    harness.Release(center);
}

} // namespace
} // namespace VQ
