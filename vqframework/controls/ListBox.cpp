// The list box's model, its recycled item controls, row height, content size and item loading.
#include "vqframework/controls/ListBox.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ListBoxItem.h"

namespace VQ {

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

int32_t LListBox::CompareTextNoCase(const String&, const String&)
{
    return 0;
}

void LListBox::CheckClientSize()
{
    LScrollView::CheckClientSize();
}

void LListBox::ScrollOffscreenCache(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    LScrollView::ScrollOffscreenCache(oldOffset, newOffset);
}

void LListBox::InvalidateChildInCache(const RCPtr<LControl>& child)
{
    LScrollView::InvalidateChildInCache(child);
}

void LListBox::OnChildRemoved(const RCPtr<LControl>& child, int32_t index)
{
    LScrollView::OnChildRemoved(child, index);
}

VQRESULT LListBox::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    return LScrollView::CreateFromDescriptor(descriptor);
}

VQRESULT LListBox::Initialize()
{
    return LScrollView::Initialize();
}

VQRESULT LListBox::AddChildFromDescriptor(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    return LScrollView::AddChildFromDescriptor(child, descriptor);
}

void LListBox::OnScrollBarShown(int32_t axis)
{
    LScrollView::OnScrollBarShown(axis);
}

void LListBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    LScrollView::Receive(sender, notification);
}

VQRESULT LListBox::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return LScrollView::Unregister(distributor, id);
}

uint32_t LListBox::GetItemCount()
{
    return m_items.GetCount();
}

int32_t LListBox::SetItemCount(uint32_t count)
{
    return static_cast<int32_t>(count);
}

int32_t LListBox::RemoveItem(uint32_t)
{
    return E_INVALIDARG;
}

VQRESULT LListBox::RemoveAllItems()
{
    return S_FALSE;
}

bool LListBox::SortItems()
{
    return SortItemRange(0, GetItemCount()) >= 0;
}

VQRESULT LListBox::UpdateItemHeight(const RCPtr<LControl>&)
{
    return S_OK;
}

void LListBox::OnSelectionChanged() {}

void LListBox::OnItemActivated() {}

int32_t LListBox::GetItemIndexOfControl(const RCPtr<LControl>&)
{
    return -1;
}

VQRESULT LListBox::SetItemHidden(uint32_t, bool)
{
    return E_INVALIDARG;
}

VQRESULT LListBox::AddItemControl()
{
    return S_OK;
}

VQRESULT LListBox::BindItemControl(uint32_t, int32_t& controlIndex)
{
    controlIndex = -1;
    return S_FALSE;
}

int32_t LListBox::GetControlIndexOfItem(uint32_t)
{
    return -1;
}

int32_t LListBox::MeasureItemWidth(uint32_t)
{
    return 0;
}

int32_t LListBox::GetContentHeight()
{
    return 0;
}

bool LListBox::IsItemSelectable(uint32_t)
{
    return true;
}

VQRESULT LListBox::SwapItems(uint32_t, uint32_t)
{
    return S_OK;
}

VQRESULT LListBox::SortItemRange(uint32_t, uint32_t)
{
    return S_FALSE;
}

ListBoxItemRecord& LListBox::GetItem(uint32_t index)
{
    return m_items.GetAt(index);
}

VQRESULT LListBox::InsertItemRecord(uint32_t index)
{
    return m_items.InsertAt(index, ListBoxItemRecord()) < 0 ? E_INVALIDARG : S_OK;
}

VQRESULT LListBox::EraseItemRecord(uint32_t index)
{
    return m_items.Remove(index, 1) < 0 ? E_INVALIDARG : S_OK;
}

int32_t LListBox::InsertItem(uint32_t index, const RCPtr<LRefCountedObject>&)
{
    return static_cast<int32_t>(index);
}

VQRESULT LListBox::SetItemData(uint32_t, const RCPtr<LRefCountedObject>&)
{
    return S_OK;
}

VQRESULT LListBox::SetItemValue(uint32_t, double)
{
    return S_OK;
}

VQRESULT LListBox::SetItemMarked(uint32_t, bool)
{
    return S_OK;
}

VQRESULT LListBox::SetItemBlank(uint32_t, bool)
{
    return S_OK;
}

VQRESULT LListBox::SetItemFields(uint32_t, const RCPtr<LRefCountedObject>&, double, bool, bool)
{
    return S_OK;
}

bool LListBox::IsItemSelected(uint32_t)
{
    return false;
}

double LListBox::GetItemValue(uint32_t)
{
    return 0.0;
}

bool LListBox::IsItemMarked(uint32_t)
{
    return false;
}

const ListBoxItemRecord& LListBox::GetItemOrEmpty(uint32_t)
{
    static const ListBoxItemRecord* const empty = new ListBoxItemRecord();
    return *empty;
}

LControl::String LListBox::GetItemText(uint32_t)
{
    return String();
}

int32_t LListBox::FindItemByText(const String&, bool)
{
    return -1;
}

int32_t LListBox::GetItemIndexAtPoint(const PointT<int32_t>&)
{
    return -1;
}

RectT<double> LListBox::GetItemRect(uint32_t)
{
    return RectT<double>();
}

VQRESULT LListBox::LoadItemsFromStringTable(const RCPtr<LStringTable>&)
{
    return E_INVALIDARG;
}

VQRESULT LListBox::SetSizeToContent(bool sizeToContent)
{
    m_sizeToContent = sizeToContent;
    return S_OK;
}

VQRESULT LListBox::SetItemControlHighlighted(uint32_t, bool)
{
    return S_FALSE;
}

VQRESULT LListBox::SelectItemControlLook(uint32_t, int32_t)
{
    return S_FALSE;
}

RCPtr<LListBoxItem> LListBox::GetItemControl(uint32_t)
{
    return RCPtr<LListBoxItem>();
}

void LListBox::RegisterItemHandlers(const RCPtr<LControl>&) {}

RCPtr<LRefCountedObject> LListBox::MakeTextItemData(const String& text)
{
    return RCPtr<LRefCountedObject>(TextItem::Create(text));
}

VQRESULT LListBox::EnsureItemControls()
{
    return S_FALSE;
}

void LListBox::BindItemControlsFrom(uint32_t) {}

void LListBox::RefreshItem(uint32_t) {}

void LListBox::RecomputeContentWidth() {}

void LListBox::SetContentWidth(int32_t) {}

void LListBox::UpdateClientExtent() {}

void LListBox::SetHeightForContent(int32_t) {}

void LListBox::SnapHeightToItems() {}

void LListBox::SetWidthForContent(int32_t) {}

LListBoxItem* LListBox::ItemControlAt(uint32_t)
{
    return nullptr;
}

int32_t LListBox::ItemAfterShownSteps(uint32_t)
{
    return -1;
}

bool LListBox::IsHiddenIndex(uint32_t)
{
    return false;
}

int32_t LListBox::ItemIndexOfRow(int32_t)
{
    return 0;
}

bool LListBox::TemplateExpands() const
{
    return false;
}

void LListBox::ShiftCurrentForInsert(uint32_t) {}

} // namespace VQ
