// A control class's own handler table, kept apart from the tables of LControl and its other bases: made
// when the class first registers a handler, asked before the bases' tables when a notification
// arrives, and cleared of an entry together with them.
#pragma once

#include "vqframework/notification/Notification.h"
#include "vqframework/notification/NotificationDistributor.h"
#include "vqframework/notification/NotificationHandler.h"
#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/objectbase/Result.h"

namespace VQ {

// What a handler's S_FALSE means to its class: handled all the same, or left to the bases' tables.
enum class HandlerFalse { Handled, PassesOn };

// T is the control, Base the class whose Receive and Unregister T overrides. Used on the UI thread only:
// the table is made at the first registration, with no ordering for another thread to read it by.
template <class T, class Base, HandlerFalse OnFalse = HandlerFalse::Handled> class LControlHandlers {
public:
    using Table = LNotificationHandler<T>;

    explicit LControlHandlers(T* owner) : m_owner(owner) {}
    LControlHandlers(const LControlHandlers&) = delete;
    LControlHandlers& operator=(const LControlHandlers&) = delete;

    // Handlers may be registered from now on; those of an earlier Initialize go with their table.
    void Enable()
    {
        m_table = nullptr;
        m_enabled = true;
    }
    // No handler may be registered until Enable; those registered go with their table.
    void Disable()
    {
        m_table = nullptr;
        m_enabled = false;
    }
    bool IsEnabled() const { return m_enabled; }

    // The table, made now if it is not yet; empty while not enabled.
    const RCPtr<Table>& Get()
    {
        if (!m_table && m_enabled)
            m_table = Table::Create(m_owner);
        return m_table;
    }
    Table* operator->() { return Get().Get(); }

    // These make no table: without one there is no entry.
    bool HasHandler(const RCPtr<LNotificationDistributor>& distributor, const char16_t* name) const
    {
        return m_table && m_table->HasHandler(distributor, name);
    }
    bool RemoveHandler(const RCPtr<LNotificationDistributor>& distributor, const char16_t* name)
    {
        return m_table && m_table->RemoveHandler(distributor, name);
    }

    // Hands the notification to the class's handler for its sender and id once the control is created;
    // false when it has none, or when the handler answered S_FALSE and the class leaves that to its bases.
    bool Dispatch(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
    {
        if (!m_owner->IsCreated() || !notification || !HasHandler(sender, notification->GetID()))
            return false;
        // Held: a handler may run Initialize again, which drops the table.
        const RCPtr<Table> table = m_table;
        const VQRESULT result = table->Dispatch(sender, notification);
        return OnFalse == HandlerFalse::Handled || result != S_FALSE;
    }

    // The owner's Receive: this table first, then the base's.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
    {
        if (!Dispatch(sender, notification))
            m_owner->Base::Receive(sender, notification);
    }

    // The owner's Unregister: the entry goes from this table and from the base's.
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
    {
        RemoveHandler(distributor, id);
        return m_owner->Base::Unregister(distributor, id);
    }

private:
    // No reference: the owner holds this.
    T* const m_owner;
    RCPtr<Table> m_table;
    bool m_enabled = false;
};

} // namespace VQ
