/*
 * Exercises the framework's combo box through a UI harness. A skin built from XML strings places
 * several boxes in one window, each loading its items from a string table. Each test drives the
 * boxes by direct calls, by simulated pointer and key input, or through notification listeners,
 * then checks the selection, the text, where the list is placed, the look shown and the
 * notifications sent. The fixture records the "channels" box's notifications in a log, and tests
 * drain it with Take so each check sees only its own. Placement checks count on rows of 14 pixels
 * and a list frame adding 4 pixels in all.
 */
#include "vqframework/controls/ComboBox.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controlbase/LookStates.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/controls/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;

// The list's condition bit that the press-over test reads to tell whether a left-button drag has
// started.
constexpr uint32_t ComboTestLeftDragBit = 0x80;
// The host below records only key codes with this bit set; the Escape code used later, 0x201b0000,
// carries it.
constexpr uint32_t ComboKeyHostPressedBit = 0x20000000;

// A combo box's list as the application's skin makes it: hidden, not clipped, above its siblings,
// under the combo box and as wide as it, 80 high; rows of 14 pixels, a frame of 2 all round.
std::string ComboListXml(std::string_view extra = {})
{
    // Whatever the caller passes as extra lands inside the list's element, after the template
    // item, so it would become another child of the list.
    return std::string(
               R"(<SubControl Name="listBox" Class="Framework.ListBox" IsVisible="False" ClipToParent="False" Z_Order="5" XPositionToControl="Parent" XPositionAbs="0" YPositionToControl="Parent" YPositionRel="1" YPositionAbs="0" XSizeToControl="Parent" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="80" TabStop="1"><Skin Name="Look" LookList="Harness.Framed" />)") +
           R"(<SubControl Name="templateItem" Class="Framework.ListBoxItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="14" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList="Controls.Button14" /></SubControl>)" +
           std::string(extra) + "</SubControl>";
}

// Every box is 150 wide and 20 high, which is why a list opening downward starts 20 pixels below
// the box's top. The inner text follows the list inside the box, which is how the "typed" box gets
// its text box.
std::string ComboXml(std::string_view name, int x, int y, std::string_view inner = {})
{
    return Testing::SubControl(name, "Framework.ComboBox", x, y, 150, 20, Testing::ButtonLookList,
                               ComboListXml() + std::string(inner));
}

// The same with a list that the skin keeps at most 100 pixels high.
std::string ComboLimitedXml(std::string_view name, int x, int y)
{
    // "80" appears only in the list's own height, not in the item's height of 14, so find lands on
    // the list's attribute.
    std::string list = ComboListXml();
    const std::string size = R"(YSizeAbs="80")";
    // The maximum is inserted right after the height in the same element. With 100 pixels, whole
    // rows give (100 - 4) / 14 = 6 rows, or 88 pixels; 7 rows would need 102.
    list.replace(list.find(size), size.size(), size + R"( YMaxSizeToControl="Self" YMaxSizeAbs="100")");
    return Testing::SubControl(name, "Framework.ComboBox", x, y, 150, 20, Testing::ButtonLookList, list);
}

// The text goes in unchecked, so a test can give the box malformed indices.
std::string ComboInitialIndex(const char* text)
{
    return std::string(R"(<CreateParamList><CreateParam ID="INITIAL_SELECTED_INDEX" Type="String">)") + text +
           "</CreateParam></CreateParamList>";
}

// One table per box name, each with 16 items. IDs are padded to two digits, so i = 3 gives ID
// ITEM.03 with the text "Channel 4".
std::string ComboStrings()
{
    std::string tables = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />)";
    // Tables are keyed by the panel and the box's name, so each box's table must be listed here
    // under its name. A box whose name is missing here would find no items.
    for (const char* name : {"channels", "initial", "outside", "typed", "limited"}) {
        tables += std::string(R"(<StringTable ID="Harness.Panel|)") + name + R"(">)";
        for (int i = 0; i < 16; ++i)
            tables += R"(<String ID="ITEM.)" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                      R"("><Locale LCID="0x0009">Channel )" + std::to_string(i + 1) + "</Locale></String>";
        tables += "</StringTable>";
    }
    // The "mode" box gets only two items, so index 1 is its last valid one.
    tables += R"(<StringTable ID="Harness.Panel|mode">
        <String ID="ITEM.00"><Locale LCID="0x0009">Momentary</Locale></String>
        <String ID="ITEM.01"><Locale LCID="0x0009">Toggle</Locale></String></StringTable>)";
    return tables + "</Varquen_StringTable_Definitions>";
}

class ComboBoxTest : public ::testing::Test {
protected:
    // The string tables are parsed before Build, which creates the boxes that read their items
    // from them.
    ComboBoxTest()
    {
        const std::string strings = ComboStrings();
        harness.Factory().ParseStringTables(std::span<const char>(strings.data(), strings.size()), {}, 0x0409);
        Testing::RegisterStandInControls(harness);
        // The "initial" box starts at item 2. The "outside" box asks for index 16, one past its
        // last item (15). The "other" control gives tests somewhere to move the pointer and the
        // focus away from the boxes.
        Testing::AddControlsSkin(
            harness,
            ComboXml("mode", 10, 10) + ComboXml("channels", 200, 105) + ComboXml("initial", 400, 10, ComboInitialIndex("2")) +
                ComboXml("outside", 600, 10, ComboInitialIndex("16")) +
                ComboXml("typed", 800, 10,
                         Testing::SubControl("textBox", "Framework.TextBox", 0, 0, 120, 20, "Harness.Framed")) +
                ComboLimitedXml("limited", 1000, 105) +
                Testing::SubControl("other", "Harness.Control", 10, 300, 50, 20, "Harness.Plain"));
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        // A window 380 high: the channel box at 105 has 100 pixels free above it and 250 below.
        harness.Window().clientSize = {1200, 380};
        // The client size alone does not lay anything out; OnResize hands the new size to the root
        // so placement sees the room.
        harness.RootWindow()->OnResize(1200, 380);
        mode = harness.Find<LComboBox>(u"mode");
        channels = harness.Find<LComboBox>(u"channels");
        // Stays null when the box is missing, so every test first asserts the pointers it uses.
        list = channels ? channels->GetListBox() : RCPtr<LListBox>();
        // Only the channels box is logged, and only these two notifications; entries read
        // "channels:" followed by the ID.
        log.Listen(RCPtr<LControl>(channels.Get()), {u"NID_SELECTION_CHANGE", u"NID_DROPDOWN_OPENING"});
    }

    // Returns UTF-8 so results compare directly with the string literals in the checks.
    std::string Text(const RCPtr<LComboBox>& box) const { return box->GetText().ToUTF8().GetString(); }

    // The centre of the list's row at a position top to bottom.
    PointT<int32_t> Row(uint32_t position)
    {
        // Works in window coordinates, from the item control's own rectangle, so it is only
        // meaningful while the list is open and laid out.
        return UIHarness::CenterOf(RCPtr<LControl>(list->GetItemControl(position).Get()));
    }

    // Moves the box vertically through its layout, keeping every other part of the placement. An
    // ASSERT here ends only this helper, not the calling test.
    void MoveChannels(int y)
    {
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        // Placement 1 is the one whose absolute part moves the box's y, as the final check
        // confirms.
        ASSERT_EQ(S_OK, channels->GetLayout()->GetPlacement(1, position, size));
        position.abs = y;
        channels->SetPlacement(1, position, size);
        ASSERT_EQ(y, int(channels->GetPositionInWindow().y));
    }

    // Declared first, so the harness is destroyed last, after the references below are dropped.
    UIHarness harness;
    RCPtr<LComboBox> mode;
    RCPtr<LComboBox> channels;
    RCPtr<LListBox> list;
    Testing::NotificationLog log;
};

// Checks the state right after Build: the first item or the initial index chosen, text matching,
// and the list closed.
TEST_F(ComboBoxTest, StartsAtTheInitialItemWithTheListHidden)
{
    ASSERT_TRUE(mode && channels && list);
    EXPECT_EQ(0, mode->GetSelectedIndex());
    EXPECT_EQ("Momentary", Text(mode));
    EXPECT_EQ(2u, mode->GetListBox()->GetItemCount());
    // The message's menu mode is what shows up here as the list sizing to its content.
    EXPECT_TRUE(mode->GetListBox()->GetSizeToContent()) << "the list runs in menu mode";
    EXPECT_FALSE(mode->IsDroppedDown());
    // Already at item 0: choosing it again tells nobody.
    EXPECT_EQ(0, channels->SetSelectedIndex(0));
    EXPECT_TRUE(log.Take().empty());

    const auto initial = harness.Find<LComboBox>(u"initial");
    EXPECT_EQ(2, initial->GetInitialSelectedIndex());
    EXPECT_EQ(2, initial->GetSelectedIndex());
    EXPECT_EQ("Channel 3", Text(initial));
    const auto outside = harness.Find<LComboBox>(u"outside");
    // Only indices 0 to 15 name items, so 16 chooses nothing and leaves the text empty.
    EXPECT_EQ(-1, outside->GetSelectedIndex()) << "an initial index past the end selects nothing";
    EXPECT_EQ("", Text(outside));
}

// An index naming no item gives -1 but keeps the last text shown.
TEST_F(ComboBoxTest, SetSelectedIndexOutOfRangeKeepsTheTextAndTellsNobody)
{
    ASSERT_TRUE(channels && list);
    ASSERT_EQ(4, channels->SetSelectedIndex(4));
    EXPECT_EQ("Channel 5", Text(channels));
    EXPECT_EQ(std::vector<std::string>{"channels:NID_SELECTION_CHANGE"}, log.Take());
    EXPECT_EQ(4, channels->SetSelectedIndex(4));
    EXPECT_TRUE(log.Take().empty()) << "the same index again";

    // Each pass first restores item 4 and drains the log, so every index starts from the same
    // state.
    for (const int32_t index : {16, -1, 1000}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(4, channels->SetSelectedIndex(4));
        log.Take();
        EXPECT_EQ(-1, channels->SetSelectedIndex(index));
        EXPECT_EQ(-1, channels->GetSelectedIndex());
        EXPECT_EQ("Channel 5", Text(channels));
        EXPECT_TRUE(log.Take().empty());
        // Only negative indices are checked for a cleared list selection; 16 and 1000 leave that
        // open.
        if (index < 0) {
            EXPECT_EQ(0, list->GetSelectedCount()) << "a negative index clears the list's selection";
        }
    }
}

// SetText matches item texts ignoring case, then shows the item's own spelling.
TEST_F(ComboBoxTest, SetTextSelectsTheItemOfThatTextInAnyCase)
{
    ASSERT_TRUE(channels);
    EXPECT_EQ(S_OK, channels->SetText(String(u"CHANNEL 12")));
    EXPECT_EQ(11, channels->GetSelectedIndex());
    EXPECT_EQ("Channel 12", Text(channels)) << "the item's own text is shown";
    EXPECT_EQ(std::vector<std::string>{"channels:NID_SELECTION_CHANGE"}, log.Take());
    // S_FALSE: the text is already the one shown, so nothing changes and nothing is sent.
    EXPECT_EQ(S_FALSE, channels->SetText(String(u"Channel 12")));

    // Text naming no item is still taken (S_OK) and shown, but the choice becomes -1 and no
    // selection change is sent.
    EXPECT_EQ(S_OK, channels->SetText(String(u"Channel 99")));
    EXPECT_EQ(-1, channels->GetSelectedIndex());
    EXPECT_EQ("Channel 99", Text(channels));
    EXPECT_TRUE(log.Take().empty());
    // The tooltip stays empty while the text fits the box's 150 pixels.
    EXPECT_EQ("", std::string(channels->GetTooltipText().ToUTF8().GetString())) << "the text fits";

    // A text wider than the box (150 pixels) shows whole in the tooltip.
    channels->SetText(String(u"Channel 99 of a very long list"));
    EXPECT_EQ("Channel 99 of a very long list", std::string(channels->GetTooltipText().ToUTF8().GetString()));
}

// Inserts, appends and count changes must keep the choice on the same item, not the same index.
TEST_F(ComboBoxTest, InsertAndCountKeepTheSelectionOnItsItem)
{
    ASSERT_TRUE(channels && list);
    ASSERT_EQ(2, channels->SetSelectedIndex(2));
    log.Take();
    // Inserting at 0 pushes every item down one, so the chosen index 2 becomes 3.
    ASSERT_EQ(0, channels->InsertItem(0, RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(u"All")).Get())));
    EXPECT_EQ(3, channels->GetSelectedIndex()) << "the chosen item moved down";
    EXPECT_EQ("Channel 3", Text(channels));
    // A null item is refused and the list is left as it was, as the next check shows.
    EXPECT_EQ(E_INVALIDARG, channels->InsertItem(0, RCPtr<LRefCountedObject>()));
    EXPECT_EQ("All", std::string(channels->GetListBox()->GetItemText(0).ToUTF8().GetString()));

    // A new item with the text shown while nothing is chosen becomes the choice.
    channels->SetText(String(u"Omni"));
    ASSERT_EQ(-1, channels->GetSelectedIndex());
    log.Take();
    // 16 items plus "All" fill indices 0 to 16, so the new item lands at 17. Its text matches the
    // one shown while nothing is chosen, so it becomes the choice and a selection change is sent.
    EXPECT_EQ(17, channels->AddItem(String(u"Omni")));
    EXPECT_EQ(17, channels->GetSelectedIndex());
    EXPECT_EQ(std::vector<std::string>{"channels:NID_SELECTION_CHANGE"}, log.Take());

    // Shrinking to 10 drops index 17; the choice goes with it silently, and the text stays.
    EXPECT_EQ(10, channels->SetItemCount(10));
    EXPECT_EQ(10u, list->GetItemCount());
    EXPECT_EQ(-1, channels->GetSelectedIndex()) << "the chosen item went";
    EXPECT_EQ("Omni", Text(channels));
    EXPECT_TRUE(log.Take().empty());
    ASSERT_EQ(4, channels->SetSelectedIndex(4));
    // Growing the list leaves existing items, and so the choice, where they were.
    EXPECT_EQ(12, channels->SetItemCount(12));
    EXPECT_EQ(4, channels->GetSelectedIndex());
}

// Items removed through the list: the choice stays on its item, or goes with it (the text stays, as
// for any index that names no item) and nobody is told.
TEST_F(ComboBoxTest, RemovalsThroughTheListKeepTheSelectionOnItsItem)
{
    // A case names the item chosen first, the items then removed in order, and the index and text
    // expected afterwards.
    struct Case {
        const char* what;
        int32_t chosen;
        std::vector<uint32_t> removed; // empty: RemoveAllItems
        int32_t selected;
        const char* text;
    };
    // For example, "two items before it": 5 drops to 4 when item 0 goes, then to 3 when item 3
    // goes, because 3 is still before it.
    const Case cases[] = {
        {"an item before the choice", 15, {0}, 14, "Channel 16"},
        {"two items before it", 5, {0, 3}, 3, "Channel 6"},
        {"the chosen item", 15, {15}, -1, "Channel 16"},
        {"the chosen first item", 0, {0}, -1, "Channel 1"},
        {"the item after it, then it", 7, {8, 7}, -1, "Channel 8"},
        {"an item after the choice", 3, {10}, 3, "Channel 4"},
        {"every item", 15, {}, -1, "Channel 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reloading from the table restores all 16 items, whatever the previous case removed.
        ASSERT_EQ(S_OK, list->LoadItemsFromStringTable(channels->GetStringTable()));
        ASSERT_EQ(16u, list->GetItemCount());
        ASSERT_EQ(c.chosen, channels->SetSelectedIndex(c.chosen));
        log.Take();
        // An empty removal list stands for removing every item at once.
        if (c.removed.empty())
            EXPECT_EQ(S_OK, list->RemoveAllItems());
        for (const uint32_t index : c.removed)
            EXPECT_EQ(int32_t(list->GetItemCount()) - 1, list->RemoveItem(index));
        EXPECT_EQ(c.selected, channels->GetSelectedIndex());
        EXPECT_EQ(c.text, Text(channels));
        // A surviving choice must still be selected in the list itself; a lost one must leave
        // nothing selected there.
        if (c.selected >= 0) {
            EXPECT_EQ(c.text, std::string(list->GetItemText(uint32_t(c.selected)).ToUTF8().GetString()));
            EXPECT_TRUE(list->IsItemSelected(uint32_t(c.selected)));
        } else {
            EXPECT_EQ(0, list->GetSelectedCount());
        }
        EXPECT_TRUE(log.Take().empty());
    }
}

// The probe records IsDroppedDown from inside the opening notification, showing the list is not
// yet open when listeners are told.
TEST_F(ComboBoxTest, OpeningIsAnnouncedBeforeTheListShows)
{
    ASSERT_TRUE(channels && list);
    bool openWhenAnnounced = true;
    RCPtr<test::RecordingClient> probe(new test::RecordingClient("probe", nullptr));
    probe->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        openWhenAnnounced = channels->IsDroppedDown();
    };
    probe->Register(RCPtr<LNotificationDistributor>(channels.Get()), u"NID_DROPDOWN_OPENING", 0);
    EXPECT_EQ(S_OK, channels->SetDroppedDown(true));
    EXPECT_EQ(1, probe->received);
    EXPECT_FALSE(openWhenAnnounced);
    EXPECT_TRUE(channels->IsDroppedDown());
    EXPECT_TRUE(list->HasFocus());
    probe->UnregisterAll();
}

// Where the 16 rows of 14 pixels (224) open for the room above and below the box (5 pixels kept
// from the window's edges); the frame of 4 comes on top of the rows.
struct ComboOpeningCase {
    int comboY;
    bool upward;
    int rows;
};

TEST_F(ComboBoxTest, OpensWhereTheRowsFit)
{
    ASSERT_TRUE(channels && list);
    ASSERT_EQ(14, list->GetItemHeight());
    // At 200, neither side holds 228 pixels, so the list takes the larger side of 195: (195 - 4) /
    // 14 = 13 whole rows, 186 pixels.
    const ComboOpeningCase cases[] = {
        {305, true, 16},  // 50 below, 300 above: upward with every row
        {105, false, 16}, // 250 below, 100 above: downward
        {200, true, 13},  // 155 below, 195 above: neither holds every row; the larger side, snapped
        {150, false, 14}, // 205 below, 145 above
    };
    for (const ComboOpeningCase& c : cases) {
        SCOPED_TRACE(c.comboY);
        MoveChannels(c.comboY);
        ASSERT_EQ(S_OK, channels->SetDroppedDown(true));
        ASSERT_TRUE(channels->IsDroppedDown());
        const RectT<double> at = list->GetRect();
        EXPECT_EQ(c.rows * 14 + 4, int(at.height));
        const double top = list->GetPositionInWindow().y;
        // Upward, the list's bottom touches the box's top; downward, its top sits at the box's
        // bottom, 20 below its y.
        const int expectedTop = c.upward ? c.comboY - int(at.height) : c.comboY + 20;
        EXPECT_EQ(expectedTop, int(top)) << (c.upward ? "bottom edge on the box's top edge" : "top edge on its bottom edge");
        // Both the list's top and its bottom must keep the 5-pixel margin from the window's
        // 380-pixel height.
        EXPECT_GE(top, 5);
        EXPECT_LE(top + at.height, 375);
        channels->SetDroppedDown(false);
    }
}

// The skin cap of 100 pixels limits the list to 6 rows; the side is then chosen by where 88 pixels
// fit.
TEST_F(ComboBoxTest, ASkinMaximumPicksTheSideItFitsAndCapsTheList)
{
    const auto limited = harness.Find<LComboBox>(u"limited");
    ASSERT_TRUE(limited);
    const RCPtr<LListBox> capped = limited->GetListBox();
    // The skin's 100 pixels, in whole rows: six rows and the frame.
    for (const int y : {105, 305}) {
        SCOPED_TRACE(y);
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        // Moves the box the same way as MoveChannels, but for the limited box.
        ASSERT_EQ(S_OK, limited->GetLayout()->GetPlacement(1, position, size));
        position.abs = y;
        limited->SetPlacement(1, position, size);
        ASSERT_EQ(S_OK, limited->SetDroppedDown(true));
        const RectT<double> at = capped->GetRect();
        EXPECT_EQ(6 * 14 + 4, int(at.height));
        const int top = int(capped->GetPositionInWindow().y);
        // 250 free below fits 100; with 50 below only the 300 above does.
        EXPECT_EQ(y == 105 ? y + 20 : y - int(at.height), top);
        limited->SetDroppedDown(false);
    }
}

// Opening moves the list's caret and single selection onto the item shown, or onto item 0 when the
// text matches no item.
TEST_F(ComboBoxTest, OpeningSelectsTheItemShown)
{
    ASSERT_TRUE(channels && list);
    ASSERT_EQ(9, channels->SetSelectedIndex(9));
    channels->SetDroppedDown(true);
    EXPECT_EQ(9, list->GetCaretIndex());
    EXPECT_TRUE(list->IsItemSelected(9));
    EXPECT_EQ(1, list->GetSelectedCount());
    channels->SetDroppedDown(false);

    channels->SetText(String(u"no such channel"));
    channels->SetDroppedDown(true);
    EXPECT_EQ(0, list->GetCaretIndex()) << "without a match the first item";
    EXPECT_EQ(1, list->GetSelectedCount());
}

// A press on the box opens the list, dragging over a row moves the selection, and releasing on the
// row chooses it and closes the list.
TEST_F(ComboBoxTest, PressDragReleaseChoosesTheItemUnderThePointer)
{
    ASSERT_TRUE(channels && list);
    const PointT<int32_t> title = UIHarness::CenterOf(RCPtr<LControl>(channels.Get()));
    harness.Press(title);
    ASSERT_TRUE(channels->IsDroppedDown());
    EXPECT_EQ(std::vector<std::string>{"channels:NID_DROPDOWN_OPENING"}, log.Take());
    const PointT<int32_t> row = Row(6);
    // The item is read from the point in list coordinates rather than assumed to be 6. It must not
    // be 0, the current choice, or no selection change would be sent.
    const int32_t item = list->GetItemIndexAtPoint({row.x - int32_t(list->GetPositionInWindow().x),
                                                    row.y - int32_t(list->GetPositionInWindow().y)});
    ASSERT_GE(item, 1);
    harness.Move(row);
    EXPECT_EQ(item, list->GetCaretIndex()) << "the drag moves the selection";
    harness.Release(row);
    EXPECT_FALSE(channels->IsDroppedDown());
    EXPECT_EQ(item, channels->GetSelectedIndex());
    EXPECT_EQ("Channel " + std::to_string(item + 1), Text(channels));
    EXPECT_EQ(std::vector<std::string>{"channels:NID_SELECTION_CHANGE"}, log.Take());
}

// The list must measure drags from this press, not from an earlier one.
TEST_F(ComboBoxTest, TheListTakesThePressOverFromWhereItHappened)
{
    ASSERT_TRUE(channels && list);
    ASSERT_EQ(3, channels->SetSelectedIndex(3));
    // A first press elsewhere, so that a point left from it would be far from this one.
    harness.Click(UIHarness::CenterOf(harness.Find(u"other")));
    const PointT<int32_t> title = UIHarness::CenterOf(RCPtr<LControl>(channels.Get()));
    harness.Press(title);
    ASSERT_TRUE(channels->IsDroppedDown());
    harness.Move(title);
    // Moving to the very point pressed is no movement, so no drag starts and the caret stays on
    // item 3.
    EXPECT_FALSE(list->GetConditions() & ComboTestLeftDragBit) << "no movement, no drag";
    EXPECT_EQ(3, list->GetCaretIndex()) << "the item shown stays selected";
    harness.Release(title);
    EXPECT_TRUE(channels->IsDroppedDown()) << "releasing on the box leaves the list open";
    EXPECT_EQ(3, channels->GetSelectedIndex());
}

// A click opens and leaves the list open. Hovering then moves the caret, and a click on a row
// chooses that row.
TEST_F(ComboBoxTest, ClickOpensAndAClickOnAnItemChoosesIt)
{
    ASSERT_TRUE(channels && list);
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(channels.Get())));
    ASSERT_TRUE(channels->IsDroppedDown());
    log.Take();
    const PointT<int32_t> row = Row(2);
    harness.Move(row);
    const int32_t hovered = list->GetCaretIndex();
    // Must be past item 0 so that choosing it is a change and gets announced.
    ASSERT_GE(hovered, 1) << "hovering selects";
    harness.Click(row);
    EXPECT_FALSE(channels->IsDroppedDown());
    EXPECT_EQ(hovered, channels->GetSelectedIndex());
    EXPECT_EQ(std::vector<std::string>{"channels:NID_SELECTION_CHANGE"}, log.Take());
}

// The list spans x 200 to 350, so (1000, 360) is well outside it. Releasing there closes the list
// and keeps item 0, so only the opening was logged.
TEST_F(ComboBoxTest, ReleaseOutsideClosesWithoutAChoice)
{
    ASSERT_TRUE(channels && list);
    harness.Press(UIHarness::CenterOf(RCPtr<LControl>(channels.Get())));
    ASSERT_TRUE(channels->IsDroppedDown());
    harness.Move(Row(3));
    harness.Move({1000, 360});
    harness.Release({1000, 360});
    EXPECT_FALSE(channels->IsDroppedDown());
    EXPECT_EQ(0, channels->GetSelectedIndex());
    EXPECT_EQ("Channel 1", Text(channels));
    EXPECT_EQ(std::vector<std::string>{"channels:NID_DROPDOWN_OPENING"}, log.Take());
}

TEST_F(ComboBoxTest, KeysOpenMoveChooseAndEscape)
{
    ASSERT_TRUE(channels && list);
    // Down and the key the checks treat as Return both open a focused, closed box. In either case
    // the list takes the focus, then Escape closes it without choosing.
    for (const uint32_t opener : {uint32_t(UIHarness::VirtualKeyDown), uint32_t(0x0d)}) {
        SCOPED_TRACE(opener);
        channels->SetFocus(true);
        ASSERT_TRUE(channels->HasFocus());
        harness.Key(opener);
        ASSERT_TRUE(channels->IsDroppedDown());
        EXPECT_TRUE(list->HasFocus());
        harness.Key(UIHarness::VirtualKeyDown);
        EXPECT_EQ(1, list->GetCaretIndex()) << "the list has the keys while open";
        harness.Key(0x1b);
        EXPECT_FALSE(channels->IsDroppedDown());
        EXPECT_EQ(0, channels->GetSelectedIndex()) << "Escape changes nothing";
    }
    // Down opens the list on item 0, a second Down moves to 1, and Return chooses it.
    channels->SetFocus(true);
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(0x0d);
    EXPECT_FALSE(channels->IsDroppedDown());
    EXPECT_EQ(1, channels->GetSelectedIndex()) << "Return in the list chooses";
    // Three openings (two in the loop, one after it), then the one choice.
    EXPECT_EQ(std::vector<std::string>({"channels:NID_DROPDOWN_OPENING", "channels:NID_DROPDOWN_OPENING",
                                        "channels:NID_DROPDOWN_OPENING", "channels:NID_SELECTION_CHANGE"}),
              log.Take());
}

// Walks the look through hover, focus, open and disabled states, moving one condition at a time.
TEST_F(ComboBoxTest, LooksFollowHoverFocusOpeningAndEnabling)
{
    ASSERT_TRUE(mode);
    const PointT<int32_t> title = UIHarness::CenterOf(RCPtr<LControl>(mode.Get()));
    const PointT<int32_t> away = UIHarness::CenterOf(harness.Find(u"other"));
    // Focus goes elsewhere first so the box starts in its plain closed look.
    harness.Find(u"other")->SetFocus(true);
    ASSERT_FALSE(mode->ContainsFocus());
    EXPECT_EQ(ComboBoxClosed, mode->GetVisibleLookIndex());
    harness.Move(title);
    EXPECT_EQ(ComboBoxClosedHover, mode->GetVisibleLookIndex());
    mode->SetFocus(true);
    EXPECT_EQ(ComboBoxClosedHoverFocused, mode->GetVisibleLookIndex());
    harness.Move(away);
    EXPECT_EQ(ComboBoxClosedFocused, mode->GetVisibleLookIndex());
    mode->SetDroppedDown(true);
    EXPECT_EQ(ComboBoxOpenFocused, mode->GetVisibleLookIndex());
    harness.Move(title);
    EXPECT_EQ(ComboBoxOpenHoverFocused, mode->GetVisibleLookIndex());
    mode->SetDroppedDown(false);
    // Closing hands the focus back to the box, and the pointer is still over it, so the
    // hover-focused look returns.
    EXPECT_EQ(ComboBoxClosedHoverFocused, mode->GetVisibleLookIndex()) << "the focus came back";
    mode->SetEnabled(false);
    EXPECT_EQ(ComboBoxDisabled, mode->GetVisibleLookIndex());
}

// The box relays its text box's notifications to its own listeners. A validated text is chosen
// like SetText would choose it.
TEST_F(ComboBoxTest, TheTextBoxIsRelayedAndItsValidatedTextChooses)
{
    const auto typed = harness.Find<LComboBox>(u"typed");
    ASSERT_TRUE(typed);
    const RCPtr<LTextBox> textBox = typed->GetTextBox();
    ASSERT_TRUE(textBox);
    EXPECT_EQ("Channel 1", std::string(textBox->GetText().ToUTF8().GetString()));
    // This client writes its entries into the fixture's log with the prefix "typed", so they show
    // up in log.Take.
    RCPtr<test::RecordingClient> relay(new test::RecordingClient("typed", &log.entries));
    relay->withId = true;
    RCPtr<LRefCountedObject> relayed;
    relay->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                        const RCPtr<LNotification>& notification) { relayed = notification->GetPayload(); };
    for (const char16_t* id : {u"NID_TEXTBOX_VALIDATING", u"NID_TEXTBOX_VALIDATED", u"NID_TEXTBOX_TEXT_CHANGE",
                               u"NID_SELECTION_CHANGE"})
        relay->Register(RCPtr<LNotificationDistributor>(typed.Get()), id, 0);

    const RCPtr<LTextValidationParams> proposed = LTextValidationParams::Create(String(u"channel 7"));
    textBox->Send(LNotification::Create(u"NID_TEXTBOX_VALIDATING", RCPtr<LRefCountedObject>(proposed.Get())));
    EXPECT_EQ(proposed.Get(), dynamic_cast<LTextValidationParams*>(relayed.Get())) << "the same payload";
    textBox->Send(LNotification::Create(u"NID_TEXTBOX_VALIDATED", RCPtr<LRefCountedObject>(proposed.Get())));
    // "channel 7" matches the seventh item, index 6, and the text box is set to the item's own
    // spelling.
    EXPECT_EQ(6, typed->GetSelectedIndex());
    EXPECT_EQ("Channel 7", std::string(textBox->GetText().ToUTF8().GetString()));
    textBox->Send(LNotification::Create(u"NID_TEXTBOX_TEXT_CHANGE"));
    // "x" names no item, so the choice becomes -1 without a selection change.
    textBox->Send(LNotification::Create(u"NID_TEXTBOX_VALIDATED",
                                        RCPtr<LRefCountedObject>(LTextValidationParams::Create(String(u"x")).Get())));
    EXPECT_EQ(-1, typed->GetSelectedIndex());
    // Choosing puts the item's text into the text box, whose change is relayed too.
    EXPECT_EQ(std::vector<std::string>({"typed:NID_TEXTBOX_VALIDATING", "typed:NID_TEXTBOX_TEXT_CHANGE",
                                        "typed:NID_SELECTION_CHANGE",
                                        "typed:NID_TEXTBOX_VALIDATED", "typed:NID_TEXTBOX_TEXT_CHANGE",
                                        "typed:NID_TEXTBOX_VALIDATED"}),
              log.Take());

    // The text box taking the focus closes the list.
    typed->SetDroppedDown(true);
    ASSERT_TRUE(typed->IsDroppedDown());
    textBox->SetFocus(true);
    EXPECT_FALSE(typed->IsDroppedDown());
    relay->UnregisterAll();
}

// A box built with no list child: every call that needs the list fails, and input never opens one.
TEST_F(ComboBoxTest, WithoutAListEveryOperationFails)
{
    // Its own harness, without string tables or the fixture's boxes.
    UIHarness bare;
    Testing::AddControlsSkin(bare, Testing::SubControl("lonely", "Framework.ComboBox", 10, 10, 150, 20,
                                                       Testing::ButtonLookList));
    bare.Build(u"controls");
    const auto lonely = bare.Find<LComboBox>(u"lonely");
    ASSERT_TRUE(lonely);
    EXPECT_EQ(E_FAIL, lonely->SetDroppedDown(true));
    EXPECT_FALSE(lonely->IsDroppedDown());
    EXPECT_EQ(E_FAIL, lonely->SetItemCount(3));
    EXPECT_EQ(E_FAIL, lonely->AddItem(String(u"x")));
    EXPECT_EQ(-1, lonely->SetSelectedIndex(0));
    EXPECT_FALSE(lonely->GetItem(0).data);
    // The click and the Down key must still leave the closed look, now hovered and focused.
    bare.Click(UIHarness::CenterOf(RCPtr<LControl>(lonely.Get())));
    bare.Key(UIHarness::VirtualKeyDown);
    EXPECT_EQ(ComboBoxClosedHoverFocused, lonely->GetVisibleLookIndex()) << "closed looks only";
}


// An owner that fills the list when told of the opening: a new count on the open list only places it
// again, so the owner is not told again and does not re-enter itself without end.
TEST_F(ComboBoxTest, ANewCountOnTheOpenListPlacesItWithoutOpeningAgain)
{
    ASSERT_TRUE(channels && list);
    int depth = 0;
    int deepest = 0;
    int announced = 0;
    RCPtr<test::RecordingClient> filler(new test::RecordingClient("filler", nullptr));
    // Counts announcements and how deeply they nest inside one another.
    filler->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        ++announced;
        ++depth;
        deepest = std::max(deepest, depth);
        // The guard keeps a recursing box from running the stack out.
        if (depth < 4)
            channels->SetItemCount(16);
        --depth;
    };
    filler->Register(RCPtr<LNotificationDistributor>(channels.Get()), u"NID_DROPDOWN_OPENING", 0);
    ASSERT_EQ(S_OK, channels->SetDroppedDown(true));
    ASSERT_TRUE(channels->IsDroppedDown());
    // SetItemCount inside the opening did not start a second opening.
    EXPECT_EQ(1, announced);
    EXPECT_EQ(16 * 14 + 4, int(list->GetRect().height));
    announced = 0;
    deepest = 0;
    // Nothing announces here, so depth stays 0, and the list is placed again at 8 * 14 + 4 = 116
    // pixels.
    channels->SetItemCount(8);
    EXPECT_EQ(0, announced) << "placing the open list again announced an opening";
    EXPECT_LE(deepest, 1) << "the owner's refresh re-entered itself " << deepest << " deep";
    EXPECT_TRUE(channels->IsDroppedDown());
    EXPECT_EQ(8 * 14 + 4, int(list->GetRect().height)) << "placed again for the new count";
    EXPECT_TRUE(list->HasFocus());
    filler->UnregisterAll();
}

// A listener of the opening that takes the box out, disables or hides it gets no list; one that
// closes the list itself keeps it closed.
TEST_F(ComboBoxTest, AListenerOfTheOpeningMayStopIt)
{
    struct Case {
        const char* what;
        const char16_t* box;
        VQRESULT result;
    };
    // Each case uses a different box, since closing one takes it out for the rest of the fixture.
    const Case cases[] = {
        {"closes the box", u"outside", S_FALSE},
        {"disables it", u"initial", S_FALSE},
        {"hides it", u"mode", S_FALSE},
        {"closes the list", u"channels", S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto box = harness.Find<LComboBox>(c.box);
        ASSERT_TRUE(box && box->GetListBox());
        const RCPtr<LListBox> boxList = box->GetListBox();
        // The lambda captures this copy by reference and picks its action by the case's text.
        const std::string what = c.what;
        RCPtr<test::RecordingClient> stopper(new test::RecordingClient("stopper", nullptr));
        stopper->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
            if (what == "closes the box")
                box->Close();
            else if (what == "disables it")
                box->SetEnabled(false);
            else if (what == "hides it")
                box->SetVisible(false);
            else
                box->SetDroppedDown(false);
        };
        stopper->Register(RCPtr<LNotificationDistributor>(box.Get()), u"NID_DROPDOWN_OPENING", 0);
        EXPECT_EQ(c.result, box->SetDroppedDown(true));
        EXPECT_EQ(1, stopper->received);
        EXPECT_FALSE(box->IsDroppedDown());
        EXPECT_FALSE(boxList->IsVisible(false));
        EXPECT_FALSE(boxList->HasFocus());
        stopper->UnregisterAll();
    }
}

// The same for a box opened by a press: the closed box hands the press to no list.
TEST_F(ComboBoxTest, ABoxClosedWhileItsOpeningIsAnnouncedDoesNotOpen)
{
    ASSERT_TRUE(channels && list);
    RCPtr<test::RecordingClient> closer(new test::RecordingClient("closer", nullptr));
    closer->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        channels->Close();
    };
    closer->Register(RCPtr<LNotificationDistributor>(channels.Get()), u"NID_DROPDOWN_OPENING", 0);
    harness.Press(UIHarness::CenterOf(RCPtr<LControl>(channels.Get())));
    // Close takes the box out of its parent.
    EXPECT_FALSE(channels->GetParent());
    EXPECT_FALSE(channels->IsDroppedDown()) << "a closed box opened its list";
    EXPECT_FALSE(list->HasFocus());
    // Release and one more click, at the "other" control's centre (10 + 25, 300 + 10), check that
    // input goes on with the box gone.
    harness.Release(UIHarness::CenterOf(RCPtr<LControl>(channels.Get())));
    harness.Click({35, 310});
    closer->UnregisterAll();
}

// Room below for the rows but not the list's frame, and room above for both: the list opens upward
// with every row; with room below for the frame too it opens downward.
TEST_F(ComboBoxTest, TheFrameCountsWhenChoosingTheSide)
{
    ASSERT_TRUE(channels && list);
    // The window is raised to 700 so the room above is ample in both cases.
    harness.Window().clientSize = {1200, 700};
    harness.RootWindow()->OnResize(1200, 700);
    // At 449: 700 - 469 - 5 = 226 below, enough for 224 pixels of rows but not 228 with the frame,
    // so upward. At 447: 228 below, so downward.
    for (const auto& [y, upward] : {std::pair{449, true}, std::pair{447, false}}) { // 226 and 228 below
        SCOPED_TRACE(y);
        MoveChannels(y);
        ASSERT_EQ(S_OK, channels->SetDroppedDown(true));
        EXPECT_EQ(16 * 14 + 4, int(list->GetRect().height)) << "every row on the side chosen";
        EXPECT_EQ(upward ? y - (16 * 14 + 4) : y + 20, int(list->GetPositionInWindow().y));
        channels->SetDroppedDown(false);
    }
}

// A listener that empties the box when the choice changes, while the list is still in its release.
TEST_F(ComboBoxTest, AListenerMayEmptyTheBoxWhenTheChoiceChanges)
{
    ASSERT_TRUE(channels && list);
    RCPtr<test::RecordingClient> emptier(new test::RecordingClient("emptier", nullptr));
    emptier->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        channels->SetItemCount(0);
    };
    emptier->Register(RCPtr<LNotificationDistributor>(channels.Get()), u"NID_SELECTION_CHANGE", 0);
    harness.Press(UIHarness::CenterOf(RCPtr<LControl>(channels.Get())));
    ASSERT_TRUE(channels->IsDroppedDown());
    // Row 4 is read before the list is emptied, while its item control still exists.
    const PointT<int32_t> row = Row(4);
    harness.Move(row);
    harness.Release(row);
    EXPECT_FALSE(channels->IsDroppedDown());
    EXPECT_EQ(0u, list->GetItemCount());
    EXPECT_EQ(-1, channels->GetSelectedIndex());
    // A further click on the emptied box checks it still takes input.
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(channels.Get())));
    emptier->UnregisterAll();
}

// A panel that records the key presses its children leave to it (releases pass by either way).
class ComboKeyHost : public Testing::HarnessControl {
public:
    using Testing::HarnessControl::HarnessControl;

    VQRESULT KeyUnhandled(const RCPtr<LKeyParam>& param) override
    {
        if (param && (param->key.GetCode() & ComboKeyHostPressedBit))
            keys.push_back(param->key.GetCode());
        return Testing::HarnessControl::KeyUnhandled(param);
    }

    std::vector<uint32_t> keys;
};

// Escape on a focused, closed box goes on to its parent, so that a dialog around it still cancels;
// on an open box it closes the list and goes no further.
TEST_F(ComboBoxTest, EscapeGoesOnFromAClosedBoxOnly)
{
    UIHarness hosted;
    const std::string strings = ComboStrings();
    hosted.Factory().ParseStringTables(std::span<const char>(strings.data(), strings.size()), {}, 0x0409);
    // The host class is registered before the skin that names it is added.
    hosted.RegisterControlClass(u"Combo.KeyHost", &LControl::Create<ComboKeyHost>);
    Testing::AddControlsSkin(hosted, Testing::SubControl("host", "Combo.KeyHost", 10, 10, 400, 300, "Harness.Plain",
                                                         ComboXml("channels", 10, 10)));
    hosted.Build(u"controls");
    const auto host = hosted.Find<ComboKeyHost>(u"host");
    const auto box = hosted.Find<LComboBox>(u"channels");
    ASSERT_TRUE(host && box && box->GetListBox());
    // The key code the host records for the Escape pressed below.
    constexpr uint32_t escape = 0x201b0000;

    box->SetFocus(true);
    ASSERT_TRUE(box->HasFocus());
    hosted.Key(0x1b);
    EXPECT_EQ(std::vector<uint32_t>{escape}, host->keys) << "a closed box used Escape up";
    host->keys.clear();

    ASSERT_EQ(S_OK, box->SetDroppedDown(true));
    ASSERT_TRUE(box->GetListBox()->HasFocus());
    hosted.Key(0x1b);
    EXPECT_FALSE(box->IsDroppedDown());
    EXPECT_TRUE(host->keys.empty()) << "Escape on the open box went on";

    // The same from a child that leaves Escape to the box.
    const RCPtr<LKeyParam> key = LKeyParam::Create(KeyCode(escape), 1);
    EXPECT_NE(S_OK, box->KeyUnhandled(key)) << "a closed box used Escape up";
    box->SetDroppedDown(true);
    EXPECT_EQ(S_OK, box->KeyUnhandled(key));
    EXPECT_FALSE(box->IsDroppedDown());
}

// Escape on a closed box goes on to the control's own handling, which offers it to the box's
// sibling-key listeners; one that closes the box, with no other reference left, must not leave the
// box to finish on a freed object (ASan reports otherwise).
TEST_F(ComboBoxTest, EscapeGoesOnFromABoxThatASiblingKeyListenerClosed)
{
    ASSERT_TRUE(channels && list);
    ASSERT_FALSE(channels->IsDroppedDown());
    // The raw pointer lets the lambda and the test reach the box after the fixture drops its
    // references.
    LComboBox* raw = channels.Get();
    RCPtr<test::RecordingClient> closer(new test::RecordingClient("closer", nullptr));
    closer->action = [raw](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>&) {
        // The client unregisters itself before closing the box, so it is called only once.
        self.UnregisterAll();
        raw->Close();
    };
    closer->Register(RCPtr<LNotificationDistributor>(channels.Get()), u"NID_SIBLING_KEY", 0);
    // Dropping the fixture's references means closing can free the box within the KeyUnhandled
    // call.
    channels.Release();
    list.Release();
    // Escape on the closed box is passed on, not used, after the listener was offered it.
    EXPECT_NE(S_OK, raw->KeyUnhandled(LKeyParam::Create(KeyCode(0x201b0000), 1)));
    EXPECT_EQ(1, closer->received);
    EXPECT_FALSE(harness.Find<LComboBox>(u"channels"));
}

// Odd initial indices read as a leading decimal number; anything not naming an item selects nothing.
TEST_F(ComboBoxTest, OddInitialIndicesAreReadSafely)
{
    struct Case {
        const char* text;
        int32_t selected;
    };
    // With no leading digits, as in "abc" or "", the value reads as 0. A leading space is skipped
    // and trailing text ignored, so " 1" and "1x" both give 1. A negative number, or one too large
    // to name an item, chooses nothing.
    const Case cases[] = {{"abc", 0}, {"-3", -1}, {" 1", 1}, {"1x", 1}, {"99999999999", -1}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UIHarness odd;
        const std::string strings = ComboStrings();
        odd.Factory().ParseStringTables(std::span<const char>(strings.data(), strings.size()), {}, 0x0409);
        Testing::AddControlsSkin(odd, ComboXml("mode", 10, 10, ComboInitialIndex(c.text)));
        odd.Build(u"controls");
        const auto box = odd.Find<LComboBox>(u"mode");
        ASSERT_TRUE(box);
        EXPECT_EQ(c.selected, box->GetSelectedIndex());
        // The list's own selection follows: one item for a valid index, none otherwise.
        EXPECT_EQ(c.selected >= 0 ? 1 : 0, box->GetListBox()->GetSelectedCount());
    }
}

// A box whose parent is disabled counts as disabled through IsEnabled(true) and shows the disabled
// look.
TEST_F(ComboBoxTest, ABoxInADisabledParentShowsTheDisabledLook)
{
    ASSERT_TRUE(mode && mode->GetParent());
    mode->GetParent()->SetEnabled(false);
    ASSERT_FALSE(mode->IsEnabled(true));
    EXPECT_EQ(ComboBoxDisabled, mode->GetVisibleLookIndex());
    mode->GetParent()->SetEnabled(true);
    // Once the parent is enabled again, the look depends on whether the box holds the focus.
    EXPECT_EQ(mode->HasFocus() || mode->ContainsFocus() ? ComboBoxClosedFocused : ComboBoxClosed, mode->GetVisibleLookIndex());
}

} // namespace
} // namespace VQ
