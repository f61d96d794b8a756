// The tree view: parent links beside the checked records, subtrees hidden below collapsed items, and
// the switches' handlers.
#include "vqframework/controls/TreeView.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/TreeViewItem.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace VQ {

LTreeView::LTreeView(const RCPtr<LControl>& parent, const String& name) : LCheckedListBox(parent, name) {}

LTreeView::~LTreeView() = default;

VQRESULT LTreeView::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.TreeView"), &LControl::Create<LTreeView>);
}

// Overrides ---------------------------------------------------------------------------------------------------

VQRESULT LTreeView::Initialize()
{
    m_treeHandlers.Enable();
    return LCheckedListBox::Initialize();
}

void LTreeView::OnIdle()
{
    LCheckedListBox::OnIdle();
    // A scroll ends through its own stop, which gives back the request it holds and lets a later
    // scroll start again; a bare release would leave it active and owning a request someone else holds.
    const bool stoppedX = StopKineticScroll(0) == S_OK;
    const bool stoppedY = StopKineticScroll(1) == S_OK;
    if (!stoppedX && !stoppedY)
        ReleaseIdle();
}

void LTreeView::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    m_treeHandlers.Receive(sender, notification);
}

VQRESULT LTreeView::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_treeHandlers.Unregister(distributor, id);
}

uint32_t LTreeView::GetItemCount()
{
    return m_treeItems.GetCount();
}

int32_t LTreeView::RemoveItem(uint32_t index)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    // From the last record back, each descendant is a leaf when it goes, so the list box accounts for
    // exactly the one record it hands to EraseItemRecord. Each is deselected silently first: the list
    // box then sends nothing, so no listener changes the list under the removal, and the one report
    // comes at the end.
    bool deselected = false;
    const auto removeRecord = [&](uint32_t j) {
        if (IsItemSelected(j)) {
            DeselectWithoutNotifying(j);
            deselected = true;
        }
        return LCheckedListBox::RemoveItem(j);
    };
    int32_t result = 0;
    for (uint32_t j = GetItemCount(); j-- > index + 1 && result >= 0;)
        if (IsItemAncestor(index, j))
            result = removeRecord(j);
    const int32_t parent = ParentOf(index);
    if (result >= 0)
        result = removeRecord(index);
    // The list box binds the rows from the removed one on: a parent left without children above it
    // must show its switch disabled.
    if (result >= 0 && parent >= 0) {
        int32_t controlIndex = -1;
        BindItemControl(uint32_t(parent), controlIndex);
    }
    if (deselected)
        NotifySelectionChange();
    return result;
}

VQRESULT LTreeView::SortItems()
{
    return E_NOTIMPL;
}

VQRESULT LTreeView::SortItemRange(uint32_t, uint32_t)
{
    return E_NOTIMPL;
}

VQRESULT LTreeView::BindItemControl(uint32_t item, int32_t& controlIndex)
{
    const Platform::ScopedValue binding(m_updating, true);
    const VQRESULT result = LCheckedListBox::BindItemControl(item, controlIndex);
    if (result < 0 || controlIndex < 0)
        return result;
    if (const RCPtr<LTreeViewItem> row = GetItemControlAt(uint32_t(controlIndex))) {
        const bool isItem = item < GetItemCount();
        // A leaf's switch stays in sight, so that the rows line up, but cannot be switched.
        // Whether the item has descendants at all, without counting them: every row is bound on each
        // scroll step.
        const bool hasChildren =
            isItem && item + 1 < GetItemCount() && GetItemDepth(item + 1) > GetItemDepth(item);
        if (const RCPtr<LButton> box = row->GetCheckBox())
            box->SetEnabled(hasChildren);
        row->SetIndentLevel(isItem ? GetItemDepth(item) : 0);
    }
    return result;
}

VQRESULT LTreeView::SwapItems(uint32_t a, uint32_t b)
{
    const uint32_t count = GetItemCount();
    if (a >= count || b >= count)
        return E_INVALIDARG;
    std::swap(m_treeItems.GetAt(a), m_treeItems.GetAt(b));
    return S_OK;
}

TreeViewItemRecord& LTreeView::GetItem(uint32_t index)
{
    return GetTreeItem(index);
}

VQRESULT LTreeView::InsertItemRecord(uint32_t index)
{
    const uint32_t count = GetItemCount();
    if (index > count)
        return E_INVALIDARG;
    // A top-level record inside a subtree would cut the subtree in two.
    TreeViewItemRecord record;
    record.parent = index < count ? ParentOf(index) : -1;
    if (m_treeItems.InsertAt(index, record) < 0)
        return E_INVALIDARG;
    // The new record's own parent lies before it and keeps its index.
    for (uint32_t i = 0; i <= count; ++i)
        if (int32_t& parent = m_treeItems.GetAt(i).parent; parent >= int32_t(index) && i != index)
            ++parent;
    return S_OK;
}

VQRESULT LTreeView::EraseItemRecord(uint32_t index)
{
    const uint32_t count = GetItemCount();
    if (index >= count)
        return E_INVALIDARG;
    // Parents come before their children: one pass finds the subtree and where every other record lands.
    std::vector<bool> erased(count, false);
    std::vector<int32_t> newIndex(count, -1);
    erased[index] = true;
    int32_t kept = int32_t(index);
    for (uint32_t j = 0; j < count; ++j) {
        if (j > index) {
            const int32_t parent = ParentOf(j);
            erased[j] = parent >= 0 && erased[uint32_t(parent)];
        }
        if (!erased[j])
            newIndex[j] = j < index ? int32_t(j) : kept++;
    }
    std::vector<int32_t> newParent(count, -1);
    for (uint32_t j = index + 1; j < count; ++j)
        if (const int32_t parent = ParentOf(j); !erased[j] && parent >= 0)
            newParent[j] = newIndex[uint32_t(parent)];
    for (uint32_t j = count; j-- > index;) {
        if (!erased[j])
            continue;
        if (m_treeItems.GetAt(j).checked)
            --m_checkedCount;
        m_treeItems.Remove(j, 1);
    }
    for (uint32_t j = index + 1; j < count; ++j)
        if (!erased[j])
            m_treeItems.GetAt(uint32_t(newIndex[j])).parent = newParent[j];
    return S_OK;
}

TreeViewItemRecord& LTreeView::GetCheckedItem(uint32_t index)
{
    return GetTreeItem(index);
}

// Added virtual operations ---------------------------------------------------------------------------------

int32_t LTreeView::SetItemParent(uint32_t item, int32_t parent)
{
    const uint32_t count = GetItemCount();
    if (item >= count || item == 0 || int64_t(item) == parent)
        return int32_t(item);
    parent = std::max(parent, -1);
    if (parent >= int32_t(count) || ParentOf(item) == parent ||
        (parent >= 0 && IsItemAncestor(item, uint32_t(parent))))
        return int32_t(item);
    const RCPtr<LControl> self(this);
    const RCPtr<LRefCountedObject> data = m_treeItems.GetAt(item).data;

    // The item's subtree moves as one block behind the last record of the parent's subtree, or to the
    // end of the list: the records stay in pre-order.
    const uint32_t size = 1 + GetDescendantCount(item);
    std::vector<uint32_t> order;
    order.reserve(count);
    for (uint32_t j = 0; j < count; ++j)
        if (j < item || j >= item + size)
            order.push_back(j);
    size_t at = order.size();
    if (parent >= 0) {
        const uint32_t last = uint32_t(parent) + GetDescendantCount(uint32_t(parent));
        at = size_t(std::upper_bound(order.begin(), order.end(), last) - order.begin());
    }
    std::vector<uint32_t> block(size);
    for (uint32_t k = 0; k < size; ++k)
        block[k] = item + k;
    order.insert(order.begin() + std::ptrdiff_t(at), block.begin(), block.end());

    std::vector<int32_t> newIndex(count);
    for (uint32_t k = 0; k < count; ++k)
        newIndex[order[k]] = int32_t(k);
    std::vector<TreeViewItemRecord> moved;
    moved.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t former = order[k];
        const int32_t formerParent = former == item ? parent : ParentOf(former);
        moved.push_back(m_treeItems.GetAt(former));
        moved.back().parent = formerParent >= 0 ? newIndex[uint32_t(formerParent)] : -1;
    }
    for (uint32_t k = 0; k < count; ++k)
        m_treeItems.GetAt(k) = std::move(moved[k]);
    // The keys act from the same items as before.
    for (int32_t* current : {&m_anchorIndex, &m_caretIndex})
        if (*current >= 0 && uint32_t(*current) < count)
            *current = newIndex[uint32_t(*current)];

    // The rows show the records in their new places before the parent's switch is used.
    BindItemControlsFrom(uint32_t(std::max(m_firstShownIndex, 0)));
    const int32_t newItem = newIndex[item];
    // Expanding and hiding notify: a listener may have emptied or refilled the list.
    const auto stillThere = [&] {
        return uint32_t(newItem) < GetItemCount() && GetTreeItem(uint32_t(newItem)).data == data;
    };
    if (parent >= 0) {
        const uint32_t newParent = uint32_t(newIndex[uint32_t(parent)]);
        ExpandItem(newParent);
        if (!stillThere())
            return -1;
        UpdateSubtreeVisibility(newParent);
    } else {
        SetItemHidden(uint32_t(newItem), false);
        UpdateSubtreeVisibility(uint32_t(newItem));
    }
    if (!stillThere())
        return -1;
    BindItemControlsFrom(uint32_t(std::max(m_firstShownIndex, 0)));
    UpdateClientExtent();
    return newItem;
}

int32_t LTreeView::GetItemParent(uint32_t index)
{
    return index < GetItemCount() ? m_treeItems.GetAt(index).parent : -1;
}

uint32_t LTreeView::GetItemDepth(uint32_t index)
{
    if (index >= GetItemCount())
        return 0;
    uint32_t depth = 0;
    for (int32_t parent = ParentOf(index); parent >= 0; parent = ParentOf(uint32_t(parent)))
        ++depth;
    return depth;
}

uint32_t LTreeView::GetDescendantCount(uint32_t index)
{
    const uint32_t count = GetItemCount();
    if (index >= count)
        return 0;
    const uint32_t depth = GetItemDepth(index);
    uint32_t descendants = 0;
    while (index + 1 + descendants < count && GetItemDepth(index + 1 + descendants) > depth)
        ++descendants;
    return descendants;
}

TreeViewItemRecord& LTreeView::GetTreeItem(uint32_t index)
{
    if (index < GetItemCount())
        return m_treeItems.GetAt(index);
    // What a caller writes here is never read back as an item.
    m_outOfRangeTreeRecord = TreeViewItemRecord();
    return m_outOfRangeTreeRecord;
}

void LTreeView::UpdateSubtreeVisibility(uint32_t index)
{
    const RCPtr<LControl> self(this);
    if (ApplySubtreeVisibility(index))
        NotifySelectionChange();
}

bool LTreeView::ApplySubtreeVisibility(uint32_t index)
{
    // Flags first, sending nothing, then the rows once: a subtree of k records costs one binding of
    // the rows, and hiding k selected records one report, not k.
    bool changed = false;
    bool deselected = false;
    for (uint32_t j = index + 1; j < GetItemCount() && IsItemAncestor(index, j); ++j) {
        const bool hidden = !AncestorsExpanded(j);
        if (StoreItemHidden(j, hidden) != S_OK)
            continue;
        changed = true;
        if (hidden && IsItemSelected(j)) {
            DeselectWithoutNotifying(j);
            deselected = true;
        }
    }
    if (changed)
        UpdateRowsForHiddenItems();
    // Owners call this after writing parents through the records: the rows show the new links even
    // when no item was hidden or shown.
    if (index < GetItemCount())
        BindItemControlsFrom(index);
    return deselected;
}

// Tree ---------------------------------------------------------------------------------------------------------

bool LTreeView::IsItemAncestor(uint32_t ancestor, uint32_t item)
{
    const uint32_t count = GetItemCount();
    if (ancestor >= count || item >= count)
        return false;
    // Parents lie before their children: the walk can stop once it passed the ancestor.
    for (int32_t parent = ParentOf(item); parent >= int32_t(ancestor); parent = ParentOf(uint32_t(parent)))
        if (parent == int32_t(ancestor))
            return true;
    return false;
}

void LTreeView::ExpandItem(uint32_t index)
{
    if (index >= GetItemCount())
        return;
    const RCPtr<LControl> self(this);
    if (m_autoCheck && !m_updating) {
        const int32_t position = GetControlIndexOfItem(index);
        const RCPtr<LTreeViewItem> row = position >= 0 ? GetItemControlAt(uint32_t(position)) : RCPtr<LTreeViewItem>();
        // The switch's handler does the rest, as for a user's click, and a listener's answer to its
        // notification stands. A switch already on would run no handler.
        if (const RCPtr<LButton> box = row ? row->GetCheckBox() : RCPtr<LButton>(); box && box->GetValue() < 1.0) {
            box->SetValue(1.0);
            return;
        }
    }
    SetItemChecked(index, true);
    UpdateSubtreeVisibility(index);
}

RCPtr<LTreeViewItem> LTreeView::GetItemControlAt(uint32_t position)
{
    const RCPtr<LListBoxItem> row = GetItemControl(position);
    return RCPtr<LTreeViewItem>(row ? dynamic_cast<LTreeViewItem*>(row.Get()) : nullptr);
}

// The switches -------------------------------------------------------------------------------------------------

void LTreeView::WireCheckBox(const RCPtr<LButton>& box)
{
    box->SetIgnoresPointer(m_checkBoxesDisplayOnly);
    box->SetAutoValueSet(m_autoCheck);
    if (!m_treeHandlers.IsEnabled())
        return;
    const RCPtr<LNotificationDistributor> sender(box.Get());
    if (m_autoCheck) {
        if (!m_treeHandlers.HasHandler(sender, LNotification::InternID(ValueChangeName)))
            m_treeHandlers->RegisterHandler(&LTreeView::OnSwitchValueChange, sender, ValueChangeName, 0);
    } else if (!m_treeHandlers.HasHandler(sender, LNotification::InternID(LeftClickName))) {
        m_treeHandlers->RegisterHandler(&LTreeView::OnSwitchClick, sender, LeftClickName, 0);
    }
}

VQRESULT LTreeView::OnSwitchNotification(const RCPtr<LNotificationDistributor>& sender, const char16_t* sendId)
{
    if (m_updating)
        return S_OK;
    const RCPtr<LControl> self(this);
    RCPtr<LButton> button;
    const int32_t item = ItemOfCheckBox(sender, button);
    if (item < 0 || !button)
        return S_OK;
    const double value = button->GetValue();
    const RCPtr<LRefCountedObject> data = GetTreeItem(uint32_t(item)).data;
    // Either way the count moves only when the state flips, so it never drifts from the records.
    StoreChecked(GetTreeItem(uint32_t(item)), value >= 0.5);
    const bool deselected = ApplySubtreeVisibility(uint32_t(item));
    BindItemControlsFrom(uint32_t(item));
    UpdateClientExtent();
    // One report for the records a collapse deselected and the item selected alone; SelectItem sends
    // it unless the item already was the one selected.
    const bool selectionStays = IsItemSelected(uint32_t(item)) && GetSelectedCount() == 1;
    SelectItem(item, item, true);
    if (deselected && selectionStays)
        NotifySelectionChange();
    // A listener may have emptied or refilled the list: the index would name another item, or the
    // switch's row another record.
    if (uint32_t(item) >= GetItemCount() || GetTreeItem(uint32_t(item)).data != data ||
        GetItemIndexOfControl(button->GetParent()) != item)
        return S_OK;
    Send(LNotification::Create(sendId, LIndexedDataWithValueParam::Create(RCPtr<LRefCountedObject>(), item, value)));
    return S_OK;
}

VQRESULT LTreeView::OnSwitchValueChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    return OnSwitchNotification(sender, ItemCheckChangeName);
}

VQRESULT LTreeView::OnSwitchClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    return OnSwitchNotification(sender, ItemCheckBoxClickedName);
}

// Links --------------------------------------------------------------------------------------------------------

int32_t LTreeView::ParentOf(uint32_t index)
{
    const int32_t parent = index < GetItemCount() ? m_treeItems.GetAt(index).parent : -1;
    return parent >= 0 && uint32_t(parent) < index ? parent : -1;
}

bool LTreeView::AncestorsExpanded(uint32_t index)
{
    for (int32_t parent = ParentOf(index); parent >= 0; parent = ParentOf(uint32_t(parent)))
        if (!m_treeItems.GetAt(uint32_t(parent)).checked)
            return false;
    return true;
}

} // namespace VQ
