// The list box's selection, its keys and mouse handling, and the notifications it sends.
#include "vqframework/controls/ListBox.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/DropDownControl.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/notification/Notification.h"

#include <algorithm>
#include <cmath>

namespace VQ {

namespace {

// Bits of the conditions word as this file reads them: enabled and focus choose the list's look,
// mouse-over becomes the flag in item notifications, captured together with left-drag allows drag
// selection, and a newly set hover bit selects an item in a size-to-content list.
constexpr uint32_t HasFocusBit = 0x1;
constexpr uint32_t MouseOverBit = 0x4;
constexpr uint32_t CapturedBit = 0x8;
constexpr uint32_t LeftDragBit = 0x80;
constexpr uint32_t EnabledBit = 0x400;
constexpr uint32_t HoverBit = 0x1000;

// Values of LMouseButtonParam::button: a left press selects the item, a right press sends
// ItemRightClick, and any other button is accepted but does nothing.
constexpr int32_t LeftButton = 1;
constexpr int32_t RightButton = 4;

// The word of a virtual key pressed with the given modifier bits.
uint32_t KeyDownWord(const char16_t* name, uint32_t modifierBits = 0)
{
    // The virtual key sits in the high 16 bits above the down bit and the modifiers, so a word
    // built here compares directly with KeyCode::GetCode().
    return KeyCode::KeyDownBit | modifierBits | (KeyCode::NameToVirtualKey(name) << 16);
}

bool IsKey(const KeyCode& key, const char16_t* name)
{
    // The KeyCode is built with no modifier bits, so this tests for the plain press only.
    return key == KeyCode(KeyDownWord(name));
}

// Only a drop-down control's list hides itself on a release outside both.
bool IsDropDownOwner(const RCPtr<LControl>& parent)
{
    // A null parent gives a null pointer to the cast, so a list with no parent counts as not owned
    // by a drop-down.
    return dynamic_cast<const LDropDownControl*>(parent.Get()) != nullptr;
}

} // namespace

// Selection ----------------------------------------------------------------------------------------------

int32_t LListBox::SelectItem(int32_t first, int32_t last, bool exclusive)
{
    // Returns first on success, which SelectItemByText passes on to its caller; a first outside
    // the list, including any first in an empty list, is rejected before anything changes.
    // Example: 5 items, SelectItem(3, 9, false) clamps last to 4, so the anchor is 3, the caret is
    // 4, and items 3 and 4 are added to the selection.
    const uint32_t count = GetItemCount();
    if (first < 0 || uint32_t(first) >= count)
        return E_INVALIDARG;
    // A range running past the end stops at the last item: the caret must name a record.
    last = last < 0 ? first : std::min(last, int32_t(count) - 1);
    // Keeps the list referenced while item values, scrolling and notifications run, since a
    // handler may drop the other references to it.
    const RCPtr<LControl> self(this);
    // A single item that is already selected, and is the only selection when exclusive, is only
    // scrolled to: the anchor and caret stay put and no notification is sent.
    if (first == last && IsItemSelected(uint32_t(first)) && (!exclusive || m_selectedCount == 1)) {
        ScrollToItem(uint32_t(first));
        return first;
    }
    // A range may run backwards: first 4 and last 1 select items 1 to 4 with the caret on 1.
    m_anchorIndex = first;
    m_caretIndex = last;
    const uint32_t low = uint32_t(std::min(first, last));
    const uint32_t high = uint32_t(std::max(first, last));
    bool changed = false;
    if (exclusive) {
        // Touches only the items whose state differs, so changed is set only when some item
        // actually flips.
        for (uint32_t i = count; i-- > 0;) {
            const bool inside = i >= low && i <= high;
            if (inside != IsItemSelected(i)) {
                SetItemValue(i, inside ? 1.0 : 0.0);
                changed = true;
            }
        }
    } else {
        // Adds to the selection without clearing items outside the range.
        for (uint32_t i = low; i <= high; ++i)
            if (!IsItemSelected(i)) {
                SetItemValue(i, 1.0);
                changed = true;
            }
    }
    // Scrolls to the caret even when no item changed.
    ScrollToItem(uint32_t(m_caretIndex));
    if (changed)
        NotifySelectionChange();
    return first;
}

void LListBox::ClearSelection()
{
    const RCPtr<LControl> self(this);
    bool changed = false;
    for (uint32_t i = GetItemCount(); i-- > 0 && m_selectedCount > 0;)
        if (IsItemSelected(i)) {
            SetItemValue(i, 0.0);
            changed = true;
        }
    // The caret and anchor are reset even when nothing was selected, but the notification goes out
    // only on a real change.
    m_caretIndex = -1;
    m_anchorIndex = -1;
    if (changed)
        NotifySelectionChange();
}

VQRESULT LListBox::DeselectItem(uint32_t index)
{
    // Gives S_FALSE for an index out of range or an item already deselected, and sends nothing.
    if (index >= GetItemCount() || !IsItemSelected(index))
        return S_FALSE;
    const RCPtr<LControl> self(this);
    DeselectWithoutNotifying(index);
    NotifySelectionChange();
    return S_OK;
}

// Moves the caret and anchor off the removed item. A caret goes to a selected neighbour, the next
// before the previous, and the anchor follows it if the two were equal. Failing that, it goes back
// to the anchor, or to the highest selected item when the anchor was the removed item or is out of
// range. Example: items 1 and 5 selected, anchor 1, caret 5; removing 5 finds no selected
// neighbour and returns the caret to 1.
void LListBox::DeselectWithoutNotifying(uint32_t index)
{
    SetItemValue(index, 0.0);
    const int32_t at = int32_t(index);
    // Treats -1 as unselected, so neighbours of item 0 need no special case.
    const auto selectedAt = [this](int32_t i) { return i >= 0 && IsItemSelected(uint32_t(i)); };
    if (m_selectedCount <= 0) {
        m_anchorIndex = -1;
        m_caretIndex = -1;
    } else if (at == m_caretIndex) {
        const bool anchorFollows = m_anchorIndex == m_caretIndex;
        if (selectedAt(at + 1) || selectedAt(at - 1)) {
            m_caretIndex = selectedAt(at + 1) ? at + 1 : at - 1;
            if (anchorFollows)
                m_anchorIndex = m_caretIndex;
        } else if (m_anchorIndex >= int32_t(GetItemCount()) || m_anchorIndex == at) {
            int32_t highest = -1;
            for (uint32_t i = GetItemCount(); i-- > 0 && highest < 0;)
                if (IsItemSelected(i))
                    highest = int32_t(i);
            m_anchorIndex = highest;
            m_caretIndex = highest;
        } else {
            m_caretIndex = m_anchorIndex;
        }
    } else if (at == m_anchorIndex) {
        // A removed anchor that was not the caret moves to a selected neighbour, or becomes -1 if
        // there is none.
        m_anchorIndex = selectedAt(at + 1) ? at + 1 : (selectedAt(at - 1) ? at - 1 : -1);
    }
}

const Array<uint32_t>& LListBox::GetSelectedItems()
{
    // Rebuilt on each call in ascending order; the returned reference is the member array, so the
    // next call overwrites what an earlier caller holds.
    m_selectedItems.SetCount(0);
    for (uint32_t i = 0, count = GetItemCount(); i < count; ++i)
        if (GetItem(i).value >= 0.5)
            m_selectedItems.Add(i);
    return m_selectedItems;
}

int32_t LListBox::SelectItemByText(const String& text, int32_t after, bool caseSensitive)
{
    const int32_t count = int32_t(GetItemCount());
    // Any `after` outside -1 to count - 1 restarts the search at item 0.
    if (after < -1 || after >= count)
        after = -1;
    // After `after` to the end, then round from the top.
    for (int32_t step = 1; step <= count; ++step) {
        // Wraps past the end: with 5 items and after 3 the order is 4, 0, 1, 2, 3. With no items
        // the loop never runs, so there is no modulo by zero.
        const int32_t i = (after + step) % count;
        const String item = GetItemText(uint32_t(i));
        if (caseSensitive ? item == text : CompareTextNoCase(item, text) == 0)
            return SelectItem(i, -1, true);
    }
    return -1;
}

VQRESULT LListBox::ScrollToItem(uint32_t index)
{
    const uint32_t count = GetItemCount();
    if (index >= count)
        return E_INVALIDARG;
    // A hidden item is replaced by the nearest shown item before it, or else the nearest one after
    // it; if every item is hidden there is nothing to scroll to.
    if (IsHiddenIndex(index)) {
        int32_t shown = -1;
        for (uint32_t i = index; i-- > 0 && shown < 0;)
            if (!IsHiddenIndex(i))
                shown = int32_t(i);
        for (uint32_t i = index + 1; i < count && shown < 0; ++i)
            if (!IsHiddenIndex(i))
                shown = int32_t(i);
        if (shown < 0)
            return S_FALSE;
        index = uint32_t(shown);
    }
    const uint32_t controls = m_itemControlSlots.GetCount();
    if (controls == 0)
        return S_FALSE;

    // The rows wholly inside the client area; the controls sit at the scroll offset.
    const double clientBottom = GetLookClientRect(-1).height;
    // Counts the item controls whose bottom edge, minus the scroll offset, fits inside the client
    // height; at least one row is assumed, so the page arithmetic below never asks for minus one
    // steps.
    uint32_t rows = 0;
    for (uint32_t k = 0; k < controls; ++k)
        if (LListBoxItem* control = ItemControlAt(k);
            control && control->GetRect().y + control->GetRect().height - m_scrollOffset.y <= clientBottom)
            ++rows;
    rows = std::max(rows, 1u);

    // The item n rows up from `from` (n - 1 steps over items not hidden); the first shown item when
    // the list runs out above.
    const auto rowsAbove = [this, count](uint32_t from, uint32_t steps) {
        int64_t i = from;
        int64_t reached = from;
        for (uint32_t s = 0; s < steps && i > 0;) {
            --i;
            if (!IsHiddenIndex(uint32_t(i))) {
                reached = i;
                ++s;
            }
        }
        // No step was taken, either because `from` is the top or because everything above it is
        // hidden, so the first shown item is used instead, limited to `from`.
        if (reached == int64_t(from) && steps > 0) {
            for (uint32_t j = 0; j < count; ++j)
                if (!IsHiddenIndex(j))
                    return std::min(from, j);
        }
        return uint32_t(reached);
    };

    int32_t lastShown = int32_t(count) - 1;
    // Stops at 0 even when item 0 is hidden.
    while (lastShown > 0 && IsHiddenIndex(uint32_t(lastShown)))
        --lastShown;
    // The top item of the last full page. Example: 20 shown items and 5 rows give rowsAbove(19, 4)
    // = 15, so the list never scrolls beyond item 15 at the top.
    const uint32_t lastPageStart = rowsAbove(uint32_t(lastShown), rows - 1);
    const int32_t firstShown = std::max(m_firstShownIndex, 0);

    uint32_t target;
    // Past the last page start, the last page is shown; above the current top, the item becomes
    // the top; within the current page, nothing moves; otherwise the item becomes the bottom row.
    if (index > lastPageStart)
        target = lastPageStart;
    else if (int32_t(index) < firstShown)
        target = index;
    else if (int32_t(index) <= ItemAfterShownSteps(rows - 1))
        return S_OK;
    else
        target = rowsAbove(index, rows - 1);

    // Compared with the unclamped m_firstShownIndex, so a -1 there never matches a real target.
    if (int32_t(target) == m_firstShownIndex)
        return S_OK;
    uint32_t row = target;
    // With no hidden items the index is the row; otherwise only the shown items before the target
    // count. Example: target 6 with items 2 and 4 hidden gives row 4 and an offset of 4 *
    // m_itemHeight.
    if (m_hiddenCount > 0) {
        row = 0;
        for (uint32_t i = 0; i < target; ++i)
            if (!GetItem(i).hidden)
                ++row;
    }
    const RCPtr<LControl> self(this);
    SetScrollOffset({m_scrollOffset.x, double(row) * m_itemHeight});
    return S_OK;
}

void LListBox::ActivateItem(uint32_t index)
{
    // Out-of-range and unselectable items are ignored, so no hook runs and nothing hides.
    if (index >= GetItemCount() || !IsItemSelectable(index))
        return;
    const RCPtr<LControl> self(this);
    // The hook runs before a size-to-content list hides itself, and the notification is sent only
    // when there is a parent to receive it.
    OnItemActivated();
    if (m_sizeToContent)
        SetVisible(false);
    if (m_parent)
        Send(LNotification::Create(ItemActivatedName));
}

void LListBox::NotifySelectionChange()
{
    const RCPtr<LControl> self(this);
    OnSelectionChanged();
    // A drop-down's owner learns the choice from the activation alone.
    if (!m_sizeToContent)
        Send(LNotification::Create(SelectionChangeName));
}

// The item controls' notifications ---------------------------------------------------------------------

VQRESULT LListBox::OnItemMouseDown(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification)
{
    LListBoxItem* control = ItemControlOf(sender);
    const auto* press = notification ? dynamic_cast<LMouseButtonParam*>(notification->GetPayload().Get()) : nullptr;
    // S_FALSE only when the sender is not one of this list's item controls or the payload is not a
    // mouse-button press.
    if (!control || !press)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> held(control);
    const PointT<double> position = control->GetPositionInParent();
    // Turns the press from item coordinates into list coordinates using the item's rounded
    // position. Example: an item at (0, 40.4) pressed at (5, 3) gives (5, 43).
    const PointT<int32_t> point{int32_t(std::round(position.x)) + press->x, int32_t(std::round(position.y)) + press->y};
    const RCPtr<LMouseButtonParam> param = LMouseButtonParam::Create(
        press->button, point, press->modifiers, press->doubleClick, press->buttonsHeld, press->pointerIndex);
    const int32_t item = GetItemIndexOfControl(held);
    // A size-to-content list ignores item presses; its selection follows hover and dragging, and
    // its activation follows the release.
    if (m_sizeToContent || item < 0)
        return S_OK;
    if (press->button == LeftButton)
        OnItemClick(item, param);
    else if (press->button == RightButton)
        OnItemRightPress(item, param);
    return S_OK;
}

VQRESULT LListBox::OnItemMouseUp(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // Item releases are accepted and ignored; activation on release is handled in OnLeftUp.
    return S_OK;
}

VQRESULT LListBox::OnItemLeftDragChange(const RCPtr<LNotificationDistributor>& sender,
                                        const RCPtr<LNotification>& notification)
{
    LListBoxItem* control = ItemControlOf(sender);
    const auto* change = notification ? dynamic_cast<LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    // A disabled item's drag change is refused with S_FALSE and not forwarded.
    if (!control || !change || !control->IsEnabled(true))
        return S_FALSE;
    const RCPtr<LControl> self(this);
    SendItemConditions(ItemLeftDragConditionChangeName, *control, *change);
    return S_OK;
}

VQRESULT LListBox::OnItemHoverChange(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification)
{
    LListBoxItem* control = ItemControlOf(sender);
    const auto* change = notification ? dynamic_cast<LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (!control || !change || !control->IsEnabled(true))
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> held(control);
    // The payload is shared and may be rewritten by the selection below.
    const uint32_t previous = change->previousConditions;
    const uint32_t current = change->currentConditions;
    const PointT<double> point = change->point;
    // Only the moment the hover bit becomes set selects the item; staying under the pointer does
    // not select it again.
    if (m_sizeToContent && (current & HoverBit) && !(previous & HoverBit)) {
        // As under a drag: the pointer passes over separators and disabled entries.
        const int32_t item = GetItemIndexOfControl(held);
        if (item >= 0 && IsItemSelectable(uint32_t(item)))
            SelectItem(item, -1, true);
    }
    // Built from the copies taken above, and the index is looked up again after any selection.
    Send(LNotification::Create(
        ItemHoverConditionChangeName,
        RCPtr<LRefCountedObject>(LItemConditionsParam::Create(GetItemIndexOfControl(held), control->GetVisibleLookIndex(),
                                                              (control->GetConditions() & MouseOverBit) ? 1 : 0,
                                                              previous, current, point)
                                     .Get())));
    return S_OK;
}

void LListBox::OnItemClick(int32_t item, const RCPtr<LMouseButtonParam>& param)
{
    const RCPtr<LControl> self(this);
    // A left click always makes this the single selected item; on a double click the
    // ItemDoubleClicked notification follows the selection.
    SelectItem(item, item, true);
    if (param && param->doubleClick)
        Send(LNotification::Create(ItemDoubleClickedName));
}

void LListBox::OnItemRightPress(int32_t item, const RCPtr<LMouseButtonParam>& param)
{
    // The second press of a right double click sends nothing; the payload carries the item index
    // as an LHolder<int>.
    if (param && param->doubleClick)
        return;
    const RCPtr<LControl> self(this);
    Send(LNotification::Create(ItemRightClickName, RCPtr<LRefCountedObject>(LHolder<int>::Create(item).Get())));
}

// Overrides ----------------------------------------------------------------------------------------------

void LListBox::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LScrollView::OnConditionsChanged(param);
    // Runs after the base class and picks a look only when the enabled or focus bit changed.
    if (!param || !((param->previousConditions ^ param->currentConditions) & (EnabledBit | HasFocusBit)))
        return;
    // Look 1 when disabled, 2 when enabled and focused, otherwise 0; a look the list lacks falls
    // back to 0. Example: focused with only 2 looks gives 2, which falls back to 0.
    int32_t look = !(param->currentConditions & EnabledBit) ? 1 : ((param->currentConditions & HasFocusBit) ? 2 : 0);
    if (uint32_t(look) >= GetLookCount())
        look = 0;
    SelectLook(look);
}

void LListBox::OnLeftUp(const RCPtr<LMouseButtonParam>& param)
{
    LScrollView::OnLeftUp(param);
    if (!m_sizeToContent || !param)
        return;
    const RCPtr<LControl> self(this);
    const int32_t item = GetItemIndexAtPoint({param->x, param->y});
    const RCPtr<LControl> parent = m_parent;
    // An item under the release activates only when the list has a parent; ActivateItem may still
    // ignore the item if it cannot be selected.
    if (item >= 0 && parent) {
        ActivateItem(uint32_t(item));
        return;
    }
    if (!IsDropDownOwner(parent))
        return;
    const PointT<double> position = GetPositionInParent();
    const double x = std::round(position.x) + param->x;
    const double y = std::round(position.y) + param->y;
    const RectT<double>& owner = parent->GetRect();
    // The release point is moved into the parent's coordinates, so a release inside the
    // drop-down's own bounds keeps the list open.
    if (!(x >= 0 && x < owner.width && y >= 0 && y < owner.height))
        SetVisible(false);
}

void LListBox::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LScrollView::OnMouseMove(param);
    if (!m_sizeToContent || !param)
        return;
    const uint32_t conditions = GetConditions();
    // Drag selection runs only while the list holds the capture with the left button dragging.
    if (!(conditions & CapturedBit) || !(conditions & LeftDragBit))
        return;
    const RCPtr<LControl> self(this);
    const int32_t item = GetItemIndexAtPoint({param->x, param->y});
    // Dragging off the items clears the selection; over an item that cannot be selected, the
    // selection stays as it was.
    if (item < 0)
        ClearSelection();
    else if (IsItemSelectable(uint32_t(item)))
        SelectItem(item, -1, true);
}

VQRESULT LListBox::OnKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const KeyCode& key = param->key;
    const uint32_t word = key.GetCode();
    const int32_t count = int32_t(GetItemCount());
    // Shift does not extend the selection: both forms move a single exclusive selection to the
    // nearest shown, selectable item above. Nothing moves when there is no caret or the caret is
    // already at the top.
    if (word == KeyDownWord(u"VKEY_UP") || word == KeyDownWord(u"VKEY_UP", KeyCode::ShiftBit)) {
        if (m_caretIndex > 0 && m_caretIndex < count)
            for (int32_t i = m_caretIndex - 1; i >= 0; --i)
                if (!IsHiddenIndex(uint32_t(i)) && IsItemSelectable(uint32_t(i))) {
                    SelectItem(i, -1, true);
                    break;
                }
        return S_OK;
    }
    if (word == KeyDownWord(u"VKEY_DOWN") || word == KeyDownWord(u"VKEY_DOWN", KeyCode::ShiftBit)) {
        // With no caret (-1) the search starts from item 0.
        for (int32_t i = std::max(m_caretIndex + 1, 0); i < count; ++i)
            if (!IsHiddenIndex(uint32_t(i)) && IsItemSelectable(uint32_t(i))) {
                SelectItem(i, -1, true);
                break;
            }
        return S_OK;
    }
    // Arrow, page and Home/End keys are handed to the scroll bars instead of moving the selection.
    if (IsKey(key, u"VKEY_LEFT") || IsKey(key, u"VKEY_RIGHT")) {
        PassKeyToBar(m_hBar, key);
        return S_OK;
    }
    if (IsKey(key, u"VKEY_PAGEUP") || IsKey(key, u"VKEY_PAGEDN")) {
        PassKeyToBar(m_vBar, key);
        return S_OK;
    }
    if (IsKey(key, u"VKEY_HOME") || IsKey(key, u"VKEY_END")) {
        PassKeyToBar(m_hBar, key);
        PassKeyToBar(m_vBar, key);
        return S_OK;
    }
    if (IsKey(key, u"VKEY_RETURN")) {
        // Return with no caret is still reported as handled.
        if (m_caretIndex >= 0)
            ActivateItem(uint32_t(m_caretIndex));
        return S_OK;
    }
    // Keys not handled here give S_FALSE.
    return S_FALSE;
}

// Private helpers ----------------------------------------------------------------------------------------

LListBoxItem* LListBox::ItemControlOf(const RCPtr<LNotificationDistributor>& sender)
{
    // Only a sender that is one of this list's own item controls is matched, so notifications from
    // any other distributor are refused.
    for (uint32_t k = 0; k < m_itemControlSlots.GetCount(); ++k)
        if (LListBoxItem* control = ItemControlAt(k); control && control == dynamic_cast<LListBoxItem*>(sender.Get()))
            return control;
    return nullptr;
}

void LListBox::SendItemConditions(const char16_t* id, LListBoxItem& control, const LConditionsParam& change)
{
    const RCPtr<LControl> held(&control);
    // The payload carries the item index, the item's visible look, a mouse-over flag of 1 or 0,
    // the old and new conditions, and the point.
    Send(LNotification::Create(
        id, RCPtr<LRefCountedObject>(LItemConditionsParam::Create(GetItemIndexOfControl(held), control.GetVisibleLookIndex(),
                                                                  (control.GetConditions() & MouseOverBit) ? 1 : 0,
                                                                  change.previousConditions, change.currentConditions,
                                                                  change.point)
                                         .Get())));
}

void LListBox::PassKeyToBar(const RCPtr<LControl>& bar, const KeyCode& key)
{
    // A list without this bar ignores the key.
    if (!bar)
        return;
    // The bars take their keys as a sibling's: the same path the focused list's unhandled keys take.
    const RCPtr<LControl> held(bar);
    // Sent with an empty distributor, and with the list in the payload as the sibling the key came
    // from.
    held->Receive(RCPtr<LNotificationDistributor>(),
                  LNotification::Create(SiblingKeyName,
                                        RCPtr<LRefCountedObject>(LSiblingKeyParam::Create(key, RCPtr<LControl>(this)).Get())));
}

} // namespace VQ
