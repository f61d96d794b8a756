/*
 * Checks the list box's item model and the rows that show it. This covers records and their
 * states, rows rebound as the list scrolls, hidden items, sorting, text comparison, measured
 * widths and heights, string-table loading and height snapping. The fixture registers
 * ModelListBox, parses a string table, builds five lists at (10, 10) and keeps three of them. Most
 * expectations rest on one piece of arithmetic: the framed look takes 4 pixels and rows are 15
 * high, so a 64-pixel list has a 60-pixel client area and four rows. Items reads the records and
 * Rows reads the row controls, which is how the tests tell the model from what is shown.
 */
#include "vqframework/controls/ListBox.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controls/ListBoxItem.h"

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;

// The list box with its current items settable, so the model's own rules can be tested apart from
// the selection that normally moves them.
class ModelListBox : public LListBox {
public:
    using LListBox::LListBox;
    using LListBox::SnapHeightToItems;
    // Sets the protected anchor and caret directly, so the insertion, removal and sort rules can
    // start from a chosen pair without any selection.
    void SetCurrent(int32_t anchor, int32_t caret)
    {
        m_anchorIndex = anchor;
        m_caretIndex = caret;
    }
};

// A list box 200 wide whose framed look leaves a client area 4 pixels smaller; its row template grows
// with its text, so "{WXyg|}" makes rows 15 pixels high (the harness's line height).
std::string ListBoxModelXml(std::string_view name, int height, std::string_view rows = {})
{
    // These attributes begin with the closing quote of a Class attribute, so the default template
    // is its opening text plus this string.
    const std::string row =
        R"(" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="1" TextOverflowYType="Expand" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
        std::string(Testing::ButtonLookList) + R"(" /></SubControl>)";
    // Given rows replace the default template entirely: fixed rows, or a template with another
    // height or width rule.
    std::string inner = rows.empty() ? R"(<SubControl Name="templateItem" Class="Framework.ListBoxItem)" + row
                                     : std::string(rows);
    // Every list is 200 wide and `height` high at (10, 10), so the five overlap; the tests read
    // each list's rows and geometry.
    return R"(<SubControl Name=")" + std::string(name) +
           R"(" Class="Framework.ListBox" XPositionToControl="Client" XPositionAbs="10" YPositionToControl="Client" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="200" YSizeToControl="Self" YSizeAbs=")" +
           std::to_string(height) + R"(" TabStop="1"><Skin Name="Look" LookList="Harness.Framed" />)" + inner +
           "</SubControl>";
}

// A fixed row "itemN" at a given place, for a list without template.
std::string ListBoxFixedRow(int n, int y)
{
    // A fixed row named itemN, 20 high at y. The list adopts it as a row, and its height becomes
    // the list's row height.
    return R"(<SubControl Name="item)" + std::to_string(n) +
           R"(" Class="Framework.ListBoxItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs=")" +
           std::to_string(y) +
           R"(" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="20" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
           std::string(Testing::ButtonLookList) + R"(" /></SubControl>)";
}

// A template whose height neither is given nor grows with its text.
constexpr char ListBoxFlatTemplate[] =
    R"(<SubControl Name="templateItem" Class="Framework.ListBoxItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="0.4" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList="Controls.Button14" /></SubControl>)";

// A template that widens its list to the widest text.
constexpr char ListBoxWideTemplate[] =
    R"(<SubControl Name="templateItem" Class="Framework.ListBoxItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="15" TextOverflowXType="Expand" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList="Controls.Button14" /></SubControl>)";

// The MIDI channel box's table, listed out of order and with "ITEM.03" missing; ids that are no
// row number, or one no list could hold, are left out.
constexpr char ListBoxStrings[] = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />
    <StringTable ID="Harness.Panel|channels">
      <String ID="ITEM.05"><Locale LCID="0x0009">Channel 6</Locale></String>
      <String ID="ITEM.04"><Locale LCID="0x0009">Channel 5</Locale></String>
      <String ID="ITEM.00"><Locale LCID="0x0009">Channel 1</Locale></String>
      <String ID="ITEM.02"><Locale LCID="0x0009">Channel 3</Locale></String>
      <String ID="ITEM.01"><Locale LCID="0x0009">Channel 2</Locale></String>
      <String ID="ITEM.-1"><Locale LCID="0x0009">negative</Locale></String>
      <String ID="ITEM.99999999"><Locale LCID="0x0009">far away</Locale></String>
      <String ID="ITEM.4294967297"><Locale LCID="0x0009">wrapped</Locale></String>
      <String ID="OTHER"><Locale LCID="0x0009">not an item</Locale></String>
    </StringTable>
    <StringTable ID="Harness.Panel|fixed">
      <String ID="ITEM.00"><Locale LCID="0x0009">ignored: the list has no template</Locale></String>
    </StringTable></Varquen_StringTable_Definitions>)";

class ListBoxTest : public ::testing::Test {
protected:
    ListBoxTest()
    {
        harness.RegisterControlClass(u"Framework.ListBox", &LControl::Create<ModelListBox>);
        // `sizeof - 1` leaves out the literal's terminating zero. The "channels" table feeds the
        // list of that name.
        harness.Factory().ParseStringTables(std::span<const char>(ListBoxStrings, sizeof ListBoxStrings - 1), {},
                                            0x0409);
        Testing::RegisterStandInControls(harness);
        // All five lists are 64 high: "list" uses the default template, "channels" also takes
        // items from the table, "fixed" has two fixed rows, and "flat" and "wide" use the
        // templates above.
        Testing::AddControlsSkin(harness, ListBoxModelXml("list", 64) + ListBoxModelXml("channels", 64) +
                                              ListBoxModelXml("fixed", 64, ListBoxFixedRow(1, 0) + ListBoxFixedRow(2, 20)) +
                                              ListBoxModelXml("flat", 64, ListBoxFlatTemplate) +
                                              ListBoxModelXml("wide", 64, ListBoxWideTemplate));
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        list = harness.Find<ModelListBox>(u"list");
        channels = harness.Find<ModelListBox>(u"channels");
        fixed = harness.Find<ModelListBox>(u"fixed");
    }

    // The texts the rows show, top to bottom.
    static std::vector<std::string> Rows(const RCPtr<ModelListBox>& box)
    {
        // Reads only the row controls, however many items there are.
        std::vector<std::string> rows;
        for (uint32_t k = 0; k < box->GetItemControlCount(); ++k)
            rows.push_back(box->GetItemControl(k)->GetText().ToUTF8().GetString());
        return rows;
    }

    static std::vector<std::string> Items(const RCPtr<ModelListBox>& box)
    {
        // Reads every record, shown or not.
        std::vector<std::string> items;
        for (uint32_t i = 0; i < box->GetItemCount(); ++i)
            items.push_back(box->GetItemText(i).ToUTF8().GetString());
        return items;
    }

    // Wraps text in a TextItem, the item data that InsertItem and SetItemData take.
    static RCPtr<LRefCountedObject> Text(const char16_t* text)
    {
        return RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(text)).Get());
    }

    // Appends each text at the end. InsertItem must return the count from before the insert, and a
    // failed ASSERT ends only this helper.
    static void Append(const RCPtr<ModelListBox>& box, std::initializer_list<const char16_t*> texts)
    {
        for (const char16_t* text : texts) {
            const uint32_t end = box->GetItemCount();
            ASSERT_EQ(int32_t(end), box->InsertItem(end, Text(text)));
        }
    }

    // Appends "Item 0" onward, only checking that each index is not negative.
    static void AppendNumbered(const RCPtr<ModelListBox>& box, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::u16string text = u"Item " + std::u16string(String(std::to_string(i).c_str()).GetString());
            ASSERT_GE(box->InsertItem(box->GetItemCount(), Text(text.c_str())), 0);
        }
    }

    UIHarness harness;
    RCPtr<ModelListBox> list;
    RCPtr<ModelListBox> channels;
    RCPtr<ModelListBox> fixed;
};

TEST_F(ListBoxTest, LoadsTheItemEntriesByNumberWhateverTheirOrder)
{
    ASSERT_TRUE(channels);
    // Entries land by number, not by their order in the table: ITEM.05 makes six items, and the
    // missing ITEM.03 leaves item 3 empty. The -1, 99999999, 4294967297 and OTHER entries add
    // none.
    EXPECT_EQ((std::vector<std::string>{"Channel 1", "Channel 2", "Channel 3", "", "Channel 5", "Channel 6"}),
              Items(channels));
    // Four rows of 15 fill the client area of 60, one below the other, named from 1.
    EXPECT_EQ(15, channels->GetItemHeight());
    // 60 / 15 = 4 rows.
    ASSERT_EQ(4u, channels->GetItemControlCount());
    EXPECT_EQ((std::vector<std::string>{"Channel 1", "Channel 2", "Channel 3", ""}), Rows(channels));
    for (uint32_t k = 0; k < 4; ++k) {
        const RCPtr<LListBoxItem> row = channels->GetItemControl(k);
        // Rows are named ItemControl1 to ItemControl4, placed 15 apart and 196 wide, which is 200
        // less the 4-pixel frame.
        EXPECT_EQ(String(u"ItemControl") + String(std::to_string(k + 1).c_str()), row->GetName());
        EXPECT_EQ((RectT<double>{0, 15.0 * k, 196, 15}), row->GetRect());
        EXPECT_TRUE(row->IsEnabled(true)) << "row " << k << " shows an item, even an empty one";
    }
    // The template is gone: it only measured the rows.
    EXPECT_FALSE(channels->FindChild(String(u"templateItem")));
    // A null table is refused with E_INVALIDARG, and the six items stay.
    EXPECT_EQ(E_INVALIDARG, channels->LoadItemsFromStringTable(RCPtr<LStringTable>()));
    EXPECT_EQ(6u, channels->GetItemCount()) << "a refused load changes nothing";
}

TEST_F(ListBoxTest, DrawsTheShownRowsTopToBottom)
{
    // Clears the recorded render calls, paints the whole window, and keeps only the strings
    // starting with "Channel", which only this list draws.
    harness.Renderer().calls.clear();
    RectRegion all;
    all.AddRect(0, 0, 1200, 550);
    harness.RootWindow()->Paint(all);
    std::vector<std::string> drawn;
    for (const auto& call : harness.Renderer().calls)
        if (call.what == "string" && call.text.rfind("Channel", 0) == 0)
            drawn.push_back(call.text);
    // Three strings, not four: row 3 shows the empty item 3, which draws no text.
    EXPECT_EQ((std::vector<std::string>{"Channel 1", "Channel 2", "Channel 3"}), drawn);
    // In the window: the box at (10, 10), its client area 2 pixels further in, rows 15 apart.
    for (uint32_t k = 0; k < channels->GetItemControlCount(); ++k)
        EXPECT_EQ((PointT<double>{12, 12 + 15.0 * k}), channels->GetItemControl(k)->GetPositionInWindow());
}

TEST_F(ListBoxTest, KeepsOnlyTheRowsItsHeightShowsAndScrollsInWholeRows)
{
    // A thousand items still make only four rows. The content height is 1000 * 15 = 15000, and the
    // client extent follows it.
    AppendNumbered(list, 1000);
    EXPECT_EQ(4u, list->GetItemControlCount());
    EXPECT_EQ(15000, list->GetContentHeight());
    EXPECT_EQ((PointT<double>{0, 15000}), list->GetClientExtent());

    // An offset of 150 is ten rows, so the rows show items 10 to 13.
    list->SetScrollOffset({0, 150});
    EXPECT_EQ(10, list->GetFirstShownIndex());
    EXPECT_EQ((std::vector<std::string>{"Item 10", "Item 11", "Item 12", "Item 13"}), Rows(list));
    // Part of a row moves nothing.
    list->SetScrollOffset({0, 164});
    EXPECT_EQ(10, list->GetFirstShownIndex());
    // 14940 / 15 = 996, the last page: 1000 - 4.
    list->SetScrollOffset({0, 14940});
    EXPECT_EQ(996, list->GetFirstShownIndex());
    EXPECT_EQ((std::vector<std::string>{"Item 996", "Item 997", "Item 998", "Item 999"}), Rows(list));
    EXPECT_EQ(4u, list->GetItemControlCount()) << "scrolling rebinds rows, it makes none";
}

TEST_F(ListBoxTest, RowsPastTheLastItemAreEmptyAndDisabled)
{
    // Two items on four rows: rows 2 and 3 have no item, so they are empty and disabled, use
    // LookDisabled, and map to no item.
    Append(list, {u"one", u"two"});
    ASSERT_EQ(4u, list->GetItemControlCount());
    EXPECT_EQ((std::vector<std::string>{"one", "two", "", ""}), Rows(list));
    EXPECT_TRUE(list->GetItemControl(1)->IsEnabled(true));
    EXPECT_FALSE(list->GetItemControl(2)->IsEnabled(true));
    EXPECT_EQ(LListBoxItem::LookDisabled, list->GetItemControl(2)->GetVisibleLookIndex());
    EXPECT_EQ(-1, list->GetItemIndexOfControl(RCPtr<LControl>(list->GetItemControl(2).Get())));
    EXPECT_EQ(1, list->GetItemIndexOfControl(RCPtr<LControl>(list->GetItemControl(1).Get())));
}

TEST_F(ListBoxTest, BindsEachRecordsStateToItsRow)
{
    Append(list, {u"plain", u"selected", u"marked", u"separator"});
    // A value of 1.0 makes item 1 selected, as the count below shows.
    list->SetItemValue(1, 1.0);
    // SetItemMarked and SetItemBlank answer 1 for an item in range, and 0 for index 9, past the
    // four items.
    EXPECT_EQ(1, list->SetItemMarked(2, true));
    EXPECT_EQ(1, list->SetItemBlank(3, true));
    EXPECT_EQ(0, list->SetItemMarked(9, true)) << "out of range";
    EXPECT_EQ(1, list->GetSelectedCount());
    EXPECT_TRUE(list->IsItemSelected(1));
    EXPECT_TRUE(list->IsItemMarked(2));
    // Looks by state: plain 0, selected 7, marked 3, blank 13.
    EXPECT_EQ(0, list->GetItemControl(0)->GetVisibleLookIndex());
    EXPECT_EQ(7, list->GetItemControl(1)->GetVisibleLookIndex());
    EXPECT_EQ(3, list->GetItemControl(2)->GetVisibleLookIndex());
    EXPECT_EQ(13, list->GetItemControl(3)->GetVisibleLookIndex());
    EXPECT_EQ(String(), list->GetItemControl(3)->GetText()) << "a blank row shows no text";

    // The count of selected items follows every crossing of 0.5, whichever call makes it.
    list->SetItemValue(1, 0.7);
    // 0.7 stays above 0.5, so the count is still 1. SetItemFields then crosses 0.5 upward for item
    // 0 and downward for item 1, and the two rows' looks swap to match.
    EXPECT_EQ(1, list->GetSelectedCount());
    list->SetItemFields(0, Text(u"plain"), 1.0, false, false);
    EXPECT_EQ(2, list->GetSelectedCount());
    list->SetItemFields(1, Text(u"selected"), 0.0, false, false);
    EXPECT_EQ(1, list->GetSelectedCount());
    EXPECT_EQ(7, list->GetItemControl(0)->GetVisibleLookIndex());
    EXPECT_EQ(0, list->GetItemControl(1)->GetVisibleLookIndex());
}

TEST_F(ListBoxTest, SortsIgnoringCaseAndTheCurrentItemsFollow)
{
    // b at 0 is the anchor and c at 2 is the caret. Sorting without case gives A, b, c, so the
    // anchor follows b to 1 and the caret stays with c at 2.
    Append(list, {u"b", u"A", u"c"});
    list->SetCurrent(0, 2);
    EXPECT_EQ(S_OK, list->SortItems());
    EXPECT_EQ((std::vector<std::string>{"A", "b", "c"}), Items(list));
    EXPECT_EQ((std::vector<std::string>{"A", "b", "c", ""}), Rows(list));
    EXPECT_EQ(1, list->GetAnchorIndex()) << "\"b\" moved from 0 to 1";
    EXPECT_EQ(2, list->GetCaretIndex()) << "\"c\" stayed";

    // On three items, SortItemRange answers S_FALSE for (1, 0) and E_INVALIDARG for (2, 2).
    EXPECT_EQ(S_FALSE, list->SortItemRange(1, 0));
    EXPECT_EQ(E_INVALIDARG, list->SortItemRange(2, 2));
}

TEST_F(ListBoxTest, ComparesTextsByItsOwnCaseTable)
{
    const struct {
        const char16_t* a;
        const char16_t* b;
        int sign;
    } cases[] = {
        {u"abc", u"ABC", 0},
        {u"Channel 10", u"channel 9", -1},
        {u"\u00C9clair", u"\u00E9clair", 0},  // Latin-1
        {u"\u0141\u00F3d\u017A", u"\u0142\u00D3D\u0179", 0},  // Latin Extended-A, both parities
        {u"\u03A9mega", u"\u03C9MEGA", 0},  // Greek
        {u"\u0416\u0401", u"\u0436\u0451", 0},  // Cyrillic, both blocks
        {u"Zebra", u"\u00E4rger", -1},  // by code unit after folding, not by any locale
        {u"ab", u"abc", -1},
        {u"", u"", 0},
    };
    // Each pair is compared both ways and reduced to -1, 0 or 1, so the function must be
    // antisymmetric as well as correct. "Channel 10" sorts first because the code unit for 1 is
    // below that of 9. "Zebra" sorts before "ärger" because the folded Z is below the folded ä in
    // either case.
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.a).ToUTF8().GetString());
        const int32_t forward = LListBox::CompareTextNoCase(String(c.a), String(c.b));
        const int32_t backward = LListBox::CompareTextNoCase(String(c.b), String(c.a));
        EXPECT_EQ(c.sign, (forward > 0) - (forward < 0));
        EXPECT_EQ(-c.sign, (backward > 0) - (backward < 0));
    }
}

TEST_F(ListBoxTest, FindsTheLastItemWithTheText)
{
    // Mono, poly, mono: without case, 0 and 2 both match and the last one, 2, wins. With case,
    // only 0 matches "Mono", and "POLY" matches nothing.
    Append(list, {u"Mono", u"poly", u"mono"});
    EXPECT_EQ(2, list->FindItemByText(String(u"MONO"), false));
    EXPECT_EQ(0, list->FindItemByText(String(u"Mono"), true));
    EXPECT_EQ(-1, list->FindItemByText(String(u"POLY"), true));
    EXPECT_EQ(-1, list->FindItemByText(String(u"omni"), false));
}

TEST_F(ListBoxTest, AnInsertionMovesTheCurrentItemsWithTheirRecords)
{
    Append(list, {u"a", u"b", u"c"});
    // Anchor on b at 1, caret on c at 2.
    list->SetCurrent(1, 2);
    // Before both, between them, after both.
    list->InsertItem(0, Text(u"first"));
    // Inserting at 0 moves both down one. Inserting at 3 lands between b at 2 and c at 3, so only
    // the caret moves, to 4. Inserting at 5 falls after both.
    EXPECT_EQ(2, list->GetAnchorIndex());
    EXPECT_EQ(3, list->GetCaretIndex());
    EXPECT_EQ(String(u"c"), list->GetItemText(uint32_t(list->GetCaretIndex())));
    list->InsertItem(3, Text(u"between"));
    EXPECT_EQ(2, list->GetAnchorIndex());
    EXPECT_EQ(4, list->GetCaretIndex());
    list->InsertItem(5, Text(u"last"));
    EXPECT_EQ(2, list->GetAnchorIndex());
    EXPECT_EQ(4, list->GetCaretIndex());
    EXPECT_EQ(String(u"b"), list->GetItemText(uint32_t(list->GetAnchorIndex())));
    EXPECT_EQ(String(u"c"), list->GetItemText(uint32_t(list->GetCaretIndex())));
    // With six items, index 6 appends and 7 is past the end.
    EXPECT_EQ(E_INVALIDARG, list->InsertItem(7, Text(u"past the end")));

    // Nothing current stays so.
    list->SetCurrent(-1, -1);
    // Inserting leaves an anchor and caret of -1 as they are instead of shifting them.
    list->InsertItem(0, Text(u"again"));
    EXPECT_EQ(-1, list->GetAnchorIndex());
    EXPECT_EQ(-1, list->GetCaretIndex());
}

TEST_F(ListBoxTest, ARemovalMovesOrDropsTheCurrentItems)
{
    const struct {
        int32_t anchor;
        int32_t caret;
        uint32_t removed;
        int32_t anchorAfter;
        int32_t caretAfter;
    } cases[] = {
        {3, 4, 1, 2, 3},    // below both: both move up
        {1, 4, 2, -1, -1},  // below the caret only: both dropped
        {4, 1, 2, -1, -1},  // below the anchor only
        {1, 2, 4, 1, 2},    // after both: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        list->RemoveAllItems();
        Append(list, {u"0", u"1", u"2", u"3", u"4", u"5"});
        list->SetCurrent(c.anchor, c.caret);
        // Each case removes one of six items, and the call returns the new count, 5.
        EXPECT_EQ(5, list->RemoveItem(c.removed));
        EXPECT_EQ(c.anchorAfter, list->GetAnchorIndex());
        EXPECT_EQ(c.caretAfter, list->GetCaretIndex());
    }
    // With five items left, index 5 is past the end. The content height of 5 * 15 = 75 and the
    // scroll extent both follow the removal.
    EXPECT_EQ(E_INVALIDARG, list->RemoveItem(5));
    EXPECT_EQ(5u, list->GetItemCount());
    EXPECT_EQ(75, list->GetContentHeight());
    EXPECT_EQ(75, list->GetClientExtent().y) << "the scroll range follows a removal";
}

TEST_F(ListBoxTest, CountsAndEmptiesTheList)
{
    EXPECT_EQ(S_FALSE, list->RemoveAllItems()) << "already empty";
    // SetItemCount returns the new count, and growing adds empty records.
    EXPECT_EQ(3, list->SetItemCount(3));
    EXPECT_EQ((std::vector<std::string>{"", "", ""}), Items(list));
    EXPECT_EQ(3, list->SetItemCount(3)) << "the same count returns at once";
    list->SetItemData(1, Text(u"kept"));
    // Shrinking drops records from the end, so "kept" at 1 survives a count of 2.
    EXPECT_EQ(2, list->SetItemCount(2));
    EXPECT_EQ((std::vector<std::string>{"", "kept"}), Items(list));
    list->SetCurrent(0, 1);
    // RemoveAllItems also resets the anchor, caret and content height, and empties all four rows.
    EXPECT_EQ(S_OK, list->RemoveAllItems());
    EXPECT_EQ(0u, list->GetItemCount());
    EXPECT_EQ(-1, list->GetAnchorIndex());
    EXPECT_EQ(-1, list->GetCaretIndex());
    EXPECT_EQ(0, list->GetContentHeight());
    EXPECT_EQ((std::vector<std::string>{"", "", "", ""}), Rows(list));
}

TEST_F(ListBoxTest, AHiddenItemTakesNoRowAndTheRowsFollowAtOnce)
{
    Append(list, {u"zero", u"one", u"two", u"three", u"four"});
    // Index 5 is past the five items, and unhiding an item that is already shown answers S_FALSE.
    EXPECT_EQ(E_INVALIDARG, list->SetItemHidden(5, true));
    EXPECT_EQ(S_FALSE, list->SetItemHidden(1, false)) << "unchanged";

    // Hiding item 1 removes its row at once, and the content height drops to 4 * 15 = 60.
    EXPECT_EQ(S_OK, list->SetItemHidden(1, true));
    EXPECT_EQ((std::vector<std::string>{"zero", "two", "three", "four"}), Rows(list));
    EXPECT_EQ(60, list->GetContentHeight());
    EXPECT_EQ(60, list->GetClientExtent().y);
    EXPECT_EQ(S_OK, list->SetItemHidden(0, true));
    EXPECT_EQ((std::vector<std::string>{"two", "three", "four", ""}), Rows(list));
    // With items 0 and 1 hidden, row 0 shows item 2, and item 1 has no row.
    EXPECT_EQ(2, list->GetItemIndexOfControl(RCPtr<LControl>(list->GetItemControl(0).Get())));
    EXPECT_EQ(0, list->GetControlIndexOfItem(2));
    EXPECT_EQ(-1, list->GetControlIndexOfItem(1));

    EXPECT_EQ(S_OK, list->SetItemHidden(1, false));
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four"}), Rows(list));

    // Removing the hidden record leaves no hidden row to skip.
    EXPECT_EQ(4, list->RemoveItem(0));
    // Removing the hidden item 0 returned the new count 4. All four items are shown, so the height
    // stays 60, and an offset of one row shows two to four above one empty row.
    EXPECT_EQ(60, list->GetContentHeight());
    list->SetScrollOffset({0, 15});
    EXPECT_EQ(1, list->GetFirstShownIndex());
    EXPECT_EQ((std::vector<std::string>{"two", "three", "four", ""}), Rows(list));
}

TEST_F(ListBoxTest, EveryItemHiddenWhileScrolledShowsNothing)
{
    AppendNumbered(list, 10);
    // 90 / 15 = 6, the last page of ten.
    list->SetScrollOffset({0, 90});
    ASSERT_EQ(6, list->GetFirstShownIndex());
    // Hiding every item leaves height 0 and empty rows. The first shown index only has to stay
    // below the item count.
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(S_OK, list->SetItemHidden(i, true));
    EXPECT_EQ(0, list->GetContentHeight());
    EXPECT_EQ((std::vector<std::string>{"", "", "", ""}), Rows(list));
    EXPECT_LT(list->GetFirstShownIndex(), 10);
    for (uint32_t k = 0; k < list->GetItemControlCount(); ++k)
        EXPECT_EQ(-1, list->GetItemIndexOfControl(RCPtr<LControl>(list->GetItemControl(k).Get())));
    // Showing item 9 alone puts it on row 0.
    EXPECT_EQ(S_OK, list->SetItemHidden(9, false));
    EXPECT_EQ((std::vector<std::string>{"Item 9", "", "", ""}), Rows(list));
}

TEST_F(ListBoxTest, RecordAccessIsChecked)
{
    Append(list, {u"only"});
    EXPECT_EQ(String(u"only"), list->GetItemText(0));
    // Out of range: an empty record, never an item and never a throw; what is written there is not kept.
    ListBoxItemRecord* outside = nullptr;
    // GetItem past the end returns an empty record, and writing to it leaves the list unchanged.
    EXPECT_NO_THROW(outside = &list->GetItem(1));
    EXPECT_FALSE(outside->data);
    EXPECT_EQ(0.0, outside->value);
    outside->value = 1.0;
    outside->hidden = true;
    EXPECT_EQ(0.0, list->GetItem(5).value);
    EXPECT_FALSE(list->GetItem(1).hidden);
    EXPECT_EQ(0, list->GetSelectedCount());
    // SwapItems refuses any index past the single item, while swapping 0 with itself succeeds and
    // changes nothing.
    EXPECT_EQ(E_INVALIDARG, list->SwapItems(0, 1));
    EXPECT_EQ(E_INVALIDARG, list->SwapItems(3, 0));
    EXPECT_EQ(S_OK, list->SwapItems(0, 0));
    EXPECT_EQ(String(u"only"), list->GetItemText(0));
    EXPECT_EQ(String(), list->GetItemText(1));
    EXPECT_EQ(0.0, list->GetItemValue(1));
    EXPECT_FALSE(list->GetItemOrEmpty(7).data);
    // SetItemData past the end answers S_OK but adds no record.
    EXPECT_EQ(S_OK, list->SetItemData(3, Text(u"ignored")));
    EXPECT_EQ(1u, list->GetItemCount());
}

TEST_F(ListBoxTest, MeasuresRowsAndTheWidestText)
{
    // The row alone is 4 pixels wide; 10 pixels a character, rounded.
    EXPECT_EQ(4, list->GetEmptyItemWidth());
    Append(list, {u"abc", u"abcdefgh", u"ab"});
    // abc measures 4 + 3 * 10 = 34. The content width is that of the widest item, abcdefgh at 84.
    // Index 3 has no item and measures 0.
    EXPECT_EQ(34, list->MeasureItemWidth(0));
    EXPECT_EQ(84, list->GetContentWidth());
    EXPECT_EQ(0, list->MeasureItemWidth(3));
    // The widest item narrows: the content width is measured again.
    list->SetItemData(1, Text(u"a"));
    // Once item 1 is narrowed to a, abc at 34 is the widest again. Ten characters then give 104.
    EXPECT_EQ(34, list->GetContentWidth());
    list->SetItemData(2, Text(u"abcdefghij"));
    EXPECT_EQ(104, list->GetContentWidth());
    // Setting all of a record's fields measures its new text the same way, wider and narrower.
    list->SetItemFields(0, Text(u"abcdefghijklmno"), 1.0, false, false);
    // Fifteen characters give 154. Narrowing to ab leaves abcdefghij's 104 as the widest.
    EXPECT_EQ(154, list->GetContentWidth());
    list->SetItemFields(0, Text(u"ab"), 0.0, false, false);
    EXPECT_EQ(104, list->GetContentWidth());
    EXPECT_EQ((RectT<double>{10, 10, 200, 64}), list->GetRect()) << "the list keeps the size its skin gives it";
}

TEST_F(ListBoxTest, AnExpandingTemplateWidensTheListButNeverBelowItsSkinWidth)
{
    // The "wide" template expands across to its text, and its rows are a fixed 15 high.
    const RCPtr<ModelListBox> wide = harness.Find<ModelListBox>(u"wide");
    ASSERT_TRUE(wide);
    Append(wide, {u"short"});
    EXPECT_EQ(200, wide->GetRect().width);
    // 30 characters: the row alone (4) and 300 pixels of text, inside the frame of 4.
    Append(wide, {u"a text of exactly thirty chars"});
    EXPECT_EQ(304, wide->GetContentWidth());
    // The list is the 304 of content plus the 4-pixel frame. Removing the long item brings it back
    // to the skin's 200, not down to the narrower content.
    EXPECT_EQ(308, wide->GetRect().width);
    EXPECT_EQ(304, wide->GetItemControl(1)->GetRect().width);
    EXPECT_EQ(1, wide->RemoveItem(1));
    EXPECT_EQ(200, wide->GetRect().width);
}

TEST_F(ListBoxTest, FindsItemsByPoint)
{
    Append(list, {u"zero", u"one", u"two"});
    // List coordinates: the client area starts at (2, 2).
    EXPECT_EQ(0, list->GetItemIndexAtPoint({5, 3}));
    // y 3 is client 1, row 0; y 17 is client 15, row 1; y 46 is client 44, row 2; y 50 is client
    // 48, row 3, which has no item.
    EXPECT_EQ(1, list->GetItemIndexAtPoint({5, 17}));
    EXPECT_EQ(2, list->GetItemIndexAtPoint({197, 46}));
    EXPECT_EQ(-1, list->GetItemIndexAtPoint({5, 50})) << "a row without item";
    EXPECT_EQ(-1, list->GetItemIndexAtPoint({1, 3})) << "outside the client area";
    // Item 1 starts at the client origin 2 plus one row, 15, and is 196 wide. Item 3 has no item,
    // so its rectangle is empty.
    EXPECT_EQ((RectT<double>{2, 17, 196, 15}), list->GetItemRect(1));
    EXPECT_EQ((RectT<double>{}), list->GetItemRect(3));

    AppendNumbered(list, 10);
    // Thirteen items scrolled by 30 put item 2 on the top row, so it is hit at y 3 and placed at y
    // 2, while item 0 is out of view and has no rectangle.
    list->SetScrollOffset({0, 30});
    EXPECT_EQ(2, list->GetItemIndexAtPoint({5, 3}));
    EXPECT_EQ((RectT<double>{2, 2, 196, 15}), list->GetItemRect(2));
    EXPECT_EQ((RectT<double>{}), list->GetItemRect(0)) << "scrolled out of view";
}

TEST_F(ListBoxTest, ARowWithoutHeightFallsBackTo14Pixels)
{
    const RCPtr<ModelListBox> flat = harness.Find<ModelListBox>(u"flat");
    ASSERT_TRUE(flat);
    EXPECT_EQ(14, flat->GetItemHeight());
    // Three items at the fallback of 14 pixels give 42.
    AppendNumbered(flat, 3);
    EXPECT_EQ(42, flat->GetContentHeight());
}

TEST_F(ListBoxTest, ARebuildFromTheSkinKeepsItemsAndRows)
{
    // Scrolled one row before rebuilding from its own descriptor.
    AppendNumbered(list, 6);
    list->SetScrollOffset({0, 15});
    ASSERT_TRUE(Succeeded(list->CreateFromDescriptor(list->GetControlDescriptor())));
    EXPECT_EQ(6u, list->GetItemCount());
    EXPECT_EQ(15, list->GetItemHeight());
    EXPECT_TRUE(list->GetTemplateDescriptor());
    ASSERT_EQ(4u, list->GetItemControlCount());
    // The expectation is built from whatever first shown index the rebuild leaves, so it holds
    // whether or not the scroll survives. What must hold is that the rows show consecutive items
    // and are children of the list.
    std::vector<std::string> expected;
    for (int i = list->GetFirstShownIndex(); i < list->GetFirstShownIndex() + 4; ++i)
        expected.push_back("Item " + std::to_string(i));
    EXPECT_EQ(expected, Rows(list));
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(list.Get(), list->GetItemControl(k)->GetParent().Get());
}

TEST_F(ListBoxTest, AdoptsFixedRowsWithoutTemplate)
{
    // Without a template, each of the two fixed rows becomes an item.
    ASSERT_TRUE(fixed);
    EXPECT_EQ(2u, fixed->GetItemCount());
    EXPECT_EQ(2u, fixed->GetItemControlCount());
    EXPECT_EQ(20, fixed->GetItemHeight()) << "measured on the first row";
    EXPECT_EQ(String(u"item1"), fixed->GetItemControl(0)->GetName());
    // Data set later reaches a fixed row just as it reaches a bound row.
    fixed->SetItemData(1, Text(u"second"));
    EXPECT_EQ(String(u"second"), fixed->GetItemControl(1)->GetText());
}

TEST_F(ListBoxTest, SnapsItsHeightAndLimitsToWholeRows)
{
    // The frame is 4 pixels; rows are 15.
    const struct {
        double height;
        double minimum;
        double maximum;
        double snappedHeight;
        double snappedMinimum;
        double snappedMaximum;
    } cases[] = {
        {70, 10, 200, 64, 19, 199},
        {64, 3, 0, 64, 3, 0},
        {33, 20, 34, 19, 19, 34},
    };
    // Client heights are the height less 4. A height of 70 leaves 66, four whole rows, so 64; 33
    // leaves 29, one row, so 19. A maximum of 200 leaves 196, thirteen rows, so 199; 34 is already
    // two rows. Minimums of 10 and 20 both end at one row, 19, while 3 and 0 come back unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        ASSERT_EQ(S_OK, list->GetLayout()->GetPlacement(1, position, size));
        size.abs = c.height;
        list->SetPlacement(1, position, size);
        LayoutSizeSpec minimum;
        LayoutSizeSpec maximum;
        minimum.kind = maximum.kind = 0;
        minimum.abs = c.minimum;
        maximum.abs = c.maximum;
        list->SetSizeLimits(1, minimum, maximum);
        list->SnapHeightToItems();
        ASSERT_EQ(S_OK, list->GetLayout()->GetPlacement(1, position, size));
        EXPECT_EQ(c.snappedHeight, size.abs);
        ASSERT_EQ(S_OK, list->GetLayout()->GetSizeLimits(1, minimum, maximum));
        EXPECT_EQ(c.snappedMinimum, minimum.abs);
        EXPECT_EQ(c.snappedMaximum, maximum.abs);
    }
}

TEST_F(ListBoxTest, MenuModeSizesTheListToItsItems)
{
    Append(list, {u"one", u"two", u"three"});
    // Menu mode makes each row forward its capture.
    list->SetSizeToContent(true);
    for (uint32_t k = 0; k < list->GetItemControlCount(); ++k)
        EXPECT_TRUE(list->GetItemControl(k)->GetForwardCapture());
    list->InsertItem(3, Text(u"four"));
    list->InsertItem(4, Text(u"five"));
    // Frame of 4 and five rows of 15; rows for the new height come as needed.
    EXPECT_EQ(79, list->GetRect().height);
    // Appending two items grows the list to 4 + 5 * 15 = 79 and makes a fifth row. Removing one
    // item shrinks it to 64.
    EXPECT_EQ(5u, list->GetItemControlCount());
    EXPECT_EQ(4, list->RemoveItem(0));
    EXPECT_EQ(64, list->GetRect().height);
    // Leaving menu mode clears forward capture.
    list->SetSizeToContent(false);
    EXPECT_FALSE(list->GetItemControl(0)->GetForwardCapture());
}

} // namespace
} // namespace VQ
