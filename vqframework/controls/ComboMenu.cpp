#include "vqframework/controls/ComboMenu.h"

#include "vqframework/controls/PopupMenu.h"

namespace VQ {

LComboMenu::LComboMenu(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name) {}

LComboMenu::~LComboMenu() = default;

VQRESULT LComboMenu::RegisterCreateFunctions(LControlFactory&)
{
    return S_OK;
}

bool LComboMenu::IsDroppedDown()
{
    return false;
}

VQRESULT LComboMenu::SetDroppedDown(bool)
{
    return S_OK;
}

VQRESULT LComboMenu::Initialize()
{
    return LDropDownControl::Initialize();
}

VQRESULT LComboMenu::OnCreated()
{
    return LDropDownControl::OnCreated();
}

void LComboMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LDropDownControl::OnConditionsChanged(param);
}

void LComboMenu::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    LDropDownControl::Receive(sender, notification);
}

VQRESULT LComboMenu::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return LDropDownControl::Unregister(distributor, id);
}

RCPtr<LPopupMenu> LComboMenu::GetPopupMenu() const
{
    return {};
}

RCPtr<LComboMenu> LComboMenu::FindOpenSiblingMenu()
{
    return {};
}

VQRESULT LComboMenu::OnPopupVisibilityChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_OK;
}

VQRESULT LComboMenu::OnPopupItemActivated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_FALSE;
}

void LComboMenu::SelectRestingLook() {}

} // namespace VQ
