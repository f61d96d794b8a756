// The combo box: its list in menu mode, placed on opening where the window has room, and the
// selection kept in step with the text.
#include "vqframework/controls/ComboBox.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlDescriptor.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/LookStates.h"
#include "vqframework/controlbase/StringTable.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/TextBox.h"

#include <algorithm>
#include <cmath>

namespace VQ {

namespace {

constexpr uint32_t ComboHasFocusBit = 0x1;
constexpr uint32_t ComboContainsFocusBit = 0x2;
constexpr uint32_t ComboMouseOverBit = 0x4;
constexpr uint32_t ComboLeftDownBit = 0x10;

// Exact key words: pressed, no modifiers.
constexpr uint32_t ComboDownKey = 0x20280000;
constexpr uint32_t ComboReturnKey = 0x200d0000;
constexpr uint32_t ComboEscapeKey = 0x201b0000;

// A limit record the skin left at zero.
bool IsZeroLimit(const LayoutLimit& limit)
{
    return !limit.named && limit.rel == 0 && limit.abs == 0;
}

} // namespace

LComboBox::LComboBox(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name) {}

LComboBox::~LComboBox() = default;

VQRESULT LComboBox::RegisterCreateFunctions(LControlFactory& factory)
{
    // Stops at the first failed registration and returns its code, so the second name is not
    // registered if the first fails.
    for (const char16_t* className : {u"Framework.ComboBox", u"Framework.ComboTextBox"})
        if (const VQRESULT result = factory.RegisterControlCreateFunction(String(className), &LControl::Create<LComboBox>);
            Failed(result))
            return result;
    return S_OK;
}

// Items and selection ------------------------------------------------------------------------------------

RCPtr<LListBox> LComboBox::GetListBox() const
{
    // A child named "listBox" of another type gives an empty pointer, the same as no child.
    return RCPtr<LListBox>(dynamic_cast<LListBox*>(FindChild(u"listBox").Get()));
}

RCPtr<LTextBox> LComboBox::GetTextBox() const
{
    return RCPtr<LTextBox>(dynamic_cast<LTextBox*>(FindChild(u"textBox").Get()));
}

int32_t LComboBox::SetItemCount(uint32_t count)
{
    // Without a list nothing changes, not even the selection.
    if (!m_listBox)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    const RCPtr<LListBox> list = m_listBox;
    const int32_t result = list->SetItemCount(count);
    // For example, with item 4 selected and a new count of 3, the selection is cleared through
    // SetSelectedIndex(-1), which sends nothing and keeps the text.
    if (m_selectedIndex >= 0 && uint32_t(m_selectedIndex) >= count)
        SetSelectedIndex(-1);
    // Only placed again: opening anew would tell the owner again, and an owner that fills the list
    // when told would come back here without end.
    if (IsDroppedDown())
        PlaceList(*list);
    return result;
}

// Every path sets m_selectedIndex, so after this call it matches the list's selection or is -1.
int32_t LComboBox::SetSelectedIndex(int32_t index)
{
    if (!m_listBox) {
        m_selectedIndex = -1;
        return -1;
    }
    const RCPtr<LControl> self(this);
    if (index < 0) {
        m_selectedIndex = -1;
        m_listBox->ClearSelection();
        return -1;
    }
    // The list decides whether the index is valid; a negative answer clears the index but leaves
    // the list, the text and the text box alone.
    const int32_t selected = m_listBox->SelectItem(index, index, true);
    if (selected < 0) {
        m_selectedIndex = -1;
        return -1;
    }
    // Compared before storing, so choosing the selected item again refreshes the text but sends no
    // notification.
    const bool changed = selected != m_selectedIndex;
    m_selectedIndex = selected;
    const String text = m_listBox->GetItemText(uint32_t(selected));
    // The base SetText, because this class's SetText looks the text up and calls back here.
    LControl::SetText(text);
    if (const RCPtr<LTextBox> textBox = GetTextBox())
        textBox->SetText(text);
    if (changed)
        Send(LNotification::Create(SelectionChangeName));
    return m_selectedIndex;
}

VQRESULT LComboBox::SetText(const String& text)
{
    const RCPtr<LControl> self(this);
    const VQRESULT result = LControl::SetText(text);
    if (result != S_OK)
        return result;
    // Runs only when the base reports a change; a text matching no item gives -1, which clears the
    // selection.
    SetSelectedIndex(m_listBox ? m_listBox->FindItemByText(text, false) : -1);
    return S_OK;
}

int32_t LComboBox::AddItem(const String& text)
{
    const uint32_t end = m_listBox ? m_listBox->GetItemCount() : 0;
    // Without a list the count is 0 and InsertItem then returns E_FAIL.
    return InsertItem(end, RCPtr<LRefCountedObject>(LListBox::TextItem::Create(text).Get()));
}

int32_t LComboBox::InsertItem(uint32_t index, const RCPtr<LRefCountedObject>& data)
{
    if (!data)
        return E_INVALIDARG;
    if (!m_listBox)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    const int32_t inserted = m_listBox->InsertItem(index, data);
    if (inserted < 0)
        return inserted;
    // Keeps the choice on its item: with item 2 selected, an insert at 1 makes it 3. With nothing
    // selected, an inserted item whose text equals the box's text becomes the selection.
    if (m_selectedIndex >= inserted)
        ++m_selectedIndex;
    else if (m_selectedIndex < 0 && m_listBox->GetItemText(uint32_t(inserted)) == m_text)
        SetSelectedIndex(inserted);
    return inserted;
}

const ListBoxItemRecord& LComboBox::GetItem(uint32_t index)
{
    // One record, allocated on first use and never freed, shared by every combo box.
    static const ListBoxItemRecord* const empty = new ListBoxItemRecord();
    return m_listBox ? m_listBox->GetItemOrEmpty(index) : *empty;
}

// The drop-down -----------------------------------------------------------------------------------------

bool LComboBox::IsDroppedDown()
{
    if (!m_listBox)
        return false;
    const RectT<double>& rect = m_listBox->GetRect();
    // A list that is visible but has no area counts as closed.
    return m_listBox->IsVisible(false) && rect.width > 0 && rect.height > 0;
}

VQRESULT LComboBox::SetDroppedDown(bool open)
{
    const RCPtr<LListBox> list = m_listBox;
    if (!list)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // A listener that calls SetDroppedDown while the opening notification is out moves this
    // counter past call, and the check after the notification then leaves the list as that
    // listener set it.
    const uint32_t call = ++m_dropDownCalls;
    if (!open) {
        // Closing sends nothing and does not touch focus or capture.
        list->SetVisible(false);
        return S_OK;
    }
    // Without a parent there is no notification, placement or selection; the list is only shown
    // and focused.
    if (m_parent) {
        Send(LNotification::Create(DropDownOpeningName));
        // The owner, told, may have taken the box out, disabled or hidden it: no list then. Or it
        // opened or closed the list itself, which stands.
        if (!m_parent || !GetRootWindow() || !IsEnabled(true) || !IsVisible(true))
            return S_FALSE;
        if (m_dropDownCalls != call)
            return S_OK;
        PlaceList(*list);
        // From the last match to the first, so that the first one ends selected and in view.
        bool matched = false;
        // Example: items "a", "b", "a" with text "a" select 2 and then 0, so item 0 is the one
        // left selected.
        for (uint32_t i = list->GetItemCount(); i-- > 0;)
            if (list->GetItemText(i) == m_text) {
                list->SelectItem(int32_t(i), -1, true);
                list->ScrollToItem(i);
                matched = true;
            }
        // With no matching item, the first item is selected and scrolled to.
        if (!matched && list->GetItemCount() > 0) {
            list->SelectItem(0, -1, true);
            list->ScrollToItem(0);
        }
    }
    list->SetVisible(true);
    // A press that opened the list goes on as a drag in it, from where it happened.
    if (list->GetSizeToContent() && m_leftDown) {
        PointT<double> press = m_pressPoint;
        list->MapPointFrom(self, press);
        list->SetCapture(1, int32_t(std::lround(press.x)), int32_t(std::lround(press.y)));
    }
    list->SetFocus(true);
    return S_OK;
}

void LComboBox::PlaceList(LListBox& list)
{
    // Keeps the list alive while its layout is changed.
    const RCPtr<LControl> held(&list);
    const double height = m_rect.height;
    const double top = GetPositionInWindow().y;
    const RCPtr<LRootWindow>& window = GetRootWindow();
    const double windowHeight = window ? double(window->GetScreenRect().height) : 0.0;
    // A negative item height counts as 0, so the rows then need no room.
    const double content = double(list.GetItemCount() * uint32_t(std::max(list.GetItemHeight(), 0)));
    const double above = top - ListWindowMargin;
    // Example: top 100, height 20, window 600 give 95 pixels above and 475 below.
    const double below = windowHeight - (top + height) - ListWindowMargin;

    LayoutSizeSpec minimum;
    LayoutSizeSpec maximum;
    if (list.GetLayout())
        list.GetLayout()->GetSizeLimits(1, minimum, maximum);
    const double liveMax = maximum.abs;
    const RCPtr<LControlDescriptor>& descriptor = list.GetControlDescriptor();
    // 0 when the list's descriptor has no layout.
    const double skinMax = descriptor && descriptor->GetLayout() ? descriptor->GetLayout()->YMaxSize.abs : 0.0;

    // The list's frame, so that a side chosen for its room shows every row with the frame once snapped.
    const double frame = std::max(0.0, std::trunc(list.GetRect().height - list.GetLookClientRect(-1).height));
    const double needed = content + frame;

    bool downward = false;
    // When both a live and a skin maximum are set and either side fits the skin maximum, the list
    // goes below only if below fits it. Otherwise it goes below when its rows fit there or below
    // has at least as much room as above: needed 200, below 150 and above 95 choose below.
    if (liveMax != 0 && skinMax > 0 && (below >= skinMax || above >= skinMax))
        downward = below >= skinMax;
    else
        downward = below >= needed || below >= above;
    const double available = downward ? below : above;

    maximum.kind = 0;
    maximum.name = String();
    maximum.rel = 0;
    // Example: no skin maximum, needed 200 and available 150 give a maximum of 150; rows that fit
    // give 0.
    maximum.abs = skinMax > 0 ? std::min(available, skinMax) : (needed > available ? available : 0);
    list.SetSizeLimits(1, minimum, maximum);

    LayoutPositionSpec position;
    LayoutSizeSpec size;
    if (list.GetLayout())
        list.GetLayout()->GetPlacement(1, position, size);
    // Placed against the parent with no offset; anchor and rel are mirrored between the two sides.
    position.kind = ReferenceParent;
    position.name = String();
    position.abs = 0;
    position.docked = false;
    position.anchor = downward ? 0.0f : 1.0f;
    position.rel = downward ? 1.0f : 0.0f;
    // The smaller of what the rows need and the room on the chosen side; the snap then fits the
    // height to the rows.
    size.abs = std::min(needed, available);
    list.SetPlacement(1, position, size);
    list.SnapHeightToItems();
}

// Overrides ----------------------------------------------------------------------------------------------

void LComboBox::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    const RCPtr<LControl> self(this);
    // Recorded before the base opens the list on this press, which hands it over from here.
    if (param && (param->currentConditions & ComboLeftDownBit) && !(param->previousConditions & ComboLeftDownBit))
        m_pressPoint = {param->point.x - m_rect.x, param->point.y - m_rect.y};
    LDropDownControl::OnConditionsChanged(param);
    // Run after the base, so the look shows any opening or closing the base did for this change.
    UpdateLook();
}

VQRESULT LComboBox::OnKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const uint32_t word = param->key.GetCode();
    // Keys handled here return S_OK; any other key, or these keys in the other state, returns
    // S_FALSE and is passed on.
    if (!IsDroppedDown()) {
        if (word == ComboDownKey || word == ComboReturnKey) {
            SetDroppedDown(true);
            return S_OK;
        }
    } else if (word == ComboEscapeKey) {
        SetDroppedDown(false);
        return S_OK;
    }
    return S_FALSE;
}

VQRESULT LComboBox::KeyUnhandled(const RCPtr<LKeyParam>& param)
{
    // The list's listeners, told of its hiding, and the base's sibling-key listeners may drop the last
    // other reference to the box.
    const RCPtr<LControl> self(this);
    // Escape hides the list even when it is already closed.
    if (param && param->key.GetCode() == ComboEscapeKey && m_listBox) {
        const bool wasOpen = IsDroppedDown();
        m_listBox->SetVisible(false);
        // Escape on a closed box goes on, so that a dialog around it still cancels.
        if (wasOpen)
            return S_OK;
    }
    return LDropDownControl::KeyUnhandled(param);
}

VQRESULT LComboBox::Initialize()
{
    // Any base failure becomes E_FAIL.
    if (Failed(LDropDownControl::Initialize()))
        return E_FAIL;
    // Cached here and used by every other method; without it no handlers are registered.
    m_listBox = GetListBox();
    if (!m_listBox)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    m_handlers.Enable();
    const RCPtr<LNotificationDistributor> list(m_listBox.Get());
    (void)m_handlers->RegisterHandler(&LComboBox::OnListVisibilityChange, list, VisibilityConditionChangeName, 0);
    (void)m_handlers->RegisterHandler(&LComboBox::OnListItemActivated, list, ItemActivatedName, 0);
    (void)m_handlers->RegisterHandler(&LComboBox::OnListItemRemoved, list, ItemRemovedName, 0);
    // The text box is optional; without it only the list is listened to.
    if (const RCPtr<LTextBox> textBox = GetTextBox()) {
        const RCPtr<LNotificationDistributor> box(textBox.Get());
        (void)m_handlers->RegisterHandler(&LComboBox::OnTextBoxValidating, box, TextBoxValidatingName, 0);
        (void)m_handlers->RegisterHandler(&LComboBox::OnTextBoxValidated, box, TextBoxValidatedName, 0);
        (void)m_handlers->RegisterHandler(&LComboBox::OnTextBoxTextChange, box, TextBoxTextChangeName, 0);
        (void)m_handlers->RegisterHandler(&LComboBox::OnTextBoxFocusChange, box, HasFocusConditionChangeName, 0);
    }
    // Hidden from the start, so that the first opening goes through SetDroppedDown.
    m_listBox->SetSizeToContent(true);
    m_listBox->SetVisible(false);
    if (const RCPtr<LStringTable> table = GetStringTable()) {
        m_listBox->LoadItemsFromStringTable(table);
        // The initial choice is applied only when it is in range and the list accepts it; it is
        // stored directly, so no selection notification goes out.
        if (m_initialSelectedIndex >= 0 && uint32_t(m_initialSelectedIndex) < m_listBox->GetItemCount() &&
            m_listBox->SelectItem(m_initialSelectedIndex, -1, true) >= 0) {
            const String text = m_listBox->GetItemText(uint32_t(m_initialSelectedIndex));
            LControl::SetText(text);
            // The text box shows the choice from the start, as after any later one.
            if (const RCPtr<LTextBox> textBox = GetTextBox())
                textBox->SetText(text);
            m_selectedIndex = m_initialSelectedIndex;
        }
    }
    return S_OK;
}

VQRESULT LComboBox::ApplyCreateParams()
{
    const VQRESULT result = LDropDownControl::ApplyCreateParams();
    // 0 unless the create parameters give INITIAL_SELECTED_INDEX, so with items the first one is
    // selected.
    m_initialSelectedIndex = 0;
    if (const RCPtr<LStringTable> params = m_descriptor ? m_descriptor->GetCreateParams() : RCPtr<LStringTable>()) {
        String text;
        if (params->GetString(u"INITIAL_SELECTED_INDEX", text))
            m_initialSelectedIndex = text.ToInt();
    }
    return result;
}

VQRESULT LComboBox::OnCreated()
{
    const VQRESULT result = LDropDownControl::OnCreated();
    const RCPtr<LListBox> list = m_listBox;
    if (!list)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // Hidden again after creation, whatever the base did.
    list->SetVisible(false);
    const RCPtr<LControlDescriptor>& descriptor = list->GetControlDescriptor();
    const LLayoutDescriptor* skin = descriptor ? descriptor->GetLayout().Get() : nullptr;
    if (skin && list->GetLayout()) {
        LayoutSizeSpec minimum;
        LayoutSizeSpec maximum;
        // Only a width minimum left at zero is filled, with the box's width truncated: 120.6 gives
        // 120.
        if (IsZeroLimit(skin->XMinSize) || IsZeroLimit(skin->XMaxSize)) {
            list->GetLayout()->GetSizeLimits(0, minimum, maximum);
            if (IsZeroLimit(skin->XMinSize)) {
                minimum = LayoutSizeSpec{0, String(), 0, std::trunc(m_rect.width)};
            }
            list->SetSizeLimits(0, minimum, maximum);
        }
        if (IsZeroLimit(skin->YMinSize) || IsZeroLimit(skin->YMaxSize)) {
            list->GetLayout()->GetSizeLimits(1, minimum, maximum);
            // A height minimum left at zero becomes one row's height.
            if (IsZeroLimit(skin->YMinSize))
                minimum = LayoutSizeSpec{0, String(), 0, double(list->GetItemHeight())};
            list->SetSizeLimits(1, minimum, maximum);
        }
        // Read again after the changes above, so a maximum set in this method also causes a snap.
        list->GetLayout()->GetSizeLimits(1, minimum, maximum);
        if (maximum.abs > 0)
            list->SnapHeightToItems();
    }
    // A base failure is returned as it was; anything else becomes S_OK.
    return Failed(result) ? result : S_OK;
}

LComboBox::String LComboBox::GetTooltipText()
{
    return IsTextClipped() ? m_text : LDropDownControl::GetTooltipText();
}

void LComboBox::UpdateLook()
{
    SelectLook(GetStateLook());
}

int32_t LComboBox::GetStateLook()
{
    const uint32_t conditions = GetConditions();
    // Focus on the box or inside it both count as focused.
    return GetComboBoxLookState(IsDroppedDown(), (conditions & ComboMouseOverBit) != 0,
                                (conditions & (ComboHasFocusBit | ComboContainsFocusBit)) != 0, !IsEnabled(true));
}

void LComboBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LComboBox::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

// Handlers -----------------------------------------------------------------------------------------------

VQRESULT LComboBox::OnListVisibilityChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    UpdateLook();
    return S_OK;
}

VQRESULT LComboBox::OnListItemActivated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    const int32_t caret = m_listBox ? m_listBox->GetCaretIndex() : -1;
    // A caret outside the items clears the selection.
    SetSelectedIndex(m_listBox && caret >= 0 && uint32_t(caret) < m_listBox->GetItemCount() ? caret : -1);
    return S_OK;
}

VQRESULT LComboBox::OnListItemRemoved(const RCPtr<LNotificationDistributor>&,
                                      const RCPtr<LNotification>& notification)
{
    // The payload is the removed index. Example: with 3 selected, removing 1 gives 2, removing 3
    // clears it, and removing 5 changes nothing.
    const auto* removed = notification ? dynamic_cast<LHolder<int>*>(notification->GetPayload().Get()) : nullptr;
    if (!removed || m_selectedIndex < 0)
        return S_OK;
    if (removed->GetValue() < m_selectedIndex) {
        --m_selectedIndex;
    } else if (removed->GetValue() == m_selectedIndex) {
        const RCPtr<LControl> self(this);
        SetSelectedIndex(-1);
    }
    return S_OK;
}

VQRESULT LComboBox::OnTextBoxValidating(const RCPtr<LNotificationDistributor>&,
                                        const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    // Forwarded under the same name with the same payload, so listeners on the combo box hear the
    // text box's validation.
    Send(LNotification::Create(TextBoxValidatingName, notification ? notification->GetPayload() : nullptr));
    return S_OK;
}

VQRESULT LComboBox::OnTextBoxValidated(const RCPtr<LNotificationDistributor>&,
                                       const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    const RCPtr<LRefCountedObject> payload = notification ? notification->GetPayload() : nullptr;
    // The proposed text selects its item, or -1 when none matches; the validated notification is
    // forwarded even without validation parameters.
    if (const auto* validation = dynamic_cast<LTextValidationParams*>(payload.Get()))
        SetSelectedIndex(m_listBox ? m_listBox->SelectItemByText(validation->proposedText, -1, false) : -1);
    Send(LNotification::Create(TextBoxValidatedName, payload));
    return S_OK;
}

VQRESULT LComboBox::OnTextBoxTextChange(const RCPtr<LNotificationDistributor>&,
                                        const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    Send(LNotification::Create(TextBoxTextChangeName, notification ? notification->GetPayload() : nullptr));
    return S_OK;
}

VQRESULT LComboBox::OnTextBoxFocusChange(const RCPtr<LNotificationDistributor>&,
                                         const RCPtr<LNotification>& notification)
{
    const auto* change = notification ? dynamic_cast<LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    // Only the change that gives the text box focus closes the list.
    if (change && (change->currentConditions & ComboHasFocusBit) && !(change->previousConditions & ComboHasFocusBit) &&
        m_listBox) {
        const RCPtr<LControl> self(this);
        m_listBox->SetVisible(false);
    }
    return S_OK;
}

} // namespace VQ
