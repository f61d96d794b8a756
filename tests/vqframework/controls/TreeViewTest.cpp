#include "vqframework/controls/TreeView.h"

#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/TreeViewItem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;

// Counts its idle ticks, to watch the tree give its idle requests back.
class TreeIdleCounter : public LTreeView {
public:
    using LTreeView::LTreeView;
    void OnIdle() override
    {
        ++ticks;
        LTreeView::OnIdle();
    }
    int ticks = 0;
};

// A tree 200 x 120 (eight rows of 15) whose rows hold a 16-pixel switch at their left edge.
std::string TreeXml(std::string_view name, std::string_view className, int x)
{
    const std::string row =
        R"(<SubControl Name="templateItem" Class="Framework.TreeViewItem" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="1" TextOverflowYType="Expand" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
        std::string(Testing::ButtonLookList) + R"(" />)" +
        Testing::SubControl("checkBox", "Framework.Button", 0, 1, 16, 12, Testing::ButtonLookList) + "</SubControl>";
    return R"(<SubControl Name=")" + std::string(name) + R"(" Class=")" + std::string(className) +
           R"(" XPositionToControl="Client" XPositionAbs=")" + std::to_string(x) +
           R"(" YPositionToControl="Client" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="200" YSizeToControl="Self" YSizeAbs="120" TabStop="1"><Skin Name="Look" LookList="Harness.Framed" />)" +
           row + "</SubControl>";
}

struct TreeNode {
    const char* text;
    int32_t parent;
};

class TreeViewTest : public ::testing::Test {
protected:
    TreeViewTest()
    {
        harness.RegisterControlClass(u"Tree.IdleCounter", &LControl::Create<TreeIdleCounter>);
        Testing::RegisterStandInControls(harness);
        Testing::AddControlsSkin(harness, TreeXml("tree", "Framework.TreeView", 10) +
                                              TreeXml("counter", "Tree.IdleCounter", 300));
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        tree = harness.Find<LTreeView>(u"tree");
        const RCPtr<test::RecordingClient> listener =
            log.Listen(RCPtr<LControl>(tree.Get()),
                       {u"NID_ITEM_CHECK_CHANGE", u"NID_ITEM_CHECKBOX_CLICKED", u"NID_SELECTION_CHANGE"});
        listener->action = [this](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                  const RCPtr<LNotification>& notification) {
            if (auto* param = dynamic_cast<LIndexedDataWithValueParam*>(notification->GetPayload().Get())) {
                char text[48];
                std::snprintf(text, sizeof text, " %d %g", param->index, param->value);
                log.entries.back() += text;
            }
        };
    }

    static RCPtr<LRefCountedObject> Text(const char* text)
    {
        return RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(text)).Get());
    }

    // Appends the nodes in order, their parents set through the records as an owner builds a tree.
    void AddNodes(std::initializer_list<TreeNode> nodes)
    {
        for (const TreeNode& node : nodes) {
            // Read before the insertion: the order in which a call's arguments are evaluated is unspecified.
            const uint32_t at = tree->GetItemCount();
            ASSERT_EQ(int32_t(at), tree->InsertItem(at, Text(node.text)));
            tree->GetTreeItem(at).parent = node.parent;
        }
        for (uint32_t i = 0; i < tree->GetItemCount(); ++i)
            if (tree->GetItemParent(i) < 0)
                tree->UpdateSubtreeVisibility(i);
        log.Take();
    }

    // A (top), B (under A), C (under B), D (top).
    void BuildABCD() { AddNodes({{"A", -1}, {"B", 0}, {"C", 1}, {"D", -1}}); }

    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < tree->GetItemCount(); ++i)
            out.push_back(tree->GetItemText(i).ToUTF8().GetString());
        return out;
    }

    std::vector<int32_t> Parents()
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < tree->GetItemCount(); ++i)
            out.push_back(tree->GetItemParent(i));
        return out;
    }

    // What the rows show, top to bottom, up to the first row without an item.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (uint32_t k = 0; k < tree->GetItemControlCount(); ++k) {
            const std::string text = tree->GetItemControl(k)->GetText().ToUTF8().GetString();
            if (text.empty())
                break;
            out.push_back(text);
        }
        return out;
    }

    RCPtr<LButton> SwitchAt(uint32_t position) { return tree->GetItemControlAt(position)->GetCheckBox(); }

    // Clicks the switch of the row that shows the item.
    void ClickSwitchOf(uint32_t item)
    {
        const int32_t position = tree->GetControlIndexOfItem(item);
        ASSERT_GE(position, 0) << "item " << item << " is not shown";
        harness.Click(UIHarness::CenterOf(RCPtr<LControl>(SwitchAt(uint32_t(position)).Get())));
    }

    UIHarness harness;
    RCPtr<LTreeView> tree;
    Testing::NotificationLog log;
};

TEST_F(TreeViewTest, DepthsDescendantsAndAncestorsFollowTheParentLinks)
{
    BuildABCD();
    const uint32_t depths[] = {0, 1, 2, 0};
    const uint32_t descendants[] = {2, 1, 0, 0};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(depths[i], tree->GetItemDepth(i));
        EXPECT_EQ(descendants[i], tree->GetDescendantCount(i));
        EXPECT_FALSE(tree->IsItemAncestor(i, i)) << "no item is its own ancestor";
    }
    EXPECT_TRUE(tree->IsItemAncestor(0, 2));
    EXPECT_TRUE(tree->IsItemAncestor(0, 1));
    EXPECT_TRUE(tree->IsItemAncestor(1, 2));
    EXPECT_FALSE(tree->IsItemAncestor(1, 3));
    EXPECT_FALSE(tree->IsItemAncestor(2, 0)) << "a descendant is no ancestor";

    // Past the count.
    EXPECT_EQ(-1, tree->GetItemParent(4));
    EXPECT_EQ(0u, tree->GetItemDepth(4));
    EXPECT_EQ(0u, tree->GetDescendantCount(4));
    EXPECT_FALSE(tree->IsItemAncestor(0, 4));
    EXPECT_FALSE(tree->IsItemAncestor(4, 0));
    tree->GetTreeItem(9).parent = 0;
    EXPECT_EQ(-1, tree->GetTreeItem(9).parent) << "a record past the count is no item";
}

TEST_F(TreeViewTest, ExpandingAndCollapsingHideSubtreesWithoutMovingRecords)
{
    AddNodes({{"A", -1}, {"B", 0}, {"C", 1}, {"D", -1}});
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Rows()) << "items start collapsed";
    EXPECT_EQ(2 * tree->GetItemHeight(), tree->GetContentHeight());

    ClickSwitchOf(0);
    EXPECT_TRUE(tree->IsItemChecked(0));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "D"}), Rows()) << "C stays hidden under the collapsed B";
    EXPECT_EQ((std::vector<std::string>{"tree:NID_SELECTION_CHANGE", "tree:NID_ITEM_CHECK_CHANGE 0 1"}), log.Take());

    ClickSwitchOf(1);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), Rows());
    EXPECT_EQ(2, tree->GetCheckedCount());
    EXPECT_EQ(4 * tree->GetItemHeight(), tree->GetContentHeight());
    log.Take();

    // Collapsing A hides B and C again; C, selected, loses its selection with its row.
    tree->SelectItem(2, 2, true);
    log.Take();
    ClickSwitchOf(0);
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Rows());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), Texts()) << "the records stay where they are";
    EXPECT_TRUE(tree->IsItemChecked(1)) << "B keeps its own state";
    EXPECT_TRUE(tree->IsItemSelected(0));
    EXPECT_EQ(1, tree->GetSelectedCount());
    EXPECT_EQ((std::vector<std::string>{"tree:NID_SELECTION_CHANGE", "tree:NID_ITEM_CHECK_CHANGE 0 0"}), log.Take())
        << "the selection moved from C to A in one step";

    // Expanded again, B shows C at once, as B is still expanded.
    ClickSwitchOf(0);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), Rows());
}

TEST_F(TreeViewTest, ExpandItemGoesThroughTheSwitchOfAShownItemAndIsSilentForAHiddenOne)
{
    BuildABCD();
    tree->ExpandItem(1);
    EXPECT_TRUE(tree->IsItemChecked(1));
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Rows()) << "A is still collapsed";
    EXPECT_EQ(std::vector<std::string>{}, log.Take());

    tree->ExpandItem(0);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), Rows());
    EXPECT_EQ(1.0, SwitchAt(0)->GetValue());
    EXPECT_EQ((std::vector<std::string>{"tree:NID_SELECTION_CHANGE", "tree:NID_ITEM_CHECK_CHANGE 0 1"}), log.Take());
    tree->ExpandItem(0);
    tree->ExpandItem(4);
    EXPECT_EQ(std::vector<std::string>{}, log.Take()) << "already expanded; past the count";
}

TEST_F(TreeViewTest, RowsIndentByDepthAndOnlySwitchesOfItemsWithChildrenWork)
{
    BuildABCD();
    tree->SetItemChecked(0, true);
    tree->SetItemChecked(1, true);
    tree->UpdateSubtreeVisibility(0);
    ASSERT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), Rows());
    const double left = tree->GetItemControlAt(0)->GetRect().x;
    const double indents[] = {0, 16, 32, 0};
    const bool enabled[] = {true, true, false, false};
    // Expanded (checked) for A and B; disabled for the leaves.
    const int32_t looks[] = {7, 7, 6, 6};
    for (uint32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const RCPtr<LTreeViewItem> row = tree->GetItemControlAt(k);
        EXPECT_EQ(indents[k], row->GetRect().x - left);
        // The switch sits at the row's left edge, so it moves with the indent.
        EXPECT_EQ(indents[k], UIHarness::CenterOf(RCPtr<LControl>(SwitchAt(k).Get())).x -
                                  UIHarness::CenterOf(RCPtr<LControl>(SwitchAt(0).Get())).x);
        EXPECT_TRUE(SwitchAt(k)->IsVisible(false)) << "a leaf's switch is shown too";
        EXPECT_EQ(enabled[k], SwitchAt(k)->IsEnabled(false));
        EXPECT_EQ(looks[k], SwitchAt(k)->GetVisibleLookIndex());
    }
    // A row past the last item goes back to the left and hides its switch.
    EXPECT_EQ(0, tree->GetItemControlAt(4)->GetRect().x - left);
    EXPECT_FALSE(SwitchAt(4)->IsVisible(false));

    // A click on a leaf's switch does nothing to the leaf.
    ClickSwitchOf(2);
    EXPECT_FALSE(tree->IsItemChecked(2));
    for (const std::string& entry : log.Take())
        EXPECT_EQ(std::string::npos, entry.find("CHECK")) << entry;

    // Binding, scrolling and the tree's own changes put values into the switches without a report.
    const uint32_t before = tree->GetItemCount();
    for (uint32_t i = 0; i < 10; ++i) {
        ASSERT_EQ(int32_t(before + i), tree->InsertItem(before + i, Text("E")));
        tree->SetItemChecked(before + i, (i % 2) != 0);
    }
    tree->ScrollToItem(tree->GetItemCount() - 1);
    tree->ScrollToItem(0);
    EXPECT_EQ(std::vector<std::string>{}, log.Take());
    EXPECT_EQ(1.0, SwitchAt(1)->GetValue());
}

TEST_F(TreeViewTest, AParentWrittenUnderAnExpandedItemShowsOnceTheSubtreeIsUpdated)
{
    AddNodes({{"A", -1}, {"B", -1}});
    tree->SetItemChecked(0, true);
    ASSERT_FALSE(SwitchAt(0)->IsEnabled(false));
    tree->GetTreeItem(1).parent = 0;
    tree->UpdateSubtreeVisibility(0);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Rows()) << "nothing to hide or show";
    EXPECT_TRUE(SwitchAt(0)->IsEnabled(false));
    EXPECT_EQ(16, tree->GetItemControlAt(1)->GetRect().x - tree->GetItemControlAt(0)->GetRect().x);
}

TEST_F(TreeViewTest, RemovingAnItemRemovesItsSubtreeAndRenumbersTheRest)
{
    AddNodes({{"A", -1}, {"B", 0}, {"C", 1}, {"D", -1}, {"E", 3}});
    tree->SetItemChecked(0, true);
    tree->SetItemChecked(1, true);
    tree->SetItemChecked(3, true);
    tree->UpdateSubtreeVisibility(0);
    tree->UpdateSubtreeVisibility(3);
    tree->SelectItem(2, 2, true); // C
    tree->SelectItem(4, 4, false); // and E, the caret
    log.Take();

    EXPECT_EQ(3, tree->RemoveItem(1));
    EXPECT_EQ((std::vector<std::string>{"A", "D", "E"}), Texts());
    EXPECT_EQ((std::vector<int32_t>{-1, -1, 1}), Parents());
    EXPECT_EQ(2, tree->GetCheckedCount()) << "B was checked, C was not";
    EXPECT_EQ(1, tree->GetSelectedCount()) << "C left the selection";
    EXPECT_EQ(2, tree->GetCaretIndex()) << "the caret moved with E";
    EXPECT_EQ((std::vector<std::string>{"A", "D", "E"}), Rows());
    EXPECT_FALSE(SwitchAt(0)->IsEnabled(false)) << "A has no children left";
    EXPECT_EQ(std::vector<std::string>{"tree:NID_SELECTION_CHANGE"}, log.Take());

    // Hidden records go with their subtree: the content is the rows shown.
    tree->SetItemChecked(1, false);
    tree->UpdateSubtreeVisibility(1);
    EXPECT_EQ(2 * tree->GetItemHeight(), tree->GetContentHeight());
    EXPECT_EQ(1, tree->RemoveItem(1));
    EXPECT_EQ((std::vector<std::string>{"A"}), Rows());
    EXPECT_EQ(1 * tree->GetItemHeight(), tree->GetContentHeight());
    EXPECT_EQ(E_INVALIDARG, tree->RemoveItem(1));
}

TEST_F(TreeViewTest, ErasingARecordErasesItsSubtree)
{
    BuildABCD();
    tree->GetTreeItem(1).checked = true;
    tree->GetTreeItem(2).checked = true;
    tree->RecountChecked();
    EXPECT_EQ(S_OK, tree->EraseItemRecord(1));
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Texts());
    EXPECT_EQ((std::vector<int32_t>{-1, -1}), Parents());
    EXPECT_EQ(0, tree->GetCheckedCount());
    EXPECT_EQ(E_INVALIDARG, tree->EraseItemRecord(2));
}

TEST_F(TreeViewTest, InsertionKeepsEveryParentOnItsRecord)
{
    BuildABCD();
    // Before C: a sibling of C under B.
    ASSERT_EQ(2, tree->InsertItem(2, Text("X")));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "X", "C", "D"}), Texts());
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 1, 1, -1}), Parents());
    EXPECT_EQ(3u, tree->GetDescendantCount(0));
    EXPECT_EQ((std::vector<std::string>{"A", "X", "D"}), Rows()) << "shown until the owner updates A's subtree";
    tree->UpdateSubtreeVisibility(0);
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Rows());
    // At the front and at the end: top-level items, and every parent moves with its record.
    ASSERT_EQ(0, tree->InsertItem(0, Text("Y")));
    ASSERT_EQ(6, tree->InsertItem(6, Text("Z")));
    EXPECT_EQ((std::vector<std::string>{"Y", "A", "B", "X", "C", "D", "Z"}), Texts());
    EXPECT_EQ((std::vector<int32_t>{-1, -1, 1, 2, 2, -1, -1}), Parents());
    EXPECT_EQ(2u, tree->GetItemDepth(4));
    EXPECT_TRUE(tree->IsItemAncestor(1, 4));
}

TEST_F(TreeViewTest, SortingIsNotImplementedAndSwappingMovesWholeRecords)
{
    AddNodes({{"b", -1}, {"a", 0}, {"c", -1}});
    EXPECT_EQ(E_NOTIMPL, tree->SortItems());
    EXPECT_EQ(E_NOTIMPL, tree->SortItemRange(0, 3));
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), Texts());
    EXPECT_EQ((std::vector<int32_t>{-1, 0, -1}), Parents());

    EXPECT_EQ(S_OK, tree->SwapItems(1, 2));
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), Texts());
    EXPECT_EQ((std::vector<int32_t>{-1, -1, 0}), Parents()) << "each record takes its parent along";
    EXPECT_EQ(E_INVALIDARG, tree->SwapItems(0, 3));
}

TEST_F(TreeViewTest, SetItemParentMovesTheSubtreeUnderItsNewParent)
{
    AddNodes({{"A", -1}, {"B", 0}, {"C", 1}, {"D", -1}, {"E", -1}});
    // B and its child C go to the end of the top level.
    EXPECT_EQ(3, tree->SetItemParent(1, -5));
    EXPECT_EQ((std::vector<std::string>{"A", "D", "E", "B", "C"}), Texts());
    EXPECT_EQ((std::vector<int32_t>{-1, -1, -1, -1, 3}), Parents());
    EXPECT_EQ((std::vector<std::string>{"A", "D", "E", "B"}), Rows()) << "B is shown, C still under the collapsed B";

    // E goes under B, behind C; B is expanded on the way.
    EXPECT_EQ(4, tree->SetItemParent(2, 3));
    EXPECT_EQ((std::vector<std::string>{"A", "D", "B", "C", "E"}), Texts());
    EXPECT_EQ((std::vector<int32_t>{-1, -1, -1, 2, 2}), Parents());
    EXPECT_TRUE(tree->IsItemChecked(2));
    EXPECT_EQ((std::vector<std::string>{"A", "D", "B", "C", "E"}), Rows());
    EXPECT_EQ((std::vector<std::string>{"tree:NID_SELECTION_CHANGE", "tree:NID_ITEM_CHECK_CHANGE 2 1"}), log.Take());

    // D goes under the collapsed A, which expands.
    EXPECT_EQ(1, tree->SetItemParent(1, 0));
    EXPECT_EQ((std::vector<int32_t>{-1, 0, -1, 2, 2}), Parents());
    EXPECT_EQ((std::vector<std::string>{"A", "D", "B", "C", "E"}), Rows());
    EXPECT_EQ(16, tree->GetItemControlAt(1)->GetRect().x - tree->GetItemControlAt(0)->GetRect().x);
    log.Take();

    // Refused: item 0, the item's own parent, a parent inside its subtree, a parent past the count.
    const std::vector<int32_t> before = Parents();
    EXPECT_EQ(0, tree->SetItemParent(0, 2));
    EXPECT_EQ(3, tree->SetItemParent(3, 2));
    EXPECT_EQ(2, tree->SetItemParent(2, 3));
    EXPECT_EQ(2, tree->SetItemParent(2, 5));
    EXPECT_EQ(5, tree->SetItemParent(5, 0));
    EXPECT_EQ(before, Parents());
    EXPECT_EQ(std::vector<std::string>{}, log.Take());
}

TEST_F(TreeViewTest, BrokenParentLinksCountAsTopLevelAndEveryWalkEnds)
{
    AddNodes({{"A", -1}, {"B", 0}, {"C", 1}});
    tree->ExpandItem(0);
    // A cycle through a forward link, and a link to itself.
    tree->GetTreeItem(0).parent = 2;
    tree->GetTreeItem(1).parent = 1;
    EXPECT_EQ(0u, tree->GetItemDepth(1));
    EXPECT_EQ(1u, tree->GetItemDepth(2));
    EXPECT_FALSE(tree->IsItemAncestor(2, 0));
    EXPECT_EQ(1u, tree->GetDescendantCount(1));
    tree->UpdateSubtreeVisibility(1);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Rows());
    EXPECT_EQ(1, tree->RemoveItem(1));
    EXPECT_EQ((std::vector<std::string>{"A"}), Texts());
}

TEST_F(TreeViewTest, WithoutAutomaticCheckingAClickIsOnlyReportedAndSwitchingBackRewiresTheTree)
{
    BuildABCD();
    tree->SetAutoCheck(false);
    ClickSwitchOf(0);
    EXPECT_FALSE(tree->IsItemChecked(0));
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Rows());
    EXPECT_EQ((std::vector<std::string>{"tree:NID_SELECTION_CHANGE", "tree:NID_ITEM_CHECKBOX_CLICKED 0 0"}),
              log.Take());

    tree->SetAutoCheck(true);
    ClickSwitchOf(0);
    EXPECT_TRUE(tree->IsItemChecked(0));
    EXPECT_EQ(1, tree->GetCheckedCount());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "D"}), Rows()) << "the tree's own handler ran";
    EXPECT_EQ(std::vector<std::string>{"tree:NID_ITEM_CHECK_CHANGE 0 1"}, log.Take()) << "reported once";
}

TEST_F(TreeViewTest, EachIdleTickGivesBackOneIdleRequest)
{
    const RCPtr<TreeIdleCounter> counter = harness.Find<TreeIdleCounter>(u"counter");
    ASSERT_TRUE(counter);
    counter->RequestIdle();
    counter->RequestIdle();
    for (int pass = 0; pass < 4; ++pass)
        harness.IdlePass();
    EXPECT_EQ(2, counter->ticks);
    EXPECT_EQ(S_FALSE, counter->ReleaseIdle()) << "no request is left";
}

// Listeners that change the list, moves and idle-driven scrolls -------------------------------------------

// A selection listener that changes the list while a subtree goes must not make the tree remove another item.
TEST_F(TreeViewTest, RemoveItemRemovesTheItemAskedForWhenAListenerInsertsMeanwhile)
{
    AddNodes({{"A", -1}, {"B", 0}, {"C", -1}, {"D", 2}});
    tree->SetItemChecked(2, true);
    tree->UpdateSubtreeVisibility(2);
    tree->SelectItem(3, 3, true); // D, C's child
    bool inserted = false;
    const RCPtr<test::RecordingClient> changer = log.Listen(RCPtr<LControl>(tree.Get()), {u"NID_SELECTION_CHANGE"});
    changer->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        if (!std::exchange(inserted, true))
            tree->InsertItem(0, Text("X"));
    };
    log.Take();
    tree->RemoveItem(2); // C with D
    EXPECT_EQ((std::vector<std::string>{"X", "A", "B"}), Texts()) << "C and D go; A and B stay";
}

// One removal, one report: a subtree with several selected records still goes in one step.
TEST_F(TreeViewTest, RemovingASelectedSubtreeReportsTheSelectionOnce)
{
    AddNodes({{"A", -1}, {"B", 0}, {"C", 0}, {"D", -1}});
    tree->SetItemChecked(0, true);
    tree->UpdateSubtreeVisibility(0);
    tree->SelectItem(0, 0, true);
    tree->SelectItem(1, 1, false);
    tree->SelectItem(2, 2, false);
    ASSERT_EQ(3, tree->GetSelectedCount());
    log.Take();
    EXPECT_EQ(1, tree->RemoveItem(0));
    EXPECT_EQ(std::vector<std::string>{"tree:NID_SELECTION_CHANGE"}, log.Take());
    EXPECT_EQ(0, tree->GetSelectedCount());
    EXPECT_EQ(-1, tree->GetCaretIndex()) << "no caret on D, which was never selected";
    EXPECT_EQ(-1, tree->GetAnchorIndex());
    EXPECT_EQ((std::vector<std::string>{"D"}), Rows());
    EXPECT_EQ(tree->GetItemHeight(), tree->GetContentHeight());
}

// A listener that empties the tree while a switch reports, and while ExpandItem or SetItemParent runs.
TEST_F(TreeViewTest, ListenersThatEmptyTheTreeDuringItsNotifications)
{
    for (const char16_t* id : {u"NID_SELECTION_CHANGE", u"NID_ITEM_CHECK_CHANGE"}) {
        BuildABCD();
        tree->SetItemChecked(0, true);
        tree->SetItemChecked(1, true);
        tree->UpdateSubtreeVisibility(0);
        tree->SelectItem(2, 2, true);
        const RCPtr<test::RecordingClient> emptier = log.Listen(RCPtr<LControl>(tree.Get()), {id});
        emptier->action = [&](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                              const RCPtr<LNotification>&) {
            self.UnregisterAll();
            tree->RemoveAllItems();
        };
        ClickSwitchOf(0); // collapsing A hides the selected C
        EXPECT_EQ(0u, tree->GetItemCount());
        EXPECT_EQ(0, tree->GetCheckedCount());
        EXPECT_EQ(0, tree->GetContentHeight());
        emptier->UnregisterAll();
    }
    AddNodes({{"A", -1}, {"B", -1}});
    const RCPtr<test::RecordingClient> emptier = log.Listen(RCPtr<LControl>(tree.Get()), {u"NID_ITEM_CHECK_CHANGE"});
    emptier->action = [&](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                          const RCPtr<LNotification>&) {
        self.UnregisterAll();
        tree->RemoveAllItems();
    };
    const int32_t moved = tree->SetItemParent(1, 0);
    EXPECT_EQ(0u, tree->GetItemCount());
    EXPECT_EQ(-1, moved) << "no index the tree no longer has";
}

// Items without data look alike to the tree: after a listener refilled the list, the switch's row showing
// another item is what tells that the switched item is gone.
TEST_F(TreeViewTest, ASwitchWhoseRowShowsAnotherItemAfterTheSelectionReportsNothing)
{
    for (uint32_t i = 0; i < 2; ++i)
        ASSERT_EQ(int32_t(i), tree->InsertItem(i, RCPtr<LRefCountedObject>()));
    tree->GetTreeItem(1).parent = 0;
    tree->UpdateSubtreeVisibility(0);
    const RCPtr<test::RecordingClient> refiller = log.Listen(RCPtr<LControl>(tree.Get()), {u"NID_SELECTION_CHANGE"});
    refiller->action = [&](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>&) {
        self.UnregisterAll();
        tree->RemoveAllItems();
        for (uint32_t i = 0; i < 2; ++i)
            tree->InsertItem(i, RCPtr<LRefCountedObject>());
        tree->SetItemHidden(0, true);
    };
    log.Take();
    ClickSwitchOf(0);
    for (const std::string& entry : log.Take())
        EXPECT_EQ(std::string::npos, entry.find("NID_ITEM_CHECK_CHANGE")) << entry;
}

// Hiding several selected records at once is one change of the selection, reported once.
TEST_F(TreeViewTest, CollapsingHidesSelectedDescendantsWithOneSelectionReport)
{
    for (const bool withItem : {false, true}) {
        SCOPED_TRACE(withItem ? "A, B and C selected" : "B and C selected");
        tree->RemoveAllItems();
        BuildABCD();
        tree->ExpandItem(0);
        tree->ExpandItem(1);
        tree->SelectItem(withItem ? 0 : 1, 2, true);
        log.Take();
        ClickSwitchOf(0);
        EXPECT_EQ((std::vector<std::string>{"tree:NID_SELECTION_CHANGE", "tree:NID_ITEM_CHECK_CHANGE 0 0"}),
                  log.Take());
        EXPECT_EQ(1, tree->GetSelectedCount());
        EXPECT_TRUE(tree->IsItemSelected(0));
        EXPECT_EQ((std::vector<std::string>{"A", "D"}), Rows());
        EXPECT_EQ(2 * tree->GetItemHeight(), tree->GetContentHeight());
    }
    // The owner's own collapse.
    tree->ExpandItem(0);
    tree->SelectItem(1, 2, true);
    log.Take();
    tree->SetItemChecked(0, false);
    tree->UpdateSubtreeVisibility(0);
    EXPECT_EQ(std::vector<std::string>{"tree:NID_SELECTION_CHANGE"}, log.Take());
    EXPECT_EQ(0, tree->GetSelectedCount());
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Rows());
    EXPECT_EQ(2 * tree->GetItemHeight(), tree->GetContentHeight());
}

// Moving subtrees keeps pre-order, valid parents, and the hidden count the content height is made from.
TEST_F(TreeViewTest, SetItemParentKeepsParentsAndHiddenCount)
{
    BuildABCD();
    EXPECT_EQ(2, tree->SetItemParent(1, 3)); // B (with C) under D
    EXPECT_EQ((std::vector<std::string>{"A", "D", "B", "C"}), Texts());
    EXPECT_EQ((std::vector<int32_t>{-1, -1, 1, 2}), Parents());
    EXPECT_EQ((std::vector<std::string>{"A", "D", "B"}), Rows());
    EXPECT_EQ(3 * tree->GetItemHeight(), tree->GetContentHeight());
    EXPECT_EQ(1, tree->SetItemParent(1, 0)); // D (with B, C) under A
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 1, 2}), Parents());
    EXPECT_EQ((std::vector<std::string>{"A", "D", "B"}), Rows());
    EXPECT_EQ(3 * tree->GetItemHeight(), tree->GetContentHeight());
    EXPECT_EQ(3, tree->SetItemParent(3, -1)); // C to the top level, at the end
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 1, -1}), Parents());
    EXPECT_EQ((std::vector<std::string>{"A", "D", "B", "C"}), Rows());
    EXPECT_EQ(4 * tree->GetItemHeight(), tree->GetContentHeight());
}

// The tree ends an idle-driven scroll after one tick; the scroll's own request and state must end with it, or a
// later stop gives back a request someone else holds and a later scroll never ticks.
TEST_F(TreeViewTest, EndingAKineticScrollKeepsTheIdleCountHonest)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(i, tree->InsertItem(uint32_t(i), Text("row")));
    const RCPtr<LControl> self(tree.Get());
    ASSERT_EQ(S_OK, tree->StartKineticScroll(1, 200.0, 1000.0, 0.0, RCPtr<LControl>()));
    ASSERT_EQ(1, tree->GetIdleRequests());
    harness.AdvanceClock(16);
    harness.IdlePass();
    harness.AdvanceClock(16);
    harness.IdlePass();
    EXPECT_EQ(0, tree->GetIdleRequests()) << "the scroll ended after one tick";

    // A new scroll (the next drag held at an edge) ticks again.
    ASSERT_EQ(S_OK, tree->StartKineticScroll(1, 200.0, 1000.0, 0.0, RCPtr<LControl>()));
    EXPECT_EQ(1, tree->GetIdleRequests()) << "a scroll that never ticks";
    harness.IdlePass();

    // Another holder's request (the close queue's, say) survives a stop of the scroll that already ended.
    tree->RequestIdle();
    tree->StopKineticScroll(1);
    EXPECT_EQ(1, tree->GetIdleRequests()) << "the stop gave back a request the scroll no longer held";
    tree->ReleaseIdle();
}

// Skins with missing parts: rows without a switch, and rows of a plain list class.
TEST(TreeViewSkinTest, RowsWithoutSwitchesOrOfAnotherClassStillWork)
{
    for (const char* rowClass : {"Framework.TreeViewItem", "Framework.ListBoxItem"}) {
        SCOPED_TRACE(rowClass);
        UIHarness harness;
        Testing::RegisterStandInControls(harness);
        const std::string row = std::string(R"(<SubControl Name="templateItem" Class=")") + rowClass +
                                R"(" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="1" TextOverflowYType="Expand" FontName="Arial" FontSize="9" FontStyle="0"><Skin Name="Look" LookList=")" +
                                Testing::ButtonLookList + R"(" /></SubControl>)";
        Testing::AddControlsSkin(
            harness,
            R"(<SubControl Name="tree" Class="Framework.TreeView" XPositionToControl="Client" XPositionAbs="10" YPositionToControl="Client" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="200" YSizeToControl="Self" YSizeAbs="120" TabStop="1"><Skin Name="Look" LookList="Harness.Framed" />)" +
                row + "</SubControl>");
        Testing::AddStandInControls(harness);
        harness.Build(u"controls");
        const RCPtr<LTreeView> tree = harness.Find<LTreeView>(u"tree");
        ASSERT_TRUE(tree);
        for (const char* text : {"A", "B", "C"})
            tree->InsertItem(tree->GetItemCount(),
                             RCPtr<LRefCountedObject>(LListBox::TextItem::Create(String(text)).Get()));
        tree->GetTreeItem(1).parent = 0;
        tree->GetTreeItem(2).parent = 1;
        tree->UpdateSubtreeVisibility(0);
        EXPECT_EQ(1 * tree->GetItemHeight(), tree->GetContentHeight());
        tree->ExpandItem(0);
        tree->ExpandItem(1);
        EXPECT_EQ(3 * tree->GetItemHeight(), tree->GetContentHeight());
        harness.Click(UIHarness::CenterOf(RCPtr<LControl>(tree->GetItemControl(0).Get())));
        EXPECT_EQ(1, tree->RemoveItem(1));
        EXPECT_EQ(1u, tree->GetItemCount());
    }
}

// A listener that collapses the item again while ExpandItem reports keeps the last word.
TEST_F(TreeViewTest, ExpandItemLeavesAListenersCollapseStanding)
{
    BuildABCD();
    const RCPtr<test::RecordingClient> veto = log.Listen(RCPtr<LControl>(tree.Get()), {u"NID_ITEM_CHECK_CHANGE"});
    veto->action = [&](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                       const RCPtr<LNotification>&) {
        self.UnregisterAll();
        tree->SetItemChecked(0, false);
        tree->UpdateSubtreeVisibility(0);
    };
    tree->ExpandItem(0);
    EXPECT_FALSE(tree->IsItemChecked(0));
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Rows());
}

} // namespace
} // namespace VQ
