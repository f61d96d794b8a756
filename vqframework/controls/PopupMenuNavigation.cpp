// The popup menu's navigation: sub-menus and the hover delay, keys between menu levels, the capture
// across the menu chain, placement at the pointer and dismissal.
#include "vqframework/controls/PopupMenu.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ComboMenu.h"
#include "vqframework/services/ApplicationServices.h"

#include <cmath>

namespace VQ {

namespace popup_navigation {

constexpr uint32_t HasFocusBit = 0x1;
constexpr uint32_t ContainsFocusBit = 0x2;
constexpr uint32_t LeftDragBit = 0x80;
constexpr uint32_t VisibleChainBit = 0x800;

constexpr int32_t LeftButton = 1;

// Whole key words: the arrow or Escape pressed with no modifier.
constexpr uint32_t KeyLeft = KeyCode::KeyDownBit | (0x25u << 16);
constexpr uint32_t KeyRight = KeyCode::KeyDownBit | (0x27u << 16);
constexpr uint32_t KeyEscape = KeyCode::KeyDownBit | (0x1Bu << 16);

const LControl::String SubmenuName(u"submenu");

bool HasSubItems(const RCPtr<LMenuItemDescriptor>& entry)
{
    return entry && entry->GetItemCount() > 0;
}

// Whether the pointer lies on the row of the item: left and top edges inside, right and bottom not.
bool PointerOnItemRow(LPopupMenu& popup, uint32_t item)
{
    const RCPtr<LRootWindow>& window = popup.GetRootWindow();
    if (!window)
        return false;
    const RectT<double> row = popup.GetItemRect(item);
    if (!(row.width > 0) || !(row.height > 0))
        return false;
    const PointT<int32_t> pointer = window->GetCursorPos();
    const PointT<int32_t> origin = popup.GetPositionInWindow().Round();
    const RectT<double> client = popup.GetLookClientRect(-1);
    // The rows lie in the content, which the scroll offset moves under the client area.
    const double x = double(pointer.x) - origin.x - std::round(client.x) + popup.GetScrollOffset().x;
    const double y = double(pointer.y) - origin.y - std::round(client.y) + popup.GetScrollOffset().y;
    return x >= row.x && x < row.x + row.width && y >= row.y && y < row.y + row.height;
}

} // namespace popup_navigation

using namespace popup_navigation;

VQRESULT LPopupMenu::ShowAtPointer()
{
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (window && m_layout) {
        const PointT<int32_t> pointer = window->GetCursorPos();
        const PointT<int32_t> client = window->GetClientSize();
        const PointT<int32_t> size = PointT<double>{m_rect.width, m_rect.height}.Round();
        int32_t target[2];
        LayoutPositionSpec position[2];
        LayoutSizeSpec extent[2];
        for (int32_t axis = 0; axis < 2; ++axis) {
            int32_t c = pointer[axis];
            if (int64_t(size[axis]) + c > client[axis])
                c = client[axis] - size[axis];
            if (c < 0)
                c = 0;
            target[axis] = c;
            m_layout->GetPlacement(axis, position[axis], extent[axis]);
            position[axis].rel = 0;
            position[axis].abs = 0;
            // Docked: the popup stays where it was put when its parent scrolls.
            position[axis].docked = true;
        }
        // Where an absolute position of 0 puts the popup in the window, whatever its reference, anchor,
        // its parent's look and scrolling; the position then moves the popup onto the target pixel.
        SetPlacementXY(position[0], extent[0], position[1], extent[1]);
        const PointT<int32_t> origin = GetPositionInWindow().Round();
        for (int32_t axis = 0; axis < 2; ++axis)
            position[axis].abs = double(target[axis]) - origin[axis];
        SetPlacementXY(position[0], extent[0], position[1], extent[1]);
    }
    SetVisible(true);
    if (!m_hasFocus)
        SetFocus(true);
    return S_OK;
}

bool LPopupMenu::IsOpen()
{
    return IsVisible(false) && m_rect.width > 0 && m_rect.height > 0;
}

VQRESULT LPopupMenu::Dismiss()
{
    const RCPtr<LControl> self(this);
    m_dismissing = true;
    if (const RCPtr<LPopupMenu> parent = GetParentPopup()) {
        parent->Dismiss();
        return S_OK;
    }
    CancelHoverDelay();
    CloseSubmenu();
    if (!m_autoDismiss) {
        // A title's popup is shown and hidden by its title and never removed: closing it is hiding it.
        SetVisible(false);
        m_dismissing = false;
        return S_OK;
    }
    const RCPtr<LControl> parent = m_parent;
    if (!parent) {
        SetVisible(false);
        return S_FALSE;
    }
    return parent->RemoveChildLater(self);
}

void LPopupMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    // The list's and the view's own handling is left out: a popup keeps its look whatever its focus.
    if (!param)
        return;
    const RCPtr<LControl> self(this);
    const uint32_t previous = param->previousConditions;
    const uint32_t current = param->currentConditions;
    const uint32_t changed = previous ^ current;
    const bool topLevel = !GetParentPopup();

    if ((changed & (HasFocusBit | ContainsFocusBit)) && topLevel && !(current & (HasFocusBit | ContainsFocusBit)) &&
        m_layout && m_layout->IsVisible && m_rect.width > 0 && m_rect.height > 0 && m_autoDismiss && !m_dismissing &&
        !m_closingSubmenu)
        Dismiss();

    if (!(changed & VisibleChainBit))
        return;
    if (current & VisibleChainBit)
        UpdateItemStates();
    else if (topLevel)
        CloseSubmenu();
}

VQRESULT LPopupMenu::SetFocus(bool first)
{
    // SetFocus only ever gives the focus (its flag picks a container's first or last child); losing it
    // is OnConditionsChanged's to handle. A popup that holds the focus through a sub-menu is asked for
    // it again whenever that sub-menu hides or shrinks away, and stays.
    m_closingSubmenu = false;
    return LCheckedListBox::SetFocus(first);
}

void LPopupMenu::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LCheckedListBox::OnMouseMove(param);
    if (!param || !(GetConditions() & LeftDragBit))
        return;
    const PointT<int32_t> size = PointT<double>{m_rect.width, m_rect.height}.Round();
    if (param->x >= 0 && param->x < size.x && param->y >= 0 && param->y < size.y)
        return;
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return;
    const RCPtr<LControl> self(this);
    const PointT<int32_t> origin = GetPositionInWindow().Round();
    const PointT<int32_t> point{int32_t(int64_t(origin.x) + param->x), int32_t(int64_t(origin.y) + param->y)};
    PointT<int32_t> local;
    const RCPtr<LControl> hit = window->ControlAtPoint(point, local, false);
    if (!hit)
        return;
    // A title of the menu bar takes the drag over, so the user can drag from one menu to another.
    if (dynamic_cast<LComboMenu*>(hit.Get())) {
        hit->SetCapture(LeftButton, 0, 0);
        return;
    }
    for (LControl* control = hit.Get(); control; control = control->GetParent().Get()) {
        if (auto* popup = dynamic_cast<LPopupMenu*>(control)) {
            const RCPtr<LPopupMenu> held(popup);
            if (IsInMenuChain(held))
                held->SetCapture(LeftButton, 0, 0);
            return;
        }
    }
}

VQRESULT LPopupMenu::OnKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return LCheckedListBox::OnKey(param);
    const RCPtr<LControl> self(this);
    const uint32_t word = param->key.GetCode();
    if (word == KeyLeft) {
        // The parent closes this sub-menu and keeps its entry selected; a top-level popup ignores it.
        if (const RCPtr<LPopupMenu> parent = GetParentPopup())
            parent->CloseSubmenu();
        return S_OK;
    }
    if (word == KeyRight) {
        if (HasSubItems(EntryAt(m_caretIndex)))
            EnterSubmenu(m_caretIndex);
        return S_OK;
    }
    if (word == KeyEscape) {
        if (m_autoDismiss) {
            if (!m_dismissing)
                Dismiss();
        } else if (const RCPtr<LPopupMenu> parent = GetParentPopup()) {
            // A title's menu backs out one level at a time, as users expect of a menu bar.
            parent->CloseSubmenu();
        } else {
            // Hidden, not removed: the title sees it close and gives the focus back.
            SetVisible(false);
        }
        return S_OK;
    }
    return LCheckedListBox::OnKey(param);
}

void LPopupMenu::OnIdle()
{
    LCheckedListBox::OnIdle();
    if (!m_hoverPending || uint32_t(GetApplicationTimeMs() - m_hoverStart) <= HoverDelayMs)
        return;
    const RCPtr<LControl> self(this);
    CloseSubmenu();
    const int32_t selected = m_caretIndex >= 0 && uint32_t(m_caretIndex) < GetItemCount() ? m_caretIndex : -1;
    if (HasSubItems(EntryAt(selected)))
        OpenSubmenu(selected);
}

int32_t LPopupMenu::GetIdleDueMs()
{
    if (!m_hoverPending)
        return -1;
    // OnIdle acts once the delay is exceeded, a millisecond after it ends.
    const uint32_t elapsed = GetApplicationTimeMs() - m_hoverStart;
    return elapsed > HoverDelayMs ? 0 : int32_t(HoverDelayMs + 1 - elapsed);
}

void LPopupMenu::OnSelectionChanged()
{
    LCheckedListBox::OnSelectionChanged();
    const int32_t selected = m_caretIndex;
    if (selected < 0 || !IsItemSelected(uint32_t(selected)))
        return;
    const RCPtr<LControl> self(this);
    // The parent keeps showing the entry whose sub-menu this is as selected.
    if (const RCPtr<LPopupMenu> parent = GetParentPopup())
        parent->ReselectOpenSubmenuItem();
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(selected);
    if (!entry)
        return;
    if (!HasSubItems(entry)) {
        // The open sub-menu of another entry closes once the selection has rested here.
        if (m_openSubmenu)
            StartHoverDelay();
        return;
    }
    if (m_openSubmenu && entry == m_openSubmenuItem) {
        CancelHoverDelay();
        return;
    }
    // A selection the keys made while the pointer is elsewhere opens nothing.
    if (PointerOnItemRow(*this, uint32_t(selected)))
        StartHoverDelay();
}

VQRESULT LPopupMenu::OpenSubmenu(int32_t index)
{
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(index);
    if (!HasSubItems(entry))
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    CloseSubmenu();

    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    if (!factory || !m_descriptor)
        return E_FAIL;
    const RCPtr<LLayoutDescriptor>& skinLayout = m_descriptor->GetLayout();
    const RCPtr<LLayoutDescriptor>& layout = skinLayout ? skinLayout : m_layout;
    if (!layout)
        return E_FAIL;
    RCPtr<LControlDescriptor> clone;
    factory->CloneControlDescriptor(clone, m_descriptor, layout->Clone(), SubmenuName);
    // A sub-menu removed a moment ago still holds the name until it is closed.
    CloseQueuedControls();
    RCPtr<LControl> control;
    factory->CreateControl(control, clone, self);
    auto* created = control ? dynamic_cast<LPopupMenu*>(control.Get()) : nullptr;
    if (!created || control->GetParent().Get() != this) {
        if (control && control->GetParent().Get() == this)
            control->Close();
        return E_FAIL;
    }
    const RCPtr<LPopupMenu> submenu(created);
    m_openSubmenu = submenu;
    m_openSubmenuItem = entry;

    submenu->SetSubmenuFromParentItem(index);
    submenu->m_target = m_target;
    submenu->m_autoDismiss = m_autoDismiss;

    // Beside the entry, or ending at the popup's left edge when the window ends first; level with the
    // entry, or moved up to end at the window's bottom (at the popup's top when the window is lower than
    // it). The sub-menu is placed in the popup's client area, so the window's edges are measured from
    // the client origin, not the popup's outer corner.
    if (const RCPtr<LRootWindow> window = GetRootWindow(); window && submenu->m_layout) {
        const PointT<int32_t> client = window->GetClientSize();
        const PointT<int32_t> popup = GetPositionInWindow().Round();
        const RectT<double> area = GetLookClientRect(-1);
        const PointT<int32_t> inset = PointT<double>{area.x, area.y}.Round();
        const PointT<int32_t> scroll = m_scrollOffset.Round();
        const int64_t originX = int64_t{popup.x} + inset.x - scroll.x;
        const int64_t originY = int64_t{popup.y} + inset.y - scroll.y;
        const RectT<double> row = GetItemRect(uint32_t(index));
        const int64_t width = std::llround(submenu->m_rect.width);
        const int64_t height = std::llround(submenu->m_rect.height);
        const int64_t rowRight = detail::TruncateCoordinate(row.x + row.width);
        int64_t x = rowRight;
        if (originX + x + width > client.x) {
            x = popup.x - originX - width;
            if (originX + x < 0)
                x = rowRight;
        }
        int64_t y = detail::TruncateCoordinate(row.y);
        if (originY + y + height > client.y) {
            y = client.y - originY - height;
            if (originY + y < 0)
                y = popup.y - originY;
        }
        const int64_t placed[2] = {x, y};
        for (int32_t axis = 0; axis < 2; ++axis) {
            LayoutPositionSpec position;
            LayoutSizeSpec extent;
            submenu->m_layout->GetPlacement(axis, position, extent);
            position.rel = 0;
            position.abs = double(placed[axis]);
            submenu->SetPlacement(axis, position, extent);
        }
    }

    submenu->SetMenuItemUpdater(m_menuItemUpdater);
    submenu->SetVisible(true);
    return S_OK;
}

VQRESULT LPopupMenu::SetSubmenuFromParentItem(int32_t index)
{
    const RCPtr<LPopupMenu> parent = GetParentPopup();
    if (!parent || index < 0 || uint32_t(index) >= parent->GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LMenuItemDescriptor> entry = parent->EntryAt(index);
    if (!HasSubItems(entry))
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    CloseSubmenu();
    // The parent's entry itself, so that the states the updater sets reach the parent's menu too.
    m_menu = RCPtr<LMenuDescriptor>(entry.Get());
    AssignHotKeyLabels(m_menu);
    return RebuildItems();
}

VQRESULT LPopupMenu::CloseSubmenu()
{
    // Hiding the sub-menu tells its listeners, who may drop the last other reference to this popup.
    const RCPtr<LControl> self(this);
    CancelHoverDelay();
    if (m_openSubmenu) {
        const RCPtr<LPopupMenu> submenu = std::move(m_openSubmenu);
        m_openSubmenu.Release();
        // The focus coming back from the sub-menu must not dismiss this popup.
        m_closingSubmenu = true;
        submenu->CloseSubmenu();
        submenu->SetVisible(false);
        RemoveChildLater(RCPtr<LControl>(submenu.Get()));
        m_closingSubmenu = false;
    }
    m_openSubmenuItem.Release();
    return S_OK;
}

VQRESULT LPopupMenu::StartHoverDelay()
{
    m_hoverStart = GetApplicationTimeMs();
    if (!m_hoverPending) {
        m_hoverPending = true;
        RequestTimedIdle();
    }
    return S_OK;
}

void LPopupMenu::CancelHoverDelay()
{
    if (!m_hoverPending)
        return;
    m_hoverPending = false;
    ReleaseTimedIdle();
}

VQRESULT LPopupMenu::ReselectOpenSubmenuItem()
{
    const RCPtr<LControl> self(this);
    if (m_openSubmenuItem) {
        const int32_t selected = m_caretIndex;
        const bool showing =
            selected >= 0 && IsItemSelected(uint32_t(selected)) && EntryAt(selected) == m_openSubmenuItem;
        if (!showing) {
            for (uint32_t i = GetItemCount(); i-- > 0;) {
                if (EntryAt(int32_t(i)) == m_openSubmenuItem) {
                    SelectItem(int32_t(i), -1, true);
                    break;
                }
            }
        }
    }
    CancelHoverDelay();
    return S_OK;
}

bool LPopupMenu::IsInMenuChain(const RCPtr<LPopupMenu>& popup)
{
    if (!popup)
        return false;
    for (const LPopupMenu* below = m_openSubmenu.Get(); below; below = below->m_openSubmenu.Get())
        if (below == popup.Get())
            return true;
    for (RCPtr<LPopupMenu> above = GetParentPopup(); above; above = above->GetParentPopup())
        if (above == popup)
            return true;
    return false;
}

void LPopupMenu::ActivateSubmenuEntry(int32_t index)
{
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(index);
    if (!HasSubItems(entry))
        return;
    const RCPtr<LControl> self(this);
    if (!m_openSubmenu || entry != m_openSubmenuItem)
        EnterSubmenu(index);
    // The list hides the popup next. A context menu left hidden would stay its owner's child and keep
    // the owner's next context menu from being made, so it goes as after any other activation.
    if (m_autoDismiss && !m_dismissing)
        Dismiss();
}

VQRESULT LPopupMenu::EnterSubmenu(int32_t index)
{
    const RCPtr<LControl> self(this);
    const VQRESULT result = OpenSubmenu(index);
    if (Failed(result) || !m_openSubmenu)
        return result;
    const RCPtr<LPopupMenu> submenu = m_openSubmenu;
    for (uint32_t i = 0, count = submenu->GetItemCount(); i < count; ++i) {
        if (submenu->IsItemSelectable(i)) {
            submenu->SelectItem(int32_t(i), -1, true);
            break;
        }
    }
    return result;
}

} // namespace VQ
