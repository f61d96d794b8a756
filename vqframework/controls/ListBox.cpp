// The list box's item records: their count, order, fields and text, sorting and item loading.
#include "vqframework/controls/ListBox.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/ListBoxItemNumber.h"
#include "vqframework/notification/Notification.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace VQ {
namespace listbox_model {

// Lower case of one UTF-16 unit by a fixed table: Basic Latin, Latin-1, Latin Extended-A, Greek and
// Cyrillic, the scripts the editor's texts can hold. Units outside them compare as they are.
char16_t FoldCase(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 0x20);
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs upper/lower, upper at the even unit, except the stretch 0x139..0x148 and 0x179..0x17E
        // where the upper case sits at the odd unit; 0x130, 0x131, 0x138, 0x149 and 0x17F stand alone.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (c == 0x178)
            return 0xFF;
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool isUpper = oddUpper ? (c & 1) != 0 : (c & 1) == 0;
        return isUpper ? char16_t(c + 1) : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return char16_t(c + 0x20);
    if (c >= 0x410 && c <= 0x42F)
        return char16_t(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return char16_t(c + 0x50);
    return c;
}

// Applies a change to an item's record and shows the record in its control again; false out of range.
template <class Change>
bool ChangeItem(LListBox& list, uint32_t index, Change change)
{
    if (index >= list.GetItemCount())
        return false;
    change(list.GetItem(index));
    int32_t controlIndex = -1;
    list.BindItemControl(index, controlIndex);
    return true;
}

} // namespace listbox_model

using Platform::ScopedValue;
using listbox_model::ChangeItem;

LListBox::LListBox(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}

LListBox::~LListBox() = default;

VQRESULT LListBox::RegisterCreateFunctions(LControlFactory& factory)
{
    for (const char16_t* name : {u"Framework.ListBox", u"Framework.listboxNoScroll"})
        if (const VQRESULT result = factory.RegisterControlCreateFunction(String(name), &LControl::Create<LListBox>);
            Failed(result))
            return result;
    return S_OK;
}

int32_t LListBox::CompareTextNoCase(const String& a, const String& b)
{
    const char16_t* x = a.GetString();
    const char16_t* y = b.GetString();
    if (x == y)
        return 0;
    const int32_t lengthA = a.GetLength();
    const int32_t lengthB = b.GetLength();
    const int32_t common = std::min(lengthA, lengthB);
    for (int32_t i = 0; i < common; ++i) {
        const char16_t fx = listbox_model::FoldCase(x[i]);
        const char16_t fy = listbox_model::FoldCase(y[i]);
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

// Overrides ----------------------------------------------------------------------------------------------

void LListBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    m_handlers.Receive(sender, notification);
}

VQRESULT LListBox::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

// Added virtual operations ----------------------------------------------------------------------------------

uint32_t LListBox::GetItemCount()
{
    return m_items.GetCount();
}

int32_t LListBox::SetItemCount(uint32_t count)
{
    const uint32_t current = GetItemCount();
    if (count == current)
        return int32_t(count);
    const RCPtr<LControl> self(this);
    bool outer = false;
    {
        const ScopedValue bulk(m_bulkUpdate, true);
        outer = bulk.Saved();
        if (count > current) {
            for (uint32_t i = current; i < count; ++i)
                if (InsertItem(i, RCPtr<LRefCountedObject>()) < 0)
                    break;
        } else {
            while (GetItemCount() > count)
                if (RemoveItem(GetItemCount() - 1) < 0)
                    break;
        }
    }
    // Inside a load the loader finishes the sizes once, at its end.
    if (!outer) {
        UpdateClientExtent();
        RecomputeContentWidth();
        if (m_sizeToContent)
            SetHeightForContent(GetContentHeight());
    }
    const uint32_t reached = GetItemCount();
    return reached == count ? int32_t(count) : -int32_t(reached);
}

int32_t LListBox::RemoveItem(uint32_t index)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const int32_t width = MeasureItemWidth(index);
    // The selection change is sent only once the record is gone and the list is consistent again: a
    // listener may read, refill or empty the list.
    const bool wasSelected = IsItemSelected(index);
    if (wasSelected)
        DeselectWithoutNotifying(index);
    const bool wasHidden = GetItem(index).hidden;
    const VQRESULT erased = EraseItemRecord(index);
    if (erased < 0) {
        if (wasSelected)
            NotifySelectionChange();
        return erased;
    }
    if (wasHidden && m_hiddenCount > 0)
        --m_hiddenCount;
    const int32_t at = int32_t(index);
    const bool belowCaret = at < m_caretIndex;
    const bool belowAnchor = at < m_anchorIndex;
    if (belowCaret && belowAnchor) {
        --m_caretIndex;
        --m_anchorIndex;
    } else if (belowCaret || belowAnchor) {
        m_caretIndex = -1;
        m_anchorIndex = -1;
    }
    EnsureItemControls();
    BindItemControlsFrom(index);
    // The content height shrank by a row: the scroll range follows.
    UpdateClientExtent();
    if (width == m_contentWidth)
        RecomputeContentWidth();
    if (m_sizeToContent)
        SetHeightForContent(GetContentHeight());
    if (const uint32_t count = GetItemCount(); count > 0)
        ScrollToItem(std::min(uint32_t(std::max(m_firstShownIndex, 0)), count - 1));
    // An owner that keeps an index into the items (a combo box's choice) moves it with them.
    static const char16_t* const removedId = LNotification::InternID(ItemRemovedName);
    if (HasClientsFor(removedId))
        Send(LNotification::Create(removedId, RCPtr<LRefCountedObject>(LHolder<int>::Create(at).Get())));
    if (wasSelected)
        NotifySelectionChange();
    return int32_t(GetItemCount());
}

VQRESULT LListBox::RemoveAllItems()
{
    if (GetItemCount() == 0)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    bool failed = false;
    bool outer = false;
    {
        // One measurement of the widths at the end, not one per removal.
        const ScopedValue bulk(m_bulkUpdate, true);
        outer = bulk.Saved();
        // A listener may remove items too: always take the last one left.
        while (GetItemCount() > 0) {
            if (RemoveItem(GetItemCount() - 1) < 0) {
                failed = true;
                break;
            }
        }
    }
    m_anchorIndex = -1;
    m_caretIndex = -1;
    if (!outer) {
        UpdateClientExtent();
        RecomputeContentWidth();
        if (m_sizeToContent)
            SetHeightForContent(GetContentHeight());
    }
    return failed ? E_FAIL : S_OK;
}

VQRESULT LListBox::SortItems()
{
    return SortItemRange(0, GetItemCount());
}

void LListBox::OnSelectionChanged() {}

void LListBox::OnItemActivated() {}

VQRESULT LListBox::SetItemHidden(uint32_t index, bool hidden)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    if (StoreItemHidden(index, hidden) != S_OK)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    if (hidden)
        DeselectItem(index);
    UpdateRowsForHiddenItems();
    return S_OK;
}

VQRESULT LListBox::StoreItemHidden(uint32_t index, bool hidden)
{
    if (index >= GetItemCount() || GetItem(index).hidden == hidden)
        return S_FALSE;
    GetItem(index).hidden = hidden;
    if (hidden)
        ++m_hiddenCount;
    else if (m_hiddenCount > 0)
        --m_hiddenCount;
    return S_OK;
}

bool LListBox::IsItemSelectable(uint32_t)
{
    return true;
}

VQRESULT LListBox::SwapItems(uint32_t a, uint32_t b)
{
    const uint32_t count = GetItemCount();
    if (a >= count || b >= count)
        return E_INVALIDARG;
    std::swap(GetItem(a), GetItem(b));
    return S_OK;
}

VQRESULT LListBox::SortItemRange(uint32_t start, uint32_t count)
{
    if (count == 0)
        return S_FALSE;
    const uint32_t total = GetItemCount();
    if (start > total || count > total - start)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);

    struct Entry {
        uint32_t former;
        String text;
    };
    std::vector<Entry> order;
    order.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        order.push_back({start + i, GetItemText(start + i)});
    std::sort(order.begin(), order.end(),
              [](const Entry& a, const Entry& b) { return CompareTextNoCase(a.text, b.text) < 0; });

    // Anchor and caret go with their items.
    const auto follow = [&](int32_t& index) {
        if (index < int32_t(start) || index >= int32_t(start + count))
            return;
        for (uint32_t p = 0; p < count; ++p)
            if (order[p].former == uint32_t(index)) {
                index = int32_t(start + p);
                return;
            }
    };
    follow(m_anchorIndex);
    follow(m_caretIndex);

    // Position by position: where each former record lies now, and which record each place holds.
    std::vector<uint32_t> location(count);
    std::vector<uint32_t> occupant(count);
    for (uint32_t i = 0; i < count; ++i)
        location[i] = occupant[i] = i;
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t wanted = order[p].former - start;
        const uint32_t from = location[wanted];
        if (from == p)
            continue;
        SwapItems(start + p, start + from);
        const uint32_t displaced = occupant[p];
        occupant[from] = displaced;
        location[displaced] = from;
        occupant[p] = wanted;
        location[wanted] = p;
    }

    BindItemControlsFrom(uint32_t(std::max(m_firstShownIndex, 0)));
    if (m_caretIndex >= 0)
        ScrollToItem(uint32_t(m_caretIndex));
    return S_OK;
}

ListBoxItemRecord& LListBox::GetItem(uint32_t index)
{
    if (index < GetItemCount())
        return m_items.GetAt(index);
    // Out of range: an empty record of this list's own, emptied again for every such call, so what a
    // caller writes into it is never read back as an item.
    m_outOfRangeRecord = ListBoxItemRecord();
    return m_outOfRangeRecord;
}

VQRESULT LListBox::InsertItemRecord(uint32_t index)
{
    return m_items.InsertAt(index, ListBoxItemRecord()) < 0 ? E_INVALIDARG : S_OK;
}

VQRESULT LListBox::EraseItemRecord(uint32_t index)
{
    return m_items.Remove(index, 1) < 0 ? E_INVALIDARG : S_OK;
}

// Items ------------------------------------------------------------------------------------------------------

int32_t LListBox::InsertItem(uint32_t index, const RCPtr<LRefCountedObject>& data)
{
    if (index > GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    if (const VQRESULT result = InsertItemRecord(index); result < 0)
        return result;
    GetItem(index).data = data;
    ShiftCurrentForInsert(index);
    EnsureItemControls();
    BindItemControlsFrom(index);
    UpdateClientExtent();
    if (const int32_t width = MeasureItemWidth(index); width > m_contentWidth)
        SetContentWidth(width);
    if (m_sizeToContent)
        SetHeightForContent(GetContentHeight());
    return int32_t(index);
}

VQRESULT LListBox::SetItemData(uint32_t index, const RCPtr<LRefCountedObject>& data)
{
    if (index >= GetItemCount())
        return S_OK;
    const RCPtr<LControl> self(this);
    const int32_t before = MeasureItemWidth(index);
    GetItem(index).data = data;
    RefreshItem(index);
    UpdateContentWidthFor(index, before);
    return S_OK;
}

VQRESULT LListBox::SetItemValue(uint32_t index, double value)
{
    ChangeItem(*this, index, [&](ListBoxItemRecord& record) {
        m_selectedCount += int32_t(value >= 0.5) - int32_t(record.value >= 0.5);
        record.value = value;
    });
    return S_OK;
}

VQRESULT LListBox::SetItemMarked(uint32_t index, bool marked)
{
    return ChangeItem(*this, index, [&](ListBoxItemRecord& record) { record.marked = marked; }) ? S_FALSE : S_OK;
}

VQRESULT LListBox::SetItemBlank(uint32_t index, bool blank)
{
    return ChangeItem(*this, index, [&](ListBoxItemRecord& record) { record.blank = blank; }) ? S_FALSE : S_OK;
}

VQRESULT LListBox::SetItemFields(uint32_t index, const RCPtr<LRefCountedObject>& data, double value, bool marked,
                                 bool blank)
{
    if (index >= GetItemCount())
        return S_OK;
    const RCPtr<LControl> self(this);
    const int32_t before = MeasureItemWidth(index);
    ListBoxItemRecord& record = GetItem(index);
    // The count of selected items stays exact whatever the new value is.
    m_selectedCount += int32_t(value >= 0.5) - int32_t(record.value >= 0.5);
    record.data = data;
    record.value = value;
    record.marked = marked;
    record.blank = blank;
    RefreshItem(index);
    UpdateContentWidthFor(index, before);
    return S_OK;
}

bool LListBox::IsItemSelected(uint32_t index)
{
    return index < GetItemCount() && GetItem(index).value >= 0.5;
}

double LListBox::GetItemValue(uint32_t index)
{
    return index < GetItemCount() ? GetItem(index).value : 0.0;
}

bool LListBox::IsItemMarked(uint32_t index)
{
    return index < GetItemCount() && GetItem(index).marked;
}

const ListBoxItemRecord& LListBox::GetItemOrEmpty(uint32_t index)
{
    // Never destroyed, like every process-wide object.
    static const ListBoxItemRecord* const empty = new ListBoxItemRecord();
    return index < GetItemCount() ? GetItem(index) : *empty;
}

LControl::String LListBox::GetItemText(uint32_t index)
{
    if (index >= GetItemCount())
        return String();
    const RCPtr<LRefCountedObject>& data = GetItem(index).data;
    return data ? data->ToString() : String();
}

int32_t LListBox::FindItemByText(const String& text, bool caseSensitive)
{
    for (uint32_t i = GetItemCount(); i-- > 0;) {
        const String item = GetItemText(i);
        if (caseSensitive ? item == text : CompareTextNoCase(item, text) == 0)
            return int32_t(i);
    }
    return -1;
}

VQRESULT LListBox::LoadItemsFromStringTable(const RCPtr<LStringTable>& table)
{
    if (!table)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    RemoveAllItems();
    LStringTable::Entries entries;
    table->GetStringTableEntries(u"ITEM.", entries);
    std::vector<String> texts;
    for (const auto& [id, text] : entries) {
        const int64_t n = listbox::ParseItemNumber(id.GetString() + 5, id.GetLength() - 5);
        // A number no list could hold is a typo, not a reason to make that many rows.
        if (n < 0 || n >= MaxStringTableItems)
            continue;
        if (texts.size() <= size_t(n))
            texts.resize(size_t(n) + 1);
        texts[size_t(n)] = text;
    }
    {
        const ScopedValue bulk(m_bulkUpdate, true);
        SetItemCount(uint32_t(texts.size()));
        for (uint32_t i = 0; i < texts.size() && i < GetItemCount(); ++i)
            SetItemData(i, MakeTextItemData(texts[i]));
    }
    UpdateClientExtent();
    RecomputeContentWidth();
    if (m_sizeToContent)
        SetHeightForContent(GetContentHeight());
    return S_OK;
}

// Internals -------------------------------------------------------------------------------------------------

RCPtr<LRefCountedObject> LListBox::MakeTextItemData(const String& text)
{
    return RCPtr<LRefCountedObject>(TextItem::Create(text).Get());
}

void LListBox::ShiftCurrentForInsert(uint32_t index)
{
    // The keys and Return act from the same record as before the insertion.
    if (m_anchorIndex >= int32_t(index))
        ++m_anchorIndex;
    if (m_caretIndex >= int32_t(index))
        ++m_caretIndex;
}

} // namespace VQ
