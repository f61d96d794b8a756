// The list box's model, its recycled item controls, row height, content size and item loading.
#include "vqframework/controls/ListBox.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/graphics/MeasurementRenderer.h"
#include "vqframework/notification/Notification.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace VQ {
namespace listbox_model {

constexpr const char16_t* ItemNotifications[] = {u"NID_MOUSE_DOWN", u"NID_MOUSE_UP", u"NID_LEFT_DRAG_CONDITION_CHANGE",
                                                 u"NID_HOVER_CONDITION_CHANGE"};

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

// The number after "ITEM." as the C run-time's wide atoi reads it: blanks, a sign, digits up to the
// first other character; no digits give 0. Saturates instead of overflowing.
int64_t ParseItemNumber(const char16_t* text, int32_t length)
{
    int32_t i = 0;
    while (i < length && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t(INT32_MAX) + 1);
    return negative ? -value : value;
}

// A name and a number: "item3", "ItemControl12".
LControl::String Numbered(const char16_t* name, uint32_t number)
{
    char16_t digits[12];
    int32_t at = 12;
    digits[--at] = 0;
    do {
        digits[--at] = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    return LControl::String(name) + LControl::String(digits + at);
}

bool Contains(const RectT<double>& rect, const PointT<int32_t>& point)
{
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

// Sets a flag for a scope and puts back the value it had.
class FlagSave {
public:
    FlagSave(bool& flag, bool value) : m_flag(flag), m_saved(flag) { flag = value; }
    ~FlagSave() { m_flag = m_saved; }
    FlagSave(const FlagSave&) = delete;
    FlagSave& operator=(const FlagSave&) = delete;
    bool Saved() const { return m_saved; }

private:
    bool& m_flag;
    const bool m_saved;
};

} // namespace listbox_model

using listbox_model::FlagSave;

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

void LListBox::CheckClientSize()
{
    const RCPtr<LControl> self(this);
    LScrollView::CheckClientSize();
    EnsureItemControls();
    if (m_firstShownIndex >= 0 && uint32_t(m_firstShownIndex) < GetItemCount())
        ScrollToItem(uint32_t(m_firstShownIndex));
}

void LListBox::ScrollOffscreenCache(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    const RCPtr<LControl> self(this);
    if (newOffset.y != oldOffset.y && m_itemHeight > 0) {
        const int32_t first = ItemIndexOfRow(int32_t(std::trunc(newOffset.y / m_itemHeight)));
        if (first != m_firstShownIndex) {
            m_firstShownIndex = first;
            BindItemControlsFrom(uint32_t(first));
            // The row under the pointer now shows another item: its hover state is worked out again.
            const RCPtr<LRootWindow>& root = GetRootWindow();
            const RCPtr<LControl> hover = root ? root->GetHoverControl() : RCPtr<LControl>();
            if (hover && hover->GetParent().Get() == this && dynamic_cast<LListBoxItem*>(hover.Get()) &&
                hover->IsVisible(false)) {
                hover->SetVisible(false);
                hover->SetVisible(true);
            }
        }
    }
    LScrollView::ScrollOffscreenCache(oldOffset, newOffset);
}

void LListBox::InvalidateChildInCache(const RCPtr<LControl>& child)
{
    LScrollView::InvalidateChildInCache(child);
    EnsureItemControls();
}

void LListBox::OnChildRemoved(const RCPtr<LControl>& child, int32_t index)
{
    // Every slot above the removed position moves down, whatever the child was: a stale position
    // would name another control.
    if (index >= 0) {
        for (uint32_t k = m_itemControlSlots.GetCount(); k-- > 0;) {
            uint32_t& slot = m_itemControlSlots.GetAt(k);
            if (slot == uint32_t(index)) {
                m_itemControlSlots.Remove(k, 1);
                if (child && m_handlers)
                    for (const char16_t* id : listbox_model::ItemNotifications)
                        if (m_handlers->RemoveHandler(RCPtr<LNotificationDistributor>(child.Get()), id))
                            LNotificationClient::Unregister(RCPtr<LNotificationDistributor>(child.Get()), id);
            } else if (slot > uint32_t(index)) {
                --slot;
            }
        }
    }
    LScrollView::OnChildRemoved(child, index);
}

VQRESULT LListBox::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const RCPtr<LControl> self(this);
    m_templateDescriptor = nullptr;
    VQRESULT result = S_OK;
    {
        const FlagSave creating(m_creating, true);
        result = LScrollView::CreateFromDescriptor(descriptor);
    }
    EnsureItemControls();
    BindItemControlsFrom(uint32_t(std::max(m_firstShownIndex, 0)));
    if (m_created)
        RecomputeContentWidth();
    return result;
}

VQRESULT LListBox::Initialize()
{
    const VQRESULT result = LScrollView::Initialize();
    m_handlers = LNotificationHandler<LListBox>::Create(this);
    if (result < 0)
        return result;
    const RCPtr<LControl> self(this);
    SetAutoClientExtent(AutoExtentNone, 0, 0);

    const RCPtr<LControl> templateItem = FindChild(String(u"templateItem"));
    if (templateItem) {
        // A template that is no row could never show an item: it is dropped here, once, rather than
        // made and thrown away for every item.
        if (dynamic_cast<LListBoxItem*>(templateItem.Get()))
            m_templateDescriptor = templateItem->GetControlDescriptor();
        UpdateItemHeight(templateItem);
        templateItem->Close();
        m_lineStepMode[AxisVertical] = 1;
        m_lineSize[AxisVertical] = m_itemHeight;
        UpdateScrollBars();
        LoadItemsFromStringTable(GetStringTable());
        EnsureItemControls();
        BindItemControlsFrom(uint32_t(m_firstShownIndex));
        return result;
    }

    // The skin's fixed rows: "item1", "item2", … up to the first number missing.
    uint32_t found = 0;
    for (uint32_t n = 1;; ++n) {
        const RCPtr<LControl>& child = FindChild(listbox_model::Numbered(u"item", n));
        LListBoxItem* item = child ? dynamic_cast<LListBoxItem*>(child.Get()) : nullptr;
        if (!item)
            break;
        const RCPtr<LControl> control(child);
        if (n == 1)
            UpdateItemHeight(control);
        m_itemControlSlots.Add(uint32_t(GetChildIndex(control, ChildControlList::OrderInsertion)));
        if (InsertItemRecord(n - 1) < 0)
            break;
        SetItemData(n - 1, MakeTextItemData(control->GetText()));
        RegisterItemHandlers(control);
        item->SetForwardCapture(m_sizeToContent);
        control->SetDragThreshold(m_itemDragThreshold);
        ++found;
    }
    if (found > 0) {
        BindItemControlsFrom(0);
        if (m_sizeToContent)
            SetHeightForContent(GetContentHeight());
        UpdateClientExtent();
    }
    return result;
}

VQRESULT LListBox::AddChildFromDescriptor(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    if (child) {
        if (!descriptor)
            return S_OK;
        const VQRESULT result = LScrollView::AddChildFromDescriptor(child, descriptor);
        // A fixed row coming back keeps its slot, at its new position.
        const String& name = child->GetName();
        if (result >= 0 && dynamic_cast<LListBoxItem*>(child.Get()) && name.GetLength() > 4 &&
            std::u16string_view(name.GetString(), 4) == u"item") {
            const int64_t n = listbox_model::ParseItemNumber(name.GetString() + 4, name.GetLength() - 4);
            if (n >= 1 && n <= int64_t(m_itemControlSlots.GetCount()))
                m_itemControlSlots.GetAt(uint32_t(n - 1)) =
                    uint32_t(GetChildIndex(child, ChildControlList::OrderInsertion));
        }
        return result;
    }
    if (!descriptor || descriptor->GetName() != String(u"templateItem"))
        return E_FAIL;
    m_templateDescriptor = descriptor;
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    if (!factory)
        return S_OK;
    const RCPtr<LControl> self(this);
    RCPtr<LControl> measured;
    factory->CreateControl(measured, descriptor, self);
    if (measured) {
        if (!dynamic_cast<LListBoxItem*>(measured.Get()))
            m_templateDescriptor = nullptr;
        UpdateItemHeight(measured);
        measured->Close();
    }
    return S_OK;
}

void LListBox::OnScrollBarShown(int32_t axis)
{
    LScrollView::OnScrollBarShown(axis);
    if (axis == AxisVertical && TemplateExpands())
        SetWidthForContent(m_contentWidth + int32_t(VerticalBarWidth()));
}

void LListBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    // A handler answering 1 did not handle the notification: the base classes' handlers get it.
    if (m_created && m_handlers && notification && m_handlers->HasHandler(sender, notification->GetID()) &&
        m_handlers->Dispatch(sender, notification) != S_FALSE)
        return;
    LScrollView::Receive(sender, notification);
}

VQRESULT LListBox::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    if (m_handlers)
        m_handlers->RemoveHandler(distributor, id);
    return LScrollView::Unregister(distributor, id);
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
        const FlagSave bulk(m_bulkUpdate, true);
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
    static const char16_t* const removedId = LNotification::InternID(u"NID_ITEM_REMOVED");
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
        const FlagSave bulk(m_bulkUpdate, true);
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

VQRESULT LListBox::UpdateItemHeight(const RCPtr<LControl>& itemControl)
{
    if (!itemControl)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> item(itemControl);

    // The list at its narrowest, so the row shows its own width without text.
    const double width = std::trunc(m_rect.width);
    LayoutSizeSpec minimum;
    LayoutSizeSpec maximum;
    const bool haveLimits = m_layout && m_layout->GetSizeLimits(0, minimum, maximum) == S_OK;
    if (haveLimits) {
        LayoutSizeSpec none;
        none.kind = 0;
        SetSizeLimits(0, none, maximum);
        SetWidthForContent(int32_t(width - GetViewRect().width));
    }

    const String saved = item->GetText();
    item->SetText(String());
    m_emptyItemWidth = int32_t(std::round(item->GetRect().width));
    item->SetText(String(u"{WXyg|}"));
    const int32_t height = int32_t(std::round(item->GetRect().height));
    m_itemHeight = height < 1 ? 14 : height;
    item->SetText(saved);

    if (haveLimits) {
        if (TemplateExpands() && !minimum.kind && minimum.abs == 0)
            minimum.abs = width;
        SetSizeLimits(0, minimum, maximum);
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        LayoutPositionSpec skinPosition;
        LayoutSizeSpec skinSize;
        const RCPtr<LLayoutDescriptor>& skinLayout =
            m_descriptor && m_descriptor->GetLayout() ? m_descriptor->GetLayout() : m_layout;
        if (m_layout->GetPlacement(0, position, size) == S_OK &&
            skinLayout->GetPlacement(0, skinPosition, skinSize) == S_OK)
            SetPlacement(0, position, skinSize);
    }
    if (m_lineStepMode[AxisVertical])
        m_lineSize[AxisVertical] = m_itemHeight;
    if (m_sizeToContent)
        SetHeightForContent(m_itemHeight * int32_t(std::max<uint32_t>(GetItemCount(), 1)));
    m_heightMeasured = true;
    return S_OK;
}

void LListBox::OnSelectionChanged() {}

void LListBox::OnItemActivated() {}

int32_t LListBox::GetItemIndexOfControl(const RCPtr<LControl>& control)
{
    if (!control)
        return -1;
    for (uint32_t k = m_itemControlSlots.GetCount(); k-- > 0;) {
        if (ItemControlAt(k) == control.Get()) {
            const int32_t item = ItemAfterShownSteps(k);
            return item >= 0 && uint32_t(item) < GetItemCount() ? item : -1;
        }
    }
    return -1;
}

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

void LListBox::UpdateRowsForHiddenItems()
{
    // The rows change under the view at once: the scroll offset keeps its row, which now may show
    // another item, and every row is bound again.
    UpdateClientExtent();
    if (m_sizeToContent)
        SetHeightForContent(GetContentHeight());
    const int32_t first =
        m_itemHeight > 0 ? ItemIndexOfRow(int32_t(std::trunc(m_scrollOffset.y / m_itemHeight))) : 0;
    m_firstShownIndex = first;
    BindItemControlsFrom(uint32_t(first));
}

VQRESULT LListBox::AddItemControl()
{
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    if (!m_templateDescriptor || !factory)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    const uint32_t count = m_itemControlSlots.GetCount();

    const RCPtr<LLayoutDescriptor>& source = m_templateDescriptor->GetLayout();
    RCPtr<LLayoutDescriptor> layout = source ? source->Clone() : LLayoutDescriptor::Create();
    layout->YIsDocked = true;
    layout->YPosition.anchor = 0;
    layout->YPosition.abs = 0;
    layout->TextOverflowXType = 0;
    LListBoxItem* last = count > 0 ? ItemControlAt(count - 1) : nullptr;
    if (last) {
        layout->YPosition.kind = ReferencePositionNamed;
        layout->YPosition.name = last->GetName();
        layout->YPosition.rel = 1.0f;
    } else {
        layout->YPosition.kind = ReferenceClient;
        layout->YPosition.name = String();
        layout->YPosition.rel = 0;
    }

    RCPtr<LControlDescriptor> clone;
    factory->CloneControlDescriptor(clone, m_templateDescriptor, layout,
                                    listbox_model::Numbered(u"ItemControl", count + 1));
    RCPtr<LControl> control;
    factory->CreateControl(control, clone, self);
    LListBoxItem* item = control ? dynamic_cast<LListBoxItem*>(control.Get()) : nullptr;
    if (!item) {
        if (control)
            control->Close();
        return E_FAIL;
    }
    RegisterItemHandlers(control);
    item->SetForwardCapture(m_sizeToContent);
    item->SetUsesParentTooltip(true);
    control->SetDragThreshold(m_itemDragThreshold);
    m_itemControlSlots.Add(uint32_t(GetChildIndex(control, ChildControlList::OrderInsertion)));
    int32_t controlIndex = -1;
    const int32_t shown = ItemAfterShownSteps(count);
    if (shown >= 0)
        BindItemControl(uint32_t(shown), controlIndex);
    return S_OK;
}

VQRESULT LListBox::BindItemControl(uint32_t item, int32_t& controlIndex)
{
    controlIndex = -1;
    if (int64_t(item) < m_firstShownIndex || IsHiddenIndex(item))
        return S_FALSE;
    const int32_t k = GetControlIndexOfItem(item);
    if (k < 0)
        return S_FALSE;
    LListBoxItem* control = ItemControlAt(uint32_t(k));
    if (!control)
        return S_FALSE;
    controlIndex = k;
    const RCPtr<LControl> hold(control);
    if (item < GetItemCount()) {
        const ListBoxItemRecord& record = GetItem(item);
        const double value = record.value;
        const bool marked = record.marked;
        const bool blank = record.blank;
        control->SetText(blank ? String() : GetItemText(item));
        control->SetValue(value);
        control->SetMarked(marked);
        control->SetEnabled(true);
        control->SetBlank(blank);
    } else {
        control->SetText(String());
        control->SetValue(0.0);
        control->SetMarked(false);
        control->SetEnabled(false);
        control->SetBlank(false);
    }
    return S_OK;
}

int32_t LListBox::GetControlIndexOfItem(uint32_t item)
{
    if (int64_t(item) < m_firstShownIndex || IsHiddenIndex(item))
        return -1;
    const uint32_t controls = m_itemControlSlots.GetCount();
    uint32_t k = 0;
    for (uint32_t i = uint32_t(m_firstShownIndex); i < item; ++i) {
        if (!IsHiddenIndex(i) && ++k >= controls)
            return -1;
    }
    return k < controls ? int32_t(k) : -1;
}

int32_t LListBox::MeasureItemWidth(uint32_t index)
{
    if (index >= GetItemCount())
        return 0;
    LListBoxItem* control = ItemControlAt(0);
    if (!control)
        return 0;
    IApplicationServices* services = GetApplicationServices();
    const RCPtr<LMeasurementRenderer> renderer = services ? services->GetMeasurementRenderer() : nullptr;
    float width = 0;
    if (renderer)
        width = renderer->MeasureString(GetItemText(index), ConstRCPtr<LFont>(control->GetFont().Get())).width;
    return int32_t(std::trunc(float(m_emptyItemWidth) + (width + 0.5f)));
}

int32_t LListBox::GetContentHeight()
{
    if (m_hiddenCount == 0)
        return int32_t(GetItemCount()) * m_itemHeight;
    int32_t rows = 0;
    for (uint32_t i = 0, count = GetItemCount(); i < count; ++i)
        if (!GetItem(i).hidden)
            ++rows;
    return rows * m_itemHeight;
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

void LListBox::UpdateContentWidthFor(uint32_t index, int32_t before)
{
    // Only the widest item getting narrower needs every item measured again; filling a list of empty
    // items one by one would otherwise measure the whole list for each.
    const int32_t after = MeasureItemWidth(index);
    if (before == m_contentWidth && after < before)
        RecomputeContentWidth();
    else if (after > m_contentWidth)
        SetContentWidth(after);
}

VQRESULT LListBox::SetItemValue(uint32_t index, double value)
{
    if (index >= GetItemCount())
        return S_OK;
    ListBoxItemRecord& record = GetItem(index);
    const bool was = record.value >= 0.5;
    const bool now = value >= 0.5;
    record.value = value;
    m_selectedCount += int32_t(now) - int32_t(was);
    int32_t controlIndex = -1;
    BindItemControl(index, controlIndex);
    return S_OK;
}

VQRESULT LListBox::SetItemMarked(uint32_t index, bool marked)
{
    if (index >= GetItemCount())
        return S_OK;
    GetItem(index).marked = marked;
    int32_t controlIndex = -1;
    BindItemControl(index, controlIndex);
    return S_FALSE;
}

VQRESULT LListBox::SetItemBlank(uint32_t index, bool blank)
{
    if (index >= GetItemCount())
        return S_OK;
    GetItem(index).blank = blank;
    int32_t controlIndex = -1;
    BindItemControl(index, controlIndex);
    return S_FALSE;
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

int32_t LListBox::GetItemIndexAtPoint(const PointT<int32_t>& point)
{
    if (!listbox_model::Contains(GetLookClientRect(-1), point))
        return -1;
    for (uint32_t k = m_itemControlSlots.GetCount(); k-- > 0;) {
        LListBoxItem* control = ItemControlAt(k);
        if (!control)
            continue;
        const PointT<double> position = control->GetPositionInParent();
        const RectT<double> rect{position.x, position.y, control->GetRect().width, control->GetRect().height};
        if (listbox_model::Contains(rect, point))
            return GetItemIndexOfControl(RCPtr<LControl>(control));
    }
    return -1;
}

RectT<double> LListBox::GetItemRect(uint32_t index)
{
    if (index >= GetItemCount())
        return {};
    const int32_t k = GetControlIndexOfItem(index);
    LListBoxItem* control = k >= 0 ? ItemControlAt(uint32_t(k)) : nullptr;
    if (!control)
        return {};
    const PointT<double> position = control->GetPositionInParent();
    return {position.x, position.y, control->GetRect().width, control->GetRect().height};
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
        const int64_t n = listbox_model::ParseItemNumber(id.GetString() + 5, id.GetLength() - 5);
        // A number no list could hold is a typo, not a reason to make that many rows.
        if (n < 0 || n >= MaxStringTableItems)
            continue;
        if (texts.size() <= size_t(n))
            texts.resize(size_t(n) + 1);
        texts[size_t(n)] = text;
    }
    {
        const FlagSave bulk(m_bulkUpdate, true);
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

VQRESULT LListBox::SetSizeToContent(bool sizeToContent)
{
    m_sizeToContent = sizeToContent;
    for (uint32_t k = 0; k < m_itemControlSlots.GetCount(); ++k)
        if (LListBoxItem* control = ItemControlAt(k))
            control->SetForwardCapture(sizeToContent);
    return S_OK;
}

VQRESULT LListBox::SetItemControlHighlighted(uint32_t item, bool highlighted)
{
    const int32_t k = item < GetItemCount() ? GetControlIndexOfItem(item) : -1;
    LListBoxItem* control = k >= 0 ? ItemControlAt(uint32_t(k)) : nullptr;
    if (!control)
        return S_FALSE;
    control->SetHighlighted(highlighted);
    return S_OK;
}

VQRESULT LListBox::SelectItemControlLook(uint32_t item, int32_t look)
{
    const int32_t k = item < GetItemCount() ? GetControlIndexOfItem(item) : -1;
    LListBoxItem* control = k >= 0 ? ItemControlAt(uint32_t(k)) : nullptr;
    if (!control || look < 0 || uint32_t(look) >= control->GetLookCount() || !control->GetLook(look))
        return S_FALSE;
    return control->SelectLook(look);
}

RCPtr<LListBoxItem> LListBox::GetItemControl(uint32_t position)
{
    return RCPtr<LListBoxItem>(position < m_itemControlSlots.GetCount() ? ItemControlAt(position) : nullptr);
}

void LListBox::RegisterItemHandlers(const RCPtr<LControl>& itemControl)
{
    if (!m_handlers || !itemControl)
        return;
    const RCPtr<LNotificationDistributor> sender(itemControl.Get());
    m_handlers->RegisterHandler(&LListBox::OnItemMouseDown, sender, u"NID_MOUSE_DOWN", 0);
    m_handlers->RegisterHandler(&LListBox::OnItemMouseUp, sender, u"NID_MOUSE_UP", 0);
    m_handlers->RegisterHandler(&LListBox::OnItemLeftDragChange, sender, u"NID_LEFT_DRAG_CONDITION_CHANGE", 0);
    m_handlers->RegisterHandler(&LListBox::OnItemHoverChange, sender, u"NID_HOVER_CONDITION_CHANGE", 0);
}

// Internals -------------------------------------------------------------------------------------------------

RCPtr<LRefCountedObject> LListBox::MakeTextItemData(const String& text)
{
    return RCPtr<LRefCountedObject>(TextItem::Create(text).Get());
}

VQRESULT LListBox::EnsureItemControls()
{
    if (m_ensuringItemControls || m_creating)
        return S_FALSE;
    if (!m_heightMeasured || !m_templateDescriptor)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const FlagSave ensuring(m_ensuringItemControls, true);
    // Docked rows lie at the scroll offset in the list's content coordinates.
    const double bottom = GetLookClientRect(-1).height + m_scrollOffset.y;
    double reached = -1;
    for (;;) {
        const uint32_t count = m_itemControlSlots.GetCount();
        if (count > 0) {
            LListBoxItem* last = ItemControlAt(count - 1);
            if (!last)
                break;
            const double edge = last->GetRect().y + last->GetRect().height;
            // A row of no height would never fill the list.
            if (edge >= bottom || edge <= reached)
                break;
            reached = edge;
        }
        if (AddItemControl() < 0)
            break;
    }
    return S_OK;
}

void LListBox::BindItemControlsFrom(uint32_t index)
{
    const uint32_t controls = m_itemControlSlots.GetCount();
    if (controls == 0)
        return;
    const int32_t last = ItemAfterShownSteps(controls - 1);
    int32_t controlIndex = -1;
    for (int64_t i = std::max<int64_t>(index, m_firstShownIndex); i <= last; ++i)
        if (BindItemControl(uint32_t(i), controlIndex) < 0)
            break;
}

void LListBox::RefreshItem(uint32_t index)
{
    int32_t controlIndex = -1;
    BindItemControl(index, controlIndex);
    if (m_sizeToContent) {
        UpdateClientExtent();
        SetHeightForContent(GetContentHeight());
    }
}

void LListBox::RecomputeContentWidth()
{
    if (m_bulkUpdate)
        return;
    int32_t widest = 0;
    for (uint32_t i = 0, count = GetItemCount(); i < count; ++i)
        widest = std::max(widest, MeasureItemWidth(i));
    SetContentWidth(widest);
}

void LListBox::SetContentWidth(int32_t width)
{
    if (width == m_contentWidth)
        return;
    m_contentWidth = width;
    UpdateClientExtent();
    if (TemplateExpands())
        SetWidthForContent(m_contentWidth + int32_t(VerticalBarWidth()));
}

void LListBox::UpdateClientExtent()
{
    if (m_bulkUpdate)
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LLayoutDescriptor> templateLayout =
        m_templateDescriptor ? m_templateDescriptor->GetLayout() : RCPtr<LLayoutDescriptor>();
    const bool ownWidth = !m_templateDescriptor || !templateLayout || templateLayout->XSize.kind == ReferenceSelf;
    SetClientExtent(ownWidth ? m_contentWidth : 0, GetContentHeight());
    if (!ownWidth)
        return;
    // Rows as wide as the widest text, centred.
    for (uint32_t k = 0; k < m_itemControlSlots.GetCount(); ++k) {
        LListBoxItem* control = ItemControlAt(k);
        if (!control || !control->GetLayout())
            continue;
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        control->GetLayout()->GetPlacement(0, position, size);
        position.anchor = 0.5f;
        position.kind = ReferenceClient;
        position.name = String();
        position.rel = 0.5f;
        position.abs = 0;
        size.kind = ReferenceSelf;
        size.name = String();
        size.rel = 0;
        size.abs = m_contentWidth;
        control->SetPlacement(0, position, size);
    }
}

void LListBox::SetHeightForContent(int32_t height)
{
    if (m_bulkUpdate || !m_layout)
        return;
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    if (m_layout->GetPlacement(1, position, size) != S_OK)
        return;
    size.kind = ReferenceSelf;
    size.name = String();
    size.rel = 0;
    size.abs = std::round(m_rect.height - GetLookClientRect(-1).height + height);
    SetPlacement(1, position, size);
}

void LListBox::SnapHeightToItems()
{
    if (!m_layout || m_itemHeight <= 0)
        return;
    const double frame = std::trunc(m_rect.height - GetLookClientRect(-1).height);
    const auto snap = [&](double m) {
        if (m <= frame)
            return m;
        return std::max(frame + m_itemHeight * std::trunc((m - frame) / m_itemHeight), frame + m_itemHeight);
    };
    LayoutSizeSpec minimum;
    LayoutSizeSpec maximum;
    if (m_layout->GetSizeLimits(1, minimum, maximum) == S_OK) {
        if (!minimum.kind)
            minimum.abs = snap(minimum.abs);
        if (!maximum.kind)
            maximum.abs = snap(maximum.abs);
        if (minimum.abs > 0 || maximum.abs > 0)
            SetSizeLimits(1, minimum, maximum);
    }
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    if (m_layout->GetPlacement(1, position, size) == S_OK && size.kind == ReferenceSelf && size.abs > 0) {
        size.abs = snap(size.abs);
        SetPlacement(1, position, size);
    }
}

void LListBox::SetWidthForContent(int32_t width)
{
    if (!m_layout)
        return;
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    if (m_layout->GetPlacement(0, position, size) != S_OK)
        return;
    size.kind = ReferenceSelf;
    size.name = String();
    size.rel = 0;
    size.abs = std::round(m_rect.width - GetLookClientRect(-1).width + width);
    SetPlacement(0, position, size);
}

LListBoxItem* LListBox::ItemControlAt(uint32_t position)
{
    if (position >= m_itemControlSlots.GetCount())
        return nullptr;
    const uint32_t slot = m_itemControlSlots.GetAt(position);
    if (slot >= m_children.GetCount())
        return nullptr;
    return dynamic_cast<LListBoxItem*>(m_children.GetAt(slot, ChildControlList::OrderInsertion).Get());
}

int32_t LListBox::ItemAfterShownSteps(uint32_t steps)
{
    int64_t i = std::max(m_firstShownIndex, 0);
    while (IsHiddenIndex(uint32_t(i)))
        ++i;
    for (uint32_t s = 0; s < steps; ++s) {
        ++i;
        while (i < INT32_MAX && IsHiddenIndex(uint32_t(i)))
            ++i;
    }
    return int32_t(std::min<int64_t>(i, INT32_MAX));
}

bool LListBox::IsHiddenIndex(uint32_t index)
{
    return m_hiddenCount > 0 && index < GetItemCount() && GetItem(index).hidden;
}

int32_t LListBox::ItemIndexOfRow(int32_t row)
{
    const uint32_t count = GetItemCount();
    if (m_hiddenCount == 0)
        return count == 0 ? 0 : std::clamp(row, 0, int32_t(count) - 1);
    int32_t lastShown = -1;
    int32_t shown = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (GetItem(i).hidden)
            continue;
        if (shown++ == std::max(row, 0))
            return int32_t(i);
        lastShown = int32_t(i);
    }
    // Past the end: the last item shown; with every item hidden, the first record.
    return lastShown >= 0 ? lastShown : 0;
}

bool LListBox::TemplateExpands() const
{
    return m_templateDescriptor && m_templateDescriptor->GetLayout() &&
           m_templateDescriptor->GetLayout()->TextOverflowXType == 1;
}

double LListBox::VerticalBarWidth()
{
    if (m_corner)
        return m_corner->GetRect().width;
    return m_vBar && m_vBar->IsVisible(false) ? m_vBar->GetRect().width : 0.0;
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
