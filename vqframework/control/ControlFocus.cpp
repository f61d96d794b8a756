// Keyboard focus, keys and tab navigation of a control.
#include "vqframework/control/Control.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace VQ {

namespace {

constexpr uint32_t VirtualKeyTab = 9;

bool IsTabPress(const KeyCode& key)
{
    return key.IsVirtualKeyDown() && key.GetVirtualKey() == VirtualKeyTab;
}

// The child's place in the parent's tab order; -1 when it is not a child.
int32_t TabPosition(const LControl& parent, const LControl* child)
{
    const LControl::ChildControlList& children = parent.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        if (children.GetAt(i, LControl::ChildControlList::OrderTab).Get() == child)
            return static_cast<int32_t>(i);
    return -1;
}

// The child that has or contains the focus, other than the one excluded, searched from the last added.
RCPtr<LControl> FocusHolder(const LControl& parent, const LControl* excluded)
{
    const LControl::ChildControlList& children = parent.GetChildren();
    for (uint32_t i = children.GetCount(); i-- > 0;) {
        const RCPtr<LControl>& child = children.GetAt(i, LControl::ChildControlList::OrderInsertion);
        if (child.Get() != excluded && (child->HasFocus() || child->ContainsFocus()))
            return child;
    }
    return RCPtr<LControl>();
}

bool MayReceiveFocus(const RCPtr<LControl>& control)
{
    return control->CanTakeFocus() || control->HasFocusableChild();
}

// The first (last) child in tab order that can take the focus or pass it on; none when the walk
// comes round without one.
RCPtr<LControl> FindFocusableChild(LControl& parent, bool first)
{
    const LControl::ChildControlList& children = parent.GetChildren();
    const uint32_t count = children.GetCount();
    if (count == 0)
        return RCPtr<LControl>();
    const RCPtr<LControl> start = children.GetAt(first ? 0 : count - 1, LControl::ChildControlList::OrderTab);
    if (MayReceiveFocus(start))
        return start;
    // Bounded: a start the walk passes over (hidden, disabled) never comes round again.
    RCPtr<LControl> next = start;
    for (uint32_t step = 0; step < count; ++step) {
        next = parent.GetNextTabChild(next, !first);
        if (!next || next == start)
            break;
        if (MayReceiveFocus(next))
            return next;
    }
    return RCPtr<LControl>();
}

// The root window's hot keys, then the application's: 0 when one of them had a command for the key.
VQRESULT OfferToHotKeyManagers(const RCPtr<LRootWindow>& window, const RCPtr<LKeyParam>& param)
{
    if (window) {
        if (const RCPtr<LGlobalHotKeyManager> manager = window->GetHotKeyManager();
            manager && manager->HandleKey(param) == S_OK)
            return S_OK;
    }
    if (IApplicationServices* application = GetApplicationServices()) {
        if (const RCPtr<LGlobalHotKeyManager> manager = application->GetHotKeyManager();
            manager && manager->HandleKey(param) == S_OK)
            return S_OK;
    }
    return S_FALSE;
}

} // namespace

bool LControl::IsFocusScope() const
{
    return false;
}

RCPtr<LControl> LControl::GetFocusScope()
{
    if (IsFocusScope())
        return RCPtr<LControl>(this);
    return m_parent ? m_parent->GetFocusScope() : RCPtr<LControl>();
}

bool LControl::CanTakeFocusItself()
{
    if (m_notFocusable || !IsVisible(true) || !IsEnabled(true))
        return false;
    if (m_focusScope || !m_parent)
        return true;
    for (const LControl* ancestor = m_parent.Get(); ancestor; ancestor = ancestor->m_parent.Get()) {
        if (ancestor->m_notFocusable)
            return false;
        if (ancestor->m_focusScope)
            break;
    }
    return true;
}

bool LControl::CanTakeFocus()
{
    return CanTakeFocusItself() && !HasFocusableChild();
}

bool LControl::HasFocusableChild()
{
    if (m_notFocusable || !IsVisible(true) || !IsEnabled(true))
        return false;
    for (uint32_t i = m_children.GetCount(); i-- > 0;) {
        const RCPtr<LControl> child = m_children.GetAt(i, ChildControlList::OrderInsertion);
        // One descent per child: without a focusable child, CanTakeFocus is CanTakeFocusItself.
        if (child->HasFocusableChild() || child->CanTakeFocusItself())
            return true;
    }
    return false;
}

VQRESULT LControl::SetFocus(bool first)
{
    // Held: focus changes run receivers that may drop the last other reference to the control.
    const RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!m_hasFocus && window) {
        if (const RCPtr<LControl> focus = window->GetFocusControl(); focus && !focus->CanLoseFocus())
            return E_FAIL;
    }
    if (m_hasFocus && CanTakeFocus())
        return S_OK;

    const bool hasFocusableChild = HasFocusableChild();
    if (hasFocusableChild) {
        if (m_containsFocus) {
            if (const RCPtr<LControl> holder = FocusHolder(*this, nullptr); holder && MayReceiveFocus(holder))
                return holder->SetFocus(first);
        }
        const RCPtr<LControl> child = FindFocusableChild(*this, first);
        return child ? child->SetFocus(first) : E_FAIL;
    }

    if (CanTakeFocusItself()) {
        m_hasFocus = true;
        VQRESULT result = S_OK;
        if (!m_containsFocus) {
            const RCPtr<LControl> parent = m_parent;
            result = parent && parent->PropagateFocusUp(self) ? S_FALSE : S_OK;
        } else {
            m_containsFocus = false;
            const RCPtr<LControl> holder = FocusHolder(*this, nullptr);
            result = holder ? (holder->KillFocus() ? S_FALSE : S_OK) : E_FAIL;
        }
        // A receiver told of the change may have moved the focus on; then the new holder is the one
        // the window records.
        if (!m_hasFocus)
            return E_FAIL;
        if (window)
            window->SetFocusControl(self);
        UpdateConditions();
        return result;
    }

    if (m_hasFocus)
        return E_FAIL;
    const RCPtr<LControl> top = GetTopLevelControl();
    if (!top->m_hasFocus && !top->m_containsFocus)
        return S_FALSE;
    // A top-level control that holds the focus below it and can neither take it nor pass it on has
    // no one further to ask.
    if (top == self)
        return E_FAIL;
    return top->SetFocus(true);
}

bool LControl::PropagateFocusUp(const RCPtr<LControl>& child)
{
    const RCPtr<LControl> self(this);
    if (!m_containsFocus) {
        m_containsFocus = true;
        if (m_hasFocus) {
            m_hasFocus = false;
        } else if (const RCPtr<LControl> parent = m_parent) {
            parent->PropagateFocusUp(self);
        }
        UpdateConditions();
        return true;
    }
    const RCPtr<LControl> holder = FocusHolder(*this, child.Get());
    if (!holder)
        return false;
    holder->KillFocus();
    return true;
}

bool LControl::KillFocus()
{
    const RCPtr<LControl> self(this);
    if (m_hasFocus) {
        m_hasFocus = false;
        UpdateConditions();
        // The receivers above may have given the focus to another control, which the window keeps.
        if (const RCPtr<LRootWindow> window = GetRootWindow(); window && window->GetFocusControl().Get() == this)
            window->ClearFocusControl();
        return true;
    }
    m_containsFocus = false;
    const RCPtr<LControl> holder = FocusHolder(*this, nullptr);
    if (holder)
        holder->KillFocus();
    UpdateConditions();
    return static_cast<bool>(holder);
}

bool LControl::CanLoseFocus()
{
    return true;
}

VQRESULT LControl::RequestFocus(const RCPtr<LControl>&)
{
    const RCPtr<LControl> self(this);
    bool underNotFocusable = false;
    if (m_parent && !m_focusScope) {
        for (const LControl* ancestor = m_parent.Get(); ancestor && !underNotFocusable;
             ancestor = ancestor->m_focusScope ? nullptr : ancestor->m_parent.Get())
            underNotFocusable = ancestor->m_notFocusable;
    }
    if (!m_notFocusable && !underNotFocusable)
        return SetFocus(true);
    if (const RCPtr<LControl> parent = m_parent)
        return parent->RequestFocus(self);
    return S_FALSE;
}

void LControl::SetNotFocusable(bool notFocusable)
{
    const bool signAgrees = !m_layout || (m_layout->TabStop < 0) == notFocusable;
    if (m_notFocusable == notFocusable && signAgrees)
        return;
    m_notFocusable = notFocusable;
    if (m_layout) {
        // The sign of TabStop carries the flag: 0 becomes -1 and n becomes -n; back, -n becomes n,
        // and the lowest value, which has no positive counterpart, becomes the highest.
        int32_t& tabStop = m_layout->TabStop;
        if (notFocusable && tabStop >= 0)
            tabStop = tabStop == 0 ? -1 : -tabStop;
        else if (!notFocusable && tabStop < 0)
            tabStop = tabStop == INT32_MIN ? INT32_MAX : -tabStop;
    }
    if (!m_parent)
        return;
    m_parent->GetChildren().Touch();
    // Held only where the focus moves: its handlers may drop either control.
    if (!m_parent->m_hasFocus && !(notFocusable && m_hasFocus))
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> parent = m_parent;
    if (parent->m_hasFocus && MayReceiveFocus(self))
        SetFocus(true);
    else if (notFocusable && m_hasFocus)
        parent->SetFocus(true);
}

RCPtr<LControl> LControl::GetNextTabChild(const RCPtr<LControl>& from, bool backward)
{
    if (!from || from->m_parent.Get() != this)
        return RCPtr<LControl>();
    const int32_t count = static_cast<int32_t>(m_children.GetCount());
    const int32_t start = TabPosition(*this, from.Get());
    const bool enabledHere = IsEnabled(true);
    const auto qualifies = [enabledHere](const RCPtr<LControl>& child) {
        return enabledHere && child->IsVisible(true) && child->m_layout && child->m_layout->IsEnabled;
    };
    if (count == 1)
        return qualifies(from) ? from : RCPtr<LControl>();
    for (int32_t position = start;;) {
        position = (position + (backward ? count - 1 : 1)) % count;
        if (position == start)
            return RCPtr<LControl>();
        const RCPtr<LControl>& child = m_children.GetAt(static_cast<uint32_t>(position), ChildControlList::OrderTab);
        if (qualifies(child))
            return child;
    }
}

VQRESULT LControl::OnKey(const RCPtr<LKeyParam>&)
{
    return S_FALSE;
}

void LControl::KeyInput(const RCPtr<LKeyParam>& param)
{
    if (!param || !IsVisible(true) || !IsEnabled(true))
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LSiblingKeyParam> sibling = LSiblingKeyParam::Create(param->key, self);
    Receive(RCPtr<LNotificationDistributor>(), LNotification::Create(SiblingKeyName, sibling));
    if (sibling->result == 0 || OnKey(param) != S_FALSE)
        return;
    param->path.Add(self);
    const RCPtr<LControl> parent = m_parent;
    if (!IsTabPress(param->key)) {
        if (parent)
            parent->KeyUnhandled(param);
        else
            OfferToHotKeyManagers(GetRootWindow(), param);
        return;
    }
    // A control that wants Tab and did not handle it drops it.
    if (m_wantsTab)
        return;
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!window) {
        if (parent)
            parent->TabNavigate(param);
        return;
    }
    // Put back also when the navigation throws.
    const auto keyboardMove = window->MarkKeyboardFocusMove();
    if (parent)
        parent->TabNavigate(param);
    else
        window->FocusNextWindow(param);
}

VQRESULT LControl::KeyUnhandled(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    // A sibling's listener may drop the last other reference to this control.
    const RCPtr<LControl> self(this);
    if (SendSiblingKey(param) != S_FALSE)
        return S_OK;
    return OfferToHotKeyManagers(GetRootWindow(), param);
}

VQRESULT LControl::SendSiblingKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LNotificationClientPool> pool = FindClientPool(LNotification::InternID(SiblingKeyName));
    const uint32_t count = pool ? pool->GetClientCount() : 0;
    if (count == 0)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    // Held while the key goes round: a receiver may unregister another.
    std::vector<RCPtr<LNotificationClient>> held;
    Array<LNotificationClient*> receivers;
    for (uint32_t i = 0; i < count; ++i) {
        held.push_back(pool->GetClientAt(static_cast<int32_t>(i)));
        receivers.Add(held.back().Get());
    }
    Array<int32_t> order;
    OrderSiblingKeyReceivers(param, receivers, order);

    const uint32_t pathCount = param->path.GetCount();
    const RCPtr<LControl> source = pathCount ? param->path.GetAt(pathCount - 1) : RCPtr<LControl>();
    const LNotificationClient* sourceClient = source.Get();
    const RCPtr<LSiblingKeyParam> sibling = LSiblingKeyParam::Create(param->key, source);
    const RCPtr<LNotification> notification = LNotification::Create(SiblingKeyName, sibling);
    const RCPtr<LNotificationDistributor> sender(this);
    for (uint32_t k = order.GetCount(); k-- > 0;) {
        const int32_t index = order.GetAt(k);
        if (index < 0 || static_cast<uint32_t>(index) >= receivers.GetCount())
            continue;
        LNotificationClient* client = receivers.GetAt(static_cast<uint32_t>(index));
        if (client == sourceClient)
            continue;
        // Looked up again: earlier receivers may have changed the registrations.
        const int32_t at = pool->IndexOfClient(client);
        if (at < 0)
            continue;
        pool->SendToClient(sender, at, notification);
        if (sibling->result == 0)
            return S_OK;
    }
    return S_FALSE;
}

void LControl::OrderSiblingKeyReceivers(const RCPtr<LKeyParam>& param, const Array<LNotificationClient*>& receivers,
                                        Array<int32_t>& order)
{
    struct Entry {
        int32_t index;
        int64_t key;
        bool focusable;
    };
    std::vector<Entry> entries;
    // Receivers that are not children sort first, in registration order.
    int64_t counter = std::numeric_limits<int32_t>::min();
    for (uint32_t i = 0; i < receivers.GetCount(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        const auto* control = dynamic_cast<const LControl*>(receivers.GetAt(i));
        if (!control)
            entries.push_back({index, counter++, false});
        else if (control->m_parent.Get() != this)
            entries.push_back({index, counter++, !control->m_notFocusable});
        else
            entries.push_back({index, TabPosition(*this, control), !control->m_notFocusable});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });

    int64_t sourcePosition = -1;
    if (param && param->path.GetCount())
        sourcePosition = TabPosition(*this, param->path.GetAt(param->path.GetCount() - 1).Get());

    order.Clear();
    const auto firstFocusable =
        std::find_if(entries.begin(), entries.end(), [](const Entry& entry) { return entry.focusable; });
    for (auto entry = entries.begin(); entry != firstFocusable; ++entry)
        order.Add(entry->index);
    for (auto entry = firstFocusable; entry != entries.end(); ++entry)
        if (entry->key > sourcePosition)
            order.Add(entry->index);
    for (auto entry = firstFocusable; entry != entries.end(); ++entry)
        if (entry->key <= sourcePosition)
            order.Add(entry->index);
}

VQRESULT LControl::OnSiblingKey(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* sibling = notification ? dynamic_cast<LSiblingKeyParam*>(notification->GetPayload().Get()) : nullptr;
    if (!sibling || !IsVisible(true) || !IsEnabled(true))
        return S_FALSE;
    const String command = m_localHotKeys.GetCommand(sibling->key);
    if (command.IsEmpty())
        return S_FALSE;
    const RCPtr<LControl> self(this);
    sibling->result = 0;
    Receive(RCPtr<LNotificationDistributor>(), LNotification::Create(command.GetString(), notification->GetPayload()));
    return S_FALSE;
}

VQRESULT LControl::TabNavigate(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const uint32_t code = param->key.GetCode();
    const bool backward = (code & KeyCode::ShiftBit) != 0;
    // Hands the key to the level above: the parent, or at the top the window's next window.
    const auto leave = [this, &self](const RCPtr<LKeyParam>& key) -> VQRESULT {
        key->path.Add(self);
        if (const RCPtr<LControl> parent = m_parent)
            return parent->TabNavigate(key);
        if (const RCPtr<LRootWindow> window = GetRootWindow())
            window->FocusNextWindow(key);
        return S_OK;
    };

    // Ctrl+Tab leaves the container as a plain Tab from it.
    if (code & KeyCode::CtrlBit)
        return leave(LKeyParam::Create(KeyCode(VirtualKeyTab | (backward ? KeyCode::ShiftBit : 0)), 0));

    const uint32_t pathCount = param->path.GetCount();
    RCPtr<LControl> from = pathCount ? param->path.GetAt(pathCount - 1) : RCPtr<LControl>();
    RCPtr<LControl> next = GetNextTabChild(from, backward);
    // Bounded for overrides of GetNextTabChild whose walk never comes round to from.
    for (uint32_t step = 0; step <= 2 * m_children.GetCount() + 1; ++step) {
        if (!next || next == from)
            return param->route == 0 ? leave(param) : S_FALSE;
        if (param->route == 0) {
            const int32_t fromPosition = TabPosition(*this, from.Get());
            const int32_t nextPosition = TabPosition(*this, next.Get());
            if (backward ? fromPosition <= nextPosition : fromPosition >= nextPosition)
                return leave(param);
        }
        if (MayReceiveFocus(next))
            return next->SetFocus(!backward);
        if (from && (!from->IsVisible(true) || !from->IsEnabled(true)))
            from = next;
        next = GetNextTabChild(next, backward);
    }
    return S_FALSE;
}

} // namespace VQ
