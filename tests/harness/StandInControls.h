// Stand-ins for the tooltip and popup menu of the controls library: what the control core relies on
// of them, with a record of the calls tests check, and the skin descriptors that make them.
#pragma once

#include "tests/harness/UIHarness.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/PopupMenuControl.h"
#include "vqframework/control/ToolTipControl.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/notification/NotificationClient.h"

#include <cstdint>

namespace VQ::Testing {

// Shows at once (no delay) and, hidden, has its parent close it at the next idle tick.
class StandInToolTip : public LControl, public IToolTipControl {
public:
    StandInToolTip(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

    VQRESULT Show() override
    {
        ++shows;
        SetVisible(true);
        return S_OK;
    }
    VQRESULT Hide() override
    {
        ++hides;
        if (const RCPtr<LControl> parent = GetParent())
            parent->RemoveChildLater(RCPtr<LControl>(this));
        return S_OK;
    }

    int32_t shows = 0;
    int32_t hides = 0;
};

// Keeps a copy of its menu; Choose acts as a user picking an item.
class StandInPopupMenu : public LControl, public IPopupMenuControl {
public:
    StandInPopupMenu(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

    VQRESULT SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu) override
    {
        if (!menu)
            return E_INVALIDARG;
        m_menu = menu->Clone();
        return S_OK;
    }
    VQRESULT ShowAtPointer() override
    {
        ++shows;
        SetVisible(true);
        return S_OK;
    }

    bool IsOpen() override { return IsVisible(false) && GetRect().width > 0 && GetRect().height > 0; }
    VQRESULT Dismiss() override
    {
        ++dismissals;
        SetVisible(false);
        return S_OK;
    }

    // The command goes to the owning control without a sender, as a chosen item's does; E_FAIL for a
    // popup without owner.
    VQRESULT Choose(const String& command)
    {
        const RCPtr<LControl> owner = GetParent();
        if (!owner)
            return E_FAIL;
        SetVisible(false);
        return PostNotification(RCPtr<LNotificationReceiver>(owner.Get()), command.GetString());
    }

    const RCPtr<LMenuDescriptor>& GetMenu() const { return m_menu; }

    int32_t shows = 0;
    int32_t dismissals = 0;

private:
    RCPtr<LMenuDescriptor> m_menu;
};

// Registers "Framework.ToolTip" and "Framework.PopupMenu" with the stand-ins. The first registration
// of a class stays: a test that registers the framework's classes too calls this first.
inline void RegisterStandInControls(UIHarness& harness)
{
    harness.RegisterControlClass(u"Framework.ToolTip", &LControl::Create<StandInToolTip>);
    harness.RegisterControlClass(u"Framework.PopupMenu", &LControl::Create<StandInPopupMenu>);
}

// Registers the stand-ins (RegisterStandInControls) and adds the top-level descriptors "toolTip"
// (unclipped, z order 9999) and "contextMenu" (50 by 50, hidden, unclipped, z order 999) to the
// factory's current skin. Call before UIHarness::Build.
inline void AddStandInControls(UIHarness& harness)
{
    RegisterStandInControls(harness);

    LControlFactory& factory = harness.Factory();
    const RCPtr<LControlDescriptor> root = factory.GetSkins().GetAt(uint32_t(factory.GetCurrentSkinIndex()));
    const auto add = [&](const char16_t* className, const char16_t* name, auto shape) {
        RCPtr<LControlDescriptor> descriptor =
            LControlDescriptor::Create(LControlDescriptor::String(className), LControlDescriptor::String(name), root.Get());
        RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
        layout->ClipToParent = false;
        shape(*layout);
        descriptor->SetLayout(layout);
        root->AddChild(descriptor);
    };
    add(u"Framework.ToolTip", u"toolTip", [](LLayoutDescriptor& layout) {
        layout.Z_Order = 9999;
        layout.TextOverflowXType = 1;
        layout.TextOverflowYType = 1;
    });
    add(u"Framework.PopupMenu", u"contextMenu", [](LLayoutDescriptor& layout) {
        layout.Z_Order = 999;
        layout.IsVisible = false;
        layout.XSize.abs = 50;
        layout.YSize.abs = 50;
    });
}

} // namespace VQ::Testing
