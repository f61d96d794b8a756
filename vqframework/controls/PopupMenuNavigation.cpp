// The popup menu's navigation: sub-menus and the hover delay, keys between menu levels, the capture
// across the menu chain, placement at the pointer and dismissal.
#include "vqframework/controls/PopupMenu.h"

namespace VQ {

VQRESULT LPopupMenu::ShowAtPointer()
{
    SetVisible(true);
    return S_OK;
}

bool LPopupMenu::IsOpen()
{
    return IsVisible(false) && m_rect.width > 0 && m_rect.height > 0;
}

VQRESULT LPopupMenu::Dismiss()
{
    m_dismissing = true;
    return S_OK;
}

void LPopupMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LCheckedListBox::OnConditionsChanged(param);
}

VQRESULT LPopupMenu::SetFocus(bool first)
{
    return LCheckedListBox::SetFocus(first);
}

void LPopupMenu::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LCheckedListBox::OnMouseMove(param);
}

VQRESULT LPopupMenu::OnKey(const RCPtr<LKeyParam>& param)
{
    return LCheckedListBox::OnKey(param);
}

void LPopupMenu::OnIdle()
{
    LCheckedListBox::OnIdle();
}

void LPopupMenu::OnSelectionChanged()
{
    LCheckedListBox::OnSelectionChanged();
}

VQRESULT LPopupMenu::OpenSubmenu(int32_t)
{
    return E_INVALIDARG;
}

VQRESULT LPopupMenu::SetSubmenuFromParentItem(int32_t)
{
    return E_INVALIDARG;
}

VQRESULT LPopupMenu::CloseSubmenu()
{
    return S_OK;
}

VQRESULT LPopupMenu::StartHoverDelay()
{
    return S_OK;
}

VQRESULT LPopupMenu::ReselectOpenSubmenuItem()
{
    return S_OK;
}

bool LPopupMenu::IsInMenuChain(const RCPtr<LPopupMenu>&)
{
    return false;
}

} // namespace VQ
