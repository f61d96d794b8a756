// The checked list box's row: a list box row with a "checkBox" button that shows the row's check
// state or icon, and that keeps the row's hover look while the pointer is over it.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/graphics/Bitmap.h"

namespace VQ {

class LButton;

class LCheckedListBoxItem : public LListBoxItem {
public:
    LCheckedListBoxItem(const RCPtr<LControl>& parent, const String& name);
    ~LCheckedListBoxItem() override;

    // Registers "Framework.CheckedListBoxItem"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // The check button takes no focus, shows the row's tooltip and reports its hover to the row.
    VQRESULT Initialize() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // Shows that look alone; whether it exists. The flag is for subclasses.
    virtual bool ShowLook(int32_t index, bool flag);

    // The child "checkBox" when it is a button; a row without one has no check display.
    RCPtr<LButton> GetCheckBox();
    void SetCheckBoxVisible(bool visible);
    // Sends the button's "NID_VALUE_CHANGE" when its value changes.
    void SetCheckBoxChecked(bool checked);
    // The bitmap (or none) as the image of every look of the check button.
    void SetCheckBoxImage(const RCPtr<LBitmap>& bitmap);
    // The check button's SelectLook once the row is created; 1 before.
    VQRESULT SelectCheckBoxLook(int32_t index, bool flag);

protected:
    VQRESULT OnCheckBoxHoverChange(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification);

    LControlHandlers<LCheckedListBoxItem, LListBoxItem, HandlerFalse::PassesOn> m_rowHandlers{this};
};

} // namespace VQ
