#include "vqframework/notification/Notification.h"

#include "vqframework/objectbase/Mutex.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VQ {

namespace {

// The registry, the pool and their lock are created on first use and never destroyed, so that
// notifications released while the process exits still find them.

// Guards the id registry and the recycle pool, nothing else. Re-entrant: an allocation made under it
// may intern.
Mutex& NotificationLock()
{
    static Mutex* const lock = new Mutex();
    return *lock;
}

// The last notification appended is the first reused; no size limit. A vector, so that it grows,
// shrinks and is emptied without moving what it keeps.
std::vector<RCPtr<LNotification>>& RecyclePool()
{
    static auto* const pool = new std::vector<RCPtr<LNotification>>();
    return *pool;
}

// Bit 0: pooling is on. The bits above count the switches, so that a thread's reserve taken before
// pooling was last switched off is told apart and never reused: only its own thread may touch it.
// Written under the notification lock, so that a recycling notification never enters a pool that is
// being emptied.
std::atomic<uint32_t> g_poolState{0};

bool IsPooling(uint32_t state)
{
    return (state & 1) != 0;
}
// How many notifications a thread takes from the pool at once.
constexpr size_t ReserveBatch = 64;
// How many released notifications a thread keeps before it gives them to the pool.
constexpr size_t ReserveLimit = 256;

// The ids handed out, by the address of their text, so that interning an id again takes no lock.
// Entries are only ever added, under the notification lock; an id that finds no room within a few
// probes is simply looked up under the lock each time.
constexpr uint32_t KnownIdSlots = 1024;
constexpr uint32_t KnownIdProbes = 8;
std::atomic<const char16_t*> g_knownIds[KnownIdSlots];

uint32_t KnownIdSlot(const char16_t* id)
{
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id));
    return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 54) % KnownIdSlots;
}

bool IsKnownId(const char16_t* name)
{
    const uint32_t first = KnownIdSlot(name);
    for (uint32_t probe = 0; probe < KnownIdProbes; ++probe) {
        const char16_t* known = g_knownIds[(first + probe) % KnownIdSlots].load(std::memory_order_acquire);
        if (known == name)
            return true;
        if (!known)
            return false;
    }
    return false;
}

// The notification lock is held.
void AddKnownId(const char16_t* id)
{
    const uint32_t first = KnownIdSlot(id);
    for (uint32_t probe = 0; probe < KnownIdProbes; ++probe) {
        std::atomic<const char16_t*>& slot = g_knownIds[(first + probe) % KnownIdSlots];
        const char16_t* known = slot.load(std::memory_order_relaxed);
        if (known == id)
            return;
        if (!known) {
            slot.store(id, std::memory_order_release);
            return;
        }
    }
}

} // namespace

// Taken by its own thread only, so it needs no lock; the pool's lock is taken once per batch.
struct LNotification::PoolReserve {
    // The last entry is the first reused, as in the pool.
    std::vector<RCPtr<LNotification>> items;
    // The pool state the items were taken or released under.
    uint32_t state = 0;

    // Frees the items of an older state without pooling them: pooling was switched off since.
    void Renew(uint32_t current)
    {
        if (state == current)
            return;
        for (const RCPtr<LNotification>& item : items)
            item->m_recycling.store(true);
        items.clear();
        state = current;
    }
};

LNotification::PoolReserve* LNotification::ThisThreadReserve(bool create)
{
    // Plain pointers, so that they stay readable while the thread's other thread-local objects are
    // destroyed, whatever those release or create then.
    thread_local PoolReserve* reserve = nullptr;
    thread_local bool closed = false;
    // The reserve goes when the thread ends; its notifications are released the ordinary way, which
    // pools them again while pooling is on.
    struct Closer {
        ~Closer()
        {
            closed = true;
            if (PoolReserve* const ending = std::exchange(reserve, nullptr)) {
                ending->Renew(g_poolState.load());
                delete ending;
            }
        }
    };
    if (!reserve && !closed && create) {
        thread_local Closer closer;
        reserve = new (std::nothrow) PoolReserve();
    }
    return reserve;
}

namespace {

// Registry strings are never changed or removed, so views of their buffers stay valid.
struct IdIndex {
    std::unordered_map<std::u16string_view, const char16_t*> ids;
    uint32_t indexed = 0;
};

IdIndex& RegistryIndex()
{
    static auto* const index = new IdIndex();
    return *index;
}

} // namespace

StringArrayT<char16_t, char>& LNotification::GetIDRegistry()
{
    static auto* const registry = new StringArrayT<char16_t, char>();
    return *registry;
}

const char16_t* LNotification::InternID(const char16_t* name)
{
    if (!name || name[0] == 0)
        return nullptr;
    if (IsKnownId(name))
        return name;
    MutexLock lock(NotificationLock());
    StringArrayT<char16_t, char>& registry = GetIDRegistry();
    // The registry's texts by value, so that a name given as a literal is found without a scan of
    // the whole registry; its entries are indexed in order, the first of equal texts winning.
    IdIndex& index = RegistryIndex();
    for (uint32_t i = index.indexed; i < registry.GetCount(); ++i) {
        const char16_t* const text = registry.GetAt(i).GetString();
        index.ids.emplace(std::u16string_view(text), text);
    }
    index.indexed = registry.GetCount();
    const auto found = index.ids.find(std::u16string_view(name));
    const char16_t* id = nullptr;
    if (found != index.ids.end()) {
        id = found->second;
    } else {
        const int32_t added = registry.Add(StringT<char16_t, char>(name));
        id = registry.GetAt(static_cast<uint32_t>(added)).GetString();
        index.ids.emplace(std::u16string_view(id), id);
        index.indexed = registry.GetCount();
    }
    AddKnownId(id);
    return id;
}

RCPtr<LNotification> LNotification::TakePooled(uint32_t state)
{
    PoolReserve* reserve = ThisThreadReserve();
    if (!reserve) {
        MutexLock lock(NotificationLock());
        std::vector<RCPtr<LNotification>>& pool = RecyclePool();
        if (pool.empty())
            return nullptr;
        RCPtr<LNotification> taken = std::move(pool.back());
        pool.pop_back();
        return taken;
    }
    reserve->Renew(state);
    std::vector<RCPtr<LNotification>>& items = reserve->items;
    if (items.empty()) {
        MutexLock lock(NotificationLock());
        // Pooling may have been switched since `state` was read: the pool holds the current state's.
        reserve->state = g_poolState.load();
        if (!IsPooling(reserve->state))
            return nullptr;
        std::vector<RCPtr<LNotification>>& pool = RecyclePool();
        const auto count = static_cast<ptrdiff_t>(std::min(pool.size(), ReserveBatch));
        try {
            items.reserve(ReserveBatch);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        items.insert(items.end(), std::make_move_iterator(pool.end() - count), std::make_move_iterator(pool.end()));
        pool.erase(pool.end() - count, pool.end());
        // Each was last written by the thread that released it: asked for together, they arrive
        // together instead of one wait per creation.
        for (const RCPtr<LNotification>& item : items)
            __builtin_prefetch(item.Get(), 1);
    }
    if (items.empty())
        return nullptr;
    RCPtr<LNotification> taken = std::move(items.back());
    items.pop_back();
    return taken;
}

LNotification::LNotification(const char16_t* id, const RCPtr<LRefCountedObject>& payload)
    : m_id(id), m_payload(payload)
{
}

LNotification::~LNotification() = default;

RCPtr<LNotification> LNotification::Create(const char16_t* name, const RCPtr<LRefCountedObject>& payload)
{
    // Checked before the pool is touched: a reused notification would otherwise keep a stale id.
    const char16_t* id = InternID(name);
    if (!id)
        return nullptr;
    const uint32_t state = g_poolState.load(std::memory_order_acquire);
    if (IsPooling(state)) {
        RCPtr<LNotification> reused = TakePooled(state);
        if (reused) {
            // The caller holds the only reference now, so the fields are ours to write.
            if (!reused->IsPosted()) {
                reused->m_id = id;
                reused->m_payload = payload;
            }
            return reused;
        }
    } else if (PoolReserve* reserve = ThisThreadReserve(false)) {
        reserve->Renew(state);
    }
    return RCPtr<LNotification>(new (std::nothrow) LNotification(id, payload));
}

void LNotification::SetPoolingEnabled(bool enabled)
{
    // Destroyed after the lock: emptying a large pool would stop every thread that makes or
    // interns a notification meanwhile.
    std::vector<RCPtr<LNotification>> emptied;
    uint32_t state = 0;
    {
        MutexLock lock(NotificationLock());
        state = g_poolState.load();
        // A switch makes every reserve taken before it stale; on while on changes nothing.
        if (!enabled || !IsPooling(state))
            state = ((state >> 1) + 1) << 1 | (enabled ? 1u : 0u);
        g_poolState.store(state, std::memory_order_release);
        if (!enabled)
            emptied.swap(RecyclePool());
    }
    // Other threads' reserves are freed by their own thread at its next use, since only that thread
    // touches them.
    if (PoolReserve* reserve = ThisThreadReserve(false))
        reserve->Renew(state);
}

uint32_t LNotification::GetPoolCount()
{
    PoolReserve* reserve = ThisThreadReserve(false);
    if (reserve)
        reserve->Renew(g_poolState.load(std::memory_order_acquire));
    MutexLock lock(NotificationLock());
    const size_t reserved = reserve && reserve->state == g_poolState.load() ? reserve->items.size() : 0;
    return static_cast<uint32_t>(RecyclePool().size() + reserved);
}

int32_t LNotification::Release() const
{
    // The test of the last reference and the release are two steps: two threads dropping the last two
    // references at once may both see 2, and the notification is then freed instead of pooled.
    if (!m_recycling.load() && GetRefCount() == 1) {
        m_recycling.store(true);
        const_cast<LNotification*>(this)->Recycle();
        m_recycling.store(false);
    }
    return LRefCountedObject::Release();
}

void LNotification::ReleaseAll(std::vector<RCPtr<LNotification>>& notifications)
{
    const uint32_t state = g_poolState.load(std::memory_order_acquire);
    if (IsPooling(state)) {
        // The payloads go first, outside the lock: their destructors are foreign code.
        size_t pooled = 0;
        for (RCPtr<LNotification>& notification : notifications) {
            if (notification && notification->GetRefCount() == 1 && !notification->m_recycling.load() &&
                !notification->IsPosted()) {
                notification->m_payload.Release();
                notifications[pooled++] = std::move(notification);
            } else {
                notification.Release();
            }
        }
        // Into the thread's reserve while it has room, so that a thread that drains often takes the
        // pool's lock once for many drains; when full, the reserve goes to the pool with the batch.
        PoolReserve* reserve = ThisThreadReserve();
        if (reserve)
            reserve->Renew(state);
        if (reserve && reserve->items.size() + pooled <= ReserveLimit) {
            try {
                reserve->items.reserve(ReserveLimit);
                for (size_t i = 0; i < pooled; ++i)
                    reserve->items.push_back(std::move(notifications[i]));
                notifications.clear();
                return;
            } catch (const std::bad_alloc&) {
            }
        }
        {
            MutexLock lock(NotificationLock());
            // A switch since `state` was read makes the reserve stale: nothing goes in then.
            if (g_poolState.load() == state) {
                std::vector<RCPtr<LNotification>>& pool = RecyclePool();
                try {
                    // The older first, so that the last released is still the first reused.
                    if (reserve) {
                        for (RCPtr<LNotification>& item : reserve->items)
                            pool.push_back(std::move(item));
                    }
                    for (size_t i = 0; i < pooled; ++i)
                        pool.push_back(std::move(notifications[i]));
                } catch (const std::bad_alloc&) {
                }
            }
        }
        // What moved is gone from the reserve; what did not stays.
        if (reserve)
            std::erase_if(reserve->items, [](const RCPtr<LNotification>& item) { return !item; });
    } else if (PoolReserve* reserve = ThisThreadReserve(false)) {
        reserve->Renew(state);
    }
    // Whatever was not pooled goes the ordinary way, after the lock.
    notifications.clear();
}

void LNotification::Recycle()
{
    // A queued notification keeps its payload for the delivery still to come.
    if (!m_posted.load() && m_payload)
        m_payload.Release();
    if (!IsPooling(g_poolState.load()))
        return;
    MutexLock lock(NotificationLock());
    if (!IsPooling(g_poolState.load()))
        return;
    // Without room the notification simply goes instead of being pooled.
    try {
        RecyclePool().push_back(RCPtr<LNotification>(this));
    } catch (const std::bad_alloc&) {
    }
}

} // namespace VQ
