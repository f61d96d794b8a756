// A menu shown as a list that pops up over the window: the drop-down of a menu-bar title and the
// context menu a control opens. A checked list box in menu mode that builds its rows from a menu
// descriptor, shows shortcut texts, check marks, separators and sub-menu marks, asks an updater for
// each entry's state when shown, and delivers an activated entry's id to a target. Sub-menus, the
// hover delay, keys, capture across menus, placement and dismissal live in PopupMenuNavigation.cpp.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/MenuItemUpdater.h"
#include "vqframework/control/PopupMenuControl.h"
#include "vqframework/controlbase/MenuDescriptor.h"
#include "vqframework/controls/CheckedListBox.h"
#include "vqframework/notification/NotificationQueue.h"
#include "vqframework/storage/ReuseAllocator.h"

#include <cstdint>

namespace VQ {

class LMenuListBoxItem;

// The payload of an activated entry's notification: the menu of the popup and the entry's index in
// it (-1 when the selection was out of range).
class LMenuActivationParam : public virtual LRefCountedObject, public ReusePooled<LMenuActivationParam, 8, true> {
public:
    static RCPtr<LMenuActivationParam> Create(const RCPtr<LMenuDescriptor>& menu, int32_t index);

    RCPtr<LMenuDescriptor> menu;
    int32_t index = -1;

protected:
    LMenuActivationParam(const RCPtr<LMenuDescriptor>& menu, int32_t index) : menu(menu), index(index) {}
};

class LPopupMenu : public LCheckedListBox, public IPopupMenuControl {
public:
    // How long the selection rests on an entry before its sub-menu opens, in milliseconds.
    static constexpr uint32_t HoverDelayMs = 250;

    LPopupMenu(const RCPtr<LControl>& parent, const String& name);
    ~LPopupMenu() override;

    // Registers "Framework.PopupMenu"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // IPopupMenuControl ----------------------------------------------------------------------------------

    // E_INVALIDARG for an empty menu; else closes the sub-menu, keeps a deep copy, fills in shortcut
    // texts and rebuilds the rows (its result).
    VQRESULT SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu) override;
    // Places the popup at the pointer inside the window's client area, shows and focuses it; 0.
    VQRESULT ShowAtPointer() override;
    // Visible, with a width and a height.
    bool IsOpen() override;
    // Closes the whole chain this popup belongs to; 0 from a sub-menu, else the removal's result.
    VQRESULT Dismiss() override;

    // Overrides of LControl, LScrollView and LListBox ------------------------------------------------------

    VQRESULT Initialize() override;
    // Not clipped to the parent, hidden, size limits applied again; 0.
    VQRESULT OnCreated() override;
    VQRESULT CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    // Focus loss dismisses a context menu; showing asks the entry states; hiding closes sub-menus.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    VQRESULT SetFocus(bool first) override;
    // Children never move the focus into the popup; 0.
    VQRESULT RequestFocus(const RCPtr<LControl>& requester) override;
    // While the left button drags outside the popup, the capture follows the pointer along the chain.
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    // Left, Right and Escape move between menu levels; others go to the list.
    VQRESULT OnKey(const RCPtr<LKeyParam>& param) override;
    // Runs the hover delay.
    void OnIdle() override;
    int32_t GetIdleDueMs() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    void OnSelectionChanged() override;
    void OnItemActivated() override;
    VQRESULT AddItemControl() override;
    // Also the shortcut text, the separator, the enabled state and the check look of the entry.
    VQRESULT BindItemControl(uint32_t item, int32_t& controlIndex) override;
    // Separators at their own height, every other entry at the row height.
    int32_t GetContentHeight() override;
    // Enabled and not a separator.
    bool IsItemSelectable(uint32_t index) override;
    // E_NOTIMPL: the rows keep the menu's order.
    VQRESULT SwapItems(uint32_t a, uint32_t b) override;
    // E_NOTIMPL: nothing moves, the selection included.
    VQRESULT SortItemRange(uint32_t start, uint32_t count) override;
    // MeasureEntryWidth, so that the list's own width bookkeeping counts the shortcut too.
    int32_t MeasureItemWidth(uint32_t index) override;

    // Added virtual operation -------------------------------------------------------------------------------

    // Label and shortcut widths plus the fixed width of a row; 0 past the entries. The shortcut label's
    // look counts with the part of its width that it keeps free of text.
    virtual int32_t MeasureEntryWidth(uint32_t index);

    // Menu, target and updater ------------------------------------------------------------------------------

    const RCPtr<LMenuDescriptor>& GetMenuDescriptor() const { return m_menu; }
    // E_INVALIDARG for no queue, E_FAIL when a target is set already; else 0.
    VQRESULT SetNotificationTarget(const RCPtr<LNotificationQueue>& queue);
    // The same with the queue's posting receiver, which does not hold the queue past its shutdown.
    VQRESULT SetNotificationReceiver(const RCPtr<LNotificationReceiver>& receiver);
    // The target set, else the nearest ancestor that is no popup; empty without either.
    RCPtr<LNotificationReceiver> GetNotificationTarget();
    void SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater) { m_menuItemUpdater = updater; }
    // The updater set, else that of the target control (then kept).
    RCPtr<LMenuItemUpdater> GetMenuItemUpdater();
    // Asks the updater for every entry's state; the selection is cleared.
    void UpdateItemStates();
    // E_INVALIDARG past the count; 1 when the entry already shows that, else 0.
    VQRESULT SetItemInfo(uint32_t index, const LMenuItemInfo& info);
    // Fills in missing shortcut texts from the hot-key maps; E_FAIL without a menu or a target.
    VQRESULT AssignHotKeyLabels(const RCPtr<LMenuDescriptor>& menu);
    // The rows again after a change of the menu; 1 without a row template.
    VQRESULT RebuildItems();
    VQRESULT ActivateMenuItem(const RCPtr<LMenuItemDescriptor>& entry);
    // 1 without a string table; else SetMenuDescriptor's result for the menu the table describes.
    VQRESULT LoadMenuFromStringTable();
    // The row control at a position, as a menu row; empty otherwise.
    RCPtr<LMenuListBoxItem> GetItemControl(uint32_t position);
    RCPtr<LPopupMenu> GetParentPopup();

    // Navigation ---------------------------------------------------------------------------------------------

    // E_INVALIDARG when the entry has no sub-items; 0.
    VQRESULT OpenSubmenu(int32_t index);
    // On a new sub-menu: shows the parent's entry; E_INVALIDARG when there is none with sub-items.
    VQRESULT SetSubmenuFromParentItem(int32_t index);
    // Closes the open sub-menu chain below this popup; 0.
    VQRESULT CloseSubmenu();
    VQRESULT StartHoverDelay();
    VQRESULT ReselectOpenSubmenuItem();
    // Whether the popup is an open sub-menu below this one or a popup above it.
    bool IsInMenuChain(const RCPtr<LPopupMenu>& popup);

    // State ----------------------------------------------------------------------------------------------------

    // Cleared for a menu-bar title's popup, which its title shows and hides and which is never removed.
    void SetAutoDismiss(bool autoDismiss) { m_autoDismiss = autoDismiss; }
    bool GetAutoDismiss() const { return m_autoDismiss; }
    bool IsDismissing() const { return m_dismissing; }
    const RCPtr<LPopupMenu>& GetOpenSubmenu() const { return m_openSubmenu; }
    const RCPtr<LMenuItemDescriptor>& GetOpenSubmenuItem() const { return m_openSubmenuItem; }
    bool IsHoverPending() const { return m_hoverPending; }
    int32_t GetSeparatorHeight() const { return m_separatorHeight; }
    int32_t GetSeparatorCount() const { return m_separatorCount; }

protected:
    // Shows an entry's help text on the status bar while the pointer is over it.
    VQRESULT OnItemHoverChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // The skin's zero minimum sizes made live: the current width, or one row high.
    void ApplyContentSizeLimits();
    // The entry shown by a record; empty past the entries.
    RCPtr<LMenuItemDescriptor> EntryAt(int32_t index);
    // The sub-menu part of activating the entry at index (OnItemActivated): its sub-menu opens unless
    // it is the open one, and a popup that removes itself when done goes, as after any activation.
    void ActivateSubmenuEntry(int32_t index);
    // Opens the entry's sub-menu anew and selects the sub-menu's first selectable entry; OpenSubmenu's
    // result.
    VQRESULT EnterSubmenu(int32_t index);
    // Stops a running hover delay and lets its idle ticks go.
    void CancelHoverDelay();

    LControlHandlers<LPopupMenu, LCheckedListBox, HandlerFalse::PassesOn> m_popupHandlers{this};
    RCPtr<LMenuDescriptor> m_menu;
    RCPtr<LPopupMenu> m_openSubmenu;
    RCPtr<LMenuItemDescriptor> m_openSubmenuItem;
    RCPtr<LNotificationReceiver> m_target;
    RCPtr<LMenuItemUpdater> m_menuItemUpdater;
    bool m_hoverPending = false;
    uint32_t m_hoverStart = 0;
    bool m_closingSubmenu = false;
    bool m_autoDismiss = true;
    bool m_dismissing = false;
    int32_t m_separatorHeight = 0;
    int32_t m_separatorCount = 0;
    // The rows were measured while the application had no measurement renderer: showing the popup
    // measures them again.
    bool m_measuredWithoutRenderer = false;
};

} // namespace VQ
