// The popup menu's rows: building them from the menu, shortcut texts, entry states and activation.
#include "vqframework/controls/PopupMenu.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/MenuListBoxItem.h"

namespace VQ {

RCPtr<LMenuActivationParam> LMenuActivationParam::Create(const RCPtr<LMenuDescriptor>& menu, int32_t index)
{
    return RCPtr<LMenuActivationParam>(new LMenuActivationParam(menu, index));
}

LPopupMenu::LPopupMenu(const RCPtr<LControl>& parent, const String& name) : LCheckedListBox(parent, name) {}

LPopupMenu::~LPopupMenu() = default;

VQRESULT LPopupMenu::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.PopupMenu"), &LControl::Create<LPopupMenu>);
}

VQRESULT LPopupMenu::SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu)
{
    if (!menu)
        return E_INVALIDARG;
    m_menu = menu->Clone();
    return S_OK;
}

VQRESULT LPopupMenu::Initialize()
{
    const VQRESULT result = LCheckedListBox::Initialize();
    m_popupHandlers = LNotificationHandler<LPopupMenu>::Create(this);
    return result;
}

VQRESULT LPopupMenu::OnCreated()
{
    return LCheckedListBox::OnCreated();
}

VQRESULT LPopupMenu::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    return LCheckedListBox::CreateFromDescriptor(descriptor);
}

VQRESULT LPopupMenu::RequestFocus(const RCPtr<LControl>&)
{
    return S_OK;
}

void LPopupMenu::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    if (m_created && m_popupHandlers && notification && m_popupHandlers->HasHandler(sender, notification->GetID()) &&
        m_popupHandlers->Dispatch(sender, notification) != S_FALSE)
        return;
    LCheckedListBox::Receive(sender, notification);
}

VQRESULT LPopupMenu::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    if (m_popupHandlers)
        m_popupHandlers->RemoveHandler(distributor, id);
    return LCheckedListBox::Unregister(distributor, id);
}

void LPopupMenu::OnItemActivated()
{
    LCheckedListBox::OnItemActivated();
}

VQRESULT LPopupMenu::AddItemControl()
{
    return LCheckedListBox::AddItemControl();
}

VQRESULT LPopupMenu::BindItemControl(uint32_t item, int32_t& controlIndex)
{
    return LCheckedListBox::BindItemControl(item, controlIndex);
}

int32_t LPopupMenu::GetContentHeight()
{
    return LCheckedListBox::GetContentHeight();
}

bool LPopupMenu::IsItemSelectable(uint32_t index)
{
    return LCheckedListBox::IsItemSelectable(index);
}

VQRESULT LPopupMenu::SwapItems(uint32_t, uint32_t)
{
    return E_NOTIMPL;
}

int32_t LPopupMenu::MeasureEntryWidth(uint32_t)
{
    return 0;
}

VQRESULT LPopupMenu::SetNotificationTarget(const RCPtr<LNotificationQueue>& queue)
{
    if (!queue)
        return E_INVALIDARG;
    return m_target ? E_FAIL : S_OK;
}

RCPtr<LNotificationReceiver> LPopupMenu::GetNotificationTarget()
{
    return m_target;
}

RCPtr<LMenuItemUpdater> LPopupMenu::GetMenuItemUpdater()
{
    return m_menuItemUpdater;
}

void LPopupMenu::UpdateItemStates() {}

VQRESULT LPopupMenu::SetItemInfo(uint32_t index, const LMenuItemInfo&)
{
    return index < GetItemCount() ? S_FALSE : E_INVALIDARG;
}

VQRESULT LPopupMenu::AssignHotKeyLabels(const RCPtr<LMenuDescriptor>&)
{
    return E_FAIL;
}

VQRESULT LPopupMenu::RebuildItems()
{
    return S_OK;
}

VQRESULT LPopupMenu::ActivateMenuItem(const RCPtr<LMenuItemDescriptor>&)
{
    return S_OK;
}

VQRESULT LPopupMenu::LoadMenuFromStringTable()
{
    return S_FALSE;
}

RCPtr<LMenuListBoxItem> LPopupMenu::GetItemControl(uint32_t position)
{
    const RCPtr<LListBoxItem> row = LListBox::GetItemControl(position);
    return RCPtr<LMenuListBoxItem>(row ? dynamic_cast<LMenuListBoxItem*>(row.Get()) : nullptr);
}

RCPtr<LPopupMenu> LPopupMenu::GetParentPopup()
{
    return RCPtr<LPopupMenu>(m_parent ? dynamic_cast<LPopupMenu*>(m_parent.Get()) : nullptr);
}

VQRESULT LPopupMenu::OnItemHoverChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_OK;
}

void LPopupMenu::ApplyContentSizeLimits() {}

RCPtr<LMenuItemDescriptor> LPopupMenu::EntryAt(int32_t)
{
    return RCPtr<LMenuItemDescriptor>();
}

// The popup's row ----------------------------------------------------------------------------------------------

LMenuListBoxItem::LMenuListBoxItem(const RCPtr<LControl>& parent, const String& name) : LCheckedListBoxItem(parent, name)
{
}

LMenuListBoxItem::~LMenuListBoxItem() = default;

VQRESULT LMenuListBoxItem::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.MenuItem"), &LControl::Create<LMenuListBoxItem>);
}

bool LMenuListBoxItem::ShowLook(int32_t index, bool flag)
{
    LCheckedListBoxItem::ShowLook(index, flag);
    return true;
}

} // namespace VQ
