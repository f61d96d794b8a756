// A combo box whose list is a checked list box: its own "checkBox" button shows the check state and
// icon of the chosen item, a second set of looks shows that some item is checked, and the list's check
// changes are passed on to its listeners.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/controls/ComboBox.h"

namespace VQ {

class LBitmap;
class LButton;
class LCheckedListBox;

class LCheckedComboBox : public LComboBox {
public:
    // Added to the combo box's look while at least one item is checked.
    static constexpr int32_t LookCheckedOffset = 7;

    LCheckedComboBox(const RCPtr<LControl>& parent, const String& name);
    ~LCheckedComboBox() override;

    // Registers "Framework.CheckedComboBox" and "Framework.ComboBoxWithIcons" (the same class); 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // The "checkBox" button lets the pointer pass and keeps the looks it is given.
    void SetCheckBoxDisplayOnly(bool displayOnly);

    // E_FAIL when the combo box fails or its list is no checked list box; the combo box then works as
    // a plain one.
    VQRESULT Initialize() override;
    // Shows the chosen item's icon in the "checkBox" button.
    VQRESULT OnCreated() override;
    int32_t SetItemCount(uint32_t count) override;
    // Shows the item's check state and icon in the "checkBox" button; -1 clears the icon only.
    int32_t SetSelectedIndex(int32_t index) override;
    // Follows the list's "NID_ITEM_CHECK_CHANGE" only: a program's SetItemChecked on the list is
    // silent, so the program calls this after it.
    void UpdateLook() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // The child "checkBox" as a button; empty when missing.
    RCPtr<LButton> GetCheckBox() const;
    const RCPtr<LCheckedListBox>& GetCheckedList() const { return m_checkedList; }
    bool GetCheckBoxDisplayOnly() const { return m_checkBoxDisplayOnly; }

protected:
    VQRESULT OnListCheckChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // The bitmap in every look of the "checkBox" button, from the last look to the first.
    void ShowCheckBoxImage(LButton& checkBox, const RCPtr<LBitmap>& bitmap);

    LControlHandlers<LCheckedComboBox, LComboBox, HandlerFalse::PassesOn> m_checkHandlers{this};
    RCPtr<LCheckedListBox> m_checkedList;
    bool m_checkBoxDisplayOnly = false;
};

} // namespace VQ
