// A list box whose rows each carry a check state, shown and toggled by a "checkBox" button in the
// row, and an optional icon shown in that button. The base of the popup menu and the tree view.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/controls/ListBox.h"
#include "vqframework/graphics/Bitmap.h"
#include "vqframework/storage/ConstRCPtrArray.h"

namespace VQ {

class LButton;
class LCheckedListBoxItem;

struct CheckedListBoxItemRecord : ListBoxItemRecord {
    bool checked = false;
    // Shown only while the list takes no icons from its looks.
    RCPtr<LBitmap> icon;
};

class LCheckedListBox : public LListBox {
public:
    LCheckedListBox(const RCPtr<LControl>& parent, const String& name);
    ~LCheckedListBox() override;

    // Registers "Framework.CheckedListBox" and "Framework.ListBoxWithIcons" (the same class); 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Overrides -----------------------------------------------------------------------------------------

    // The list's own table first, so that rows made while the list initializes are wired too; then,
    // for this class itself only, the icons of look 3, which make the check buttons display-only.
    VQRESULT Initialize() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    uint32_t GetItemCount() override;
    int32_t SetItemCount(uint32_t count) override;
    // The row's check button follows the new control's flags and reports to the list.
    VQRESULT AddItemControl() override;
    // Also shows the check state and icon; a row past the last item hides its check button.
    VQRESULT BindItemControl(uint32_t item, int32_t& controlIndex) override;
    // Swaps whole records, check and icon included; E_INVALIDARG past the count.
    VQRESULT SwapItems(uint32_t a, uint32_t b) override;
    ListBoxItemRecord& GetItem(uint32_t index) override;
    VQRESULT InsertItemRecord(uint32_t index) override;
    VQRESULT EraseItemRecord(uint32_t index) override;

    // Added virtual operations, in slot order ------------------------------------------------------------

    // Wires every row's check button for the other mode: toggling by itself and reporting the new
    // value, or only reporting the click.
    virtual void SetAutoCheck(bool autoCheck);
    virtual void RecountChecked();
    // The record at an index below the count; past it, an empty record of the list's own, emptied on
    // every such call.
    virtual CheckedListBoxItemRecord& GetCheckedItem(uint32_t index);

    // Check state and icons -------------------------------------------------------------------------------

    // False past the count.
    bool IsItemChecked(uint32_t index);
    // Shows the new state without a notification; nothing past the count or when unchanged.
    void SetItemChecked(uint32_t index, bool checked);
    // Check buttons that the pointer passes through; their owner chooses their looks.
    void SetCheckBoxesDisplayOnly(bool displayOnly);
    // The row control at a position top to bottom; empty past the end or when it is no checked row.
    RCPtr<LCheckedListBoxItem> GetItemControlAt(uint32_t position);
    // The list's icons in turn when it has any, else the record's own; empty past the count.
    RCPtr<LBitmap> GetItemIcon(uint32_t index);

    bool GetAutoCheck() const { return m_autoCheck; }
    bool GetCheckBoxesDisplayOnly() const { return m_checkBoxesDisplayOnly; }
    int32_t GetCheckedCount() const { return m_checkedCount; }
    uint32_t GetIconCount() const { return m_icons.GetCount(); }

protected:
    // Handlers of the check buttons: "NID_VALUE_CHANGE" while autoCheck is set, else "NID_LEFT_CLICK".
    VQRESULT OnCheckBoxValueChange(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification);
    VQRESULT OnCheckBoxClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // Makes a row's check button follow the list's flags and report to the list's handlers in the
    // current mode; a button already wired is left as it is. The tree wires its buttons to its own.
    virtual void WireCheckBox(const RCPtr<LButton>& button);
    // The item a check button's row shows, or -1 when the sender is no check button of a row of this list.
    int32_t ItemOfCheckBox(const RCPtr<LNotificationDistributor>& sender, RCPtr<LButton>& button);
    // Stores a check state and keeps the count: the count moves only when the state flips.
    void StoreChecked(CheckedListBoxItemRecord& record, bool checked);

    LControlHandlers<LCheckedListBox, LListBox, HandlerFalse::PassesOn> m_checkHandlers{this};
    // Read and written through GetCheckedItem, which a subclass with longer records answers from its own.
    Array<CheckedListBoxItemRecord> m_checkedItems;
    bool m_checkBoxesDisplayOnly = false;
    bool m_autoCheck = true;
    int32_t m_checkedCount = 0;
    ConstRCPtrArray<LBitmap> m_icons;

private:
    // The two handlers' shared steps: record, selection, notification.
    VQRESULT OnCheckBoxNotification(const RCPtr<LNotificationDistributor>& sender, const char16_t* sendId);
    // Shows the item's state in its row's check button, without the list hearing its own change.
    void ShowCheckState(LCheckedListBoxItem& row, uint32_t item);
    void TakeIconsFromLooks();

    CheckedListBoxItemRecord m_outOfRangeCheckedRecord;
};

} // namespace VQ
