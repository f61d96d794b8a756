/*
 * Checks how LListBox selects, deselects, scrolls, answers keys, clicks and drags, and reports row
 * notifications. It builds a skin of four lists in a UIHarness and drives them through direct
 * calls and simulated input. Test subclasses take the place of registered classes: ListSelBox
 * exposes the anchor and caret, ListSelDropDown is a drop-down owner that never opens, and
 * ListSelKeyBar records the scroll keys passed to it. The fixture registers these classes, adds
 * the skin, builds it and starts a NotificationLog on "list". Each test drains the log with Take
 * after a step, so every expectation covers that step alone.
 */
#include "vqframework/controls/ListBox.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/control/Panel.h"
#include "vqframework/control/ScrollBarControl.h"
#include "vqframework/controls/DropDownControl.h"
#include "vqframework/controls/ListBoxItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;


// The list with its current items settable, to reach every branch of the deselection rules.
class ListSelBox : public LListBox {
public:
    using LListBox::LListBox;
    // Writes the protected anchor and caret without selecting anything, so DeselectItem can start
    // from any pair, including one the list would never produce, such as an anchor of 12 with ten
    // items.
    void SetCurrent(int32_t anchor, int32_t caret)
    {
        m_anchorIndex = anchor;
        m_caretIndex = caret;
    }
    // Cast to LNotificationHandler<LControl>::Handler, this is registered on the list's own
    // handler table in the last test. Each call that the dispatch lets through adds one to
    // baseNotifications and answers S_OK.
    VQRESULT CountBaseNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
    {
        ++baseNotifications;
        return S_OK;
    }
    // Starts at zero for each fixture.
    int baseNotifications = 0;
};

// A drop-down owner that never opens: the test shows and hides its list itself.
class ListSelDropDown : public LDropDownControl {
public:
    using LDropDownControl::LDropDownControl;

    // The owner reports itself closed and accepts any SetDroppedDown without acting, so in the
    // drop-down test only the list's own release handling changes its visibility.
    bool IsDroppedDown() override { return false; }
    VQRESULT SetDroppedDown(bool) override { return S_OK; }
};

// A bar that logs the keys handed to it as a sibling's.
class ListSelKeyBar : public Testing::HarnessControl, public IScrollBarControl {
public:
    using HarnessControl::HarnessControl;

    // Constant steps and empty setters: the bar is never scrolled here, it only has to be an
    // IScrollBarControl that records keys.
    double GetLineStep() const override { return 0.1; }
    double GetPageStep() const override { return 0.5; }
    double GetThumbSize() const override { return 0.5; }
    void SetLineStep(double) override {}
    void SetPageStep(double) override {}
    void SetThumbSize(double) override {}
    void LayoutThumb() override {}

    // Appends "name:key", such as "vBar:VKEY_PAGEUP", for each NID_SIBLING_KEY whose payload is an
    // LSiblingKeyParam. It then hands every notification to HarnessControl so the usual handling
    // still runs. log has to be set before a sibling key arrives, as the bar test does for both
    // bars.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        if (notification && notification->GetID() == LNotification::InternID(u"NID_SIBLING_KEY"))
            if (auto* key = dynamic_cast<LSiblingKeyParam*>(notification->GetPayload().Get()))
                (*log).push_back(std::string(GetName().ToUTF8().GetString()) + ":" + key->key.ToString().ToUTF8().GetString());
        HarnessControl::Receive(sender, notification);
    }

    // Both bars point at one vector, so their entries interleave in the order the list sends keys.
    std::vector<std::string>* log = nullptr;
};

// A list box 200 wide at (x, 10) whose rows are 15 pixels high (the probe text's line height).
std::string ListSelXml(std::string_view name, int x, int height, std::string_view lookList = "Harness.Framed",
                       std::string_view extra = {})
{
    // The template's height of 1 grows to fit its text, which is what gives 15-pixel rows. A list
    // height of 64 then holds the four rows the scrolling test asserts.
    const std::string row =
        R"(<SubControl Name="templateItem" Class="Framework.ListBoxItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="1" TextOverflowYType="Expand" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
        std::string(Testing::ButtonLookList) + R"(" /></SubControl>)";
    // Builds the list from its name, x, height and look list, then appends the row template and
    // any extra children, such as ListSelBars, before the closing tag.
    return R"(<SubControl Name=")" + std::string(name) +
           R"(" Class="Framework.ListBox" XPositionToControl="Client" XPositionAbs=")" + std::to_string(x) +
           R"(" YPositionToControl="Client" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="200" YSizeToControl="Self" YSizeAbs=")" +
           std::to_string(height) + R"(" TabStop="1"><Skin Name="Look" LookList=")" + std::string(lookList) +
           R"(" />)" + row + std::string(extra) + "</SubControl>";
}

// Two ListSel.KeyBar children docked to the client area: vBar is 10 wide along the right edge for
// the full height, and hBar is 10 high along the bottom for the full width. Only the "barred" list
// gets them.
constexpr char ListSelBars[] =
    R"(<SubControl Name="vBar" Class="ListSel.KeyBar" XIsDocked="True" YIsDocked="True" XPositionToControl="Client" XPositionRel="1" XPositionAbs="-10" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Self" XSizeAbs="10" YSizeToControl="Client" YSizeRel="1" YSizeAbs="0" />
       <SubControl Name="hBar" Class="ListSel.KeyBar" XIsDocked="True" YIsDocked="True" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionRel="1" YPositionAbs="-10" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="10" />)";

// A drop-down list inside its owner, 250 by 150 at (750, 100).
const std::string ListSelCombo =
    R"(<SubControl Name="combo" Class="ListSel.DropDown" XPositionToControl="Client" XPositionAbs="750" YPositionToControl="Client" YPositionAbs="100" XSizeToControl="Self" XSizeAbs="250" YSizeToControl="Self" YSizeAbs="150"><Skin Name="Plain" LookList="Harness.Plain" />)" +
    ListSelXml("dropped", 10, 64) + "</SubControl>";

// Each test gets its own harness built from the same skin, so selection, scroll and hidden states
// never carry from one test to the next.
class ListBoxSelectionTest : public ::testing::Test {
protected:
    ListBoxSelectionTest()
    {
        // Every list in the skin uses this class name, including "dropped" inside the combo, so
        // each one is a ListSelBox and Find<ListSelBox> works on all of them.
        harness.RegisterControlClass(u"Framework.ListBox", &LControl::Create<ListSelBox>);
        harness.RegisterControlClass(u"ListSel.KeyBar", &LControl::Create<ListSelKeyBar>);
        // The list knows a drop-down's owner by its type, whatever the class name in the skin.
        harness.RegisterControlClass(u"ListSel.DropDown", &LControl::Create<ListSelDropDown>);
        Testing::RegisterStandInControls(harness);
        // Four lists: "list" at x 10, "looks" at 250 with the button look list, "barred" at 500
        // with both bars, and "dropped" inside its owner. Every registration precedes Build, so
        // the skin's class names resolve to these types.
        Testing::AddControlsSkin(harness, ListSelXml("list", 10, 64) + ListSelXml("looks", 250, 64, Testing::ButtonLookList) +
                                              ListSelXml("barred", 500, 64, "Harness.Framed", ListSelBars) +
                                              ListSelCombo);
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        list = harness.Find<ListSelBox>(u"list");
        // The log listens before any test step runs, so even the first selection change is
        // recorded.
        log.Listen(RCPtr<LControl>(list.Get()),
                   {u"NID_SELECTION_CHANGE", u"NID_ITEM_ACTIVATED", u"NID_ITEM_DOUBLE_CLICKED", u"NID_ITEM_RIGHT_CLICK"});
    }

    // Wraps a string in a TextItem, the untyped item data InsertItem takes.
    static RCPtr<LRefCountedObject> Text(const std::u16string& text)
    {
        return RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(text.c_str())).Get());
    }

    // Appends "Item 0" up to "Item count-1". InsertItem must return the new index, which is the
    // count before the insert. An ASSERT in this void helper only leaves the helper, so the
    // calling test goes on after a failure.
    static void Fill(const RCPtr<ListSelBox>& box, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::u16string text = u"Item " + std::u16string(String(std::to_string(i).c_str()).GetString());
            const uint32_t end = box->GetItemCount();
            ASSERT_EQ(int32_t(end), box->InsertItem(end, Text(text)));
        }
    }

    // Copies GetSelectedItems into a std::vector so gtest can compare and print it, keeping the
    // list's order.
    static std::vector<uint32_t> Selected(const RCPtr<ListSelBox>& box)
    {
        const Array<uint32_t>& selected = box->GetSelectedItems();
        std::vector<uint32_t> out;
        for (uint32_t k = 0; k < selected.GetCount(); ++k)
            out.push_back(selected.GetAt(k));
        return out;
    }

    // Centre of a row control, not of an item: once the list scrolls, row k shows the first shown
    // item plus k.
    PointT<int32_t> RowCenter(uint32_t position)
    {
        return UIHarness::CenterOf(RCPtr<LControl>(list->GetItemControl(position).Get()));
    }

    // Sends a raw key word straight to OnKey, bypassing focus and harness routing, so the test
    // sees whether the list answers S_OK or S_FALSE.
    VQRESULT KeyWord(uint32_t code) { return list->OnKey(LKeyParam::Create(KeyCode(code), 1)); }

    UIHarness harness;
    RCPtr<ListSelBox> list;
    Testing::NotificationLog log;
};

// The entry NotificationLog records for a selection change of "list", in its "name:ID" form.
constexpr char ListSelChange[] = "list:NID_SELECTION_CHANGE";

TEST_F(ListBoxSelectionTest, SelectsSinglyOrAddsRangesAndNotifiesOnlyOnChange)
{
    Fill(list, 10);
    // One SelectItem call: its arguments and result, then the selection, anchor and caret it
    // leaves, and whether exactly one selection change was logged.
    struct Step {
        int32_t first, last;
        bool exclusive;
        int32_t result;
        std::vector<uint32_t> selected;
        int32_t anchor, caret;
        bool notified;
    };
    // Steps run in order on one list of ten. A last of -1 selects one item, with anchor and caret
    // both at first. Otherwise the anchor is first and the caret is last, so 5 to 3 gives anchor 5
    // and caret 3. The range 8 to 20 is cut off at item 9. First indices of 10 and -1 return
    // E_INVALIDARG and change nothing.
    const Step steps[] = {
        {2, -1, true, 2, {2}, 2, 2, true},
        {2, -1, true, 2, {2}, 2, 2, false},          // already the only one: nothing changes
        {5, 3, false, 5, {2, 3, 4, 5}, 5, 3, true},  // additive, either order
        {4, -1, false, 4, {2, 3, 4, 5}, 5, 3, false}, // additive on a selected item keeps everything
        {4, -1, true, 4, {4}, 4, 4, true},            // exclusive drops the others
        {8, 20, true, 8, {8, 9}, 8, 9, true},         // a range past the end stops at the last item
        {10, -1, true, E_INVALIDARG, {8, 9}, 8, 9, false},
        {-1, -1, true, E_INVALIDARG, {8, 9}, 8, 9, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "SelectItem(" << s.first << ", " << s.last << ", " << s.exclusive << ")");
        EXPECT_EQ(s.result, list->SelectItem(s.first, s.last, s.exclusive));
        EXPECT_EQ(s.selected, Selected(list));
        EXPECT_EQ(int32_t(s.selected.size()), list->GetSelectedCount());
        EXPECT_EQ(s.anchor, list->GetAnchorIndex());
        EXPECT_EQ(s.caret, list->GetCaretIndex());
        EXPECT_EQ(s.notified ? std::vector<std::string>{ListSelChange} : std::vector<std::string>{}, log.Take());
    }
    // The rows show the selection.
    // The rows show the selection: the last page, items 6 to 9.
    EXPECT_EQ(6, list->GetFirstShownIndex());
    // The caret 9 is kept on the last of four rows, so row k shows item 6 + k. Row 1 is the
    // unselected item 7 at 0.0, and rows 2 and 3 are the selected items 8 and 9 at 1.0.
    EXPECT_EQ(0.0, list->GetItemControl(1)->GetValue());
    EXPECT_EQ(1.0, list->GetItemControl(2)->GetValue());
    EXPECT_EQ(1.0, list->GetItemControl(3)->GetValue());

    // ClearSelection also resets the anchor and caret to -1 and sends one change. A second call
    // finds nothing selected and sends none.
    list->ClearSelection();
    EXPECT_EQ(std::vector<uint32_t>{}, Selected(list));
    EXPECT_EQ(-1, list->GetAnchorIndex());
    EXPECT_EQ(-1, list->GetCaretIndex());
    EXPECT_EQ(std::vector<std::string>{ListSelChange}, log.Take());
    list->ClearSelection();
    EXPECT_EQ(std::vector<std::string>{}, log.Take()) << "nothing was deselected";
}

TEST_F(ListBoxSelectionTest, DeselectingMovesTheCurrentItemsToASelectedNeighbour)
{
    Fill(list, 10);
    struct Case {
        std::vector<uint32_t> selected;
        int32_t anchor, caret;
        uint32_t removed;
        int32_t anchorAfter, caretAfter;
    };
    // Traces: in {2, 3, 4} with the caret at 4, removing 4 moves the caret to its selected
    // neighbour 3 and leaves the anchor at 2. In {2, 6} nothing next to 6 is selected, so the
    // caret falls back to the anchor 2. An anchor of 12 lies past the ten items, so both end on 2.
    // Removing 7 from {2, 5} deselects nothing.
    const Case cases[] = {
        {{2, 3, 4}, 2, 4, 4, 2, 3}, // the caret goes down to a selected neighbour, the anchor stays
        {{2, 3, 4}, 4, 2, 2, 4, 3}, // ... or up
        {{5, 6}, 6, 6, 6, 5, 5},    // the anchor equal to the caret follows it
        {{2, 6}, 2, 6, 6, 2, 2},    // no selected neighbour: the caret goes to the anchor
        {{2, 6}, 6, 6, 6, 2, 2},    // ... unless the anchor is the item: both to the highest selected
        {{2, 6}, 12, 6, 6, 2, 2},   // ... or past the end
        {{2, 3}, 3, 2, 3, 2, 2},    // the anchor alone moves to a selected neighbour
        {{2, 5}, 5, 2, 5, -1, 2},   // ... or to none
        {{2, 5}, 2, 5, 7, 2, 5},    // not selected: 1 and nothing moves (checked below)
        {{5}, 5, 5, 5, -1, -1},     // the last selected item: none current
    };
    // Each case rebuilds its selection additively, then SetCurrent overrides the anchor and caret
    // that SelectItem left. The log is drained so only DeselectItem's own notification is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "deselecting " << c.removed << " of " << testing::PrintToString(c.selected)
                                        << " anchor " << c.anchor << " caret " << c.caret);
        list->ClearSelection();
        for (uint32_t i : c.selected)
            list->SelectItem(int32_t(i), -1, false);
        list->SetCurrent(c.anchor, c.caret);
        log.Take();
        // The expectation follows the state before the call: S_OK and one selection change if the
        // item was selected, S_FALSE and no notification otherwise.
        const bool selected = list->IsItemSelected(c.removed);
        EXPECT_EQ(selected ? S_OK : S_FALSE, list->DeselectItem(c.removed));
        EXPECT_FALSE(list->IsItemSelected(c.removed));
        EXPECT_EQ(c.anchorAfter, list->GetAnchorIndex());
        EXPECT_EQ(c.caretAfter, list->GetCaretIndex());
        EXPECT_EQ(selected ? std::vector<std::string>{ListSelChange} : std::vector<std::string>{}, log.Take());
    }
    // An index past the ten items answers S_FALSE, the same as an unselected item, not an error.
    EXPECT_EQ(S_FALSE, list->DeselectItem(10));
}

TEST_F(ListBoxSelectionTest, SelectsByTextSearchingOnFromAnItemAndRoundTheTop)
{
    // The items are alpha, Beta, gamma and beta, at indices 0 to 3.
    for (const char16_t* text : {u"alpha", u"Beta", u"gamma", u"beta"}) {
        const uint32_t end = list->GetItemCount();
        list->InsertItem(end, Text(text));
    }
    struct Case {
        const char16_t* text;
        int32_t after;
        bool caseSensitive;
        int32_t found;
    };
    // The search starts just after `after` and wraps round the top; -1, 99 and -7 each find Beta
    // at 1, as a search from the top would. For "beta" after 3, nothing follows, so the search
    // wraps to alpha and then matches Beta at 1 without case. Case-sensitive "beta" skips Beta and
    // finds 3. "Beta" after 2 rejects beta, wraps, and finds 1.
    const Case cases[] = {
        {u"BETA", -1, false, 1}, {u"beta", 1, false, 3},  {u"beta", 3, false, 1}, {u"beta", -1, true, 3},
        {u"Beta", 2, true, 1},   {u"beta", 99, false, 1}, {u"beta", -7, false, 1}, {u"delta", -1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text).ToUTF8().GetString() << " after " << c.after);
        EXPECT_EQ(c.found, list->SelectItemByText(String(c.text), c.after, c.caseSensitive));
        // A hit leaves only the found item selected. A miss returns -1, and the selection is not
        // checked.
        if (c.found >= 0) {
            EXPECT_EQ(std::vector<uint32_t>{uint32_t(c.found)}, Selected(list));
        }
    }
}

TEST_F(ListBoxSelectionTest, ScrollsAnItemIntoViewWithTheLeastScrolling)
{
    Fill(list, 20);
    ASSERT_EQ(4u, list->GetItemControlCount());
    struct Step {
        uint32_t item;
        VQRESULT result;
        int32_t firstShown;
    };
    // With four rows, item 10 lies below rows 0 to 3 and becomes the last row, so the first shown
    // is 10 - 3 = 7. Item 8 is inside rows 7 to 10, so nothing moves. Item 5 lies above and
    // becomes the first row. Item 19 gives 20 - 4 = 16. Item 20 is out of range and leaves 16.
    const Step steps[] = {
        {10, S_OK, 7},  // below: it becomes the last row
        {8, S_OK, 7},   // shown already: nothing moves
        {7, S_OK, 7},   {5, S_OK, 5}, // above: it becomes the first row
        {19, S_OK, 16}, // never past the last page
        {20, E_INVALIDARG, 16},
        {0, S_OK, 0},
    };
    // Checks the index, the offset (15 per shown item above) and row 0's text together, so the
    // model, the scroll and the bound rows must agree.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "item " << s.item);
        EXPECT_EQ(s.result, list->ScrollToItem(s.item));
        EXPECT_EQ(s.firstShown, list->GetFirstShownIndex());
        EXPECT_EQ(15.0 * s.firstShown, list->GetScrollOffset().y);
        EXPECT_EQ(String(u"Item ") + String(std::to_string(s.firstShown).c_str()),
                  list->GetItemControl(0)->GetText());
    }

    // A hidden item gives way to the nearest shown one above it; hidden rows take no offset.
    list->SetItemHidden(1, true);
    list->SetItemHidden(12, true);
    EXPECT_EQ(S_OK, list->ScrollToItem(12));
    EXPECT_EQ(8, list->GetFirstShownIndex()) << "8, 9, 10 and 11 end at the hidden item";
    // The offset counts only the shown items above item 8. Item 1 is hidden, so that is 0 and 2 to
    // 7: seven rows of 15.
    EXPECT_EQ(15.0 * 7, list->GetScrollOffset().y);
    for (uint32_t i = 0; i < 20; ++i)
        list->SetItemHidden(i, true);
    EXPECT_EQ(S_FALSE, list->ScrollToItem(5)) << "nothing left to show";
}

TEST_F(ListBoxSelectionTest, ClicksSelectDoubleClicksAndRightClicksNotify)
{
    Fill(list, 20);
    // An offset of 75 is five rows, so row k shows item 5 + k.
    list->SetScrollOffset({0, 5 * 15});
    RCPtr<LHolder<int>> rightClicked;
    // This second listener keeps the right click's LHolder<int> payload. It also feeds the same
    // log, so from here on each right-click notification is logged twice.
    log.Listen(RCPtr<LControl>(list.Get()), {u"NID_ITEM_RIGHT_CLICK"})->action =
        [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
            rightClicked = RCPtr<LHolder<int>>(dynamic_cast<LHolder<int>*>(n->GetPayload().Get()));
        };

    // Row 1 is item 6. The first click selects it and sends one change.
    harness.Click(RowCenter(1));
    EXPECT_EQ(std::vector<uint32_t>{6}, Selected(list)) << "the row shows the scrolled item";
    EXPECT_EQ(std::vector<std::string>{ListSelChange}, log.Take());
    harness.Click(RowCenter(1));
    EXPECT_EQ(std::vector<std::string>{}, log.Take()) << "the single selected item clicked again";

    // The first press selects, the second notifies.
    harness.Click(RowCenter(2));
    // Row 2 is item 7.
    EXPECT_EQ(std::vector<uint32_t>{7}, Selected(list));
    EXPECT_EQ(std::vector<std::string>{ListSelChange}, log.Take());
    harness.DoubleClick(RowCenter(2));
    harness.Release(RowCenter(2));
    EXPECT_EQ(std::vector<std::string>{"list:NID_ITEM_DOUBLE_CLICKED"}, log.Take());
    // A right press that is the second of a double click says nothing.
    harness.Click(RowCenter(3), UIHarness::Right);
    harness.DoubleClick(RowCenter(3), UIHarness::Right);
    harness.Release(RowCenter(3), UIHarness::Right);
    // These two entries come from one reported press, one per listener on the log.
    EXPECT_EQ((std::vector<std::string>{"list:NID_ITEM_RIGHT_CLICK", "list:NID_ITEM_RIGHT_CLICK"}), log.Take());

    harness.Click(RowCenter(3), UIHarness::Right);
    EXPECT_EQ((std::vector<std::string>{"list:NID_ITEM_RIGHT_CLICK", "list:NID_ITEM_RIGHT_CLICK"}), log.Take());
    ASSERT_TRUE(rightClicked);
    // Row 3 shows item 8, which the payload names.
    EXPECT_EQ(8, rightClicked->GetValue());
    EXPECT_EQ(std::vector<uint32_t>{7}, Selected(list)) << "a right press leaves the selection";

    // A middle press is ignored: no notification, and the selection stays on 7.
    harness.Click(RowCenter(0), UIHarness::Middle);
    EXPECT_EQ(std::vector<std::string>{}, log.Take());
    EXPECT_EQ(std::vector<uint32_t>{7}, Selected(list));
}

TEST_F(ListBoxSelectionTest, UpDownAndReturnMoveAndActivateFromTheCaret)
{
    // Six items on four rows. The list needs focus for harness.Key to reach it.
    Fill(list, 6);
    list->SetFocus(true);
    ASSERT_TRUE(list->HasFocus());
    // With no caret, Return activates nothing and Up leaves the caret at -1.
    harness.Key(UIHarness::VirtualKeyReturn);
    EXPECT_EQ(std::vector<std::string>{}, log.Take()) << "no current item";
    harness.Key(UIHarness::VirtualKeyUp);
    EXPECT_EQ(-1, list->GetCaretIndex());

    harness.Key(UIHarness::VirtualKeyDown);
    EXPECT_EQ(0, list->GetCaretIndex()) << "without a caret Down takes the first item";
    harness.Key(UIHarness::VirtualKeyUp);
    EXPECT_EQ(0, list->GetCaretIndex());
    // Five Shift+Down presses take the caret from 0 to 5, and the sixth stops at the end. The
    // selection moves with the caret and stays single. The first shown index of 2 is 5 - 3, which
    // keeps the caret on the last row.
    for (int i = 0; i < 6; ++i)
        harness.Key(UIHarness::VirtualKeyDown, KeyCode::ModifierShift);
    EXPECT_EQ(5, list->GetCaretIndex()) << "Shift+Down moves the single selection too, and stops at the end";
    EXPECT_EQ(std::vector<uint32_t>{5}, Selected(list));
    EXPECT_EQ(2, list->GetFirstShownIndex()) << "the caret is kept in view";
    harness.Key(UIHarness::VirtualKeyUp);
    EXPECT_EQ(4, list->GetCaretIndex());
    // Drains the selection changes from the moves, so only Return's activation is checked.
    log.Take();
    harness.Key(UIHarness::VirtualKeyReturn);
    EXPECT_EQ(std::vector<std::string>{"list:NID_ITEM_ACTIVATED"}, log.Take());
    EXPECT_TRUE(list->IsVisible(false)) << "only a drop-down hides on activation";

    // Every key of the table is handled even when nothing moves; others go on.
    const uint32_t down = KeyCode::KeyDownBit | (UIHarness::VirtualKeyDown << 16);
    EXPECT_EQ(S_OK, KeyWord(down));
    EXPECT_EQ(S_OK, KeyWord(KeyCode::KeyDownBit | (UIHarness::VirtualKeyEnd << 16)));
    EXPECT_EQ(S_FALSE, KeyWord(down | KeyCode::CtrlBit));
    EXPECT_EQ(S_FALSE, KeyWord(down & ~KeyCode::KeyDownBit)) << "a release";
    EXPECT_EQ(S_FALSE, KeyWord(KeyCode::KeyDownBit | (0x41u << 16)));
    EXPECT_EQ(5, list->GetCaretIndex());
}

TEST_F(ListBoxSelectionTest, HandsScrollingKeysToItsBars)
{
    const RCPtr<ListSelBox> barred = harness.Find<ListSelBox>(u"barred");
    ASSERT_TRUE(barred && barred->GetVerticalBar() && barred->GetHorizontalBar());
    std::vector<std::string> keys;
    for (const RCPtr<LControl>& bar : {barred->GetVerticalBar(), barred->GetHorizontalBar()})
        dynamic_cast<ListSelKeyBar*>(bar.Get())->log = &keys;
    // Each scroll key goes to the bar it scrolls: Left and Right to hBar, PageUp and PageDown to
    // vBar, and Home and End to hBar and then vBar. The list answers S_OK for each.
    for (uint32_t key : {UIHarness::VirtualKeyLeft, UIHarness::VirtualKeyRight, UIHarness::VirtualKeyPageUp, UIHarness::VirtualKeyPageDown, UIHarness::VirtualKeyHome, UIHarness::VirtualKeyEnd})
        EXPECT_EQ(S_OK, barred->OnKey(LKeyParam::Create(KeyCode(KeyCode::KeyDownBit | (key << 16)), 1)));
    EXPECT_EQ((std::vector<std::string>{"hBar:VKEY_LEFT", "hBar:VKEY_RIGHT", "vBar:VKEY_PAGEUP", "vBar:VKEY_PAGEDN",
                                        "hBar:VKEY_HOME", "vBar:VKEY_HOME", "hBar:VKEY_END", "vBar:VKEY_END"}),
              keys);
    // The list without bars still takes the keys.
    EXPECT_EQ(S_OK, KeyWord(KeyCode::KeyDownBit | (UIHarness::VirtualKeyPageDown << 16)));
}

TEST_F(ListBoxSelectionTest, ReportsItsRowsConditionsWithTheItemAndLook)
{
    Fill(list, 3);
    // Each payload is flattened to six numbers: the three item words, whether bit 0x1000 was set
    // before and is set now, and whether bit 0x10 is set now.
    std::vector<std::vector<int64_t>> payloads;
    log.Listen(RCPtr<LControl>(list.Get()),
               {u"NID_ITEM_HOVER_CONDITION_CHANGE", u"NID_ITEM_LEFT_DRAG_CONDITION_CHANGE"})
        ->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        const auto* p = dynamic_cast<LItemConditionsParam*>(n->GetPayload().Get());
        ASSERT_TRUE(p);
        payloads.push_back({p->itemWords[0], p->itemWords[1], p->itemWords[2],
                            (p->previousConditions & 0x1000) != 0, (p->currentConditions & 0x1000) != 0,
                            (p->currentConditions & 0x10) != 0});
    };
    // Moving onto row 1 starts its hover: one payload and one hover notification.
    harness.Move(RowCenter(1));
    ASSERT_EQ(1u, payloads.size());
    // Item 1, the hover look, the pointer over it; hover off to on.
    EXPECT_EQ((std::vector<int64_t>{1, 1, 1, 0, 1, 0}), payloads.back());
    EXPECT_EQ(std::vector<std::string>{"list:NID_ITEM_HOVER_CONDITION_CHANGE"}, log.Take());
    // The press logs the selection change before the drag condition change, and the drag payload
    // names item 1.
    harness.Press(RowCenter(1));
    EXPECT_EQ((std::vector<std::string>{ListSelChange, "list:NID_ITEM_LEFT_DRAG_CONDITION_CHANGE"}), log.Take());
    EXPECT_EQ(1, payloads.back()[0]);
    EXPECT_EQ(1, payloads.back()[5]) << "the left button is down";
    harness.Release(RowCenter(1));

    // A disabled row reports nothing.
    const size_t before = payloads.size();
    // Moving away first ends row 1's hover, which adds one payload. Row 2 is disabled before the
    // pointer reaches it, so entering it adds none.
    harness.Move({500, 500});
    list->GetItemControl(2)->SetEnabled(false);
    harness.Move(RowCenter(2));
    EXPECT_EQ(before + 1, payloads.size()) << "only row 1's hover ending";
}

TEST_F(ListBoxSelectionTest, ADropDownSelectsWithThePointerAndActivatesOnRelease)
{
    Fill(list, 3);
    // Puts the list in menu mode; from here on the pointer alone moves the caret.
    list->SetSizeToContent(true);
    // The log is not drained until after the release, so its single entry there covers every
    // pointer selection in between.
    harness.Move(RowCenter(1));
    EXPECT_EQ(1, list->GetCaretIndex()) << "hovering selects";

    harness.Press(RowCenter(0));
    EXPECT_EQ(0, list->GetCaretIndex()) << "the press came by row 0";
    harness.Move(RowCenter(2));
    EXPECT_EQ(2, list->GetCaretIndex()) << "dragging with the capture selects under the pointer";
    // Leaving every row clears both the caret and the selection.
    harness.Move({500, 300});
    EXPECT_EQ(-1, list->GetCaretIndex()) << "outside every row nothing is selected";
    EXPECT_EQ(0, list->GetSelectedCount());
    harness.Move(RowCenter(1));
    // The release over row 1 activates item 1 and hides the list.
    harness.Release(RowCenter(1));
    EXPECT_EQ(1, list->GetCaretIndex());
    EXPECT_FALSE(list->IsVisible(false)) << "the activation hid the drop-down";
    EXPECT_EQ(std::vector<std::string>{"list:NID_ITEM_ACTIVATED"}, log.Take()) << "and no selection change";

    // A drop-down in its owner hides on a release outside both, and only there.
    const RCPtr<ListSelBox> dropped = harness.Find<ListSelBox>(u"dropped");
    ASSERT_TRUE(dropped);
    Fill(dropped, 3);
    dropped->SetSizeToContent(true);
    // A listener on "dropped" as well, whose activations and selection changes would otherwise go
    // unrecorded.
    log.Listen(RCPtr<LControl>(dropped.Get()), {u"NID_ITEM_ACTIVATED", u"NID_SELECTION_CHANGE"});
    // The owner spans y 100 to 250, so a release at y 240 is inside it and one at 260 is below it.
    // The row's x lies inside both.
    const PointT<int32_t> row = UIHarness::CenterOf(RCPtr<LControl>(dropped->GetItemControl(0).Get()));
    harness.Press(row);
    harness.Release({row.x, 240}); // below the rows, inside the owner
    EXPECT_TRUE(dropped->IsVisible(false));
    harness.Press(row);
    harness.Release({row.x, 260}); // below the owner
    EXPECT_FALSE(dropped->IsVisible(false));
    EXPECT_EQ(std::vector<std::string>{}, log.Take()) << "hidden without activation";

    // A release outside the rows of a list whose owner is not a drop-down's leaves it shown.
    list->SetVisible(true);
    // "list" is shown again after the earlier activation hid it. A press on row 0 followed by a
    // release outside every row must leave it shown and silent.
    harness.Press(RowCenter(0));
    harness.Release({500, 300});
    EXPECT_TRUE(list->IsVisible(false));
    EXPECT_EQ(std::vector<std::string>{}, log.Take());
}

TEST_F(ListBoxSelectionTest, ShowsItsOwnLookForDisabledAndFocused)
{
    const RCPtr<ListSelBox> looks = harness.Find<ListSelBox>(u"looks");
    ASSERT_TRUE(looks);
    // Look 0 is the plain look. Focus gives 2, and disabled gives 1, which wins over focus.
    EXPECT_EQ(0, looks->GetVisibleLookIndex());
    looks->SetFocus(true);
    EXPECT_EQ(2, looks->GetVisibleLookIndex());
    looks->SetEnabled(false);
    EXPECT_EQ(1, looks->GetVisibleLookIndex());
    looks->SetEnabled(true);
    // Re-enabling may or may not keep the focus, so either look is accepted.
    EXPECT_EQ(looks->HasFocus() ? 2 : 0, looks->GetVisibleLookIndex());
    // A list with a single look keeps it.
    list->SetFocus(true);
    EXPECT_EQ(0, list->GetVisibleLookIndex());
}

// A removal sends its selection change only once the record is gone, so a listener sees a consistent list.
TEST_F(ListBoxSelectionTest, RemovingASelectedItemNotifiesOnceTheListIsConsistent)
{
    // Item 4 is the last of five and the only one selected.
    Fill(list, 5);
    list->SelectItem(4, -1, true);
    const RCPtr<test::RecordingClient> listener = log.Listen(RCPtr<LControl>(list.Get()), {u"NID_SELECTION_CHANGE"});
    uint32_t seenCount = 0;
    // The listener records the count it sees, then empties the list from inside the notification.
    listener->action = [this, &seenCount](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                          const RCPtr<LNotification>&) {
        seenCount = list->GetItemCount();
        list->RemoveAllItems();
    };
    EXPECT_NO_THROW(list->RemoveItem(4));
    // Seeing 4 shows the record was removed before the notification went out.
    EXPECT_EQ(4u, seenCount);
    EXPECT_EQ(0u, list->GetItemCount());
    EXPECT_EQ(0, list->GetSelectedCount());

    // A listener that selects again while the selected item goes keeps the count exact.
    LListBox* raw = list.Get();
    // When a removal leaves nothing selected, the listener at once selects the new item 0.
    listener->action = [raw](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        if (raw->GetSelectedCount() == 0 && raw->GetItemCount() > 0)
            raw->SelectItem(0, -1, true);
    };
    Fill(list, 3);
    list->SelectItem(0, -1, true);
    // Removing item 0 of three notifies, and the listener's new selection must be counted against
    // the two items left, so count and array agree at 1.
    list->RemoveItem(0);
    EXPECT_EQ(2u, list->GetItemCount());
    EXPECT_EQ(int32_t(list->GetSelectedItems().GetCount()), list->GetSelectedCount());
    EXPECT_EQ(1, list->GetSelectedCount());

    // Emptying the list from the listener while the whole list is removed.
    list->SelectItem(0, 1, true);
    // The listener empties the list again from inside RemoveAllItems, and the outer call must
    // still answer S_OK.
    listener->action = [raw](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        raw->RemoveAllItems();
    };
    EXPECT_EQ(S_OK, list->RemoveAllItems());
    EXPECT_EQ(0u, list->GetItemCount());
    EXPECT_EQ(0, list->GetSelectedCount());
}

// A skin whose row template is not a list row.
int listSelCountedCreations = 0;
class ListSelCountedControl : public Testing::HarnessControl {
public:
    // Counts each construction for the whole test binary, so inserting items can be checked for
    // making none.
    ListSelCountedControl(const RCPtr<LControl>& parent, const String& name) : Testing::HarnessControl(parent, name)
    {
        ++listSelCountedCreations;
    }
};

TEST(ListBoxTemplateTest, ATemplateThatIsNoRowIsDroppedOnceNotMadeForEveryItem)
{
    UIHarness harness;
    harness.RegisterControlClass(u"Framework.ListBox", &LControl::Create<ListSelBox>);
    harness.RegisterControlClass(u"Test.Counted", &LControl::Create<ListSelCountedControl>);
    std::string xml = ListSelXml("list", 10, 64);
    const std::string from = R"(Name="templateItem" Class="Framework.ListBoxItem")";
    // Swaps the template's class for Test.Counted in the generated XML, leaving everything else as
    // ListSelXml wrote it.
    xml.replace(xml.find(from), from.size(), R"(Name="templateItem" Class="Test.Counted")");
    Testing::RegisterStandInControls(harness);
    Testing::AddControlsSkin(harness, xml);
    Testing::AddStandInControls(harness);
    harness.Build(u"controls");
    const RCPtr<ListSelBox> list = harness.Find<ListSelBox>(u"list");
    ASSERT_TRUE(list);
    // No template descriptor is kept for a template that is not a list row.
    EXPECT_FALSE(list->GetTemplateDescriptor());
    // Read after Build, so a creation during building is not counted; a row made for each inserted
    // item would be.
    const int before = listSelCountedCreations;
    for (int i = 0; i < 100; ++i)
        list->InsertItem(list->GetItemCount(), RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(u"x")).Get()));
    EXPECT_EQ(100u, list->GetItemCount());
    // Without a usable template there are no row controls, even with 100 items.
    EXPECT_EQ(0u, list->GetItemControlCount());
    EXPECT_EQ(before, listSelCountedCreations) << "controls made and thrown away";
}

// What the list's own handler of a row's notification leaves unhandled goes on to the base classes' handlers.
TEST_F(ListBoxSelectionTest, PassesRowNotificationsItLeavesUnhandledToItsBase)
{
    Fill(list, 3);
    // Row 0's control is the sender the extra handler is registered for.
    const RCPtr<LNotificationDistributor> row(list->GetItemControl(0).Get());
    ASSERT_TRUE(row);
    // The derived member is cast to the base handler type so the list's own table can hold it.
    ASSERT_EQ(S_OK, list->GetHandlerTable()->RegisterHandler(
                        static_cast<LNotificationHandler<LControl>::Handler>(&ListSelBox::CountBaseNotification), row,
                        u"NID_HOVER_CONDITION_CHANGE", 0));
    // No conditions: the list's handler answers 1.
    list->Receive(row, LNotification::Create(u"NID_HOVER_CONDITION_CHANGE"));
    // The notification without a payload went on to the registered base handler.
    EXPECT_EQ(1, list->baseNotifications);
    // Handled by the list: the base does not see it.
    list->Receive(row, LNotification::Create(u"NID_HOVER_CONDITION_CHANGE",
                                             RCPtr<LRefCountedObject>(LConditionsParam::Create(0, 0, {1, 1}).Get())));
    // With an LConditionsParam payload the list handles it itself, and the count stays at 1.
    EXPECT_EQ(1, list->baseNotifications);
}

} // namespace
} // namespace VQ
