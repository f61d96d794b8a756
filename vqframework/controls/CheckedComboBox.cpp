// The checked combo box: the combo box's behaviour with the check state of its list shown in its
// looks and its "checkBox" button.
#include "vqframework/controls/CheckedComboBox.h"

#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/CheckedListBox.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"

namespace VQ {

LCheckedComboBox::LCheckedComboBox(const RCPtr<LControl>& parent, const String& name) : LComboBox(parent, name) {}

LCheckedComboBox::~LCheckedComboBox() = default;

VQRESULT LCheckedComboBox::RegisterCreateFunctions(LControlFactory& factory)
{
    // Both names create the same class. The first failed registration returns at once, which
    // leaves the second name unregistered.
    for (const char16_t* className : {u"Framework.CheckedComboBox", u"Framework.ComboBoxWithIcons"})
        if (const VQRESULT result =
                factory.RegisterControlCreateFunction(String(className), &LControl::Create<LCheckedComboBox>);
            Failed(result))
            return result;
    return S_OK;
}

RCPtr<LButton> LCheckedComboBox::GetCheckBox() const
{
    // A "checkBox" child of another type gives an empty pointer, just as a missing one does.
    return RCPtr<LButton>(dynamic_cast<LButton*>(FindChild(u"checkBox").Get()));
}

void LCheckedComboBox::SetCheckBoxDisplayOnly(bool displayOnly)
{
    m_checkBoxDisplayOnly = displayOnly;
    // The flag is kept even when there is no button, but only the button present now is told to
    // ignore the pointer.
    if (const RCPtr<LButton> checkBox = GetCheckBox())
        checkBox->SetIgnoresPointer(displayOnly);
}

VQRESULT LCheckedComboBox::Initialize()
{
    const RCPtr<LListBox> list = GetListBox();
    // Taken before the base initializes. When the list is no checked list box, m_checkedList stays
    // empty, and OnCreated, SetSelectedIndex and UpdateLook then leave out every check part.
    m_checkedList = RCPtr<LCheckedListBox>(dynamic_cast<LCheckedListBox*>(list.Get()));
    if (Failed(LComboBox::Initialize()) || !m_checkedList)
        return E_FAIL;
    if (const RCPtr<LButton> checkBox = GetCheckBox())
        checkBox->SetUsesParentTooltip(true);
    // Any icon in the list makes the button display-only: it shows the chosen item's icon and
    // contains no point.
    if (m_checkedList->GetIconCount() > 0)
        SetCheckBoxDisplayOnly(true);
    // Hears the list's item check changes; the registration's result is ignored.
    m_checkHandlers.Enable();
    (void)m_checkHandlers->RegisterHandler(&LCheckedComboBox::OnListCheckChange,
                                           RCPtr<LNotificationDistributor>(m_checkedList.Get()),
                                           ItemCheckChangeName, 0);
    return S_OK;
}

VQRESULT LCheckedComboBox::OnCreated()
{
    if (m_checkedList)
        if (const RCPtr<LButton> checkBox = GetCheckBox())
            ShowCheckBoxImage(*checkBox, m_selectedIndex >= 0 ? m_checkedList->GetItemIcon(uint32_t(m_selectedIndex))
                                                              : RCPtr<LBitmap>());
    return LComboBox::OnCreated();
}

int32_t LCheckedComboBox::SetItemCount(uint32_t count)
{
    const RCPtr<LControl> self(this);
    const int32_t result = LComboBox::SetItemCount(count);
    // The look reads the list's checked count, so it is refreshed once the base has set the new
    // count.
    UpdateLook();
    return result;
}

int32_t LCheckedComboBox::SetSelectedIndex(int32_t index)
{
    const RCPtr<LControl> self(this);
    if (m_checkedList)
        if (const RCPtr<LButton> checkBox = GetCheckBox()) {
            RCPtr<LBitmap> bitmap;
            // An index outside the list leaves the button's value alone and clears its images. The
            // button is updated before the base changes the selection.
            if (index >= 0 && uint32_t(index) < m_checkedList->GetItemCount()) {
                checkBox->SetValue(m_checkedList->IsItemChecked(uint32_t(index)) ? 1.0 : 0.0);
                bitmap = m_checkedList->GetItemIcon(uint32_t(index));
            }
            ShowCheckBoxImage(*checkBox, bitmap);
        }
    return LComboBox::SetSelectedIndex(index);
}

void LCheckedComboBox::UpdateLook()
{
    const int32_t look = GetStateLook();
    // Example: state look 1 with two items checked gives 8; with none checked it stays 1.
    SelectLook(m_checkedList && m_checkedList->GetCheckedCount() > 0 ? look + LookCheckedOffset : look);
}

void LCheckedComboBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_checkHandlers.Receive(sender, notification);
}

VQRESULT LCheckedComboBox::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_checkHandlers.Unregister(distributor, id);
}

VQRESULT LCheckedComboBox::OnListCheckChange(const RCPtr<LNotificationDistributor>&,
                                             const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    // The look set changes only when the count moves between none and one.
    const int32_t checked = m_checkedList ? m_checkedList->GetCheckedCount() : 0;
    // Example: checking the first item makes the count 1 and switches to the checked looks, while
    // checking a third item leaves the looks as they are.
    if (checked == 0 || checked == 1)
        UpdateLook();
    const RCPtr<LRefCountedObject> payload = notification ? notification->GetPayload() : nullptr;
    // The button shows the chosen item's state, also when it changes in the list.
    const auto* change = dynamic_cast<LIndexedDataWithValueParam*>(payload.Get());
    // Only a change to the chosen item moves the button, and its value is read back from the list
    // rather than from the payload.
    if (change && change->index >= 0 && change->index == m_selectedIndex && m_checkedList)
        if (const RCPtr<LButton> checkBox = GetCheckBox())
            checkBox->SetValue(m_checkedList->IsItemChecked(uint32_t(change->index)) ? 1.0 : 0.0);
    // The same name and payload go on, so the combo box's listeners get the list's index and value
    // unchanged.
    Send(LNotification::Create(ItemCheckChangeName, payload));
    return S_OK;
}

void LCheckedComboBox::ShowCheckBoxImage(LButton& checkBox, const RCPtr<LBitmap>& bitmap)
{
    const RCPtr<LControl> held(&checkBox);
    for (uint32_t look = checkBox.GetLookCount(); look-- > 0;)
        if (checkBox.GetLook(int32_t(look)))
            checkBox.SetLookImage(bitmap, ResizeStretch, true, int32_t(look));
}

} // namespace VQ
