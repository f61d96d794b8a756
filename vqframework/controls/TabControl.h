// Shows one page at a time out of a set of pages, chosen with a row of tab buttons: tab i is child i of
// "buttonHolder", its page child i of "pageHolder", and a tab is known by its button's name.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"

#include <cstdint>

namespace VQ {

class LControlFactory;

class LTabControl : public LPanel {
public:
    LTabControl(const RCPtr<LControl>& parent, const String& name);
    ~LTabControl() override;

    // Registers "Framework.TabControl"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // A rebuilt control shows the tab it showed before.
    VQRESULT CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    // Selects the first tab; a negative result of that selection leaves the clicks unhandled.
    VQRESULT Initialize() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // Added virtual operations, in slot order ------------------------------------------------------------

    // 0 without "buttonHolder".
    virtual uint32_t GetTabCount();
    // The last tab of exactly that name; -1 when none.
    virtual int32_t GetTabIndex(const String& name);
    virtual int32_t GetSelectedIndex();
    virtual RCPtr<LControl> GetSelectedPage();
    virtual String GetSelectedTabName();
    virtual RCPtr<LControl> GetPageByName(const String& name);
    // None when the skin gives no page at that position.
    virtual RCPtr<LControl> GetPage(uint32_t position);
    virtual RCPtr<LControl> GetTabButtonByName(const String& name);
    virtual RCPtr<LControl> GetTabButton(uint32_t position);
    // 0, also for a name that is no tab (every page hidden then); E_FAIL without either holder.
    virtual VQRESULT SelectTab(const String& name);
    // E_FAIL past the tabs or for a tab that is not a button; else SelectTab's result.
    virtual VQRESULT SelectTabByIndex(uint32_t position);
    // Run after the new name is stored and before its page is shown.
    virtual void OnTabSelected(int32_t position);

    const RCPtr<LControl>& GetButtonHolder() const { return m_buttonHolder; }
    const RCPtr<LControl>& GetPageHolder() const { return m_pageHolder; }

protected:
    VQRESULT OnTabButtonClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    LControlHandlers<LTabControl, LPanel> m_handlers{this};
    RCPtr<LControl> m_buttonHolder;
    RCPtr<LControl> m_pageHolder;
    String m_selectedTabName;

private:
    // The holder's child at that position; none past its children.
    static RCPtr<LControl> ChildAt(const RCPtr<LControl>& holder, uint32_t position);
};

} // namespace VQ
