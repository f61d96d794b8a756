/*
 * Decides from focus and press events when a drop-down opens or closes. SetFocus closes an open
 * drop-down and records that in m_closedByFocus. OnMouseDown, which Initialize registers for the
 * control's own mouse-down, turns that flag into m_suppressOpen on a left press.
 * OnConditionsChanged then uses up the suppression instead of opening on the new left-down edge.
 * The suppression takes effect only when the mouse-down notice arrives before the conditions
 * change.
 */
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/controls/DropDownControl.h"

namespace VQ {

namespace {

constexpr uint32_t DropDownLeftDownBit = 0x10;
constexpr int32_t DropDownLeftButton = 1;

} // namespace

LDropDownControl::LDropDownControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LDropDownControl::~LDropDownControl() = default;

VQRESULT LDropDownControl::Initialize()
{
    const VQRESULT result = LControl::Initialize();
    m_dropDownHandlers.Enable();
    (void)m_dropDownHandlers->RegisterHandler(&LDropDownControl::OnMouseDown, RCPtr<LNotificationDistributor>(this),
                                              MouseDownName, 0);
    return result;
}

VQRESULT LDropDownControl::SetFocus(bool first)
{
    // Keeps the control alive across the subclass's SetDroppedDown.
    const RCPtr<LControl> self(this);
    const VQRESULT result = LControl::SetFocus(first);
    if (IsDroppedDown()) {
        SetDroppedDown(false);
        m_closedByFocus = true;
    } else {
        // Any focus change while closed clears the flag, so an old close by focus cannot suppress
        // a later press.
        m_closedByFocus = false;
    }
    return result;
}

void LDropDownControl::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    // Only the rising edge passes: previous 0x00 and current 0x10 goes on, while previous 0x10 and
    // current 0x10 returns.
    if (!param || !(param->currentConditions & DropDownLeftDownBit) || (param->previousConditions & DropDownLeftDownBit))
        return;
    // The suppression is used up by this one press, so the next left press opens normally.
    if (m_suppressOpen)
        m_suppressOpen = false;
    else
        SetDroppedDown(true);
}

bool LDropDownControl::KillFocus()
{
    const RCPtr<LControl> self(this);
    SetDroppedDown(false);
    return LControl::KillFocus();
}

void LDropDownControl::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_dropDownHandlers.Receive(sender, notification);
}

VQRESULT LDropDownControl::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_dropDownHandlers.Unregister(distributor, id);
}

VQRESULT LDropDownControl::OnMouseDown(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    // Only a left press opens, so only a left press uses the suppression up: one armed by another
    // button would swallow the next left press.
    const auto* param = notification ? dynamic_cast<const LMouseButtonParam*>(notification->GetPayload().Get()) : nullptr;
    if (m_closedByFocus && param && param->button == DropDownLeftButton)
        m_suppressOpen = true;
    return S_OK;
}

} // namespace VQ
