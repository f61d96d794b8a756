// The checked list box: check and icon records beside the list box's, the wiring of each row's check
// button, and the check notifications.
#include "vqframework/controls/CheckedListBox.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/CheckedListBoxItem.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"

#include <algorithm>
#include <optional>
#include <typeinfo>
#include <utility>

namespace VQ {

LCheckedListBox::LCheckedListBox(const RCPtr<LControl>& parent, const String& name) : LListBox(parent, name) {}

LCheckedListBox::~LCheckedListBox() = default;

VQRESULT LCheckedListBox::RegisterCreateFunctions(LControlFactory& factory)
{
    // Both names create the same class; a failed registration returns at once.
    for (const char16_t* name : {u"Framework.CheckedListBox", u"Framework.ListBoxWithIcons"})
        if (const VQRESULT result = factory.RegisterControlCreateFunction(String(name), &LControl::Create<LCheckedListBox>);
            Failed(result))
            return result;
    return S_OK;
}

// Overrides ---------------------------------------------------------------------------------------------------

VQRESULT LCheckedListBox::Initialize()
{
    // The list box makes its first rows while it initializes: the table they register in is enabled first.
    m_checkHandlers.Enable();
    // The base's result is returned at the end, but the wiring and rebinding below run even when
    // it failed.
    const VQRESULT result = LListBox::Initialize();
    // A skin's fixed rows ("item1", "item2", ...) are not made by AddItemControl: they are wired here.
    for (uint32_t position = 0; position < GetItemControlCount(); ++position) {
        const RCPtr<LCheckedListBoxItem> row = GetItemControlAt(position);
        if (const RCPtr<LButton> box = row ? row->GetCheckBox() : RCPtr<LButton>())
            WireCheckBox(box);
    }
    // The popup menu and the tree view choose their check looks themselves.
    if (typeid(*this) == typeid(LCheckedListBox))
        TakeIconsFromLooks();
    // Rows bound while the list box initialized showed neither the icons nor their check buttons.
    BindItemControlsFrom(uint32_t(std::max(m_firstShownIndex, 0)));
    return result;
}

void LCheckedListBox::TakeIconsFromLooks()
{
    // The icons come from the fourth look (index 3). With three looks or fewer, nothing changes
    // here.
    if (GetLookCount() <= 3)
        return;
    const RCPtr<LLook>& look = GetLook(3);
    if (!look)
        return;
    // Each non-client part that has a bitmap adds one icon, in part order; parts without a bitmap
    // are skipped.
    for (uint32_t i = 0; i < look->GetNonClientCount(); ++i)
        if (const RCPtr<LVisualPart>& part = look->GetNonClientPart(i); part && part->GetBitmap())
            m_icons.Add(ConstRCPtr<LBitmap>(part->GetBitmap().Get()));
    // A fourth look makes the buttons passive icon holders, even when it brings no bitmap.
    SetCheckBoxesDisplayOnly(true);
}

void LCheckedListBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    m_checkHandlers.Receive(sender, notification);
}

VQRESULT LCheckedListBox::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_checkHandlers.Unregister(distributor, id);
}

uint32_t LCheckedListBox::GetItemCount()
{
    // The count is the number of check records, which take the place of the list box's own
    // records; GetItem hands out these same records.
    return m_checkedItems.GetCount();
}

int32_t LCheckedListBox::SetItemCount(uint32_t count)
{
    const int32_t result = LListBox::SetItemCount(count);
    // Rebuilt from the records, because resizing may add or drop checked records.
    RecountChecked();
    return result;
}

VQRESULT LCheckedListBox::AddItemControl()
{
    const VQRESULT result = LListBox::AddItemControl();
    // Only the newly added row, which is the last one, is wired. A failed add, or a list with no
    // rows, returns the base's result.
    if (result < 0 || GetItemControlCount() == 0)
        return result;
    const RCPtr<LCheckedListBoxItem> row = GetItemControlAt(GetItemControlCount() - 1);
    if (const RCPtr<LButton> box = row ? row->GetCheckBox() : RCPtr<LButton>())
        WireCheckBox(box);
    return result;
}

void LCheckedListBox::WireCheckBox(const RCPtr<LButton>& box)
{
    // Both settings are applied on every call, but handlers are registered only once the table is
    // enabled. With automatic checking the list hears the button's value change; otherwise it
    // hears the left click, since the value then stays put.
    box->SetIgnoresPointer(m_checkBoxesDisplayOnly);
    box->SetAutoValueSet(m_autoCheck);
    if (!m_checkHandlers.IsEnabled())
        return;
    const RCPtr<LNotificationDistributor> sender(box.Get());
    if (m_autoCheck) {
        // The HasHandler tests keep a repeated wiring of the same button from registering twice.
        if (!m_checkHandlers.HasHandler(sender, LNotification::InternID(ValueChangeName)))
            m_checkHandlers->RegisterHandler(&LCheckedListBox::OnCheckBoxValueChange, sender, ValueChangeName, 0);
    } else if (!m_checkHandlers.HasHandler(sender, LNotification::InternID(LeftClickName))) {
        m_checkHandlers->RegisterHandler(&LCheckedListBox::OnCheckBoxClick, sender, LeftClickName, 0);
    }
}

VQRESULT LCheckedListBox::BindItemControl(uint32_t item, int32_t& controlIndex)
{
    const VQRESULT result = LListBox::BindItemControl(item, controlIndex);
    // A negative control index means the item has no row, so there is nothing to show.
    if (result < 0 || controlIndex < 0)
        return result;
    if (const RCPtr<LCheckedListBoxItem> row = GetItemControlAt(uint32_t(controlIndex)))
        ShowCheckState(*row, item);
    return result;
}

void LCheckedListBox::ShowCheckState(LCheckedListBoxItem& row, uint32_t item)
{
    const RCPtr<LButton> box = row.GetCheckBox();
    if (!box)
        return;
    const RCPtr<LCheckedListBoxItem> hold(&row);
    // The value the list sets itself is no user's check: its own handler must not hear it.
    std::optional<CAutoNotificationDisabler<LCheckedListBox>> quiet;
    const RCPtr<LNotificationDistributor> sender(box.Get());
    // Silenced only when the value-change handler exists; the disabler lasts until the method
    // returns.
    if (m_autoCheck && m_checkHandlers.HasHandler(sender, LNotification::InternID(ValueChangeName)))
        quiet.emplace(m_checkHandlers.Get(), sender, ValueChangeName);
    // Example: with 3 items, a row bound to item 3 or 4 is unchecked, loses its image and is
    // hidden.
    if (item >= GetItemCount()) {
        row.SetCheckBoxChecked(false);
        row.SetCheckBoxImage(RCPtr<LBitmap>());
        row.SetCheckBoxVisible(false);
    } else {
        row.SetCheckBoxChecked(GetCheckedItem(item).checked);
        row.SetCheckBoxImage(GetItemIcon(item));
        row.SetCheckBoxVisible(true);
    }
}

VQRESULT LCheckedListBox::SwapItems(uint32_t a, uint32_t b)
{
    const uint32_t count = GetItemCount();
    // Only the check records are swapped. The checked count is unchanged, and no row is rebound
    // here.
    if (a >= count || b >= count)
        return E_INVALIDARG;
    std::swap(m_checkedItems.GetAt(a), m_checkedItems.GetAt(b));
    return S_OK;
}

ListBoxItemRecord& LCheckedListBox::GetItem(uint32_t index)
{
    return GetCheckedItem(index);
}

VQRESULT LCheckedListBox::InsertItemRecord(uint32_t index)
{
    // The new record is unchecked, so the checked count needs no change.
    return m_checkedItems.InsertAt(index, CheckedListBoxItemRecord()) < 0 ? E_INVALIDARG : S_OK;
}

VQRESULT LCheckedListBox::EraseItemRecord(uint32_t index)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    // The count drops before the removal, while the record can still be read.
    if (m_checkedItems.GetAt(index).checked)
        --m_checkedCount;
    return m_checkedItems.Remove(index, 1) < 0 ? E_INVALIDARG : S_OK;
}

// Added virtual operations ---------------------------------------------------------------------------------

void LCheckedListBox::SetAutoCheck(bool autoCheck)
{
    // Setting the current value again leaves the wiring alone.
    if (autoCheck == m_autoCheck)
        return;
    m_autoCheck = autoCheck;
    const RCPtr<LControl> self(this);
    for (uint32_t position = GetItemControlCount(); position-- > 0;) {
        const RCPtr<LCheckedListBoxItem> row = GetItemControlAt(position);
        const RCPtr<LButton> box = row ? row->GetCheckBox() : RCPtr<LButton>();
        if (!box)
            continue;
        const RCPtr<LNotificationDistributor> sender(box.Get());
        // The old mode's handler is removed first, then WireCheckBox registers the one the new
        // mode needs.
        Unregister(sender, autoCheck ? LeftClickName : ValueChangeName);
        WireCheckBox(box);
    }
}

void LCheckedListBox::RecountChecked()
{
    int32_t count = 0;
    for (uint32_t i = GetItemCount(); i-- > 0;)
        count += GetCheckedItem(i).checked ? 1 : 0;
    m_checkedCount = count;
}

CheckedListBoxItemRecord& LCheckedListBox::GetCheckedItem(uint32_t index)
{
    if (index < GetItemCount())
        return m_checkedItems.GetAt(index);
    // What a caller writes here is never read back as an item.
    m_outOfRangeCheckedRecord = CheckedListBoxItemRecord();
    // Each out-of-range call resets the spare record, so a reader always gets a default record.
    return m_outOfRangeCheckedRecord;
}

// Check state and icons -------------------------------------------------------------------------------------

bool LCheckedListBox::IsItemChecked(uint32_t index)
{
    return index < GetItemCount() && GetCheckedItem(index).checked;
}

void LCheckedListBox::StoreChecked(CheckedListBoxItemRecord& record, bool checked)
{
    // Example: with a count of 2, marking an already checked record leaves 2, and unchecking it
    // makes 1.
    if (record.checked == checked)
        return;
    record.checked = checked;
    m_checkedCount += checked ? 1 : -1;
}

void LCheckedListBox::SetItemChecked(uint32_t index, bool checked)
{
    if (index >= GetItemCount() || GetCheckedItem(index).checked == checked)
        return;
    const RCPtr<LControl> self(this);
    StoreChecked(GetCheckedItem(index), checked);
    int32_t controlIndex = -1;
    // Rebinding refreshes the item's row through ShowCheckState, which silences the button's value
    // change, so no check notification is sent.
    BindItemControl(index, controlIndex);
}

void LCheckedListBox::SetCheckBoxesDisplayOnly(bool displayOnly)
{
    m_checkBoxesDisplayOnly = displayOnly;
    // Rows added later get the setting from WireCheckBox.
    for (uint32_t position = 0; position < GetItemControlCount(); ++position)
        if (const RCPtr<LCheckedListBoxItem> row = GetItemControlAt(position))
            if (const RCPtr<LButton> box = row->GetCheckBox())
                box->SetIgnoresPointer(displayOnly);
}

RCPtr<LCheckedListBoxItem> LCheckedListBox::GetItemControlAt(uint32_t position)
{
    const RCPtr<LListBoxItem> row = GetItemControl(position);
    // A row of another type gives an empty pointer.
    return RCPtr<LCheckedListBoxItem>(row ? dynamic_cast<LCheckedListBoxItem*>(row.Get()) : nullptr);
}

RCPtr<LBitmap> LCheckedListBox::GetItemIcon(uint32_t index)
{
    if (index >= GetItemCount())
        return RCPtr<LBitmap>();
    // Shared icons repeat: with 3 icons, item 4 shows icon 1. Without shared icons, each item's
    // record holds its own icon.
    if (const uint32_t icons = m_icons.GetCount(); icons > 0)
        return RCPtr<LBitmap>(const_cast<LBitmap*>(m_icons.GetAt(index % icons).Get()));
    return GetCheckedItem(index).icon;
}

// The check buttons' notifications ---------------------------------------------------------------------------

int32_t LCheckedListBox::ItemOfCheckBox(const RCPtr<LNotificationDistributor>& sender, RCPtr<LButton>& button)
{
    auto* control = sender ? dynamic_cast<LControl*>(sender.Get()) : nullptr;
    if (!control)
        return -1;
    button = RCPtr<LButton>(dynamic_cast<LButton*>(control));
    // The button's parent is its row, and the row's item index names the item. An index outside
    // the list gives -1.
    const int32_t item = GetItemIndexOfControl(control->GetParent());
    return item >= 0 && uint32_t(item) < GetItemCount() ? item : -1;
}

VQRESULT LCheckedListBox::OnCheckBoxNotification(const RCPtr<LNotificationDistributor>& sender, const char16_t* sendId)
{
    const RCPtr<LControl> self(this);
    RCPtr<LButton> button;
    const int32_t item = ItemOfCheckBox(sender, button);
    if (item < 0 || !button)
        return S_OK;
    // Read before SelectItem, whose listeners may change the button.
    const double value = button->GetValue();
    // With automatic checking off the button keeps its value, so the record keeps its state; either
    // way the count moves only when the state flips, so it never drifts from the records.
    StoreChecked(GetCheckedItem(uint32_t(item)), value >= 0.5);
    SelectItem(item, item, true);
    // A selection listener may have emptied or refilled the list: the index would name another item.
    if (GetItemIndexOfControl(button->GetParent()) != item)
        return S_OK;
    // The payload carries no data object, the item index and the button's value, for example 1
    // after item 2 is checked.
    Send(LNotification::Create(sendId, LIndexedDataWithValueParam::Create(RCPtr<LRefCountedObject>(), item, value)));
    return S_OK;
}

VQRESULT LCheckedListBox::OnCheckBoxValueChange(const RCPtr<LNotificationDistributor>& sender,
                                                const RCPtr<LNotification>&)
{
    // With automatic checking, the change goes out as the item check change that the checked combo
    // box listens to.
    return OnCheckBoxNotification(sender, ItemCheckChangeName);
}

VQRESULT LCheckedListBox::OnCheckBoxClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    // Without automatic checking, the click goes out as a check-box click, and the record follows
    // the button's unchanged value.
    return OnCheckBoxNotification(sender, ItemCheckBoxClickedName);
}

} // namespace VQ
