// The general container: a scroll view that moves the focus among its children with Tab, relays keys
// its siblings announce into its own children, and passes keys nothing below it handled upwards.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/ScrollView.h"

namespace VQ {

class LControlFactory;

class LPanel : public LScrollView {
public:
    LPanel(const RCPtr<LControl>& parent, const String& name);
    ~LPanel() override;

    // Registers the panel's create function for the framework's panel classes ("Framework.Panel",
    // "Framework.ScrollChannel", "Framework.ComboSlider.DropDownPanel"); 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // None at either end of a nested panel's tab order, so that Tab leaves it instead of cycling.
    RCPtr<LControl> GetNextTabChild(const RCPtr<LControl>& from, bool backward) override;
    // Offers the key to the children, then to the parent; at the top to the application's hot keys.
    VQRESULT KeyUnhandled(const RCPtr<LKeyParam>& param) override;
    // Ctrl+Tab, and Tab past either end, go to the parent; a panel without parent keeps them.
    VQRESULT TabNavigate(const RCPtr<LKeyParam>& param) override;
    // Listens for "NID_SIBLING_KEY" at the parent; E_FAIL when that registration fails.
    VQRESULT Initialize() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

protected:
    // The handler of the parent's "NID_SIBLING_KEY": the key goes on to the panel's own children,
    // and their answer becomes the sibling parameter's result; 1.
    VQRESULT OnSiblingKey(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

private:
    LControlHandlers<LPanel, LScrollView> m_panelHandler{this};
};

} // namespace VQ
