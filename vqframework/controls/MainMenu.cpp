#include "vqframework/controls/MainMenu.h"

#include "vqframework/controls/ComboMenu.h"
#include "vqframework/controls/PopupMenu.h"

namespace VQ {

LMainMenu::LMainMenu(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LMainMenu::~LMainMenu() = default;

VQRESULT LMainMenu::RegisterCreateFunctions(LControlFactory&)
{
    return S_OK;
}

VQRESULT LMainMenu::SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater)
{
    if (m_menuItemUpdater == updater)
        return S_FALSE;
    m_menuItemUpdater = updater;
    return S_OK;
}

VQRESULT LMainMenu::InsertMenu(int32_t, const RCPtr<LMenuDescriptor>&, const String&)
{
    return E_NOTIMPL;
}

VQRESULT LMainMenu::InsertMenuBefore(const String&, const String&, const String&, const RCPtr<LMenuDescriptor>&)
{
    return E_NOTIMPL;
}

VQRESULT LMainMenu::AddMenuControl(const String&)
{
    return E_NOTIMPL;
}

LMainMenu::String LMainMenu::GetMenuLabel(int32_t)
{
    return {};
}

int32_t LMainMenu::FindMenuIndex(const String&)
{
    return -1;
}

int32_t LMainMenu::FindMenuControlIndex(const String&)
{
    return -1;
}

int32_t LMainMenu::CountMenuControls()
{
    return 0;
}

RCPtr<LComboMenu> LMainMenu::GetMenuControlAt(int32_t)
{
    return {};
}

RCPtr<LPopupMenu> LMainMenu::GetPopupMenu(const RCPtr<LComboMenu>&)
{
    return {};
}

RCPtr<LMenuDescriptor> LMainMenu::GetMenuDescriptorOf(const RCPtr<LComboMenu>&)
{
    return {};
}

void LMainMenu::SetPopupMenuItemUpdater(const RCPtr<LComboMenu>&, const RCPtr<LMenuItemUpdater>&) {}

RCPtr<LControl> LMainMenu::GetFocusScope()
{
    return LControl::GetFocusScope();
}

void LMainMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
}

void LMainMenu::RegisterRootWindowHandlers()
{
    LControl::RegisterRootWindowHandlers();
}

VQRESULT LMainMenu::GetMenuItemState(const RCPtr<LMenuDescriptor>& menu, int32_t index, const String& command,
                                     LMenuItemInfo& info)
{
    return LControl::GetMenuItemState(menu, index, command, info);
}

VQRESULT LMainMenu::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::CreateFromDescriptor(descriptor);
}

VQRESULT LMainMenu::Initialize()
{
    return LControl::Initialize();
}

VQRESULT LMainMenu::AddChildFromDescriptor(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::AddChildFromDescriptor(child, descriptor);
}

VQRESULT LMainMenu::ReleaseCyclicReferences()
{
    return LControl::ReleaseCyclicReferences();
}

void LMainMenu::AdoptSkinTitles() {}

RCPtr<LNotificationQueue> LMainMenu::GetRootQueue() const
{
    return {};
}

} // namespace VQ
