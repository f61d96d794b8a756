#include "vqframework/controls/DropDownControl.h"

namespace VQ {

LDropDownControl::LDropDownControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LDropDownControl::~LDropDownControl() = default;

VQRESULT LDropDownControl::Initialize()
{
    return LControl::Initialize();
}

VQRESULT LDropDownControl::SetFocus(bool first)
{
    return LControl::SetFocus(first);
}

void LDropDownControl::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
}

bool LDropDownControl::KillFocus()
{
    return LControl::KillFocus();
}

void LDropDownControl::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    LControl::Receive(sender, notification);
}

VQRESULT LDropDownControl::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return LControl::Unregister(distributor, id);
}

VQRESULT LDropDownControl::OnMouseDown(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_OK;
}

} // namespace VQ
