// One title of a menu bar: a drop-down control whose drop-down is the popup menu in its child
// "popupMenu". It keeps the menu inside the window, hands it the capture under a held button and
// switches to itself when the pointer enters it while another title's menu is open. The popup is made
// from the skin when first needed; until then the title keeps what the bar gives it.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/MenuItemUpdater.h"
#include "vqframework/controls/DropDownControl.h"
#include "vqframework/storage/RectT.h"

namespace VQ {

class LControlFactory;
class LMenuDescriptor;
class LNotificationQueue;
class LNotificationReceiver;
class LPopupMenu;

class LComboMenu : public LDropDownControl {
public:
    // Look indices of a title.
    static constexpr int32_t LookNormal = 0;
    static constexpr int32_t LookHover = 1;
    static constexpr int32_t LookOpen = 2;
    static constexpr int32_t LookDisabled = 3;

    LComboMenu(const RCPtr<LControl>& parent, const String& name);
    ~LComboMenu() override;

    // Registers "Framework.ComboMenu"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // The popup is visible, with a width and a height.
    bool IsDroppedDown() override;
    // Opens the popup inside the top-level control's width, or closes it; 0.
    VQRESULT SetDroppedDown(bool open) override;

    // E_FAIL without a "popupMenu" child in the skin or when the base fails; else 0.
    VQRESULT Initialize() override;
    // Also leaves the child "popupMenu" to GetPopupMenu.
    bool IsChildCreationDeferred(const RCPtr<LControlDescriptor>& childDescriptor) override;
    // Remembers the popup's X position from the skin.
    VQRESULT OnCreated() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    // Closes the menu, leaving the focus where it goes.
    bool KillFocus() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // The child "popupMenu" as a popup menu, made from the skin on the first call, with what the title
    // kept for it; empty when the skin has none.
    RCPtr<LPopupMenu> GetPopupMenu();
    // The popup only when it is made already.
    RCPtr<LPopupMenu> GetBuiltPopupMenu() const;

    // The popup's menu, updater and target: given to the popup when it is made, kept until then.
    // SetPopupMenuDescriptor keeps a copy; without a popup in the skin these do nothing.
    void SetPopupMenuDescriptor(const RCPtr<LMenuDescriptor>& menu);
    // The popup's menu, or the one kept for it.
    RCPtr<LMenuDescriptor> GetPopupMenuDescriptor();
    void SetPopupMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater);
    // LPopupMenu::SetNotificationTarget's results, also for a popup not made yet; 1 without a popup.
    VQRESULT SetPopupNotificationTarget(const RCPtr<LNotificationQueue>& queue);
    // The last sibling title whose popup is open; empty when none.
    RCPtr<LComboMenu> FindOpenSiblingMenu();

    // Lets the title take the focus under a bar that never takes it.
    void SetFocusRoot(bool focusRoot) { m_focusScope = focusRoot; }

    double GetPopupBaseX() const { return m_popupBaseX; }
    const PointT<double>& GetPressPoint() const { return m_pressPoint; }

protected:
    VQRESULT OnPopupVisibilityChange(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification);
    VQRESULT OnPopupItemActivated(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification);
    // Look 1 while the pointer is over the title, else 0; 3 while it or an ancestor is disabled.
    void SelectRestingLook();
    // After a menu closed without an activation: a focus still within the title goes back to where
    // the bar's menus took it from, when that control is still in the bar's window.
    void ReturnFocusToBar();
    // The skin's description of the child "popupMenu"; empty when there is none.
    RCPtr<LControlDescriptor> FindPopupDescriptor() const;
    // The title's handlers on the popup; it is only ever shown and hidden.
    void AttachPopup(const RCPtr<LPopupMenu>& popup);

    LControlHandlers<LComboMenu, LDropDownControl, HandlerFalse::PassesOn> m_handlers{this};
    double m_popupBaseX = 0;
    // The last left press in the title's coordinates, and in the popup's when it took the capture.
    PointT<double> m_titlePressPoint;
    PointT<double> m_pressPoint;
    // Set while the focus leaves the title or another title's menu opens: the menu closing then
    // leaves the focus where it goes.
    bool m_focusMovingOn = false;
    // Set once the popup was made, so that one closed since is not made again.
    bool m_popupMade = false;
    // Kept for the popup until it is made.
    RCPtr<LMenuDescriptor> m_pendingMenu;
    RCPtr<LMenuItemUpdater> m_pendingUpdater;
    // The queue's posting receiver, as the popup keeps it: the queue itself would hold the window.
    RCPtr<LNotificationReceiver> m_pendingTarget;
    // The menu came before the target: the popup gets them in that order, as the shortcut texts
    // filled without a target come from other key maps than those filled with one.
    bool m_pendingMenuFirst = false;
};

} // namespace VQ
