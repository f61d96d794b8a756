// The popup menu's rows: building them from the menu, shortcut texts, entry states and activation.
#include "vqframework/controls/PopupMenu.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/MainMenu.h"
#include "vqframework/controls/MenuListBoxItem.h"
#include "vqframework/graphics/MeasurementRenderer.h"
#include "vqframework/notification/Notification.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VQ {
namespace popup_menu {

// The pointer is over the control, or it is highlighted.
constexpr uint32_t HoverBit = 0x1000;

// Check-box looks of a row: checked under the pointer, checked, unchecked.
constexpr int32_t CheckLookHover = 8;
constexpr int32_t CheckLookChecked = 7;
// Used for checked entries only; an unchecked entry, or a row with no entry, gets this look
// whatever its hover state.
constexpr int32_t CheckLookNone = 0;

// Deliberately does nothing while the application has no status bar (E_FAIL, as the framework's
// status-text calls answer without one); the one place a status bar would be reached from.
VQRESULT PostStatusText(const LControl::String*)
{
    return E_FAIL;
}

// The first key bound to a command in the maps searched in turn; the empty key when none binds it.
struct HotKeySources {
    // Set only when the popup has no explicit target: it points at the target control's own map
    // and is searched first.
    const HotKeyMap* local = nullptr;
    RCPtr<LGlobalHotKeyManager> window;
    RCPtr<LGlobalHotKeyManager> application;

    // Local map first, then the window's manager, then the application's. A command bound locally
    // to one key and application-wide to another shows the local key.
    KeyCode Find(const LControl::String& command) const
    {
        if (local)
            if (const KeyCode key = local->GetFirstKey(command); !key.IsEmpty())
                return key;
        // Null managers are passed over, so any mix of the three sources works, including none
        // (empty key).
        for (const RCPtr<LGlobalHotKeyManager>& manager : {window, application})
            if (manager)
                if (const KeyCode key = manager->GetKeyForCommand(command); !key.IsEmpty())
                    return key;
        return KeyCode();
    }
};

// Fills the empty shortcut texts of the entries, sub-menus included; texts already there stay. Walked
// with a list of its own rather than by recursion: a menu built in code may be deep.
void FillShortcutTexts(const LMenuDescriptor& menu, const HotKeySources& sources)
{
    // Each descriptor pushed is walked once per push. Order does not matter, as each entry is
    // decided on its own.
    std::vector<const LMenuDescriptor*> pending{&menu};
    while (!pending.empty()) {
        const LMenuDescriptor* current = pending.back();
        pending.pop_back();
        for (const RCPtr<LMenuItemDescriptor>& entry : current->GetItems()) {
            if (!entry)
                continue;
            // An entry with sub-entries gets no shortcut text of its own; only its leaves are
            // filled.
            if (entry->GetItemCount() > 0) {
                pending.push_back(entry.Get());
                continue;
            }
            // Text already set wins, and an entry without a command id has nothing to look up.
            if (!entry->GetShortcutText().IsEmpty() || entry->GetCommandId().IsEmpty())
                continue;
            if (const KeyCode key = sources.Find(entry->GetCommandId()); !key.IsEmpty())
                entry->SetShortcutText(key.ToDisplayString());
        }
    }
}

// The width of a control that its look keeps free of text. The shortcut label's look keeps the gap
// between an entry's label and its shortcut this way.
double TextInsetWidth(LControl& control)
{
    // No look, no descriptor or no text area gives 0.
    const RCPtr<LLook>& look = control.GetLook(-1);
    if (!look || !look->GetDescriptor() || !look->GetDescriptor()->HasText())
        return 0;
    const LookTextProperties& text = look->GetDescriptor()->GetTextProperties();
    const double width = control.GetRect().width;
    // Example: width 100, TextLeftAbs 4, TextLeftRel 0, TextRightAbs -4, TextRightRel 1 gives left
    // 4 and right 96, a text area 92 wide and an inset of 8. A text area wider than the control
    // gives 0.
    const double left = text.TextLeftAbs + double(text.TextLeftRel) * width;
    const double right = text.TextRightAbs + double(text.TextRightRel) * width;
    return std::max(width - (right - left), 0.0);
}

} // namespace popup_menu

RCPtr<LMenuActivationParam> LMenuActivationParam::Create(const RCPtr<LMenuDescriptor>& menu, int32_t index)
{
    return RCPtr<LMenuActivationParam>(new LMenuActivationParam(menu, index));
}

LPopupMenu::LPopupMenu(const RCPtr<LControl>& parent, const String& name) : LCheckedListBox(parent, name) {}

LPopupMenu::~LPopupMenu() = default;

VQRESULT LPopupMenu::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.PopupMenu"), &LControl::Create<LPopupMenu>);
}

// A null menu returns E_INVALIDARG with nothing changed. Otherwise any open submenu is closed
// before the menu is replaced, shortcut texts are filled, and the rows are rebuilt. RebuildItems'
// result is returned: S_FALSE while no row control exists.
VQRESULT LPopupMenu::SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu)
{
    if (!menu)
        return E_INVALIDARG;
    // Keeps the popup referenced while the calls below run; the other methods do the same.
    const RCPtr<LControl> self(this);
    CloseSubmenu();
    m_menu = menu->Clone();
    AssignHotKeyLabels(m_menu);
    return RebuildItems();
}

// Overrides ------------------------------------------------------------------------------------------------

VQRESULT LPopupMenu::Initialize()
{
    // Enabled before the list initializes, as the rows made then register their hover with it.
    if (!m_popupHandlers.IsEnabled())
        m_popupHandlers.Enable();
    // Any failure of the list's initialization is reported as E_FAIL, whatever its code.
    if (LCheckedListBox::Initialize() < 0)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    ApplyContentSizeLimits();
    // -1 marks the empty-row width as unmeasured, so the next RebuildItems measures it from a row
    // control.
    m_emptyItemWidth = -1;
    m_focusScope = true;
    SetSizeToContent(true);
    SetCheckBoxesDisplayOnly(true);
    // With no string table this gives S_FALSE and the popup stays without a menu until
    // SetMenuDescriptor.
    return LoadMenuFromStringTable();
}

VQRESULT LPopupMenu::OnCreated()
{
    // The list's result is not used; creation always answers S_OK.
    LCheckedListBox::OnCreated();
    const RCPtr<LControl> self(this);
    SetClipToParent(false);
    // The popup starts hidden and is allowed to draw outside its parent's area.
    SetVisible(false);
    ApplyContentSizeLimits();
    return S_OK;
}

VQRESULT LPopupMenu::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const RCPtr<LControl> self(this);
    const VQRESULT result = LCheckedListBox::CreateFromDescriptor(descriptor);
    // Rows made from the descriptor are replaced by the menu's rows when a menu is already set.
    if (result >= 0 && m_menu) {
        ClearSelection();
        RebuildItems();
    }
    return result;
}

// Answers success and does nothing else, so a child's request moves no focus.
VQRESULT LPopupMenu::RequestFocus(const RCPtr<LControl>&)
{
    return S_OK;
}

void LPopupMenu::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    m_popupHandlers.Receive(sender, notification);
}

VQRESULT LPopupMenu::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_popupHandlers.Unregister(distributor, id);
}

void LPopupMenu::OnItemActivated()
{
    const RCPtr<LControl> self(this);
    // The entry under the caret: a leaf runs its command, an entry with sub-entries opens its
    // submenu.
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(m_caretIndex);
    if (!entry)
        return;
    if (entry->GetItemCount() == 0) {
        ActivateMenuItem(entry);
        return;
    }
    ActivateSubmenuEntry(m_caretIndex);
}

VQRESULT LPopupMenu::AddItemControl()
{
    const VQRESULT result = LCheckedListBox::AddItemControl();
    // Rows are registered only while the popup's handlers are on, which Initialize arranges before
    // the list creates its first rows.
    if (result < 0 || !m_popupHandlers.IsEnabled())
        return result;
    const uint32_t count = GetItemControlCount();
    // The row just added is the last item control.
    if (const RCPtr<LListBoxItem> row = count > 0 ? LListBox::GetItemControl(count - 1) : RCPtr<LListBoxItem>())
        m_popupHandlers->RegisterHandler(&LPopupMenu::OnItemHoverChange, RCPtr<LNotificationDistributor>(row.Get()),
                                         HoverConditionChangeName, 0);
    return result;
}

// Copies the entry's state onto its row after the list binds it: shortcut text, blank for a
// separator, enabled state and check look.
VQRESULT LPopupMenu::BindItemControl(uint32_t item, int32_t& controlIndex)
{
    const VQRESULT result = LCheckedListBox::BindItemControl(item, controlIndex);
    if (result < 0 || controlIndex < 0)
        return result;
    const RCPtr<LMenuListBoxItem> row = GetItemControl(uint32_t(controlIndex));
    if (!row)
        return result;
    const RCPtr<LControl> hotKeyLabel = row->FindChild(String(u"hotKeyLabel"));
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(int32_t(item));
    if (entry) {
        if (hotKeyLabel)
            hotKeyLabel->SetText(entry->GetShortcutText());
        row->SetBlank(entry->IsSeparator());
        row->SetEnabled(entry->IsEnabled());
        // Example: a checked entry under the pointer gets look 8, a checked one elsewhere 7, an
        // unchecked one 0.
        const bool hovered = (row->GetConditions() & popup_menu::HoverBit) != 0;
        row->SelectCheckBoxLook(entry->IsChecked() ? (hovered ? popup_menu::CheckLookHover : popup_menu::CheckLookChecked)
                                                   : popup_menu::CheckLookNone,
                                false);
    } else {
        // A row bound past the menu's entries is cleared and disabled.
        if (hotKeyLabel)
            hotKeyLabel->SetText(String());
        row->SetEnabled(false);
        row->ShowLook(0, false);
        row->SelectCheckBoxLook(popup_menu::CheckLookNone, false);
    }
    // The shortcut is drawn like the label: hovered, disabled or selected.
    if (hotKeyLabel) {
        const RCPtr<LLook>& rowLook = row->GetLook(-1);
        const RCPtr<LLook>& labelLook = hotKeyLabel->GetLook(-1);
        // Only a change of text part repaints the label, so rebinding an unchanged row causes no
        // redraw.
        if (rowLook && labelLook && labelLook->GetTextPart() != rowLook->GetTextPart()) {
            labelLook->SetTextPart(rowLook->GetTextPart());
            const RectT<double>& rect = hotKeyLabel->GetRect();
            // The label's whole area, in its own coordinates.
            hotKeyLabel->Invalidate({0, 0, rect.width, rect.height}, true);
        }
    }
    return result;
}

// Example: 10 items with 2 separators, separator height 9 and item height 24 give 2×9 + 8×24 =
// 210. The max keeps the count of other rows from going negative.
int32_t LPopupMenu::GetContentHeight()
{
    const int32_t others = int32_t(GetItemCount()) - m_separatorCount;
    return m_separatorCount * m_separatorHeight + std::max(others, 0) * m_itemHeight;
}

// Separators, disabled entries and indexes with no entry cannot be selected.
bool LPopupMenu::IsItemSelectable(uint32_t index)
{
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(int32_t(index));
    return entry && entry->IsEnabled() && !entry->IsSeparator();
}

// Refused, since rows are tied to menu entries by index through EntryAt.
VQRESULT LPopupMenu::SwapItems(uint32_t, uint32_t)
{
    return E_NOTIMPL;
}

VQRESULT LPopupMenu::SortItemRange(uint32_t, uint32_t)
{
    // The list's sort moves the anchor and the caret before it swaps: Enter would then activate
    // another entry than the one selected.
    return E_NOTIMPL;
}

int32_t LPopupMenu::MeasureItemWidth(uint32_t index)
{
    return MeasureEntryWidth(index);
}

// Measured with the fonts of the last row control: the label text, plus the shortcut text and the
// label's inset when there is a shortcut. Without a renderer the text width is 0, and the flag has
// UpdateItemStates rebuild once one exists.
int32_t LPopupMenu::MeasureEntryWidth(uint32_t index)
{
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(int32_t(index));
    if (!entry)
        return 0;
    const uint32_t controls = GetItemControlCount();
    const RCPtr<LListBoxItem> row = controls > 0 ? LListBox::GetItemControl(controls - 1) : RCPtr<LListBoxItem>();
    IApplicationServices* services = GetApplicationServices();
    const RCPtr<LMeasurementRenderer> renderer = services ? services->GetMeasurementRenderer() : nullptr;
    float width = 0;
    if (!renderer) {
        m_measuredWithoutRenderer = true;
    } else if (row) {
        width = renderer->MeasureString(GetItemText(index), ConstRCPtr<LFont>(row->GetFont().Get())).width;
        const RCPtr<LControl> hotKeyLabel = row->FindChild(String(u"hotKeyLabel"));
        if (hotKeyLabel && !entry->GetShortcutText().IsEmpty())
            width += renderer->MeasureString(entry->GetShortcutText(), ConstRCPtr<LFont>(hotKeyLabel->GetFont().Get()))
                         .width +
                     float(popup_menu::TextInsetWidth(*hotKeyLabel));
    }
    // Example: label 80.4 plus shortcut 40.2 plus inset 8 is 128.6, rounded to 129, plus an
    // empty-row width of 48 gives 177. The unmeasured value -1 counts as 0.
    return int32_t(std::round(width)) + std::max(m_emptyItemWidth, 0);
}

// Menu, target and updater ------------------------------------------------------------------------------------

VQRESULT LPopupMenu::SetNotificationTarget(const RCPtr<LNotificationQueue>& queue)
{
    // The queue is reached through its posting receiver; a null queue returns E_INVALIDARG.
    return queue ? SetNotificationReceiver(queue->GetPostingReceiver()) : E_INVALIDARG;
}

VQRESULT LPopupMenu::SetNotificationReceiver(const RCPtr<LNotificationReceiver>& receiver)
{
    if (!receiver)
        return E_INVALIDARG;
    // The target can be set only once; a second call fails and keeps the first.
    if (m_target)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    m_target = receiver;
    if (m_menu) {
        // Shortcut texts are refilled against the new target's keys; texts filled earlier stay, as
        // only empty ones are filled.
        AssignHotKeyLabels(m_menu);
        RebuildItems();
    }
    return S_OK;
}

RCPtr<LNotificationReceiver> LPopupMenu::GetNotificationTarget()
{
    if (m_target)
        return m_target;
    // Without an explicit target, the first ancestor that is not a popup receives the commands, so
    // nested popups deliver to the same control.
    for (RCPtr<LControl> ancestor = m_parent; ancestor; ancestor = ancestor->GetParent())
        if (!dynamic_cast<LPopupMenu*>(ancestor.Get()))
            return RCPtr<LNotificationReceiver>(ancestor.Get());
    return RCPtr<LNotificationReceiver>();
}

RCPtr<LMenuItemUpdater> LPopupMenu::GetMenuItemUpdater()
{
    // Cached once found; while the target is not a control, nothing is cached and the next call
    // looks again.
    if (!m_menuItemUpdater) {
        const RCPtr<LNotificationReceiver> target = GetNotificationTarget();
        if (auto* control = dynamic_cast<LControl*>(target.Get()))
            m_menuItemUpdater = control->GetMenuItemUpdater();
    }
    return m_menuItemUpdater;
}

void LPopupMenu::UpdateItemStates()
{
    const RCPtr<LControl> self(this);
    // Rows measured before the window had a renderer show their widths now.
    if (m_measuredWithoutRenderer && m_menu) {
        IApplicationServices* services = GetApplicationServices();
        if (services && services->GetMeasurementRenderer()) {
            m_measuredWithoutRenderer = false;
            RebuildItems();
        }
    }
    const RCPtr<LMenuItemUpdater> updater = GetMenuItemUpdater();
    if (!updater || !m_menu)
        return;
    ClearSelection();
    const RCPtr<LMenuDescriptor> menu = m_menu;
    // From the last entry back; submenus and separators keep their state. Each entry starts from
    // the menu's own info, which the updater may change only while it has a control.
    for (uint32_t i = menu->GetItemCount(); i-- > 0;) {
        const RCPtr<LMenuItemDescriptor> entry = menu->GetItem(i);
        if (!entry || entry->GetItemCount() > 0 || entry->IsSeparator())
            continue;
        LMenuItemInfo info;
        menu->GetItemInfo(i, info);
        if (updater->GetControl())
            updater->GetMenuItemState(menu, int32_t(i), entry->GetCommandId(), info);
        SetItemInfo(i, info);
    }
}

// S_FALSE when enabled state, check and label all match the menu already. Separators keep their
// enabled state, and only leaves take a check mark.
VQRESULT LPopupMenu::SetItemInfo(uint32_t index, const LMenuItemInfo& info)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(int32_t(index));
    if (!entry)
        return E_INVALIDARG;
    LMenuItemInfo current;
    m_menu->GetItemInfo(index, current);
    if (current.enabled == info.enabled && current.checked == info.checked && current.label == info.label)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    if (!entry->IsSeparator())
        entry->SetEnabled(info.enabled);
    if (!entry->IsSeparator() && entry->GetItemCount() == 0) {
        entry->SetChecked(info.checked);
        SetItemChecked(index, info.checked);
    }
    // A new label changes the row widths, so every row is rebuilt.
    if (!(current.label == info.label)) {
        entry->SetLabel(info.label);
        RebuildItems();
    }
    int32_t controlIndex = -1;
    // Rebinds the row so its look shows the new state at once.
    BindItemControl(index, controlIndex);
    return S_OK;
}

VQRESULT LPopupMenu::AssignHotKeyLabels(const RCPtr<LMenuDescriptor>& menu)
{
    // E_FAIL without a menu or target, or with an explicit target but no window.
    const RCPtr<LNotificationReceiver> target = GetNotificationTarget();
    if (!menu || !target)
        return E_FAIL;
    const RCPtr<LRootWindow>& ownWindow = GetRootWindow();
    if (m_target && !ownWindow)
        return E_FAIL;
    popup_menu::HotKeySources sources;
    // An explicit target uses no local map, and uses the window's keys only for its own queue. An
    // ancestor target contributes its local keys and its window's keys. Application keys are
    // always searched last.
    if (m_target) {
        // The window's own keys count only when the popup delivers to that window's queue.
        if (ownWindow->GetPostingReceiver() == m_target)
            sources.window = ownWindow->GetHotKeyManager();
    } else if (auto* control = dynamic_cast<LControl*>(target.Get())) {
        sources.local = &control->GetLocalHotKeys();
        if (const RCPtr<LRootWindow>& window = control->GetRootWindow())
            sources.window = window->GetHotKeyManager();
    }
    if (IApplicationServices* services = GetApplicationServices())
        sources.application = services->GetHotKeyManager();
    popup_menu::FillShortcutTexts(*menu, sources);
    return S_OK;
}

VQRESULT LPopupMenu::RebuildItems()
{
    if (!m_menu)
        return S_OK;
    const RCPtr<LControl> self(this);
    const RCPtr<LMenuDescriptor> menu = m_menu;
    const uint32_t count = menu->GetItemCount();
    SetItemCount(count);
    const uint32_t controls = GetItemControlCount();
    // The last row control serves as the template for every measurement below; without one,
    // nothing can be measured and S_FALSE is returned.
    const RCPtr<LListBoxItem> templateRow = controls > 0 ? LListBox::GetItemControl(controls - 1) : RCPtr<LListBoxItem>();
    if (!templateRow)
        return S_FALSE;

    // Measured once: the check box's right edge plus the space right of the shortcut label, plus
    // 20. Example: check box at x 4, 16 wide, gives 20. A row 200 wide with the label ending at
    // 192 gives 8. Total: 20 + 8 + 20 = 48.
    if (m_emptyItemWidth == -1) {
        double checkBoxRight = 0;
        double hotKeyMargin = 0;
        if (const RCPtr<LControl> checkBox = templateRow->FindChild(String(u"checkBox")))
            checkBoxRight = checkBox->GetPositionInParent().x + checkBox->GetRect().width;
        if (const RCPtr<LControl> hotKeyLabel = templateRow->FindChild(String(u"hotKeyLabel")))
            hotKeyMargin =
                templateRow->GetRect().width - (hotKeyLabel->GetPositionInParent().x + hotKeyLabel->GetRect().width);
        m_emptyItemWidth = int32_t(std::trunc(checkBoxRight)) + int32_t(std::trunc(hotKeyMargin)) + 20;
    }

    {
        // A separator's height is taken from the template laid out blank and empty; its text and
        // blank state are then restored.
        const String text = templateRow->GetText();
        templateRow->SetBlank(true);
        templateRow->SetText(String());
        templateRow->UpdateLayout();
        m_separatorHeight = int32_t(std::trunc(templateRow->GetRect().height));
        templateRow->SetBlank(false);
        templateRow->SetText(text);
    }

    m_separatorCount = 0;
    m_contentWidth = 0;
    m_measuredWithoutRenderer = false;
    int32_t widest = 0;
    // Bounded by both counts in case SetItemCount left fewer items than the menu has.
    for (uint32_t i = 0; i < count && i < GetItemCount(); ++i) {
        const RCPtr<LMenuItemDescriptor> entry = menu->GetItem(i);
        if (!entry)
            continue;
        SetItemFields(i, MakeTextItemData(entry->GetLabel()), GetItemValue(i), entry->GetItemCount() > 0,
                      entry->IsSeparator());
        SetItemChecked(i, entry->IsChecked());
        if (entry->IsSeparator())
            ++m_separatorCount;
        if (const int32_t k = GetControlIndexOfItem(i); k >= 0)
            if (const RCPtr<LListBoxItem> row = LListBox::GetItemControl(uint32_t(k)))
                row->UpdateLayout();
        // Width is measured after the row's layout update, so it uses the row's current fonts.
        widest = std::max(widest, MeasureEntryWidth(i));
    }
    m_contentWidth = widest;
    UpdateClientExtent();
    // The content width plus the horizontal space of the bars; the height follows only when the
    // popup sizes to content.
    SetWidthForContent(m_contentWidth + int32_t(GetBarsRect().x));
    if (m_sizeToContent)
        SetHeightForContent(GetContentHeight());
    // Rebinds every row from the first, so looks and shortcut texts match the rebuilt items.
    BindItemControlsFrom(0);
    return S_OK;
}

VQRESULT LPopupMenu::ActivateMenuItem(const RCPtr<LMenuItemDescriptor>& entry)
{
    const RCPtr<LControl> self(this);
    // A menu-bar entry gives the focus back to where it was before the bar's menu opened.
    for (RCPtr<LControl> ancestor = m_parent; ancestor; ancestor = ancestor->GetParent()) {
        auto* bar = dynamic_cast<LMainMenu*>(ancestor.Get());
        if (!bar)
            continue;
        // Only while it is still in this window: it may have been closed or moved meanwhile.
        const RCPtr<LControl> focus = bar->GetFocusReturnControl();
        if (const RCPtr<LRootWindow>& window = GetRootWindow(); focus && window && focus->GetRootWindow() == window)
            focus->SetFocus(true);
        break;
    }
    // The popup is hidden before the command is delivered, unless a dismissal is already under
    // way.
    if (m_autoDismiss && !m_dismissing)
        SetVisible(false);
    if (const RCPtr<LNotificationReceiver> target = GetNotificationTarget(); target && entry) {
        // Listeners hear of the activation before the target gets the command.
        Send(LNotification::Create(ItemActivatedName));
        // -1 when the caret is outside the items.
        const int32_t index = m_caretIndex >= 0 && uint32_t(m_caretIndex) < GetItemCount() ? m_caretIndex : -1;
        const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(m_menu, index);
        // An entry without an id names no notification.
        if (!entry->GetCommandId().IsEmpty())
            if (const RCPtr<LNotification> notification =
                    LNotification::Create(entry->GetCommandId().GetString(), RCPtr<LRefCountedObject>(param.Get())))
                target->Receive(RCPtr<LNotificationDistributor>(), notification);
    }
    // Dismissed only after delivery, and not while a dismissal is already running.
    if (m_autoDismiss && !m_dismissing)
        Dismiss();
    return S_OK;
}

VQRESULT LPopupMenu::LoadMenuFromStringTable()
{
    const RCPtr<LStringTable> table = GetStringTable();
    // S_FALSE without a table; E_FAIL when its strings make no menu.
    if (!table)
        return S_FALSE;
    LStringTable::Entries entries;
    table->GetStrings(entries);
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::CreateFromStrings(entries);
    if (!menu)
        return E_FAIL;
    return SetMenuDescriptor(menu);
}

RCPtr<LMenuListBoxItem> LPopupMenu::GetItemControl(uint32_t position)
{
    const RCPtr<LListBoxItem> row = LListBox::GetItemControl(position);
    // Null when the row is not a menu row.
    return RCPtr<LMenuListBoxItem>(row ? dynamic_cast<LMenuListBoxItem*>(row.Get()) : nullptr);
}

RCPtr<LPopupMenu> LPopupMenu::GetParentPopup()
{
    return RCPtr<LPopupMenu>(m_parent ? dynamic_cast<LPopupMenu*>(m_parent.Get()) : nullptr);
}

VQRESULT LPopupMenu::OnItemHoverChange(const RCPtr<LNotificationDistributor>& sender,
                                       const RCPtr<LNotification>& notification)
{
    // A payload that is not a conditions change, or a sender that is not a control, is ignored.
    const auto* change = notification ? dynamic_cast<LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    auto* row = dynamic_cast<LControl*>(sender.Get());
    // 1 throughout: the list's own hover handling (the selection follows the pointer) comes next.
    if (!change || !row)
        return S_FALSE;
    const bool was = (change->previousConditions & popup_menu::HoverBit) != 0;
    const bool now = (change->currentConditions & popup_menu::HoverBit) != 0;
    // Only a change of the hover bit matters; other condition changes are passed over.
    if (was == now)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const int32_t item = GetItemIndexOfControl(RCPtr<LControl>(row));
    if (item < 0)
        return S_FALSE;
    // The check box shows the pointer over its row.
    int32_t controlIndex = -1;
    // Rebinding switches a checked entry between looks 7 and 8.
    BindItemControl(uint32_t(item), controlIndex);
    if (now) {
        const RCPtr<LMenuItemDescriptor> entry = EntryAt(item);
        // Help text is posted only for an entry that has some; leaving a row posts none, to bring
        // back the bar's own text.
        if (entry && !entry->GetHelpText().IsEmpty())
            popup_menu::PostStatusText(&entry->GetHelpText());
    } else {
        // The status bar's own text again.
        popup_menu::PostStatusText(nullptr);
    }
    return S_FALSE;
}

void LPopupMenu::ApplyContentSizeLimits()
{
    const RCPtr<LLayoutDescriptor>& skin =
        m_descriptor && m_descriptor->GetLayout() ? m_descriptor->GetLayout() : RCPtr<LLayoutDescriptor>();
    if (!skin || !m_layout)
        return;
    // Axis 0 is the width and axis 1 the height. An axis is skipped when either layout reports
    // failure, or when the skin sets both absolute limits.
    for (int32_t axis = 0; axis < 2; ++axis) {
        LayoutSizeSpec skinMinimum;
        LayoutSizeSpec skinMaximum;
        LayoutSizeSpec minimum;
        LayoutSizeSpec maximum;
        if (skin->GetSizeLimits(axis, skinMinimum, skinMaximum) != S_OK ||
            m_layout->GetSizeLimits(axis, minimum, maximum) != S_OK)
            continue;
        if (skinMinimum.abs != 0 && skinMaximum.abs != 0)
            continue;
        // With no skin minimum, the width's floor is the current width truncated (151.7 gives
        // 151), and the height's floor is one item height with no relative part.
        if (skinMinimum.abs == 0) {
            if (axis == 0) {
                minimum.abs = std::trunc(m_rect.width);
            } else {
                minimum.abs = m_itemHeight;
                minimum.rel = 0;
            }
        }
        SetSizeLimits(axis, minimum, maximum);
    }
}

RCPtr<LMenuItemDescriptor> LPopupMenu::EntryAt(int32_t index)
{
    // No menu or a negative index gives no entry.
    if (!m_menu || index < 0)
        return RCPtr<LMenuItemDescriptor>();
    return m_menu->GetItem(uint32_t(index));
}

// The popup's row ----------------------------------------------------------------------------------------------

LMenuListBoxItem::LMenuListBoxItem(const RCPtr<LControl>& parent, const String& name) : LCheckedListBoxItem(parent, name)
{
}

LMenuListBoxItem::~LMenuListBoxItem() = default;

VQRESULT LMenuListBoxItem::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.MenuItem"), &LControl::Create<LMenuListBoxItem>);
}

bool LMenuListBoxItem::ShowLook(int32_t index, bool flag)
{
    // The list row's answer is not used; this always reports the look as shown.
    LCheckedListBoxItem::ShowLook(index, flag);
    return true;
}

} // namespace VQ
