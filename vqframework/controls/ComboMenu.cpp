#include "vqframework/controls/ComboMenu.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/MainMenu.h"
#include "vqframework/controls/PopupMenu.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace VQ {

namespace {

constexpr uint32_t TitleMouseOverBit = 0x4;
constexpr uint32_t TitleLeftDownBit = 0x10;
constexpr uint32_t TitleEnabledBit = 0x400;
constexpr char16_t PopupName[] = u"popupMenu";

} // namespace

LComboMenu::LComboMenu(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name) {}

LComboMenu::~LComboMenu() = default;

VQRESULT LComboMenu::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(u"Framework.ComboMenu", &LControl::Create<LComboMenu>);
}

bool LComboMenu::IsDroppedDown()
{
    const RCPtr<LPopupMenu> popup = GetBuiltPopupMenu();
    if (!popup)
        return false;
    const RectT<double>& rect = popup->GetRect();
    return popup->IsVisible(false) && rect.width > 0 && rect.height > 0;
}

VQRESULT LComboMenu::SetDroppedDown(bool open)
{
    const RCPtr<LControl> self(this);
    // Only opening makes the popup: a title loses the focus, and closes, far more often.
    const RCPtr<LPopupMenu> popup = open ? GetPopupMenu() : GetBuiltPopupMenu();
    if (!popup) {
        if (!open && FindPopupDescriptor())
            SelectRestingLook();
        return S_OK;
    }
    if (open) {
        // The skin's position, moved left as far as needed to keep the menu inside the top-level
        // control, but never past its left edge.
        const RCPtr<LControl> top = GetTopLevelControl();
        PointT<double> point{m_popupBaseX, 0};
        top->MapPointFrom(self, point);
        const double popupWidth = popup->GetRect().width;
        const double topWidth = top->GetRect().width;
        if (popupWidth + point.x > topWidth)
            point.x = std::max(0.0, topWidth - popupWidth);
        MapPointFrom(top, point);
        if (const RCPtr<LLayoutDescriptor>& layout = popup->GetLayout()) {
            LayoutPositionSpec position;
            LayoutSizeSpec size;
            layout->GetPlacement(0, position, size);
            if (position.abs != point.x) {
                position.abs = point.x;
                popup->SetPlacement(0, position, size);
            }
        }
    }
    popup->SetVisible(open);
    if (open) {
        popup->SetFocus(true);
        SelectLook(LookOpen);
    } else {
        SelectRestingLook();
    }
    // Under a held button the menu takes the drag, so that the release over an entry chooses it. The
    // press is taken into the popup's coordinates only now that it has its place, which may lie left
    // of the skin's.
    if (open && m_leftDown) {
        const PointT<double> title = GetPositionInWindow();
        const PointT<double> placed = popup->GetPositionInWindow();
        m_pressPoint = {title.x + m_titlePressPoint.x - placed.x, title.y + m_titlePressPoint.y - placed.y};
        popup->SetCapture(1, int32_t(std::lround(m_pressPoint.x)), int32_t(std::lround(m_pressPoint.y)));
    }
    return S_OK;
}

bool LComboMenu::KillFocus()
{
    // The focus is on its way elsewhere: the menu closing with it must not call it back.
    const RCPtr<LControl> self(this);
    const Platform::ScopedValue moving(m_focusMovingOn, true);
    return LDropDownControl::KillFocus();
}

VQRESULT LComboMenu::Initialize()
{
    if (Failed(LDropDownControl::Initialize()))
        return E_FAIL;
    const RCPtr<LPopupMenu> popup = GetBuiltPopupMenu();
    if (!popup && !FindPopupDescriptor())
        return E_FAIL;
    m_handlers.Enable();
    if (popup)
        AttachPopup(popup);
    return S_OK;
}

bool LComboMenu::IsChildCreationDeferred(const RCPtr<LControlDescriptor>& childDescriptor)
{
    return (childDescriptor && childDescriptor->GetName().View() == std::u16string_view(PopupName)) ||
           LDropDownControl::IsChildCreationDeferred(childDescriptor);
}

VQRESULT LComboMenu::OnCreated()
{
    const VQRESULT result = LDropDownControl::OnCreated();
    // The skin's place of the popup, which the popup has too once made.
    RCPtr<LLayoutDescriptor> layout;
    if (const RCPtr<LPopupMenu> popup = GetBuiltPopupMenu())
        layout = popup->GetLayout();
    else if (const RCPtr<LControlDescriptor> description = FindPopupDescriptor())
        layout = description->GetLayout();
    if (layout) {
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        layout->GetPlacement(0, position, size);
        m_popupBaseX = position.abs;
    }
    return result;
}

void LComboMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    if (!param) {
        LDropDownControl::OnConditionsChanged(param);
        return;
    }
    const RCPtr<LControl> self(this);
    const uint32_t current = param->currentConditions;
    const uint32_t turnedOn = current & ~param->previousConditions;
    if (current & TitleEnabledBit) {
        SelectLook(IsDroppedDown() ? LookOpen : ((current & TitleMouseOverBit) ? LookHover : LookNormal));
        // Moving along the bar while a menu is open switches to this title's menu.
        if (turnedOn & TitleMouseOverBit) {
            const RCPtr<LComboMenu> open = FindOpenSiblingMenu();
            if (open && open.Get() != this) {
                // The focus goes on to this menu, not back to where the bar took it from.
                {
                    const Platform::ScopedValue moving(open->m_focusMovingOn, true);
                    if (const RCPtr<LPopupMenu> popup = open->GetBuiltPopupMenu())
                        popup->SetVisible(false);
                }
                open->SelectRestingLook();
                SetDroppedDown(true);
            }
        }
    } else {
        SelectLook(LookDisabled);
    }
    // The payload's point is in the bar's coordinates.
    if (turnedOn & TitleLeftDownBit)
        m_titlePressPoint = {param->point.x - m_rect.x, param->point.y - m_rect.y};
    LDropDownControl::OnConditionsChanged(param);
}

void LComboMenu::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LComboMenu::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

RCPtr<LPopupMenu> LComboMenu::GetPopupMenu()
{
    if (RCPtr<LPopupMenu> popup = GetBuiltPopupMenu(); popup || m_popupMade)
        return popup;
    const RCPtr<LControlDescriptor> description = FindPopupDescriptor();
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    if (!description || !factory || !m_created)
        return {};
    const RCPtr<LControl> self(this);
    m_popupMade = true;
    RCPtr<LControl> control;
    factory->CreateControl(control, description, self);
    const RCPtr<LPopupMenu> popup(dynamic_cast<LPopupMenu*>(control.Get()));
    if (!popup || control->GetParent().Get() != this) {
        if (control && control->GetParent().Get() == this)
            control->Close();
        // Never made again: what was kept for it goes.
        m_pendingMenu.Release();
        m_pendingTarget.Release();
        m_pendingUpdater.Release();
        return {};
    }
    AttachPopup(popup);
    // In the order the bar gave them, as a popup made with the title had them.
    const RCPtr<LMenuDescriptor> menu = std::move(m_pendingMenu);
    const RCPtr<LNotificationReceiver> target = std::move(m_pendingTarget);
    popup->SetMenuItemUpdater(std::exchange(m_pendingUpdater, {}));
    if (target && !m_pendingMenuFirst)
        popup->SetNotificationReceiver(target);
    if (menu)
        popup->SetMenuDescriptor(menu);
    if (target && m_pendingMenuFirst)
        popup->SetNotificationReceiver(target);
    return popup;
}

RCPtr<LPopupMenu> LComboMenu::GetBuiltPopupMenu() const
{
    return RCPtr<LPopupMenu>(dynamic_cast<LPopupMenu*>(FindChild(PopupName).Get()));
}

void LComboMenu::SetPopupMenuDescriptor(const RCPtr<LMenuDescriptor>& menu)
{
    if (const RCPtr<LPopupMenu> popup = GetBuiltPopupMenu()) {
        popup->SetMenuDescriptor(menu);
        return;
    }
    if (!menu || m_popupMade || !FindPopupDescriptor())
        return;
    // A copy, as the popup keeps one: later changes of the caller's menu do not reach it.
    m_pendingMenu = menu->Clone();
    if (m_pendingTarget)
        m_pendingMenuFirst = false;
}

RCPtr<LMenuDescriptor> LComboMenu::GetPopupMenuDescriptor()
{
    if (const RCPtr<LPopupMenu> popup = GetBuiltPopupMenu())
        return popup->GetMenuDescriptor();
    if (m_pendingMenu || m_popupMade)
        return m_pendingMenu;
    // A popup with a string table of its own reads its menu from it when made.
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    if (factory && factory->GetStringTable(RCPtr<LControl>(this), String(PopupName)))
        if (const RCPtr<LPopupMenu> popup = GetPopupMenu())
            return popup->GetMenuDescriptor();
    return {};
}

void LComboMenu::SetPopupMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater)
{
    if (const RCPtr<LPopupMenu> popup = GetBuiltPopupMenu())
        popup->SetMenuItemUpdater(updater);
    else if (!m_popupMade && FindPopupDescriptor())
        m_pendingUpdater = updater;
}

VQRESULT LComboMenu::SetPopupNotificationTarget(const RCPtr<LNotificationQueue>& queue)
{
    if (const RCPtr<LPopupMenu> popup = GetBuiltPopupMenu())
        return popup->SetNotificationTarget(queue);
    if (!queue)
        return E_INVALIDARG;
    if (m_pendingTarget)
        return E_FAIL;
    if (m_popupMade || !FindPopupDescriptor())
        return S_FALSE;
    m_pendingTarget = queue->GetPostingReceiver();
    m_pendingMenuFirst = bool(m_pendingMenu);
    return S_OK;
}

RCPtr<LComboMenu> LComboMenu::FindOpenSiblingMenu()
{
    if (!m_parent)
        return {};
    const ChildControlList& siblings = m_parent->GetChildren();
    for (uint32_t i = siblings.GetCount(); i-- > 0;) {
        auto* title = dynamic_cast<LComboMenu*>(siblings.GetAt(i, ChildControlList::OrderInsertion).Get());
        if (title && title->IsDroppedDown())
            return RCPtr<LComboMenu>(title);
    }
    return {};
}

VQRESULT LComboMenu::OnPopupVisibilityChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (IsDroppedDown()) {
        SelectLook(LookOpen);
        return S_OK;
    }
    const RCPtr<LControl> self(this);
    SelectRestingLook();
    ReturnFocusToBar();
    return S_OK;
}

void LComboMenu::ReturnFocusToBar()
{
    auto* bar = dynamic_cast<LMainMenu*>(m_parent.Get());
    const RCPtr<LRootWindow>& window = GetRootWindow();
    if (!bar || !window || m_focusMovingOn)
        return;
    // Only a focus the closed menu still holds goes back: one taken elsewhere, by an activation or by
    // another title's menu, stays where it is.
    bool focusHere = false;
    for (const LControl* up = window->GetFocusControl().Get(); up && !focusHere; up = up->GetParent().Get())
        focusHere = up == this;
    const RCPtr<LControl> focus = bar->GetFocusReturnControl();
    if (focusHere && focus && focus->GetRootWindow() == window)
        focus->SetFocus(true);
}

VQRESULT LComboMenu::OnPopupItemActivated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LPopupMenu> popup = GetBuiltPopupMenu())
        popup->SetVisible(false);
    SelectRestingLook();
    return S_FALSE;
}

RCPtr<LControlDescriptor> LComboMenu::FindPopupDescriptor() const
{
    if (!m_descriptor)
        return {};
    for (const RCPtr<LControlDescriptor>& child : m_descriptor->GetChildren())
        if (child && child->GetName().View() == std::u16string_view(PopupName))
            return child;
    return {};
}

void LComboMenu::AttachPopup(const RCPtr<LPopupMenu>& popup)
{
    const RCPtr<LNotificationDistributor> sender(popup.Get());
    (void)m_handlers->RegisterHandler(&LComboMenu::OnPopupVisibilityChange, sender, VisibilityConditionChangeName, 0);
    (void)m_handlers->RegisterHandler(&LComboMenu::OnPopupItemActivated, sender, ItemActivatedName, 0);
    // A title's menu is only shown and hidden, never removed.
    popup->SetAutoDismiss(false);
}

void LComboMenu::SelectRestingLook()
{
    if (!IsEnabled(true))
        SelectLook(LookDisabled);
    else
        SelectLook(m_mouseOver ? LookHover : LookNormal);
}

} // namespace VQ
