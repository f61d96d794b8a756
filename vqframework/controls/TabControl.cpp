// The tab control: tabs and pages by position in their holders, one page shown, the selection reported
// before and after it changes.
#include "vqframework/controls/TabControl.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"

namespace VQ {

LTabControl::LTabControl(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LTabControl::~LTabControl() = default;

VQRESULT LTabControl::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.TabControl"), &LControl::Create<LTabControl>);
}

// Gives an empty pointer for a missing holder or a position past its children, so callers may pass
// any position, including uint32_t(-1).
RCPtr<LControl> LTabControl::ChildAt(const RCPtr<LControl>& holder, uint32_t position)
{
    if (!holder || position >= holder->GetChildren().GetCount())
        return {};
    return holder->GetChildren().GetAt(position, ChildControlList::OrderInsertion);
}

// Tabs and pages ----------------------------------------------------------------------------------------

uint32_t LTabControl::GetTabCount()
{
    return m_buttonHolder ? m_buttonHolder->GetChildren().GetCount() : 0;
}

int32_t LTabControl::GetTabIndex(const String& name)
{
    if (!m_buttonHolder)
        return -1;
    const ChildControlList& tabs = m_buttonHolder->GetChildren();
    // Searched from the last tab down, so with two tabs of the same name the later one wins; -1
    // when no tab has the name or there is no button holder.
    for (uint32_t i = tabs.GetCount(); i-- > 0;)
        if (tabs.GetAt(i, ChildControlList::OrderInsertion)->GetName() == name)
            return int32_t(i);
    return -1;
}

int32_t LTabControl::GetSelectedIndex()
{
    return GetTabIndex(m_selectedTabName);
}

RCPtr<LControl> LTabControl::GetSelectedPage()
{
    // With no selection the index -1 becomes 0xFFFFFFFF, which lies past any child count, so
    // ChildAt gives an empty page.
    return ChildAt(m_pageHolder, uint32_t(GetSelectedIndex()));
}

LControl::String LTabControl::GetSelectedTabName()
{
    return m_selectedTabName;
}

RCPtr<LControl> LTabControl::GetPageByName(const String& name)
{
    const int32_t index = GetTabIndex(name);
    return index < 0 ? RCPtr<LControl>() : ChildAt(m_pageHolder, uint32_t(index));
}

RCPtr<LControl> LTabControl::GetPage(uint32_t position)
{
    // Bounded by the pages that exist as well: a skin with fewer pages than tabs shows what it has.
    if (position >= GetTabCount())
        return {};
    return ChildAt(m_pageHolder, position);
}

RCPtr<LControl> LTabControl::GetTabButtonByName(const String& name)
{
    const int32_t index = GetTabIndex(name);
    return index < 0 ? RCPtr<LControl>() : ChildAt(m_buttonHolder, uint32_t(index));
}

RCPtr<LControl> LTabControl::GetTabButton(uint32_t position)
{
    return ChildAt(m_buttonHolder, position);
}

// Selection ---------------------------------------------------------------------------------------------

VQRESULT LTabControl::SelectTab(const String& name)
{
    // A name that matches no tab is still stored: every page is hidden, the index reads -1
    // afterwards and TabSelected carries a null page. Reselecting the current tab sends no
    // BecomingUnselected but does send TabSelected again.
    if (!m_buttonHolder || !m_pageHolder)
        return E_FAIL;
    // Held, since listeners to the notifications below may drop the last outside reference.
    const RCPtr<LControl> self(this);
    const int32_t current = GetSelectedIndex();
    const int32_t next = GetTabIndex(name);
    // Listeners hear of the change before any page is hidden, and cannot refuse it.
    if (current >= 0 && current != next)
        Send(LNotification::Create(TabBecomingUnselectedName, RCPtr<LRefCountedObject>(GetSelectedPage().Get())));
    // For example, going from tab 0 to tab 2 of four: BecomingUnselected carries page 0, pages 3,
    // 1 and 0 are hidden, and page 2 is left as it is until it is shown below.
    for (uint32_t i = GetTabCount(); i-- > 0;)
        if (int32_t(i) != next)
            if (const RCPtr<LControl> page = GetPage(i))
                page->SetVisible(false);
    m_selectedTabName = name;
    // Runs after the name is stored but before the new page is shown, so GetSelectedIndex already
    // reports the new tab here.
    OnTabSelected(next);
    if (next >= 0)
        if (const RCPtr<LControl> page = GetPage(uint32_t(next)))
            page->SetVisible(true);
    Send(LNotification::Create(TabSelectedName, RCPtr<LRefCountedObject>(GetSelectedPage().Get())));
    return 0;
}

VQRESULT LTabControl::SelectTabByIndex(uint32_t position)
{
    const RCPtr<LControl> tab = ChildAt(m_buttonHolder, position);
    // Only a button child can be selected by position; this also covers a missing button holder,
    // since ChildAt then gives an empty pointer.
    if (!dynamic_cast<LButton*>(tab.Get()))
        return E_FAIL;
    return SelectTab(tab->GetName());
}

void LTabControl::OnTabSelected(int32_t) {}

VQRESULT LTabControl::OnTabButtonClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    // A sender that is not a control is taken as handled and changes nothing.
    const RCPtr<LControl> button(dynamic_cast<LControl*>(sender.Get()));
    if (!button)
        return 1;
    const RCPtr<LControl> self(this);
    const int32_t index = GetTabIndex(button->GetName());
    // TabButtonClicked goes out only for a button among the tabs, and before the selection
    // changes; the page gets the focus only after SelectTab has shown it.
    if (index >= 0)
        Send(LNotification::Create(TabButtonClickedName, RCPtr<LRefCountedObject>(button.Get())));
    SelectTab(button->GetName());
    if (index >= 0)
        if (const RCPtr<LControl> page = GetPage(uint32_t(index)))
            page->SetFocus(true);
    return 1;
}

// Creation ----------------------------------------------------------------------------------------------

VQRESULT LTabControl::Initialize()
{
    if (LPanel::Initialize() < 0)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // Handlers stay off during the first selection; if it fails they stay off and no click handler
    // is registered.
    m_handlers.Disable();
    m_buttonHolder = FindPart(*this, String(u"buttonHolder"));
    m_pageHolder = FindPart(*this, String(u"pageHolder"));
    // Initialization fails unless the first child of the button holder is a button, so a skin with
    // no tabs cannot initialize.
    const VQRESULT result = SelectTabByIndex(0);
    if (result < 0)
        return result;
    m_handlers.Enable();
    // The button holder exists here, because SelectTabByIndex succeeded only by finding a button
    // in it.
    const ChildControlList& tabs = m_buttonHolder->GetChildren();
    for (uint32_t i = 0; i < tabs.GetCount(); ++i) {
        const RCPtr<LControl>& tab = tabs.GetAt(i, ChildControlList::OrderInsertion);
        // Children that are not buttons stay among the tabs by position but get no click handler,
        // so they can still be selected by name.
        if (dynamic_cast<LButton*>(tab.Get()))
            (void)m_handlers->RegisterHandler(&LTabControl::OnTabButtonClick, RCPtr<LNotificationDistributor>(tab.Get()),
                                              LeftClickName, 0);
    }
    return result;
}

VQRESULT LTabControl::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const RCPtr<LControl> self(this);
    const VQRESULT result = LPanel::CreateFromDescriptor(descriptor);
    // Only for a control that was already created: the rebuild may bring new pages, and selecting
    // the stored name again hides them all and shows the one at its position.
    if (m_created)
        SelectTab(m_selectedTabName);
    return result;
}

// Notifications -----------------------------------------------------------------------------------------

void LTabControl::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LTabControl::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

} // namespace VQ
