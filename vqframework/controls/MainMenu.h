// The menu bar of a window: one combo-menu title per menu, made from the template title "templateMenu"
// and the bar's string table. It forwards the menus' entry-state queries to one registered control,
// points the menus at its root window's queue and remembers where the focus goes back to.
#pragma once

#include "vqframework/control/Control.h"
#include "vqframework/control/MenuItemUpdater.h"

#include <vector>

namespace VQ {

class LComboMenu;
class LControlFactory;
class LPopupMenu;

class LMainMenu : public LControl {
public:
    // Indices after "MENU_LABEL." above this are not read: the labels are a dense list.
    static constexpr int32_t MaxMenuLabelIndex = 255;

    LMainMenu(const RCPtr<LControl>& parent, const String& name);
    ~LMainMenu() override;

    // Registers "Framework.MainMenu"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // 1 when it is the updater already, else 0.
    VQRESULT SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater);
    // The new title's dynamic index; E_INVALIDARG past the number of dynamic titles.
    VQRESULT InsertMenu(int32_t index, const RCPtr<LMenuDescriptor>& descriptor, const String& label);
    // An empty beforeName appends; E_INVALIDARG for an unknown one.
    VQRESULT InsertMenuBefore(const String& beforeName, const String& name, const String& text,
                              const RCPtr<LMenuDescriptor>& descriptor);
    // Appends a title made from the template; E_INVALIDARG for a name in use.
    VQRESULT AddMenuControl(const String& name);
    // Empty past the dynamic titles.
    String GetMenuLabel(int32_t index);
    // The dynamic index, searched from the last title by exact name; -1 for a skin title or none.
    int32_t FindMenuIndex(const String& name);
    // The index among all titles; -1 when absent.
    int32_t FindMenuControlIndex(const String& name);
    int32_t CountMenuControls();
    RCPtr<LComboMenu> GetMenuControlAt(int32_t index);
    // The title's popup, made now when it was not yet.
    static RCPtr<LPopupMenu> GetPopupMenu(const RCPtr<LComboMenu>& title);
    // The title's menu, whether its popup is made or not.
    static RCPtr<LMenuDescriptor> GetMenuDescriptorOf(const RCPtr<LComboMenu>& title);
    static void SetPopupMenuItemUpdater(const RCPtr<LComboMenu>& title, const RCPtr<LMenuItemUpdater>& updater);

    const RCPtr<LControl>& GetFocusReturnControl() const { return m_focusReturnControl; }
    const RCPtr<LControlDescriptor>& GetTemplateDescriptor() const { return m_templateDescriptor; }
    int32_t GetStaticMenuCount() const { return m_staticMenuCount; }
    bool IsTemplateFound() const { return m_templateFound; }

    // Overrides ------------------------------------------------------------------------------------------

    RCPtr<LControl> GetFocusScope() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    void RegisterRootWindowHandlers() override;
    VQRESULT GetMenuItemState(const RCPtr<LMenuDescriptor>& menu, int32_t index, const String& command,
                              LMenuItemInfo& info) override;
    // A rebuild keeps the dynamic titles and drops the template title again.
    VQRESULT CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    VQRESULT Initialize() override;
    VQRESULT AddChildFromDescriptor(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor) override;
    // Also releases the popups' links to the bar's updater, which hold the bar.
    VQRESULT ReleaseCyclicReferences() override;

protected:
    // Step 2 of initialisation: drops the template title and counts the skin's titles.
    void AdoptSkinTitles();
    // The root window's queue, whose posting receiver a popup delivers to; empty outside a window.
    RCPtr<LNotificationQueue> GetRootQueue() const;
    // The titles in the order they were added.
    std::vector<RCPtr<LComboMenu>> GetTitles();

    RCPtr<LControl> m_focusReturnControl;
    RCPtr<LControlDescriptor> m_templateDescriptor;
    // The updater of the control that answers for the entries (LControl's m_menuItemUpdater is the
    // bar's own, which every popup of the bar holds).
    RCPtr<LMenuItemUpdater> m_mainMenuItemUpdater;
    int32_t m_staticMenuCount = 0;
    bool m_templateFound = false;
};

} // namespace VQ
