/*
 * Tests a checked combo box against a skin of three boxes: one over a checked list, one over a
 * list with icons, and one of a class that records its Initialize result, over a plain list. The
 * fixture parses string tables giving each box the items Kick, Snare and Hat, registers the
 * recording class and the icon looks, builds the tree, and moves focus to an unrelated control. It
 * then keeps the first box, its checked list and its check button. A listener on that box logs
 * each NID_ITEM_CHECK_CHANGE with the item index and value appended, so tests compare log.Take()
 * with strings such as "checked:NID_ITEM_CHECK_CHANGE 0 1". Tests check items through the row
 * buttons of the opened list and read the box's visible look index, which has LookCheckedOffset
 * added while any item is checked.
 */
#include "vqframework/controls/CheckedComboBox.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controlbase/LookStates.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/CheckedListBox.h"
#include "vqframework/controls/CheckedListBoxItem.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controlbase/VisualPart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;

// The list's four looks, look 3 carrying three one-pixel icons of the fixture image.
constexpr char CComboIconLooks[] = "CCombo.Icons";

// Builds one skin document whose look list has four looks. Indices 0 to 2 reuse the framed harness
// look, and index 3 takes the icon strip that IconStripXml adds under the "CCombo" prefix. The
// icons test expects GetIconCount to read three icons from that fourth look.
void AddCComboIconLooks(UIHarness& harness)
{
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" />)" +
                           Testing::IconStripXml("CCombo") + "<LookLists>";
    document += std::string(R"(<LookList Name=")") + CComboIconLooks + R"(" NumLooks="4">)";
    for (int i = 0; i < 3; ++i)
        document += R"(<Look Name="Harness.Framed" Index=")" + std::to_string(i) + R"(" />)";
    document += R"(<Look Name="CCombo.IconStrip" Index="3" /></LookList></LookLists></Varquen_Skin_Definitions>)";
    Testing::ParseWithFixtureImages(harness, document);
}

// A combo box with its "checkBox" button and a list of the given class with check buttons in its rows.
std::string CComboXml(std::string_view name, std::string_view className, int x, std::string_view listClass,
                      std::string_view listLooks)
{
    // The row template's check button, the control that ClickCheckBoxOf clicks for each item.
    const std::string rowBox = Testing::SubControl("checkBox", "Framework.Button", 2, 1, 12, 12, Testing::ButtonLookList);
    // The drop-down list starts hidden and is not clipped to the box. It sits just below the box
    // (YPositionRel 1) at the box's full width and 80 pixels high, and holds a row template 14
    // high that carries the check button.
    const std::string list =
        std::string(R"(<SubControl Name="listBox" Class=")") + std::string(listClass) +
        R"(" IsVisible="False" ClipToParent="False" Z_Order="5" XPositionToControl="Parent" XPositionAbs="0" YPositionToControl="Parent" YPositionRel="1" YPositionAbs="0" XSizeToControl="Parent" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="80" TabStop="1"><Skin Name="Look" LookList=")" +
        std::string(listLooks) + R"(" />)" +
        R"(<SubControl Name="templateItem" Class="Framework.CheckedListBoxItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="14" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
        std::string(Testing::ButtonLookList) + R"(" />)" + rowBox + "</SubControl></SubControl>";
    // The box's children are the list and then its own 16 by 16 check button, which mirrors or
    // shows the chosen item.
    return Testing::SubControl(name, className, x, 10, 150, 20, Testing::ButtonLookList,
                               list + Testing::SubControl("checkBox", "Framework.Button", 2, 2, 16, 16,
                                                          Testing::ButtonLookList));
}

// One table per box name, each holding ITEM.00 to ITEM.02 for Kick, Snare and Hat. The plain test
// reads "Snare" back as the text of item 1.
std::string CComboStrings()
{
    std::string tables = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />)";
    for (const char* name : {"checked", "icons", "plain"}) {
        tables += std::string(R"(<StringTable ID="Harness.Panel|)") + name + R"(">)";
        for (const char* item : {"Kick", "Snare", "Hat"})
            tables += std::string(R"(<String ID="ITEM.0)") + char('0' + (item[0] == 'K' ? 0 : item[0] == 'S' ? 1 : 2)) +
                      R"("><Locale LCID="0x0009">)" + item + "</Locale></String>";
        tables += "</StringTable>";
    }
    return tables + "</Varquen_StringTable_Definitions>";
}

// A checked combo box that keeps the result of the Initialize its creation ran.
class CComboRecordingInitialize : public LCheckedComboBox {
public:
    using LCheckedComboBox::LCheckedComboBox;

    // Runs the base Initialize, keeps its result and counts the call. The plain test uses this to
    // see that creation ran Initialize exactly once and that the call returned E_FAIL.
    VQRESULT Initialize() override
    {
        initializeResult = LCheckedComboBox::Initialize();
        ++initializeCalls;
        return initializeResult;
    }

    // Stays S_OK until Initialize runs.
    VQRESULT initializeResult = S_OK;
    int initializeCalls = 0;
};

class CheckedComboBoxTest : public ::testing::Test {
protected:
    // String tables, the recording class and the icon looks are all in place before
    // Build(u"controls"), so the three boxes find their item texts, their class and their looks
    // when they are created.
    CheckedComboBoxTest()
    {
        const std::string strings = CComboStrings();
        harness.Factory().ParseStringTables(std::span<const char>(strings.data(), strings.size()), {}, 0x0409);
        Testing::RegisterStandInControls(harness);
        AddCComboIconLooks(harness);
        harness.RegisterControlClass(u"CCombo.RecordingInitialize", &LControl::Create<CComboRecordingInitialize>);
        Testing::AddControlsSkin(
            harness, CComboXml("checked", "Framework.CheckedComboBox", 10, "Framework.CheckedListBox", "Harness.Framed") +
                         CComboXml("icons", "Framework.ComboBoxWithIcons", 300, "Framework.ListBoxWithIcons",
                                   CComboIconLooks) +
                         CComboXml("plain", "CCombo.RecordingInitialize", 600, "Framework.ListBox", "Harness.Framed") +
                         Testing::SubControl("other", "Harness.Control", 10, 300, 50, 20, "Harness.Plain"));
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        // Focus starts on the unrelated control, so the box is unfocused and shows ComboBoxClosed,
        // which the first test checks.
        harness.Find(u"other")->SetFocus(true);
        combo = harness.Find<LCheckedComboBox>(u"checked");
        // These stay null when the box is missing; each test asserts all three before using them.
        list = combo ? combo->GetCheckedList() : RCPtr<LCheckedListBox>();
        checkBox = combo ? combo->GetCheckBox() : RCPtr<LButton>();
        // The action appends " index value" to the entry the log holds for the notification. %g
        // prints whole values as 1 and 0 and fractions as, for example, 0.6.
        RCPtr<test::RecordingClient> listener = log.Listen(RCPtr<LControl>(combo.Get()), {u"NID_ITEM_CHECK_CHANGE"});
        listener->action = [this](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                  const RCPtr<LNotification>& notification) {
            // Only LIndexedDataWithValueParam payloads get the suffix; any other payload leaves
            // the entry bare.
            if (auto* param = dynamic_cast<LIndexedDataWithValueParam*>(notification->GetPayload().Get())) {
                char text[48];
                std::snprintf(text, sizeof text, " %d %g", param->index, param->value);
                log.entries.back() += text;
            }
        };
    }

    // Checks or unchecks an item as the user does, through its row's check button in the open list.
    void ClickCheckBoxOf(uint32_t item)
    {
        // Row buttons are clicked in the open list, so a closed box is dropped down first and an
        // open one is left as it is.
        if (!combo->IsDroppedDown())
            combo->SetDroppedDown(true);
        // A negative position means the item has no row. The ASSERT then fails the test and
        // returns from this helper before any click.
        const int32_t position = list->GetControlIndexOfItem(item);
        ASSERT_GE(position, 0);
        const RCPtr<LButton> rowBox = list->GetItemControlAt(uint32_t(position))->GetCheckBox();
        ASSERT_TRUE(rowBox);
        harness.Click(UIHarness::CenterOf(RCPtr<LControl>(rowBox.Get())));
    }

    // Owns the built control tree that the pointers below refer into.
    UIHarness harness;
    RCPtr<LCheckedComboBox> combo;
    RCPtr<LCheckedListBox> list;
    RCPtr<LButton> checkBox;
    Testing::NotificationLog log;
};

TEST_F(CheckedComboBoxTest, CheckingShowsTheSecondLookSetAndIsRelayed)
{
    ASSERT_TRUE(combo && list && checkBox);
    EXPECT_EQ(0, combo->GetSelectedIndex());
    // Item 0 is selected and unchecked, and the box is unfocused, so the box shows the plain
    // closed look.
    EXPECT_EQ(ComboBoxClosed, combo->GetVisibleLookIndex());

    ClickCheckBoxOf(0);
    ASSERT_TRUE(list->IsItemChecked(0));
    EXPECT_EQ(std::vector<std::string>{"checked:NID_ITEM_CHECK_CHANGE 0 1"}, log.Take());
    // Closing the box, moving focus away and moving the pointer far off bring the box back to its
    // closed state. Its index is now offset, because item 0 is checked.
    combo->SetDroppedDown(false);
    harness.Find(u"other")->SetFocus(true);
    harness.Move({1000, 500});
    EXPECT_EQ(ComboBoxClosed + LCheckedComboBox::LookCheckedOffset, combo->GetVisibleLookIndex());
    EXPECT_EQ(1.0, checkBox->GetValue()) << "the chosen item's check shows in the button";

    // With the list left open, the look is the open-focused one of the checked set.
    ClickCheckBoxOf(2);
    EXPECT_EQ(std::vector<std::string>{"checked:NID_ITEM_CHECK_CHANGE 2 1"}, log.Take());
    EXPECT_EQ(ComboBoxOpenFocused + LCheckedComboBox::LookCheckedOffset, combo->GetVisibleLookIndex());
    // Unchecking item 2 and then item 0 empties the checked set, and the look drops back by
    // LookCheckedOffset.
    ClickCheckBoxOf(2);
    ClickCheckBoxOf(0);
    EXPECT_EQ(std::vector<std::string>({"checked:NID_ITEM_CHECK_CHANGE 2 0", "checked:NID_ITEM_CHECK_CHANGE 0 0"}),
              log.Take());
    EXPECT_EQ(0, list->GetCheckedCount());
    EXPECT_EQ(ComboBoxOpenFocused, combo->GetVisibleLookIndex()) << "back to the first set";
    combo->SetEnabled(false);
    // A program's check on the list tells nobody, so the program relooks the box after it.
    list->SetItemChecked(1, true);
    combo->UpdateLook();
    // Disabled with item 1 checked gives ComboBoxDisabled plus the offset.
    EXPECT_EQ(ComboBoxDisabled + LCheckedComboBox::LookCheckedOffset, combo->GetVisibleLookIndex());
}

TEST_F(CheckedComboBoxTest, TheCheckButtonMirrorsTheChosenItem)
{
    ASSERT_TRUE(combo && list && checkBox);
    // The button shows the box's tooltip rather than a tooltip of its own.
    EXPECT_TRUE(checkBox->UsesParentTooltip()) << "it shows the combo box's tooltip";
    EXPECT_FALSE(combo->GetCheckBoxDisplayOnly()) << "a list without icons";
    list->SetItemChecked(1, true);
    // The button follows the selected item's check: checked item 1 shows 1.0, and unchecked item 2
    // shows 0.0.
    ASSERT_EQ(1, combo->SetSelectedIndex(1));
    EXPECT_EQ(1.0, checkBox->GetValue());
    ASSERT_EQ(2, combo->SetSelectedIndex(2));
    EXPECT_EQ(0.0, checkBox->GetValue());
    list->SetItemChecked(2, true);
    ASSERT_EQ(1, combo->SetSelectedIndex(1));
    // -1 clears the selection, and the button keeps the 1.0 it took from item 1.
    EXPECT_EQ(-1, combo->SetSelectedIndex(-1));
    EXPECT_EQ(1.0, checkBox->GetValue()) << "no item keeps the value";
}

TEST_F(CheckedComboBoxTest, AListWithIconsShowsTheChosenIconInAButtonThePointerPasses)
{
    const auto icons = harness.Find<LCheckedComboBox>(u"icons");
    ASSERT_TRUE(icons && icons->GetCheckedList() && icons->GetCheckBox());
    // The three icons come from look 3 of CCombo.Icons.
    ASSERT_EQ(3u, icons->GetCheckedList()->GetIconCount());
    EXPECT_TRUE(icons->GetCheckBoxDisplayOnly());
    const RCPtr<LButton> button = icons->GetCheckBox();
    // Returns the bitmap in the image part of one of the button's looks, or null when the look or
    // its image part is missing.
    const auto imageOf = [&](int32_t look) -> RCPtr<LBitmap> {
        const RCPtr<LLook>& shown = button->GetLook(look);
        return shown && shown->GetImagePart() ? shown->GetImagePart()->GetBitmap() : RCPtr<LBitmap>();
    };
    EXPECT_EQ(icons->GetCheckedList()->GetItemIcon(0).Get(), imageOf(0).Get()) << "the first item's icon from the start";
    ASSERT_EQ(2, icons->SetSelectedIndex(2));
    // Looks 0, 7 and 13 all carry item 2's icon once that item is chosen, so the icon is not only
    // in the first look.
    for (const int32_t look : {0, 7, 13})
        EXPECT_EQ(icons->GetCheckedList()->GetItemIcon(2).Get(), imageOf(look).Get()) << look;
    // Only in this box's button, not in the looks the other buttons of the same look list show.
    for (const char16_t* other : {u"checked", u"plain"}) {
        const RCPtr<LButton> otherButton = harness.Find<LCheckedComboBox>(other)->GetCheckBox();
        const RCPtr<LLook>& shown = otherButton->GetLook(0);
        EXPECT_FALSE(shown && shown->GetImagePart() && shown->GetImagePart()->GetBitmap())
            << String(other).ToUTF8().GetString();
    }
    // Choosing item 2 replaced item 0's icon in look 0.
    EXPECT_NE(imageOf(0).Get(), icons->GetCheckedList()->GetItemIcon(0).Get());
    icons->SetSelectedIndex(-1);
    EXPECT_FALSE(imageOf(0)) << "no item, no icon";
}

TEST_F(CheckedComboBoxTest, APlainListFailsInitializeAndLeavesAPlainComboBox)
{
    const auto plain = harness.Find<CComboRecordingInitialize>(u"plain");
    ASSERT_TRUE(plain);
    // A plain list is no checked list, so the box holds no checked list.
    EXPECT_FALSE(plain->GetCheckedList());
    EXPECT_EQ(1, plain->initializeCalls);
    EXPECT_EQ(E_FAIL, plain->initializeResult) << "the creation's Initialize";
    // It still works as a combo box, with neither the second look set nor the check button.
    const RCPtr<LButton> button = plain->GetCheckBox();
    ASSERT_TRUE(button);
    // The value 1.0 set here survives the selection of item 1, so selecting does not reset this
    // button.
    button->SetValue(1.0);
    EXPECT_EQ(1, plain->SetSelectedIndex(1));
    EXPECT_EQ("Snare", std::string(plain->GetText().ToUTF8().GetString()));
    EXPECT_EQ(1.0, button->GetValue());
    EXPECT_EQ(3, plain->SetItemCount(3));
    EXPECT_EQ(ComboBoxClosed, plain->GetVisibleLookIndex());
    // Dropping down still moves the look to ComboBoxOpenFocused, with no offset added.
    EXPECT_EQ(S_OK, plain->SetDroppedDown(true));
    EXPECT_EQ(ComboBoxOpenFocused, plain->GetVisibleLookIndex());
}

// A listener that empties the box when told of a check, while the list is still in its button's handler.
TEST_F(CheckedComboBoxTest, AListenerMayEmptyTheBoxOnACheck)
{
    // The emptier is registered directly on the box, so its SetItemCount(0) runs while the click
    // on item 1 is still being handled.
    ASSERT_TRUE(combo && list && checkBox);
    RCPtr<test::RecordingClient> emptier(new test::RecordingClient("emptier", nullptr));
    emptier->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        combo->SetItemCount(0);
    };
    emptier->Register(RCPtr<LNotificationDistributor>(combo.Get()), u"NID_ITEM_CHECK_CHANGE", 0);
    ClickCheckBoxOf(1);
    // After the click there are no items, no checks and no selection, and the look is back in the
    // first set.
    EXPECT_EQ(0u, list->GetItemCount());
    EXPECT_EQ(0, list->GetCheckedCount());
    EXPECT_EQ(-1, combo->GetSelectedIndex());
    EXPECT_LT(combo->GetVisibleLookIndex(), LCheckedComboBox::LookCheckedOffset) << "nothing is checked any more";
    // Unregistering stops the emptier from acting on any later check notification.
    emptier->UnregisterAll();
}

// The box's own button, clicked while it takes the pointer (a list without icons), still shows the
// chosen item's check state.
TEST_F(CheckedComboBoxTest, ClickingTheBoxButtonKeepsItInStepWithTheItem)
{
    // Item 0 starts selected and unchecked.
    ASSERT_TRUE(combo && list && checkBox);
    ASSERT_EQ(0, combo->GetSelectedIndex());
    ASSERT_FALSE(list->IsItemChecked(0));
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(checkBox.Get())));
    // Whichever way the click leaves item 0, the button's value must match that item's check
    // state.
    EXPECT_EQ(list->IsItemChecked(0) ? 1.0 : 0.0, checkBox->GetValue()) << "the button and the item disagree";
}

} // namespace
} // namespace VQ
