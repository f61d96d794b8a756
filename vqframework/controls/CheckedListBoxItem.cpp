// The checked list box's row and its check button.
#include "vqframework/controls/CheckedListBoxItem.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/Button.h"

namespace VQ {
namespace {

constexpr uint32_t CheckedRowPointerOver = 0x1000;

} // namespace

// Only the base row's setup; the check button is wired later, in Initialize, once the children
// exist.
LCheckedListBoxItem::LCheckedListBoxItem(const RCPtr<LControl>& parent, const String& name) : LListBoxItem(parent, name)
{
}

LCheckedListBoxItem::~LCheckedListBoxItem() = default;

VQRESULT LCheckedListBoxItem::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.CheckedListBoxItem"),
                                                 &LControl::Create<LCheckedListBoxItem>);
}

VQRESULT LCheckedListBoxItem::Initialize()
{
    // The base's result is what the row returns, but the check button is set up even when the base
    // fails.
    const VQRESULT result = LListBoxItem::Initialize();
    m_rowHandlers.Enable();
    // A row without a check button is tolerated: it shows no check state.
    if (const RCPtr<LButton> box = GetCheckBox()) {
        m_rowHandlers->RegisterHandler(&LCheckedListBoxItem::OnCheckBoxHoverChange,
                                       RCPtr<LNotificationDistributor>(box.Get()), HoverConditionChangeName, 0);
        box->SetNotFocusable(true);
        box->SetUsesParentTooltip(true);
    }
    return result;
}

void LCheckedListBoxItem::Receive(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    // Holds a reference to the row while its handlers run, so a handler that drops the row's other
    // references cannot destroy it mid-dispatch.
    const RCPtr<LControl> self(this);
    m_rowHandlers.Receive(sender, notification);
}

VQRESULT LCheckedListBoxItem::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_rowHandlers.Unregister(distributor, id);
}

bool LCheckedListBoxItem::ShowLook(int32_t index, bool)
{
    // True only when the opacity call returns exactly S_OK and the look exists; the flag is
    // ignored here.
    return SetLookOpacity(index, 1.0f, true) == S_OK && GetLook(index);
}

RCPtr<LButton> LCheckedListBoxItem::GetCheckBox()
{
    const RCPtr<LControl>& child = FindChild(String(u"checkBox"));
    // A child named "checkBox" that is not a button gives an empty pointer, just as a missing
    // child does.
    return RCPtr<LButton>(child ? dynamic_cast<LButton*>(child.Get()) : nullptr);
}

void LCheckedListBoxItem::SetCheckBoxVisible(bool visible)
{
    if (const RCPtr<LButton> box = GetCheckBox())
        box->SetVisible(visible);
}

void LCheckedListBoxItem::SetCheckBoxChecked(bool checked)
{
    if (const RCPtr<LButton> box = GetCheckBox())
        box->SetValue(checked ? 1.0 : 0.0);
}

void LCheckedListBoxItem::SetCheckBoxImage(const RCPtr<LBitmap>& bitmap)
{
    const RCPtr<LButton> box = GetCheckBox();
    if (!box)
        return;
    // The icon stands in for the button's own picture in every state.
    for (uint32_t look = box->GetLookCount(); look-- > 0;)
        if (box->GetLook(int32_t(look)))
            box->SetLookImage(bitmap, ResizeStretch, true, int32_t(look));
}

VQRESULT LCheckedListBoxItem::SelectCheckBoxLook(int32_t index, bool)
{
    // Before creation the button is not touched at all.
    if (!m_created)
        return S_FALSE;
    const RCPtr<LButton> box = GetCheckBox();
    return box ? box->SelectLook(index) : S_FALSE;
}

VQRESULT LCheckedListBoxItem::OnCheckBoxHoverChange(const RCPtr<LNotificationDistributor>&,
                                                    const RCPtr<LNotification>& notification)
{
    // Only a conditions payload changes the highlight; a missing or different payload returns
    // S_FALSE and leaves it as it was.
    const auto* change = notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (!change)
        return S_FALSE;
    // The row keeps its hover look while the pointer is over its check button.
    SetHighlighted((change->currentConditions & CheckedRowPointerOver) != 0 &&
                   (change->previousConditions & CheckedRowPointerOver) == 0);
    return S_OK;
}

} // namespace VQ
