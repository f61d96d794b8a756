// The list box's selection, its keys and mouse handling, and the notifications it sends.
#include "vqframework/controls/ListBox.h"

namespace VQ {

int32_t LListBox::SelectItem(int32_t first, int32_t, bool)
{
    return first;
}

void LListBox::ClearSelection() {}

VQRESULT LListBox::DeselectItem(uint32_t)
{
    return S_FALSE;
}

const Array<uint32_t>& LListBox::GetSelectedItems()
{
    return m_selectedItems;
}

int32_t LListBox::SelectItemByText(const String&, int32_t, bool)
{
    return -1;
}

VQRESULT LListBox::ScrollToItem(uint32_t)
{
    return S_FALSE;
}

void LListBox::ActivateItem(uint32_t) {}

void LListBox::NotifySelectionChange() {}

VQRESULT LListBox::OnItemMouseDown(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_FALSE;
}

VQRESULT LListBox::OnItemMouseUp(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_FALSE;
}

VQRESULT LListBox::OnItemLeftDragChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_FALSE;
}

VQRESULT LListBox::OnItemHoverChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_FALSE;
}

void LListBox::OnItemClick(int32_t, const RCPtr<LMouseButtonParam>&) {}

void LListBox::OnItemRightPress(int32_t, const RCPtr<LMouseButtonParam>&) {}

void LListBox::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LScrollView::OnConditionsChanged(param);
}

void LListBox::OnLeftUp(const RCPtr<LMouseButtonParam>& param)
{
    LScrollView::OnLeftUp(param);
}

void LListBox::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LScrollView::OnMouseMove(param);
}

VQRESULT LListBox::OnKey(const RCPtr<LKeyParam>& param)
{
    return LScrollView::OnKey(param);
}

} // namespace VQ
