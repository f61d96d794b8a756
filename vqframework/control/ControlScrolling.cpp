// Scrolling of a control's content, idle ticks, tooltips, context menus and edit commands.
#include "vqframework/control/Control.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/control/PopupMenuControl.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/control/ToolTipControl.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/notification/NotificationNames.h"
#include "vqframework/services/ApplicationServices.h"

#include "vqframework/objectbase/Exception.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace VQ {

namespace {

constexpr char16_t ToolTipName[] = u"toolTip";
constexpr char16_t ContextMenuName[] = u"contextMenu";
constexpr std::u16string_view ContextMenuPrefix = u"CONTEXT_MENU";
// Relative edges of a look's text area are clamped to this many pixels.
constexpr double TextAreaLimit = 8388608.0;

// A control made from a top-level descriptor of the current skin as a child of parent; none when the
// skin lacks the descriptor, or when parent already has a child of that name (one still showing).
RCPtr<LControl> CreateTemporaryChild(const RCPtr<LControl>& parent, const char16_t* name)
{
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    if (!factory)
        return RCPtr<LControl>();
    const RCPtr<LControlDescriptor>& descriptor = factory->GetControlDescriptor(LControl::String(name));
    if (!descriptor)
        return RCPtr<LControl>();
    RCPtr<LControl> child;
    factory->CreateControl(child, descriptor, parent);
    if (!child || child->GetParent() != parent)
        return RCPtr<LControl>();
    return child;
}

// The entries with the first count characters of their ids removed.
LStringTable::Entries StripIds(const LStringTable::Entries& entries, size_t count)
{
    LStringTable::Entries stripped;
    stripped.reserve(entries.size());
    for (const auto& [id, text] : entries) {
        const std::u16string_view view = id.View();
        stripped.emplace_back(LStringTable::String(std::u16string(view.substr(std::min(count, view.size()))).c_str()),
                              text);
    }
    return stripped;
}

} // namespace

// Scrolling -----------------------------------------------------------------------------------------

PointT<double> LControl::SetScrollOffset(const PointT<double>& offset)
{
    PointT<double> target = offset;
    for (int32_t axis = 0; axis < 2; ++axis) {
        // A coordinate that is not a number leaves its axis where it is.
        if (std::isnan(target[axis]))
            target[axis] = m_scrollOffset[axis];
        target[axis] = ConvertCoordinate<double>(detail::RoundWhole(target[axis]));
    }
    if (target == m_scrollOffset)
        return m_scrollOffset;

    // Held: the children's hooks and the notification's handlers may drop the last other reference.
    const RCPtr<LControl> self(this);
    InvalidateOverflow();
    const PointT<double> old = m_scrollOffset;
    m_scrollOffset = target;
    // A copy: a hook may add or remove children.
    RCPtrArray<LControl> children;
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        children.Add(m_children.GetAt(i, ChildControlList::OrderInsertion));
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        children.GetAt(i)->OnParentScroll(old, target);
    Invalidate({0, 0, m_rect.width, m_rect.height}, m_layout ? m_layout->ClipToParent : true);
    ScrollOffscreenCache(old, target);
    Send(LNotification::Create(ScrollOffsetChangeName));

    // The content moved under a pointer that did not: the hover follows the content.
    if (const RCPtr<LRootWindow> window = GetRootWindow()) {
        const PointT<int32_t> cursor = window->GetCursorPos();
        const PointT<int32_t> own = GetPositionInWindow().Round();
        const PointT<int32_t> top = GetTopLevelControl()->GetPositionInWindow().Round();
        const int64_t x = int64_t{cursor.x} - own.x + top.x;
        const int64_t y = int64_t{cursor.y} - own.y + top.y;
        const PointT<int32_t> size = PointT<double>{m_rect.width, m_rect.height}.Round();
        if (x >= 0 && x < size.x && y >= 0 && y < size.y) {
            PointT<int32_t> local;
            window->ControlAtPoint(cursor, local, true);
        }
    }
    return m_scrollOffset;
}

VQRESULT LControl::OnParentScroll(const PointT<double>&, const PointT<double>&)
{
    // A docked axis stays in the parent's view, so the control is placed again.
    if (m_layout && (m_layout->XIsDocked || m_layout->YIsDocked))
        UpdateLayout();
    return S_OK;
}

RectT<double> LControl::GetScrollRange(const RCPtr<LControl>&)
{
    constexpr double unlimited = CoordinateLimits<double>::Maximum;
    return {0, 0, unlimited, unlimited};
}

RectT<double> LControl::GetViewRect()
{
    const RectT<double> client = GetLookClientRect(-1);
    return {0, 0, client.width, client.height};
}

RectT<double> LControl::GetVisibleRect()
{
    const RectT<double> view = GetViewRect();
    return {m_scrollOffset.x, m_scrollOffset.y, view.width, view.height};
}

// Idle ticks ----------------------------------------------------------------------------------------

void LControl::OnIdle() {}

int32_t LControl::GetIdleDueMs()
{
    return -1;
}

VQRESULT LControl::RequestIdle()
{
    if (++m_idleRequests != 1)
        return S_OK;
    // Timed requests left over from a count that a failed registration dropped are gone with it.
    m_timedIdleRequests = 0;
    // Without a window (or before Initialize) the count waits for RegisterRootWindowHandlers.
    const RCPtr<LRootWindow>& window = GetRootWindow();
    if (!window || !m_handlersEnabled)
        return S_OK;
    const VQRESULT result = GetHandlerTable()->RegisterHandler(&LControl::OnIdleTick, window, IdleName, 0);
    if (Failed(result)) {
        m_idleRequests = 0;
        return result;
    }
    return S_OK;
}

VQRESULT LControl::ReleaseIdle()
{
    // More releases than requests change nothing: a count below 0 would keep the next request from
    // subscribing.
    if (m_idleRequests <= 0)
        return S_FALSE;
    if (--m_idleRequests > 0)
        return S_OK;
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return S_OK;
    if (!m_handlerTable || !m_handlerTable->HasHandler(window, IdleName))
        return E_FAIL;
    return Unregister(window, LNotification::InternID(IdleName));
}

VQRESULT LControl::RequestTimedIdle()
{
    const VQRESULT result = RequestIdle();
    if (Succeeded(result))
        ++m_timedIdleRequests;
    return result;
}

VQRESULT LControl::ReleaseTimedIdle()
{
    if (m_timedIdleRequests > 0)
        --m_timedIdleRequests;
    return ReleaseIdle();
}

VQRESULT LControl::OnIdleTick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // Held: closing children or the hook may drop the last other reference.
    const RCPtr<LControl> self(this);
    KineticStep();
    CloseQueuedControls();
    OnIdle();
    if (m_idleRequests > 0 && m_idleRequests <= m_timedIdleRequests)
        LNotificationQueue::NoteIdleDue(GetIdleDueMs(), GetApplicationTimeMs());
    return S_OK;
}

// Tooltips ------------------------------------------------------------------------------------------

LControl::String LControl::GetTooltipText()
{
    return m_tooltipText;
}

VQRESULT LControl::ShowTooltip(bool show)
{
    const RCPtr<LControl> self(this);
    if (!show) {
        // Held: hiding queues the tooltip to be closed, which may release this entry.
        const RCPtr<LControl> tooltip = FindChild(String(ToolTipName));
        if (auto* control = dynamic_cast<IToolTipControl*>(tooltip.Get()))
            control->Hide();
        return S_OK;
    }
    const String text = GetTooltipText();
    if (text.IsEmpty())
        return S_OK;
    const RCPtr<LControl> tooltip = CreateTemporaryChild(self, ToolTipName);
    if (!tooltip)
        return S_OK;
    tooltip->SetText(text);
    if (auto* control = dynamic_cast<IToolTipControl*>(tooltip.Get()))
        control->Show();
    return S_OK;
}

bool LControl::IsTextClipped()
{
    const RCPtr<LLook>& look = GetLook(-1);
    if (!look)
        return false;
    const RCPtr<LFontText>& block = look->GetTextBlock();
    if (!block)
        return !m_text.IsEmpty();
    const double lineWidth = block->GetLineCount() > 0 ? block->GetLineRect(0).width : 0.0;
    double left = 0;
    double right = 0;
    if (const RCPtr<LLookDescriptor>& descriptor = look->GetDescriptor(); descriptor && descriptor->HasText()) {
        const LookTextProperties& area = descriptor->GetTextProperties();
        const auto edge = [&](float rel, int32_t abs) {
            return std::clamp(static_cast<double>(rel) * m_rect.width, -TextAreaLimit, TextAreaLimit) + abs;
        };
        left = edge(area.TextLeftRel, area.TextLeftAbs);
        right = edge(area.TextRightRel, area.TextRightAbs);
    }
    return lineWidth > right - left;
}

// Menus ---------------------------------------------------------------------------------------------

VQRESULT LControl::GetMenuItemState(const RCPtr<LMenuDescriptor>&, int32_t, const String&, LMenuItemInfo&)
{
    return 1;
}

const RCPtr<LMenuDescriptor>& LControl::GetContextMenu()
{
    return m_contextMenu;
}

void LControl::PrepareContextMenu(const RCPtr<LControl>&) {}

VQRESULT LControl::SetContextMenu(const RCPtr<LMenuDescriptor>& menu)
{
    // Held: the argument may be the field itself.
    const RCPtr<LMenuDescriptor> next = menu;
    if (m_contextMenu)
        RegisterMenuCommandHandlers(m_contextMenu, false);
    m_contextMenu = next;
    if (m_contextMenu)
        RegisterMenuCommandHandlers(m_contextMenu, true);
    return S_OK;
}

VQRESULT LControl::ShowContextMenu(const RCPtr<LMenuDescriptor>& menu)
{
    if (!menu)
        return S_OK;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> popup = CreateTemporaryChild(self, ContextMenuName);
    if (!popup)
        return S_OK;
    popup->SetVisible(false);
    auto* control = dynamic_cast<IPopupMenuControl*>(popup.Get());
    if (control)
        control->SetMenuDescriptor(menu);
    PrepareContextMenu(popup);
    if (control)
        control->ShowAtPointer();
    return S_OK;
}

void LControl::RegisterMenuCommandHandlers(const RCPtr<LMenuDescriptor>& menu, bool add)
{
    // Removing needs no table where none was made.
    if (!m_handlersEnabled || !menu || (!add && !m_handlerTable))
        return;
    LNotificationHandler<LControl>& table = *GetHandlerTable();
    // Detached, only the application's keys count.
    RCPtr<LGlobalHotKeyManager> windowKeys;
    if (const RCPtr<LRootWindow>& window = GetRootWindow())
        windowKeys = window->GetHotKeyManager();
    IApplicationServices* services = GetApplicationServices();
    const RCPtr<LGlobalHotKeyManager> applicationKeys = services ? services->GetHotKeyManager() : nullptr;

    // Walked with a list of its own rather than by recursion: a menu built in code may be deep.
    std::vector<const LMenuDescriptor*> pending{menu.Get()};
    while (!pending.empty()) {
        const LMenuDescriptor* current = pending.back();
        pending.pop_back();
        for (uint32_t i = 0; i < current->GetItemCount(); ++i) {
            const RCPtr<LMenuItemDescriptor>& item = current->GetItem(i);
            if (!item)
                continue;
            if (item->GetItemCount() > 0) {
                pending.push_back(item.Get());
                continue;
            }
            const String& command = item->GetCommandId();
            if (command.IsEmpty())
                continue;
            if (add) {
                if ((windowKeys && windowKeys->HasCommand(command)) ||
                    (applicationKeys && applicationKeys->HasCommand(command)))
                    table.AddHandler(&LControl::OnMenuCommand, command.GetString());
                continue;
            }
            // Only this handler goes, whatever the keys are now: a binding may have changed since it
            // was added, and another handler of the command is not ours to take.
            LNotificationHandler<LControl>::Handler handler = nullptr;
            int32_t flags = 0;
            table.FindHandler(RCPtr<LNotificationDistributor>(), command.GetString(), handler, flags);
            if (handler == &LControl::OnMenuCommand)
                table.RemoveHandler(RCPtr<LNotificationDistributor>(), command.GetString());
        }
    }
}

VQRESULT LControl::OnMenuCommand(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    if (!notification)
        return S_FALSE;
    const String command(notification->GetID());
    // Posted where the manager that binds it posts its key, so the command takes the road its key would.
    RCPtr<LNotificationReceiver> receiver;
    const RCPtr<LRootWindow>& window = GetRootWindow();
    if (window && window->GetHotKeyManager() && window->GetHotKeyManager()->HasCommand(command)) {
        receiver = window->GetHotKeyManager()->GetReceiver();
    } else if (IApplicationServices* services = GetApplicationServices()) {
        if (const RCPtr<LGlobalHotKeyManager> manager = services->GetHotKeyManager())
            receiver = manager->GetReceiver();
    }
    if (receiver)
        PostNotification(receiver, notification->GetID());
    return S_FALSE;
}

VQRESULT LControl::CreateContextMenu(RCPtrArray<LMenuDescriptor>& menus) const
{
    const RCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return 1;
    LStringTable::Entries entries;
    table->GetStringTableEntries(u"CONTEXT_MENU.", entries);
    if (!entries.empty()) {
        if (RCPtr<LMenuDescriptor> menu = LMenuDescriptor::CreateFromStrings(StripIds(entries, ContextMenuPrefix.size() + 1)))
            menus.Add(menu);
        return 1;
    }
    // Groups such as CONTEXT_MENU1 and CONTEXT_MENU2, one menu each, in the order of their names.
    table->GetStringTableEntries(ContextMenuPrefix, entries);
    std::set<std::u16string> prefixes;
    for (const auto& [id, text] : entries) {
        const std::u16string_view view = id.View();
        const size_t point = view.find(u'.');
        if (point != std::u16string_view::npos)
            prefixes.emplace(view.substr(0, point));
    }
    for (const std::u16string& prefix : prefixes) {
        // The prefix with its point: CONTEXT_MENU1 must not take the entries of CONTEXT_MENU10.
        const std::u16string group = prefix + u'.';
        LStringTable::Entries groupEntries;
        table->GetStringTableEntries(group, groupEntries);
        if (RCPtr<LMenuDescriptor> menu = LMenuDescriptor::CreateFromStrings(StripIds(groupEntries, group.size())))
            menus.Add(menu);
    }
    return 1;
}

// Edit commands -------------------------------------------------------------------------------------

bool LControl::CanPerformEdit(int32_t)
{
    return false;
}

VQRESULT LControl::PerformEdit(int32_t)
{
    VQ_THROW_DETAIL(std::logic_error, "LControl::PerformEdit must be overridden");
}

RCPtr<LControl> LControl::GetTooltipOwner()
{
    LControl* owner = this;
    while (owner->m_parent && owner->m_useParentTooltip && owner->GetTooltipText().IsEmpty())
        owner = owner->m_parent.Get();
    return RCPtr<LControl>(owner);
}

} // namespace VQ
