// A tree shown as a list: a checked list box whose records also name their parent record, whose
// check state means expanded, and which hides every item below a collapsed one. The records stay in
// pre-order (each item's descendants follow it directly), so expanding and collapsing only changes
// hidden flags and never moves a record.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/controls/CheckedListBox.h"

#include <cstdint>

namespace VQ {

class LTreeViewItem;

struct TreeViewItemRecord : CheckedListBoxItemRecord {
    // Index of an earlier record, or -1 for a top-level item.
    int32_t parent = -1;
};

class LTreeView : public LCheckedListBox {
public:
    LTreeView(const RCPtr<LControl>& parent, const String& name);
    ~LTreeView() override;

    // Registers "Framework.TreeView"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Overrides -----------------------------------------------------------------------------------------

    // The tree's own table first, so that the rows made while the list initializes report to it.
    VQRESULT Initialize() override;
    // Scrolling driven by idle ticks ends after one, through its own stop; a tick without such a scroll
    // gives back one idle request.
    void OnIdle() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    uint32_t GetItemCount() override;
    // Removes the item with its whole subtree, the deepest records first, so that the list's counts of
    // hidden and selected items and its caret follow every record that goes; one selection report at
    // the end when any of them was selected.
    int32_t RemoveItem(uint32_t index) override;
    // E_NOTIMPL: an order by text would tear subtrees apart.
    VQRESULT SortItems() override;
    VQRESULT SortItemRange(uint32_t start, uint32_t count) override;
    // Also enables the switch only for items with children, and indents the row by the item's depth.
    VQRESULT BindItemControl(uint32_t item, int32_t& controlIndex) override;
    // Exchanges whole records, parent included; other records' parents are not renumbered.
    VQRESULT SwapItems(uint32_t a, uint32_t b) override;
    TreeViewItemRecord& GetItem(uint32_t index) override;
    // The new record is the previous sibling of the record it is inserted before (top level at the
    // end), and every parent index at or after it moves down with its record. It is shown: under a
    // collapsed item the owner hides it with UpdateSubtreeVisibility, as after every change of links.
    VQRESULT InsertItemRecord(uint32_t index) override;
    // Erases the record with its subtree and renumbers the parents of the records after it; a checked
    // record erased lowers the checked count. E_INVALIDARG past the count. Records only: RemoveItem
    // also keeps the list box's counts of hidden and selected items.
    VQRESULT EraseItemRecord(uint32_t index) override;
    TreeViewItemRecord& GetCheckedItem(uint32_t index) override;

    // Added virtual operations, in slot order ------------------------------------------------------------

    // Moves the item with its subtree to the end of the new parent's children (a negative parent: the
    // end of the list) and expands the parent; the item's new index, or -1 when a listener of the
    // notifications on the way changed the list so that the index no longer names the item. The index
    // unchanged for item 0, an index past the count, an unknown parent, the item's own parent or a
    // parent inside its subtree.
    virtual int32_t SetItemParent(uint32_t item, int32_t parent);
    // -1 past the count.
    virtual int32_t GetItemParent(uint32_t index);
    // The number of ancestors; 0 past the count.
    virtual uint32_t GetItemDepth(uint32_t index);
    // The records directly after the item that are deeper than it.
    virtual uint32_t GetDescendantCount(uint32_t index);
    // The record at an index below the count; past it, an empty record of the tree's own, emptied on
    // every such call.
    virtual TreeViewItemRecord& GetTreeItem(uint32_t index);
    // Hides each descendant of the item below a collapsed ancestor and shows the others, then binds
    // the rows once; one selection report when it hid a selected record.
    virtual void UpdateSubtreeVisibility(uint32_t index);

    // Tree -------------------------------------------------------------------------------------------------

    // Whether the first item is the parent or a further ancestor of the second; false past the count.
    bool IsItemAncestor(uint32_t ancestor, uint32_t item);
    // Through the item's switch when a row shows it, as a user's click (selection and notification);
    // silently otherwise.
    void ExpandItem(uint32_t index);
    // The row control at a position top to bottom; empty past the end or when it is no tree row.
    RCPtr<LTreeViewItem> GetItemControlAt(uint32_t position);

protected:
    void WireCheckBox(const RCPtr<LButton>& button) override;

    // Handlers of the switches: "NID_VALUE_CHANGE" while autoCheck is set, else "NID_LEFT_CLICK".
    VQRESULT OnSwitchValueChange(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    VQRESULT OnSwitchClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    LControlHandlers<LTreeView, LCheckedListBox, HandlerFalse::PassesOn> m_treeHandlers{this};
    Array<TreeViewItemRecord> m_treeItems;
    // Set while a row is bound: the value the tree puts into a switch is no user's click.
    bool m_updating = false;

private:
    // The record's parent when it names an earlier record, else -1: a link written wrongly through
    // GetTreeItem counts as top level, so every walk up the tree ends.
    int32_t ParentOf(uint32_t index);
    // Whether every ancestor of the item is expanded.
    bool AncestorsExpanded(uint32_t index);
    // UpdateSubtreeVisibility without its report: whether it deselected a record it hid.
    bool ApplySubtreeVisibility(uint32_t index);
    // The two handlers' shared steps: record, visibility, selection, notification.
    VQRESULT OnSwitchNotification(const RCPtr<LNotificationDistributor>& sender, const char16_t* sendId);

    TreeViewItemRecord m_outOfRangeTreeRecord;
};

} // namespace VQ
