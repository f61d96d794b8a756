/*
 * Tests the checked list box: the check record each item holds, the check buttons in its rows, the
 * notifications a check raises, and the icons a list takes from a fourth look. The fixture
 * registers a derived class, adds three look lists, and builds six lists that differ in class,
 * look list, and whether the row template has a check button. It keeps and listens to the one
 * named "list". Listen logs check, check-button click and selection notifications, adding the
 * index and value when the payload is indexed. Helpers fill a list with text items, find a row's
 * button and its center, and read every check record. Two tests build their own harness from
 * edited skin XML.
 */
#include "vqframework/controls/CheckedListBox.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/CheckedListBoxItem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;

// A class built on the checked list: it must not take the icons, as the popup menu and the tree do not.
class CheckedDerivedList : public LCheckedListBox {
public:
    using LCheckedListBox::LCheckedListBox;
};

// Rows 15 high (the probe text's line) holding a 12-pixel check button at their left; a template
// without the button when withBox is false.
std::string CheckedListXml(std::string_view name, std::string_view className, int x, std::string_view lookList,
                           bool withBox = true, int y = 10)
{
    // With withBox false the row template gets no child, as the boxless list and the skin tests
    // need.
    const std::string box =
        withBox ? Testing::SubControl("checkBox", "Framework.Button", 2, 1, 12, 12, Testing::ButtonLookList) : "";
    // YSizeAbs 1 with TextOverflowYType Expand lets the text line set each row's height; the
    // fixed-rows test replaces this with 15.
    const std::string row =
        R"(<SubControl Name="templateItem" Class="Framework.CheckedListBoxItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="1" TextOverflowYType="Expand" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
        std::string(Testing::ButtonLookList) + R"(" />)" + box + "</SubControl>";
    // Each list is 200 by 64 at (x, y) in the client area, carries its own look list, and holds
    // the row template.
    return R"(<SubControl Name=")" + std::string(name) + R"(" Class=")" + std::string(className) +
           R"(" XPositionToControl="Client" XPositionAbs=")" + std::to_string(x) +
           R"(" YPositionToControl="Client" YPositionAbs=")" + std::to_string(y) +
           R"(" XSizeToControl="Self" XSizeAbs="200" YSizeToControl="Self" YSizeAbs="64" TabStop="1"><Skin Name="Look" LookList=")" +
           std::string(lookList) + R"(" />)" + row + "</SubControl>";
}

// Four looks whose look 3 carries three one-pixel icons of the fixture image, and a list of three looks.
constexpr char CheckedIconLooks[] = "Checked.Icons";
// Three looks only, so there is no fourth look to take icons from.
constexpr char CheckedThreeLooks[] = "Checked.Three";
// Four framed looks, so a fourth look exists but holds no bitmaps.
constexpr char CheckedBareFourth[] = "Checked.BareFourth";

// Parses all three look lists, together with the icon strip under the "Checked" prefix, in one
// document.
void AddCheckedIconLooks(UIHarness& harness)
{
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" />)" +
                           Testing::IconStripXml("Checked") + "<LookLists>";
    document += std::string(R"(<LookList Name=")") + CheckedIconLooks + R"(" NumLooks="4">)";
    for (int i = 0; i < 3; ++i)
        document += R"(<Look Name="Harness.Framed" Index=")" + std::to_string(i) + R"(" />)";
    document += R"(<Look Name="Checked.IconStrip" Index="3" /></LookList>)";
    document += std::string(R"(<LookList Name=")") + CheckedThreeLooks + R"(" NumLooks="3">)";
    for (int i = 0; i < 3; ++i)
        document += R"(<Look Name="Harness.Framed" Index=")" + std::to_string(i) + R"(" />)";
    document += std::string(R"(</LookList><LookList Name=")") + CheckedBareFourth + R"(" NumLooks="4">)";
    for (int i = 0; i < 4; ++i)
        document += R"(<Look Name="Harness.Framed" Index=")" + std::to_string(i) + R"(" />)";
    document += "</LookList></LookLists></Varquen_Skin_Definitions>";
    Testing::ParseWithFixtureImages(harness, document);
}

class CheckedListBoxTest : public ::testing::Test {
protected:
    // The derived class is registered before Build, so the "derived" list can be created from it.
    CheckedListBoxTest()
    {
        harness.RegisterControlClass(u"Checked.Derived", &LControl::Create<CheckedDerivedList>);
        AddCheckedIconLooks(harness);
        Testing::RegisterStandInControls(harness);
        Testing::AddControlsSkin(
            harness, CheckedListXml("list", "Framework.CheckedListBox", 10, "Harness.Framed") +
                         CheckedListXml("icons", "Framework.ListBoxWithIcons", 250, CheckedIconLooks) +
                         CheckedListXml("threeLooks", "Framework.ListBoxWithIcons", 500, CheckedThreeLooks) +
                         CheckedListXml("derived", "Checked.Derived", 750, CheckedIconLooks) +
                         CheckedListXml("bareFourth", "Framework.ListBoxWithIcons", 10, CheckedBareFourth, true, 100) +
                         CheckedListXml("boxless", "Framework.CheckedListBox", 950, "Harness.Framed", false));
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        // Only "list" is listened to here; tests of the other lists call Listen themselves, so
        // their entries carry their own names.
        list = harness.Find<LCheckedListBox>(u"list");
        Listen(list);
    }

    // Logs "<list>:<id> <index> <value>" for the check notifications and "<list>:<id>" for the selection.
    void Listen(const RCPtr<LCheckedListBox>& box)
    {
        // The list's name prefixes each entry, for example "icons:NID_SELECTION_CHANGE".
        const std::string name = box->GetName().ToUTF8().GetString();
        RCPtr<test::RecordingClient> listener =
            log.Listen(RCPtr<LControl>(box.Get()),
                       {u"NID_ITEM_CHECK_CHANGE", u"NID_ITEM_CHECKBOX_CLICKED", u"NID_SELECTION_CHANGE"});
        listener->action = [this](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                  const RCPtr<LNotification>& notification) {
            // Check notifications carry an indexed payload and get " index value"; the selection
            // notification is logged without a suffix.
            if (auto* param = dynamic_cast<LIndexedDataWithValueParam*>(notification->GetPayload().Get())) {
                char text[48];
                std::snprintf(text, sizeof text, " %d %g", param->index, param->value);
                log.entries.back() += text;
            }
        };
    }

    // Wraps a text item as the ref-counted object that InsertItem takes.
    static RCPtr<LRefCountedObject> Text(const char* text)
    {
        return RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(text)).Get());
    }

    // A one-pixel bitmap for a record's own icon, compared by pointer in the tests.
    static RCPtr<LBitmap> Icon() { return LBitmap::CreateFilledBitmap(1, 1, RGBAColor{}); }

    // Appends count items named "Item 0", "Item 1" and so on after any existing items. An ASSERT
    // failure here ends only this helper, and the test goes on.
    static void Fill(const RCPtr<LCheckedListBox>& box, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string text = "Item " + std::to_string(i);
            // Read before the insertion: the order in which a call's arguments are evaluated is unspecified.
            const uint32_t at = box->GetItemCount();
            ASSERT_EQ(int32_t(at), box->InsertItem(at, Text(text.c_str())));
        }
    }

    // Null when no row sits at that position or the row has no check button.
    RCPtr<LButton> CheckBoxAt(const RCPtr<LCheckedListBox>& box, uint32_t position)
    {
        const RCPtr<LCheckedListBoxItem> row = box->GetItemControlAt(position);
        return row ? row->GetCheckBox() : RCPtr<LButton>();
    }

    PointT<int32_t> CheckBoxCenter(const RCPtr<LCheckedListBox>& box, uint32_t position)
    {
        return UIHarness::CenterOf(RCPtr<LControl>(CheckBoxAt(box, position).Get()));
    }

    // The check states of the records.
    static std::vector<bool> Records(const RCPtr<LCheckedListBox>& box)
    {
        std::vector<bool> out;
        for (uint32_t i = 0; i < box->GetItemCount(); ++i)
            out.push_back(box->IsItemChecked(i));
        return out;
    }

    UIHarness harness;
    RCPtr<LCheckedListBox> list;
    Testing::NotificationLog log;
};

TEST_F(CheckedListBoxTest, AClickOnACheckButtonTogglesItSelectsTheItemAloneAndReportsTheNewValue)
{
    // Selects through items 0 to 2, then clears the log so only the click's entries remain.
    Fill(list, 3);
    list->SelectItem(0, 2, true);
    log.Take();

    // Clicking row 1's button checks item 1 and makes it the only selection. The selection change
    // is logged before the check change.
    harness.Click(CheckBoxCenter(list, 1));
    EXPECT_EQ((std::vector<bool>{false, true, false}), Records(list));
    EXPECT_EQ(1, list->GetCheckedCount());
    EXPECT_EQ(1.0, CheckBoxAt(list, 1)->GetValue());
    EXPECT_EQ(std::vector<uint32_t>{1}, (std::vector<uint32_t>(list->GetSelectedItems().begin(), list->GetSelectedItems().end())));
    EXPECT_EQ((std::vector<std::string>{"list:NID_SELECTION_CHANGE", "list:NID_ITEM_CHECK_CHANGE 1 1"}), log.Take());

    // A second click unchecks item 1, and no selection change is logged.
    harness.Click(CheckBoxCenter(list, 1));
    EXPECT_EQ((std::vector<bool>{false, false, false}), Records(list));
    EXPECT_EQ(0, list->GetCheckedCount());
    EXPECT_EQ(std::vector<std::string>{"list:NID_ITEM_CHECK_CHANGE 1 0"}, log.Take()) << "already the only selection";
}

TEST_F(CheckedListBoxTest, WithoutAutomaticCheckingAClickIsOnlyReported)
{
    Fill(list, 3);
    // Item 2 is checked before auto-checking is turned off, so the count stays 1 throughout the
    // loop.
    list->SetItemChecked(2, true);
    list->SetAutoCheck(false);
    // For each position the click selects the item but leaves the record and the button alone. It
    // reports NID_ITEM_CHECKBOX_CLICKED with the current state, for example "2 1" for item 2.
    for (uint32_t position : {0u, 2u}) {
        SCOPED_TRACE(position);
        const bool was = list->IsItemChecked(position);
        harness.Click(CheckBoxCenter(list, position));
        EXPECT_EQ(was, list->IsItemChecked(position));
        EXPECT_EQ(was ? 1.0 : 0.0, CheckBoxAt(list, position)->GetValue()) << "the button keeps its value";
        EXPECT_EQ(1, list->GetCheckedCount());
        EXPECT_TRUE(list->IsItemSelected(position));
        EXPECT_EQ((std::vector<std::string>{"list:NID_SELECTION_CHANGE",
                                            "list:NID_ITEM_CHECKBOX_CLICKED " + std::to_string(position) + (was ? " 1" : " 0")}),
                  log.Take());
    }
    // The owner decides, silently.
    list->SetItemChecked(0, true);
    EXPECT_EQ(1.0, CheckBoxAt(list, 0)->GetValue());
    EXPECT_EQ(std::vector<std::string>{}, log.Take());

    // Switched back, the buttons toggle again, and report nothing twice.
    list->SetAutoCheck(true);
    harness.Click(CheckBoxCenter(list, 0));
    EXPECT_FALSE(list->IsItemChecked(0));
    EXPECT_EQ((std::vector<std::string>{"list:NID_SELECTION_CHANGE", "list:NID_ITEM_CHECK_CHANGE 0 0"}), log.Take());
}

TEST_F(CheckedListBoxTest, TheListsOwnChangesAreSilentAndTheCountStaysExact)
{
    Fill(list, 10);
    // Values the list sets: SetItemChecked, unchanged and out-of-range calls, rebinding while scrolling.
    list->SetItemChecked(0, true);
    list->SetItemChecked(0, true);
    list->SetItemChecked(10, true);
    list->SetItemChecked(7, true);
    EXPECT_EQ(2, list->GetCheckedCount());
    EXPECT_FALSE(list->IsItemChecked(10));
    // Scrolling rebinds the rows: the row now showing item 7 shows 1.0 and the next row shows item
    // 8's 0.0. Rebinding raises no notification.
    list->ScrollToItem(9);
    ASSERT_GT(list->GetFirstShownIndex(), 0);
    const uint32_t row7 = uint32_t(list->GetControlIndexOfItem(7));
    EXPECT_EQ(1.0, CheckBoxAt(list, row7)->GetValue());
    EXPECT_EQ(0.0, CheckBoxAt(list, row7 + 1)->GetValue());
    list->ScrollToItem(0);
    EXPECT_EQ(1.0, CheckBoxAt(list, 0)->GetValue());
    EXPECT_EQ(std::vector<std::string>{}, log.Take());

    // A value set on a button from outside is reported; the count moves only when the state flips.
    const RCPtr<LButton> box = CheckBoxAt(list, 1);
    // Four values give three check reports, the 1.0 being absorbed by the rebind. The count is 3
    // after the pair ending at 1.0 and back to 2 after the pair ending at 0.0.
    box->SetValue(0.6);
    box->SetValue(1.0);
    EXPECT_EQ(3, list->GetCheckedCount());
    box->SetValue(0.3);
    box->SetValue(0.0);
    EXPECT_EQ(2, list->GetCheckedCount());
    // Selecting the item rebinds its row, which settles the button at the record's 1.0 at once.
    EXPECT_EQ((std::vector<std::string>{"list:NID_SELECTION_CHANGE", "list:NID_ITEM_CHECK_CHANGE 1 0.6",
                                        "list:NID_ITEM_CHECK_CHANGE 1 0.3", "list:NID_ITEM_CHECK_CHANGE 1 0"}),
              log.Take());

    // Records leave with their state.
    EXPECT_EQ(9, list->RemoveItem(0));
    EXPECT_EQ(1, list->GetCheckedCount());
    // Removes the last of the nine items; the call returns the new item count, 8.
    EXPECT_EQ(8, list->RemoveItem(8));
    EXPECT_EQ(1, list->GetCheckedCount()) << "item 8 was not checked";
    list->SetItemChecked(3, true);
    // Clearing the list also clears the count, including item 3's new check.
    EXPECT_EQ(0, list->SetItemCount(0));
    EXPECT_EQ(0, list->GetCheckedCount());

    // Written through the record, the count follows after a recount.
    Fill(list, 2);
    // GetCheckedItem gives write access to the record, which bypasses the count until
    // RecountChecked runs.
    list->GetCheckedItem(1).checked = true;
    list->RecountChecked();
    EXPECT_EQ(1, list->GetCheckedCount());
}

TEST_F(CheckedListBoxTest, SortingAndSwappingMoveWholeRecords)
{
    // Inserts b, A and c. Item 0 (b) gets the check and item 2 (c) gets the icon.
    for (const char* text : {"b", "A", "c"})
        list->InsertItem(list->GetItemCount(), Text(text));
    list->SetItemChecked(0, true);
    list->GetCheckedItem(2).icon = Icon();
    const RCPtr<LBitmap> icon = list->GetCheckedItem(2).icon;
    // After sorting, b is at 1 and carries its check there, while c keeps its icon at 2.
    ASSERT_EQ(S_OK, list->SortItems());
    EXPECT_EQ(String(u"b"), list->GetItemText(1));
    EXPECT_EQ((std::vector<bool>{false, true, false}), Records(list));
    EXPECT_EQ(icon, list->GetItemIcon(2));
    EXPECT_EQ(1.0, CheckBoxAt(list, 1)->GetValue());
    // Index 3 is past the last of three items.
    EXPECT_EQ(E_INVALIDARG, list->SwapItems(0, 3));
    // Swapping 1 and 2 moves the check to 2 and the icon to 1.
    EXPECT_EQ(S_OK, list->SwapItems(1, 2));
    EXPECT_EQ((std::vector<bool>{false, false, true}), Records(list));
    EXPECT_EQ(icon, list->GetItemIcon(1));
}

TEST_F(CheckedListBoxTest, RowsPastTheLastItemShowNoCheckButton)
{
    Fill(list, 2);
    list->SetItemChecked(1, true);
    list->GetCheckedItem(1).icon = Icon();
    list->SetItemChecked(0, true); // rebinds
    // At least three rows are needed so that one row is left over once only one item remains.
    ASSERT_GE(list->GetItemControlCount(), 3u);
    EXPECT_TRUE(CheckBoxAt(list, 1)->IsVisible(false));
    // Removing item 1 returns the new count, 1.
    EXPECT_EQ(1, list->RemoveItem(1));
    const RCPtr<LButton> leftOver = CheckBoxAt(list, 1);
    EXPECT_FALSE(leftOver->IsVisible(false));
    // The left-over row's hidden button is reset: its value is 0, and none of its looks keeps the
    // removed item's icon.
    EXPECT_EQ(0.0, leftOver->GetValue());
    for (uint32_t look = 0; look < leftOver->GetLookCount(); ++look)
        EXPECT_FALSE(leftOver->GetLook(int32_t(look))->GetImagePart()) << look;
    EXPECT_TRUE(CheckBoxAt(list, 0)->IsVisible(false));
}

TEST_F(CheckedListBoxTest, IconsFromTheFourthLookCycleOverTheItemsAndMakeTheButtonsDisplayOnly)
{
    const RCPtr<LCheckedListBox> icons = harness.Find<LCheckedListBox>(u"icons");
    Listen(icons);
    Fill(icons, 5);
    ASSERT_EQ(3u, icons->GetIconCount());
    EXPECT_TRUE(icons->GetCheckBoxesDisplayOnly());
    const RCPtr<LLook>& strip = icons->GetLook(3);
    for (uint32_t item = 0; item < 5; ++item) {
        SCOPED_TRACE(item);
        // Whatever icon the record holds.
        icons->GetCheckedItem(item).icon = Icon();
        // Icons cycle by item % 3, so item 4 shows the strip's icon 1 whatever icon its record
        // holds.
        const RCPtr<LBitmap> expected = strip->GetNonClientPart(item % 3)->GetBitmap();
        ASSERT_TRUE(expected);
        EXPECT_EQ(expected, icons->GetItemIcon(item));
    }
    // Index 5 is past the last of five items.
    EXPECT_FALSE(icons->GetItemIcon(5));
    // Every look of every shown row's button holds its item's icon.
    for (uint32_t position = 0; position < 4; ++position) {
        const RCPtr<LButton> box = CheckBoxAt(icons, position);
        for (uint32_t look = 0; look < box->GetLookCount(); ++look)
            EXPECT_EQ(icons->GetItemIcon(position), box->GetLook(int32_t(look))->GetImagePart()->GetBitmap())
                << position << " " << look;
    }

    // The pointer passes through the buttons to the row: a click selects, nothing toggles.
    harness.Click(CheckBoxCenter(icons, 1));
    EXPECT_TRUE(icons->IsItemSelected(1));
    EXPECT_FALSE(icons->IsItemChecked(1));
    // Only the selection change is logged.
    EXPECT_EQ(std::vector<std::string>{"icons:NID_SELECTION_CHANGE"}, log.Take());
}

TEST_F(CheckedListBoxTest, WithoutAFourthLookOrAsABaseClassTheListTakesNoIcons)
{
    // One list has only three looks and the other is of the derived class over the four-look icon
    // list. Neither takes icons, so the record's own icon shows and a click on the button checks
    // the item.
    for (const char16_t* name : {u"threeLooks", u"derived"}) {
        SCOPED_TRACE(String(name).ToUTF8().GetString());
        const RCPtr<LCheckedListBox> box = harness.Find<LCheckedListBox>(name);
        Listen(box);
        Fill(box, 2);
        EXPECT_EQ(0u, box->GetIconCount());
        EXPECT_FALSE(box->GetCheckBoxesDisplayOnly());
        const RCPtr<LBitmap> own = Icon();
        box->GetCheckedItem(1).icon = own;
        EXPECT_EQ(own, box->GetItemIcon(1));
        harness.Click(CheckBoxCenter(box, 1));
        EXPECT_TRUE(box->IsItemChecked(1));
        // Clears the log so the next list starts empty.
        log.Take();
    }
}

TEST_F(CheckedListBoxTest, AFourthLookWithoutBitmapsStillMakesTheButtonsDisplayOnly)
{
    const RCPtr<LCheckedListBox> bare = harness.Find<LCheckedListBox>(u"bareFourth");
    Fill(bare, 2);
    // A fourth look alone makes the buttons display-only, even with no icons to show.
    EXPECT_EQ(0u, bare->GetIconCount());
    EXPECT_TRUE(bare->GetCheckBoxesDisplayOnly());
    const RCPtr<LBitmap> own = Icon();
    bare->GetCheckedItem(1).icon = own;
    EXPECT_EQ(own, bare->GetItemIcon(1)) << "the record's own icon, as the list has none";
}

TEST_F(CheckedListBoxTest, DisplayOnlyButtonsLetThePointerThroughAndKeepTheirGivenLook)
{
    Fill(list, 2);
    // Turns display-only on for the default list, which has no icons.
    list->SetCheckBoxesDisplayOnly(true);
    const RCPtr<LCheckedListBoxItem> row = list->GetItemControlAt(0);
    // A look chosen for a display-only button is kept. The click passes through to the row,
    // selecting item 0 without checking it.
    EXPECT_EQ(S_OK, row->SelectCheckBoxLook(9, false));
    harness.Click(CheckBoxCenter(list, 0));
    EXPECT_FALSE(list->IsItemChecked(0));
    EXPECT_TRUE(list->IsItemSelected(0));
    EXPECT_EQ(9, row->GetCheckBox()->GetVisibleLookIndex());

    // Once display-only is off, the same click checks the item.
    list->SetCheckBoxesDisplayOnly(false);
    harness.Click(CheckBoxCenter(list, 0));
    EXPECT_TRUE(list->IsItemChecked(0));
}

TEST_F(CheckedListBoxTest, TheRowKeepsItsHoverLookWhileThePointerIsOverItsCheckButton)
{
    Fill(list, 2);
    const RCPtr<LCheckedListBoxItem> row = list->GetItemControlAt(1);
    const RCPtr<LButton> box = row->GetCheckBox();
    // The button takes no focus and shows the row's tooltip.
    EXPECT_TRUE(box->IsNotFocusable());
    EXPECT_TRUE(box->UsesParentTooltip());

    const PointT<int32_t> rowText = UIHarness::CenterOf(RCPtr<LControl>(row.Get()));
    harness.Move(rowText);
    // Look 1 is the row's hover look, and it stays while the pointer moves onto the button and
    // back.
    EXPECT_EQ(1, row->GetLookIndex()) << "hover";
    harness.Move(CheckBoxCenter(list, 1));
    EXPECT_EQ(1, row->GetLookIndex()) << "still hover over the button";
    harness.Move(rowText);
    EXPECT_EQ(1, row->GetLookIndex());
    harness.Move(UIHarness::CenterOf(RCPtr<LControl>(list->GetItemControlAt(0).Get())));
    EXPECT_EQ(0, row->GetLookIndex()) << "the pointer left the row";

    // ShowLook(3) makes look 3 fully opaque and look 0 transparent, while index 14 is refused.
    EXPECT_TRUE(row->ShowLook(3, false));
    EXPECT_EQ(1.0f, row->GetLookOpacity(3));
    EXPECT_EQ(0.0f, row->GetLookOpacity(0));
    EXPECT_FALSE(row->ShowLook(14, false));
}

TEST_F(CheckedListBoxTest, ATemplateWithoutACheckButtonGivesRowsWithoutCheckDisplay)
{
    const RCPtr<LCheckedListBox> boxless = harness.Find<LCheckedListBox>(u"boxless");
    Listen(boxless);
    Fill(boxless, 3);
    ASSERT_GT(boxless->GetItemControlCount(), 0u);
    // The row template had no button, so rows have no check display, yet records still take
    // checks.
    EXPECT_FALSE(boxless->GetItemControlAt(0)->GetCheckBox());
    boxless->SetItemChecked(1, true);
    EXPECT_TRUE(boxless->IsItemChecked(1));
    boxless->SetAutoCheck(false);
    boxless->SetCheckBoxesDisplayOnly(true);
    // S_FALSE here because the row has no button to give a look.
    EXPECT_EQ(S_FALSE, boxless->GetItemControlAt(0)->SelectCheckBoxLook(1, false));
    // With auto-checking off, a click on row 2 only changes the selection.
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(boxless->GetItemControlAt(2).Get())));
    EXPECT_EQ(std::vector<std::string>{"boxless:NID_SELECTION_CHANGE"}, log.Take());
}

// Listeners that empty or close the list while it reports a check, hidden items and odd skins.
TEST_F(CheckedListBoxTest, AListenerThatEmptiesTheListDuringTheCheckNotification)
{
    Fill(list, 3);
    const RCPtr<test::RecordingClient> emptier =
        log.Listen(RCPtr<LControl>(list.Get()), {u"NID_ITEM_CHECK_CHANGE"});
    LCheckedListBox* raw = list.Get();
    emptier->action = [raw](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        raw->RemoveAllItems();
    };
    // The click's check notification empties the list mid-handling.
    harness.Click(CheckBoxCenter(list, 1));
    EXPECT_EQ(0u, list->GetItemCount());
    EXPECT_EQ(0, list->GetCheckedCount());
    Fill(list, 2);
    // Refilled items start unchecked, and row 1's button shows 0.
    EXPECT_EQ((std::vector<bool>{false, false}), Records(list));
    EXPECT_EQ(0.0, CheckBoxAt(list, 1)->GetValue());
}

// Here the list is emptied on the selection change, which comes before the check for item 1.
TEST_F(CheckedListBoxTest, ASelectionListenerThatEmptiesTheListGetsNoCheckForAGoneItem)
{
    Fill(list, 3);
    log.Take();
    const RCPtr<test::RecordingClient> emptier =
        log.Listen(RCPtr<LControl>(list.Get()), {u"NID_SELECTION_CHANGE"});
    LCheckedListBox* raw = list.Get();
    emptier->action = [raw](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        raw->RemoveAllItems();
    };
    harness.Click(CheckBoxCenter(list, 1));
    EXPECT_EQ(0u, list->GetItemCount());
    EXPECT_EQ(0, list->GetCheckedCount());
    for (const std::string& entry : log.Take())
        EXPECT_EQ(std::string::npos, entry.find("NID_ITEM_CHECK_CHANGE")) << entry << ": item 1 no longer exists";
}

TEST_F(CheckedListBoxTest, AListenerThatClosesTheListDuringTheCheckNotification)
{
    Fill(list, 3);
    const RCPtr<test::RecordingClient> closer =
        log.Listen(RCPtr<LControl>(list.Get()), {u"NID_ITEM_CHECK_CHANGE"});
    LCheckedListBox* raw = list.Get();
    closer->action = [raw](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        raw->Close();
    };
    // The point is taken before the fixture's pointer is dropped, so the list's only owner is the
    // tree when it closes.
    const PointT<int32_t> at = CheckBoxCenter(list, 1);
    list = nullptr;
    harness.Click(at);
    // RunIdle runs pending idle work before the tree is searched.
    harness.RunIdle();
    EXPECT_FALSE(harness.Find<LCheckedListBox>(u"list")) << "closed and gone from the tree";
}

TEST_F(CheckedListBoxTest, AClickOnACheckButtonBelowAHiddenItemChecksTheShownItem)
{
    Fill(list, 4);
    // With item 0 hidden, row 0 shows item 1.
    ASSERT_EQ(S_OK, list->SetItemHidden(0, true));
    // So clicking row 0's button checks item 1.
    harness.Click(CheckBoxCenter(list, 0));
    EXPECT_EQ((std::vector<bool>{false, true, false, false}), Records(list));
    EXPECT_EQ(1.0, CheckBoxAt(list, 0)->GetValue());
    // Item 2 is shown in row 1, so its button turns to 1.0.
    list->SetItemChecked(2, true);
    EXPECT_EQ(1.0, CheckBoxAt(list, 1)->GetValue());
    EXPECT_EQ(2, list->GetCheckedCount());
}

TEST_F(CheckedListBoxTest, ARowWhoseCheckButtonHidesUnderThePointerDoesNotKeepItsHover)
{
    Fill(list, 3);
    const RCPtr<LCheckedListBoxItem> row = list->GetItemControlAt(2);
    // The pointer rests on row 2's button, giving the row its hover look.
    harness.Move(CheckBoxCenter(list, 2));
    ASSERT_EQ(1, row->GetLookIndex());
    EXPECT_EQ(2, list->RemoveItem(2)); // row 2 is left over: its button hides under the pointer
    Fill(list, 1);                     // and shows item 2 again
    // After the pointer leaves, the row must drop its hover look.
    harness.Move(UIHarness::CenterOf(RCPtr<LControl>(list->GetItemControlAt(0).Get())));
    EXPECT_EQ(0, row->GetLookIndex()) << "the pointer is over row 0 now";
}

TEST(CheckedListBoxSkinTest, ACheckBoxThatIsNoButtonIsTolerated)
{
    UIHarness harness;
    // A label with the button's name, which the row finds as a child but does not take as its
    // button.
    const std::string label = Testing::SubControl("checkBox", "Framework.Label", 2, 1, 12, 12, "Harness.Framed");
    std::string xml = CheckedListXml("list", "Framework.CheckedListBox", 10, "Harness.Framed", false);
    const std::string marker = "</SubControl></SubControl>";
    // The last "</SubControl></SubControl>" closes the row and then the list, so inserting before
    // it puts the label inside the row template.
    xml.replace(xml.rfind(marker), marker.size(), label + marker);
    Testing::AddControlsSkin(harness, xml);
    Testing::AddStandInControls(harness);
    harness.Build(u"controls");
    const RCPtr<LCheckedListBox> list = harness.Find<LCheckedListBox>(u"list");
    ASSERT_TRUE(list);
    for (int i = 0; i < 3; ++i)
        list->InsertItem(uint32_t(i), RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(u"x")).Get()));
    ASSERT_GT(list->GetItemControlCount(), 0u);
    EXPECT_FALSE(list->GetItemControlAt(0)->GetCheckBox());
    EXPECT_TRUE(list->GetItemControlAt(0)->FindChild(String(u"checkBox")));
    list->SetItemChecked(1, true);
    list->SetAutoCheck(false);
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(list->GetItemControlAt(0)->FindChild(String(u"checkBox")).Get())));
    // With auto-checking off, a click on the label leaves only item 1's programmatic check.
    EXPECT_EQ(1, list->GetCheckedCount());
}

TEST(CheckedListBoxSkinTest, FixedRowsReportTheirChecksToo)
{
    UIHarness harness;
    std::string xml = CheckedListXml("list", "Framework.CheckedListBox", 10, "Harness.Framed");
    const std::string tag = R"(Name="templateItem")";
    const size_t rowStart = xml.find("<SubControl " + tag);
    // The last closing tag belongs to the list, so the substring from rowStart spans the whole row
    // template, including its own close.
    const size_t rowEnd = xml.rfind("</SubControl>");
    std::string row = xml.substr(rowStart, rowEnd - rowStart);
    // Fixed rows are placed as the skin says: they get their size from it.
    const std::string height = R"(YSizeAbs="1")";
    // A fixed 15-pixel height and a 180-pixel width replace the expanding height and the
    // client-relative width.
    row.replace(row.find(height), height.size(), R"(YSizeAbs="15")");
    const std::string width = R"(XSizeToControl="Client" XSizeRel="1" XSizeAbs="0")";
    row.replace(row.find(width), width.size(), R"(XSizeToControl="Self" XSizeAbs="180")");
    // Two copies of the template become rows "item1" and "item2", the second placed 15 pixels
    // lower.
    std::string first = row, second = row;
    first.replace(first.find(tag), tag.size(), R"(Name="item1")");
    second.replace(second.find(tag), tag.size(), R"(Name="item2")");
    const std::string y = R"(YPositionAbs="0")";
    second.replace(second.find(y), y.size(), R"(YPositionAbs="15")");
    // The fixed rows replace the template inside the list, which then holds two items, one per
    // row.
    xml = xml.substr(0, rowStart) + first + second + xml.substr(rowEnd);
    Testing::AddControlsSkin(harness, xml);
    Testing::AddStandInControls(harness);
    harness.Build(u"controls");
    const RCPtr<LCheckedListBox> list = harness.Find<LCheckedListBox>(u"list");
    ASSERT_TRUE(list);
    ASSERT_EQ(2u, list->GetItemCount());
    const RCPtr<LButton> box = list->GetItemControlAt(1)->GetCheckBox();
    ASSERT_TRUE(box);
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(box.Get())));
    // A value of 0.5 or more counts as checked in this comparison.
    EXPECT_EQ(box->GetValue() >= 0.5, list->IsItemChecked(1)) << "the button and the record part ways";
    EXPECT_TRUE(list->IsItemChecked(1)) << "a click on an unchecked button checks its item";
    EXPECT_EQ(1, list->GetCheckedCount());
}

} // namespace
} // namespace VQ
