// The base of the controls that open a drop-down part when pressed (combo boxes, the menu-bar title):
// it decides when the part opens and closes on presses and focus changes; the subclass places it.
#pragma once

#include "vqframework/control/Control.h"
#include "vqframework/control/ControlHandlers.h"

namespace VQ {

class LDropDownControl : public LControl {
public:
    LDropDownControl(const RCPtr<LControl>& parent, const String& name);
    ~LDropDownControl() override;

    // Added virtual operations, in slot order ----------------------------------------------------------

    virtual bool IsDroppedDown() = 0;
    virtual VQRESULT SetDroppedDown(bool open) = 0;

    // Overrides ------------------------------------------------------------------------------------------

    // Also listens to its own "NID_MOUSE_DOWN"; the base's result.
    VQRESULT Initialize() override;
    // Taking the focus while open closes the drop-down, so that the press that follows does not
    // open it again.
    VQRESULT SetFocus(bool first) override;
    // A newly pressed left button opens the drop-down, unless that press closed it.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    bool KillFocus() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    bool IsClosedByFocus() const { return m_closedByFocus; }
    bool IsOpenSuppressed() const { return m_suppressOpen; }

protected:
    VQRESULT OnMouseDown(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    LControlHandlers<LDropDownControl, LControl, HandlerFalse::PassesOn> m_dropDownHandlers{this};
    bool m_closedByFocus = false;
    bool m_suppressOpen = false;
};

} // namespace VQ
