/*
 * Tests LMultiColumnListBox as the harness builds it from skin XML: three tables differing in
 * their numbered columns and header buttons. The fixture registers classes and adds the skin
 * before Build, then keeps the first table's three columns, fills them cell by cell and reads rows
 * back through the table. The tests cover finding columns and headers, Initialize's result, focus,
 * header-driven sorting with a direction per column, and keeping selection, marks, hover, looks
 * and scrolling the same in every column. They also cover relayed notifications and sorts that are
 * refused or throw.
 */
#include "vqframework/controls/MultiColumnListBox.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ListBox.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/objectbase/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;

// The bit the hover tests read from an item control's GetConditions; a row counts as hovered when
// it is set.
constexpr uint32_t HoverCondition = 0x1000;

// A column 100 wide and 64 high at x whose framed look leaves 60 pixels: four rows of 15 (the
// harness's line height, which the row template grows to).
std::string TableColumnXml(int n, int x)
{
    // Rows start 1 high but expand with their text, so each grows to the harness's line height of
    // 15; they take the column's full client width.
    const std::string row =
        R"(<SubControl Name="templateItem" Class="Framework.ListBoxItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="1" TextOverflowYType="Expand" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
        std::string(Testing::ButtonLookList) + R"(" /></SubControl>)";
    // Columns sit at y 20, just below the 20-pixel strip the header buttons fill.
    return Testing::SubControl("listboxNoScroll" + std::to_string(n), "Framework.listboxNoScroll", x, 20, 100, 64,
                               "Harness.Framed", row);
}

// Header n has the same x and width as column n, so a header lines up with its column.
std::string TableHeaderXml(int n, int x)
{
    return Testing::SubControl("buttonColumnHeader" + std::to_string(n), "Framework.Button", x, 0, 100, 20,
                               Testing::ButtonLookList);
}

// Column n goes to x (n - 1) * 100 whatever numbers are missing, so gappy's {1, 3} puts column 3
// at 200. Headers are always numbered 1 to headers without a gap.
std::string TableXml(std::string_view name, int y, const std::vector<int>& columns, int headers)
{
    std::string inner;
    for (int n : columns)
        inner += TableColumnXml(n, (n - 1) * 100);
    for (int n = 1; n <= headers; ++n)
        inner += TableHeaderXml(n, (n - 1) * 100);
    return Testing::SubControl(name, "Framework.listbox2ColumnSortable", 10, y, 330, 90, "Harness.Plain", inner);
}

// A table that keeps the result of the Initialize its creation ran.
class MultiColumnRecordingInitialize : public LMultiColumnListBox {
public:
    using LMultiColumnListBox::LMultiColumnListBox;

    // Passes the base result on unchanged after keeping a copy for the test.
    VQRESULT Initialize() override
    {
        initializeResult = LMultiColumnListBox::Initialize();
        return initializeResult;
    }

    // Stays E_UNEXPECTED unless Initialize ran, which tells a missing call apart from a real
    // result of 0 or 1.
    VQRESULT initializeResult = E_UNEXPECTED;
};

class MultiColumnListBoxTest : public ::testing::Test {
protected:
    MultiColumnListBoxTest()
    {
        Testing::RegisterStandInControls(harness);
        // Mapping the table class to the recording subclass makes every table the skin builds keep
        // its Initialize result.
        harness.RegisterControlClass(u"Framework.listbox2ColumnSortable",
                                     &LControl::Create<MultiColumnRecordingInitialize>);
        // Three tables at y 10, 110 and 210: table with columns 1 to 3 and 3 headers, gappy with
        // columns 1 and 3 and 2 headers, bare with no column and 1 header.
        Testing::AddControlsSkin(harness, TableXml("table", 10, {1, 2, 3}, 3) + TableXml("gappy", 110, {1, 3}, 2) +
                                              TableXml("bare", 210, {}, 1));
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        table = harness.Find<LMultiColumnListBox>(u"table");
        // Column indices here are 0-based, while the tests' remarks often count columns from 1.
        for (uint32_t i = 0; i < 3; ++i)
            columns.push_back(table->GetColumn(i));
        // Rows: b 2 x / A 1 y / c 3 z.
        Fill({{u"b", u"2", u"x"}, {u"A", u"1", u"y"}, {u"c", u"3", u"z"}});
    }

    // Empties every column, then appends cell i of each row to column i, so all columns end with
    // the same length. Each row needs one cell per column, and an empty list leaves the table with
    // no rows.
    void Fill(const std::vector<std::vector<const char16_t*>>& rows)
    {
        for (const RCPtr<LListBox>& column : columns)
            column->RemoveAllItems();
        for (const auto& cells : rows)
            for (size_t i = 0; i < columns.size(); ++i)
                columns[i]->InsertItem(columns[i]->GetItemCount(),
                                       RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(cells[i])).Get()));
    }

    // Each row as "cell|cell|cell".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // Reads through the table's GetRowCount and GetCellText rather than the columns, so it
        // checks what the table itself reports.
        for (uint32_t r = 0; r < table->GetRowCount(); ++r) {
            std::string row;
            for (uint32_t i = 0; i < table->GetColumnCount(); ++i)
                row += std::string(i ? "|" : "") + table->GetCellText(i, r).ToUTF8().GetString();
            rows.push_back(row);
        }
        return rows;
    }

    // Copies the selection into a vector so EXPECT_EQ can compare and print it.
    static std::vector<uint32_t> Selected(const RCPtr<LListBox>& column)
    {
        const Array<uint32_t>& selected = column->GetSelectedItems();
        std::vector<uint32_t> out;
        for (uint32_t k = 0; k < selected.GetCount(); ++k)
            out.push_back(selected.GetAt(k));
        return out;
    }

    // The item control showing the row (rows are not scrolled in these tests).
    RCPtr<LListBoxItem> ItemControl(uint32_t column, uint32_t row)
    {
        // Maps the item index to the index of the control showing it; this holds only while the
        // row is on screen.
        return columns[column]->GetItemControl(uint32_t(columns[column]->GetControlIndexOfItem(row)));
    }

    void ClickHeader(int n)
    {
        // The header name gets a single digit, so n must be 0 to 9; the click lands at the
        // button's centre.
        harness.Click(UIHarness::CenterOf(harness.Find((u"buttonColumnHeader" + std::u16string(1, char16_t(u'0' + n))).c_str())));
    }

    UIHarness harness;
    RCPtr<LMultiColumnListBox> table;
    std::vector<RCPtr<LListBox>> columns;
    // Take returns entries as "sender:notification" and empties the log, so each Take sees only
    // what happened since the last one.
    Testing::NotificationLog log;
};

// Counting stops at the first missing number. Headers are counted on their own, so gappy has 2
// headers but 1 column.
TEST_F(MultiColumnListBoxTest, FindsNumberedColumnsAndHeadersUpToTheFirstGap)
{
    EXPECT_EQ(3u, table->GetColumnCount());
    EXPECT_EQ(3u, table->GetHeaderCount());
    const RCPtr<LMultiColumnListBox> gappy = harness.Find<LMultiColumnListBox>(u"gappy");
    ASSERT_TRUE(gappy);
    EXPECT_EQ(1u, gappy->GetColumnCount()) << "number 2 is missing, so number 3 is no column";
    EXPECT_EQ(2u, gappy->GetHeaderCount());
}

// Table, with 3 columns and 3 headers, gives 1; gappy (1 column, 2 headers) and bare (0 columns, 1
// header) give 0.
TEST_F(MultiColumnListBoxTest, InitializeTellsWhetherEveryColumnHasAHeader)
{
    const struct {
        const char16_t* name;
        VQRESULT result;
    } cases[] = {{u"table", 1}, {u"gappy", 0}, {u"bare", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.name).ToUTF8().GetString());
        const auto recorded = harness.Find<MultiColumnRecordingInitialize>(c.name);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(c.result, recorded->initializeResult);
    }
}

TEST_F(MultiColumnListBoxTest, OnlyTheFirstColumnTakesTheFocus)
{
    EXPECT_FALSE(columns[0]->IsNotFocusable());
    EXPECT_TRUE(columns[1]->IsNotFocusable());
    EXPECT_TRUE(columns[2]->IsNotFocusable());
    EXPECT_TRUE(columns[0]->CanTakeFocus());
    EXPECT_FALSE(columns[2]->CanTakeFocus());
}

// Each click on a header turns that column's direction, and the first sort of a column is
// ascending. For example, header 3 ascends to x, y, z and on its second click descends to z, y, x.
TEST_F(MultiColumnListBoxTest, HeaderClicksSortAscendingThenDescendingPerColumn)
{
    const struct {
        int header;
        std::vector<std::string> rows;
    } steps[] = {
        {1, {"A|1|y", "b|2|x", "c|3|z"}},
        {1, {"c|3|z", "b|2|x", "A|1|y"}},
        // Another column starts ascending whatever the first one did.
        {3, {"b|2|x", "A|1|y", "c|3|z"}},
        {2, {"A|1|y", "b|2|x", "c|3|z"}},
        {3, {"c|3|z", "A|1|y", "b|2|x"}},
        // The first column's third sort is ascending again.
        {1, {"A|1|y", "b|2|x", "c|3|z"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.header);
        // The item control at column 0, row 0 must show the first letter of the first expected
        // row.
        ClickHeader(step.header);
        EXPECT_EQ(step.rows, Rows());
        // The item controls show the records they were rebound to.
        EXPECT_EQ(step.rows[0].substr(0, 1), ItemControl(0, 0)->GetText().ToUTF8().GetString());
    }
}

// Row b starts at 0. Ascending by column 0 gives A, b, c, so its selection moves to 1, and row c
// keeps index 2 while its mark spreads to every column.
TEST_F(MultiColumnListBoxTest, SortMovesSelectionAndMarksWithTheirRowsAndReportsNothing)
{
    // Selecting in column 1 is mirrored into the others, as the assert on column 2 checks.
    columns[1]->SelectItem(0, 0, true);
    ASSERT_EQ(std::vector<uint32_t>{0}, Selected(columns[2]));
    columns[0]->SetItemMarked(2, true);
    columns[2]->SetItemBlank(0, true);
    log.Listen(RCPtr<LControl>(table.Get()), {u"NID_SELECTION_CHANGE"});
    const RCPtr<test::RecordingClient> columnLog = log.Listen(RCPtr<LControl>(columns[1].Get()), {u"NID_SELECTION_CHANGE"});

    EXPECT_EQ(0, table->PerformSort(0));

    EXPECT_EQ((std::vector<std::string>{"A|1|y", "b|2|x", "c|3|z"}), Rows());
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::vector<uint32_t>{1}, Selected(columns[i])) << "row b is selected at its new place";
        EXPECT_TRUE(columns[i]->IsItemMarked(2)) << "the mark of column 0 goes with row c to every column";
        EXPECT_FALSE(columns[i]->IsItemMarked(0));
    }
    EXPECT_TRUE(columns[2]->GetItemOrEmpty(0).blank) << "blank stays at its position";
    for (const std::string& entry : log.Take())
        EXPECT_NE("table:NID_SELECTION_CHANGE", entry) << "the rebuilt selection is not reported by the table";
    EXPECT_GT(columnLog->received, 0) << "the columns themselves reported it";

    // The handlers are back: a selection made after the sort is mirrored and reported once.
    columns[0]->SelectItem(2, 2, true);
    EXPECT_EQ(std::vector<uint32_t>{2}, Selected(columns[2]));
    EXPECT_THAT(log.Take(), testing::Contains("table:NID_SELECTION_CHANGE").Times(1));
}

// Clicking an item control selects its row everywhere, and the table reports each click exactly
// once.
TEST_F(MultiColumnListBoxTest, SelectingARowInOneColumnSelectsItInEveryColumnOnce)
{
    log.Listen(RCPtr<LControl>(table.Get()), {u"NID_SELECTION_CHANGE"});
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(ItemControl(1, 1).Get())));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::vector<uint32_t>{1}, Selected(columns[i])) << i;
    EXPECT_EQ(std::vector<std::string>{"table:NID_SELECTION_CHANGE"}, log.Take());

    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(ItemControl(2, 2).Get())));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::vector<uint32_t>{2}, Selected(columns[i])) << "the previous row is deselected in " << i;
    EXPECT_EQ(std::vector<std::string>{"table:NID_SELECTION_CHANGE"}, log.Take());
}

// Passing false keeps the earlier selection, which is why rows 0 and 2 end up selected together.
TEST_F(MultiColumnListBoxTest, SeveralSelectedRowsAreMirroredInEveryColumnAndKeptByASort)
{
    columns[0]->SelectItem(0, 0, false);
    columns[0]->SelectItem(2, 2, false);
    ASSERT_EQ((std::vector<uint32_t>{0, 2}), Selected(columns[0]));
    for (uint32_t i = 1; i < 3; ++i)
        EXPECT_EQ((std::vector<uint32_t>{0, 2}), Selected(columns[i])) << "column " << i;

    // Sorted by column 2 the rows are A 1 y / b 2 x / c 3 z: b and c stay selected.
    EXPECT_EQ(0, table->PerformSort(1));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ((std::vector<uint32_t>{1, 2}), Selected(columns[i])) << "column " << i;

    // Taking one row out of the selection takes it out of every column, the other row stays.
    columns[2]->DeselectItem(2);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::vector<uint32_t>{1}, Selected(columns[i])) << "column " << i;
}

// The pointer rests on column 1's row 2, yet columns 0 and 2 also show that row as hovered. Moving
// to a point outside the table, which spans x 10 to 340 and y 10 to 100, clears the hover
// everywhere.
TEST_F(MultiColumnListBoxTest, HoverHighlightsTheRowInEveryColumnAndLeavingClearsIt)
{
    harness.Move(UIHarness::CenterOf(RCPtr<LControl>(ItemControl(1, 2).Get())));
    for (uint32_t i : {0u, 2u}) {
        EXPECT_TRUE(ItemControl(i, 2)->GetConditions() & HoverCondition) << i;
        EXPECT_FALSE(ItemControl(i, 1)->GetConditions() & HoverCondition) << "no other row in " << i;
    }
    harness.Move({600, 500});
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(ItemControl(i, 2)->GetConditions() & HoverCondition) << i;
}

// A look index reported by one column is applied to the same row in the other columns. An index
// the item has no look for, such as 99, leaves the shown look as it was.
TEST_F(MultiColumnListBoxTest, ALookChangeWithoutAHoverChangeShowsOnItsRowInEveryColumn)
{
    // A column reporting its row 1 item in look 9 (pressed and selected) with the hover bit unchanged.
    const auto report = [&](int32_t look) {
        columns[2]->Send(LNotification::Create(
            u"NID_ITEM_HOVER_CONDITION_CHANGE",
            RCPtr<LRefCountedObject>(LItemConditionsParam::Create(1, look, 1, 0x1008, 0x1009, {}).Get())));
    };
    report(9);
    EXPECT_EQ(9, ItemControl(0, 1)->GetVisibleLookIndex());
    EXPECT_EQ(9, ItemControl(1, 1)->GetVisibleLookIndex());
    EXPECT_EQ(0, ItemControl(0, 0)->GetVisibleLookIndex()) << "only that row";
    report(99);
    EXPECT_EQ(9, ItemControl(0, 1)->GetVisibleLookIndex()) << "a look the item does not have is not shown";
}

// Ten rows of 15 are 150 high and the column shows 60, so four rows fit. The bottom offset is
// therefore (10 - 4) * 15 = 90.
TEST_F(MultiColumnListBoxTest, ScrollingFollowsTheFirstColumnAndThePanel)
{
    std::vector<std::vector<const char16_t*>> rows;
    const char16_t* names[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    for (const char16_t* name : names)
        rows.push_back({name, name, name});
    Fill(rows);

    // Column 0 scrolls; the panel and then every column follow.
    columns[0]->ScrollToItem(9);
    const double bottom = columns[0]->GetScrollOffset().y;
    ASSERT_EQ(6 * 15, bottom);
    EXPECT_EQ(bottom, table->GetScrollOffset().y);
    for (uint32_t i = 1; i < 3; ++i)
        EXPECT_EQ(bottom, columns[i]->GetScrollOffset().y) << i;

    // The panel's own scrolling moves every column.
    table->SetScrollOffset({0, 2 * 15});
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(2 * 15, columns[i]->GetScrollOffset().y) << i;
    EXPECT_EQ(2 * 15, table->GetScrollOffset().y);
    // The last column starts at 200 and is 100 wide.
    EXPECT_EQ(300, table->GetClientExtent().x) << "the last column's right edge";
}

// Column 2 activates row 0, then the mouse clicks and double-clicks column 1's row 0. The table
// must relay both kinds of notification under its own name.
TEST_F(MultiColumnListBoxTest, RelaysActivationAndDoubleClicks)
{
    log.Listen(RCPtr<LControl>(table.Get()), {u"NID_ITEM_ACTIVATED", u"NID_ITEM_DOUBLE_CLICKED"});
    columns[2]->ActivateItem(0);
    const PointT<int32_t> at = UIHarness::CenterOf(RCPtr<LControl>(ItemControl(1, 0).Get()));
    harness.Click(at);
    harness.DoubleClick(at);
    harness.Release(at);
    const std::vector<std::string> entries = log.Take();
    EXPECT_THAT(entries, testing::Contains("table:NID_ITEM_ACTIVATED"));
    EXPECT_THAT(entries, testing::Contains("table:NID_ITEM_DOUBLE_CLICKED"));
}

// Sorting an empty table returns 0 and still turns column 1's direction, leaving column 0's
// untouched.
TEST_F(MultiColumnListBoxTest, AnEmptyTableSortsToNothingButTurnsTheDirection)
{
    Fill({});
    EXPECT_TRUE(table->IsNextSortAscending(1));
    EXPECT_EQ(0, table->PerformSort(1));
    EXPECT_FALSE(table->IsNextSortAscending(1));
    EXPECT_TRUE(table->IsNextSortAscending(0));
}

// With no column, a sort by any index is refused and a cell reads as empty.
TEST_F(MultiColumnListBoxTest, ATableWithoutColumnsIsAPlainPanel)
{
    const RCPtr<LMultiColumnListBox> bare = harness.Find<LMultiColumnListBox>(u"bare");
    ASSERT_TRUE(bare);
    EXPECT_EQ(0u, bare->GetColumnCount());
    EXPECT_EQ(0u, bare->GetRowCount());
    EXPECT_EQ(E_INVALIDARG, bare->PerformSort(0));
    EXPECT_TRUE(bare->GetCellText(0, 0).IsEmpty());
    EXPECT_EQ(0, bare->GetViewRect().width);
    // Its header belongs to no column: a click does nothing.
    harness.Click(UIHarness::CenterOf(bare->FindChild(String(u"buttonColumnHeader1"))));
    // The table has columns 0 to 2, so index 3 is past the last one.
    EXPECT_EQ(E_INVALIDARG, table->PerformSort(3)) << "nor does a sort by a column past the last";
}

// The table's handler for column 1's selection reports is unregistered first. PerformSort then
// cannot take that handler off, so it throws, sorts nothing and keeps the direction.
TEST_F(MultiColumnListBoxTest, ASortThatCannotTakeItsHandlersOffThrowsAndLeavesTheOthersInPlace)
{
    // Column 2 no longer reports its selection to the table.
    table->Unregister(RCPtr<LNotificationDistributor>(columns[1].Get()), LNotification::InternID(u"NID_SELECTION_CHANGE"));
    try {
        table->PerformSort(0);
        ADD_FAILURE() << "no exception";
    } catch (const FailedResultException& error) {
        EXPECT_THAT(error.what(), testing::MatchesRegex("Failed Result : VQRESULT = 80004005 : "
                                                        "VQ::LMultiColumnListBox::PerformSort : .*"));
    }
    EXPECT_EQ((std::vector<std::string>{"b|2|x", "A|1|y", "c|3|z"}), Rows()) << "nothing sorted";
    EXPECT_TRUE(table->IsNextSortAscending(0));

    // Column 3's handler, taken off before the failure, is back.
    columns[2]->SelectItem(1, 1, true);
    EXPECT_EQ(std::vector<uint32_t>{1}, Selected(columns[0]));
    EXPECT_EQ(std::vector<uint32_t>{1}, Selected(columns[1]));
}

// A column one item shorter or longer than the others makes PerformSort return E_FAIL. Cells,
// marks, the direction and the selection are left as they were, and the table reports nothing.
TEST_F(MultiColumnListBoxTest, ASortIsRefusedWhileAColumnHasAnotherLengthAndKeepsEveryCell)
{
    log.Listen(RCPtr<LControl>(table.Get()), {u"NID_SELECTION_CHANGE"});
    const auto cells = [&](uint32_t column) {
        std::vector<std::string> texts;
        for (uint32_t r = 0; r < columns[column]->GetItemCount(); ++r)
            texts.push_back(columns[column]->GetItemText(r).ToUTF8().GetString());
        return texts;
    };
    const struct {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> lastColumn;
    } cases[] = {
        {"short", [&] { columns[2]->RemoveItem(2); }, {"x", "y"}},
        {"long",
         [&] {
             columns[2]->InsertItem(3, RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(u"w")).Get()));
         },
         {"x", "y", "z", "w"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Fill empties every column first, so this also undoes the previous case's change to
        // column 2.
        Fill({{u"b", u"2", u"x"}, {u"A", u"1", u"y"}, {u"c", u"3", u"z"}});
        columns[1]->SelectItem(1, 1, true);
        columns[0]->SetItemMarked(2, true);
        c.apply();
        (void)log.Take();
        // Sorting twice shows that a refused sort turned no direction, since the second try would
        // otherwise be descending.
        for (int sort = 0; sort < 2; ++sort) {
            EXPECT_EQ(E_FAIL, table->PerformSort(0));
            EXPECT_EQ(c.lastColumn, cells(2)) << "no cell moved or dropped";
            EXPECT_EQ((std::vector<std::string>{"b", "A", "c"}), cells(0));
            EXPECT_TRUE(table->IsNextSortAscending(0)) << "the direction is not turned";
            EXPECT_TRUE(columns[0]->IsItemMarked(2));
            EXPECT_FALSE(columns[1]->IsItemMarked(2)) << "the mark is not spread";
            for (uint32_t i = 0; i < 3; ++i)
                EXPECT_EQ(std::vector<uint32_t>{1}, Selected(columns[i])) << "column " << i;
        }
        // No selection report came from the table during the refused sorts.
        EXPECT_TRUE(log.Take().empty());
        // The selection is still kept in step.
        columns[0]->SelectItem(0, 0, true);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(std::vector<uint32_t>{0}, Selected(columns[i])) << "column " << i;
    }
}

} // namespace
} // namespace VQ
