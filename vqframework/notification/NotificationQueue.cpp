#include "vqframework/notification/NotificationQueue.h"

#include "vqframework/notification/NotificationNames.h"
#include "vqframework/objectbase/Mutex.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

namespace VQ {

namespace {

// Guards the posting receivers' back references, nothing else: a receiver may outlive its queue, so it
// cannot borrow the queue's lock. Created on first use and never destroyed.
Mutex& ReceiverLock()
{
    static Mutex* const lock = new Mutex();
    return *lock;
}

// How many entries ahead a drain asks for the notification it will deliver.
constexpr uint32_t DrainPrefetchAhead = 4;

std::atomic<void (*)()> g_wakeHook{nullptr};
// Changed under the lock of the queue that fills or empties, so that it never misses a queue that
// holds notifications while that lock is held.
std::atomic<uint32_t> g_pendingQueues{0};

// What the clients of the last idle round said; the loop's thread only.
uint32_t g_timedIdleClients = 0;
bool g_idleDueSet = false;
uint32_t g_idleDueAt = 0;
// A passed time restarts idle passes once: a pass that runs no round (the program ending) would
// otherwise find it due again before every wait, and the loop would spin.
bool g_idleDueTaken = false;
// The idle clients' generation when the round began: a client that came or went since was not asked.
uint32_t g_roundGeneration = 0;
int32_t g_roundDepth = 0;
bool g_roundMixed = false;

} // namespace

LNotificationQueue::WakeHook LNotificationQueue::SetWakeHook(WakeHook wake)
{
    return g_wakeHook.exchange(wake);
}

uint32_t LNotificationQueue::GetPendingQueueCount()
{
    return g_pendingQueues.load();
}

void LNotificationQueue::HoldIdleTicks(bool hold)
{
    if (hold)
        g_pendingQueues.fetch_add(1);
    else
        g_pendingQueues.fetch_sub(1);
}

bool LNotificationQueue::NeedsIdleTicks()
{
    // A client registered since the round, or one that said nothing, may need every tick.
    const uint32_t clients = LNotificationDistributor::GetIdleClientCount();
    return GetPendingQueueCount() > 0 ||
           (clients > 0 && (g_roundMixed || clients != g_timedIdleClients ||
                            LNotificationDistributor::GetIdleClientGeneration() != g_roundGeneration));
}

void LNotificationQueue::BeginIdleRound()
{
    if (g_roundDepth++ > 0) {
        g_roundMixed = true;
        return;
    }
    g_roundMixed = false;
    g_timedIdleClients = 0;
    g_idleDueSet = false;
    g_idleDueTaken = false;
    g_roundGeneration = LNotificationDistributor::GetIdleClientGeneration();
}

void LNotificationQueue::EndIdleRound()
{
    --g_roundDepth;
}

void LNotificationQueue::NoteIdleDue(int32_t inMs, uint32_t nowMs)
{
    ++g_timedIdleClients;
    if (inMs < 0)
        return;
    const uint32_t at = nowMs + uint32_t(inMs);
    // Signed: the comparison stays right across the clock's wrap.
    // A time said after the earliest was taken (by a pass nested in the round) replaces it.
    if (!g_idleDueSet || g_idleDueTaken || int32_t(at - g_idleDueAt) < 0) {
        g_idleDueAt = at;
        g_idleDueTaken = false;
    }
    g_idleDueSet = true;
}

int32_t LNotificationQueue::GetIdleDueMs(uint32_t nowMs)
{
    if (!g_idleDueSet || g_idleDueTaken)
        return -1;
    const int32_t left = std::max(0, int32_t(g_idleDueAt - nowMs));
    g_idleDueTaken = left == 0;
    return left;
}

LNotificationQueue::LNotificationQueue() : m_idle(LNotification::Create(IdleName))
{
    m_postingReceiver = RCPtr<LPostingReceiver>(new LPostingReceiver(this));
    AddCyclicReferences(1);
}

LNotificationQueue::~LNotificationQueue()
{
    Clear();
}

void LNotificationQueue::MarkPending(bool pending)
{
    m_pending.store(pending);
    if (pending)
        g_pendingQueues.fetch_add(1);
    else
        g_pendingQueues.fetch_sub(1);
}

bool LNotificationQueue::IsSelf(const RCPtr<LNotificationDistributor>& distributor) const
{
    // Both derive virtually from the counted base, so one object has one such part.
    return distributor && static_cast<const LRefCountedObject*>(distributor.Get()) ==
                              static_cast<const LRefCountedObject*>(this);
}

RCPtr<LNotificationDistributor> LNotificationQueue::GetDistributor() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_distributor;
}

VQRESULT LNotificationQueue::Post(const RCPtr<LNotification>& notification)
{
    return Enqueue(notification);
}

VQRESULT LNotificationQueue::Enqueue(RCPtr<LNotification> notification)
{
    if (!notification || notification->IsPosted())
        return E_INVALIDARG;
    // Released after the lock.
    LNotificationDistributor::LatestPostedChanges changes;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (!m_distributor)
            return E_FAIL;
        // Two threads posting the same notification: one wins.
        if (notification->m_posted.exchange(true))
            return E_INVALIDARG;
        try {
            m_distributor->SetLatestPosted(notification, changes);
            m_queued.push_back(std::move(notification));
        } catch (...) {
            // Not queued after all: it may be posted again, and it must not stand in for the one it
            // replaced as the latest.
            m_distributor->RestoreLatestPosted(notification, changes);
            notification->m_posted.store(false);
            throw;
        }
        if (m_queued.size() == 1)
            MarkPending(true);
    }
    if (void (*wake)() = g_wakeHook.load())
        wake();
    return S_OK;
}

VQRESULT LNotificationQueue::Post(const char16_t* name, const RCPtr<LRefCountedObject>& payload)
{
    return Enqueue(LNotification::Create(name, payload));
}

void LNotificationQueue::EndDrain(uint32_t index, bool requeue, uint32_t clears) noexcept
{
    const auto count = static_cast<uint32_t>(m_draining.size());
    if (count == 0)
        return;
    try {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Under the lock: from here on the entries are moved and released, and IsQueued reads them.
        m_drainLeft.store(0, std::memory_order_relaxed);
        // A client threw: what it did not get to stays queued, in front of what came meanwhile, unless
        // a clear or a shutdown during the drain took it with the rest.
        if (requeue && index < count && m_clears.load() == clears && m_distributor) {
            const bool wasEmpty = m_queued.empty();
            m_queued.insert(m_queued.begin(), std::make_move_iterator(m_draining.begin() + index),
                            std::make_move_iterator(m_draining.end()));
            if (wasEmpty)
                MarkPending(true);
            index = count;
        }
    } catch (...) {
        m_drainLeft.store(0, std::memory_order_relaxed);
    }
    for (uint32_t i = index; i < count; ++i)
        m_draining[i]->m_posted.store(false);
    // Released outside the lock: a payload's destructor is foreign code.
    LNotification::ReleaseAll(m_draining);
}

bool LNotificationQueue::ProcessNotifications(bool sendIdle)
{
    // A client served may let go of the last other reference to this queue; it goes after the drain.
    const RCPtr<LNotificationQueue> self(this);
    if (!m_busy.exchange(true)) {
        // Cleared on every way out: a client that throws must not stop the queue for good.
        struct BusyReset {
            std::atomic<bool>& busy;
            ~BusyReset() { busy.store(false); }
        } busyReset{m_busy};
        // Notifications posted from here on, by the clients served too, wait for the next drain.
        RCPtr<LNotificationDistributor> distributor;
        uint32_t clears = 0;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_draining.swap(m_queued);
            if (!m_draining.empty())
                MarkPending(false);
            distributor = m_distributor;
            clears = m_clears.load();
            m_drainLeft.store(static_cast<uint32_t>(m_draining.size()), std::memory_order_relaxed);
            m_drainClears = clears;
        }
        uint32_t index = 0;
        struct DrainEnd {
            LNotificationQueue& queue;
            const uint32_t& index;
            const int exceptions;
            const uint32_t clears;
            ~DrainEnd() { queue.EndDrain(index, std::uncaught_exceptions() > exceptions, clears); }
        } drainEnd{*this, index, std::uncaught_exceptions(), clears};
        const auto count = static_cast<uint32_t>(m_draining.size());
        // Held between two deliveries and let go before the drain ends; a client is served without it.
        std::unique_lock<Mutex> delivering;
        if (distributor)
            delivering = std::unique_lock<Mutex>(distributor->m_lock, std::defer_lock);
        // A clear, by a client or another thread, takes the entries not yet delivered too.
        while (index < count && m_clears.load(std::memory_order_relaxed) == clears) {
            // Kept in the list, which gives the batch back to the pool at the end.
            const RCPtr<LNotification>& notification = m_draining[index++];
            // Each notification was last written on the posting thread: asked for a few steps early,
            // its cache line is here when its turn comes.
            if (index + DrainPrefetchAhead <= count)
                __builtin_prefetch(m_draining[index + DrainPrefetchAhead - 1].Get(), 1);
            m_drainLeft.store(count - index, std::memory_order_relaxed);
            // The notification may be posted again once delivered, or once its delivery has thrown.
            struct PostedReset {
                LNotification& notification;
                ~PostedReset() { notification.m_posted.store(false); }
            } postedReset{*notification};
            if (distributor)
                distributor->SendAs(delivering, distributor, notification);
        }
    }
    if (sendIdle) {
        const RCPtr<LNotificationDistributor> distributor = GetDistributor();
        const RCPtr<LNotification> idle = m_idle;
        if (distributor)
            distributor->Send(idle);
    }
    return m_drainLeft.load(std::memory_order_relaxed) > 0 || m_pending.load();
}

VQRESULT LNotificationQueue::SetDistributor(const RCPtr<LNotificationDistributor>& distributor)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_distributor || !m_postingReceiver)
        return E_FAIL;
    if (distributor) {
        m_distributor = distributor;
        if (IsSelf(distributor))
            AddCyclicReferences(1);
    }
    return S_OK;
}

RCPtr<LNotificationReceiver> LNotificationQueue::GetPostingReceiver() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_postingReceiver;
}

bool LNotificationQueue::Clear()
{
    // Released outside the lock: a payload's destructor is foreign code.
    std::vector<RCPtr<LNotification>> taken;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        taken.swap(m_queued);
        if (!taken.empty())
            MarkPending(false);
        m_clears.fetch_add(1);
    }
    for (const RCPtr<LNotification>& notification : taken)
        notification->m_posted.store(false);
    taken.clear();
    return m_pending.load();
}

bool LNotificationQueue::IsQueued(const char16_t* name) const
{
    const char16_t* const id = LNotification::InternID(name);
    if (!id)
        return false;
    const auto matches = [id](const RCPtr<LNotification>& notification) { return notification->GetID() == id; };
    const std::lock_guard<std::mutex> lock(m_lock);
    if (std::any_of(m_queued.begin(), m_queued.end(), matches))
        return true;
    // The draining thread only reads the entries until it ends the drain under the lock.
    const uint32_t left = m_drainLeft.load(std::memory_order_relaxed);
    return left > 0 && m_clears.load() == m_drainClears &&
           std::any_of(m_draining.end() - left, m_draining.end(), matches);
}

void LNotificationQueue::Shutdown()
{
    RCPtr<LNotificationDistributor> distributor;
    RCPtr<LPostingReceiver> receiver;
    RCPtr<LNotificationQueue> backReference;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Unbound first, so that nothing can be posted after the queue is emptied.
        distributor = m_distributor;
        m_distributor = nullptr;
        receiver = m_postingReceiver;
        m_postingReceiver = nullptr;
    }
    if (receiver) {
        MutexLock lock(ReceiverLock());
        backReference = std::move(receiver->m_queue);
    }
    Clear();
    // Uncounted before they are released, so that their release is not taken for the last outside one.
    if (backReference)
        AddCyclicReferences(-1);
    if (IsSelf(distributor))
        AddCyclicReferences(-1);
    distributor.Release();
    backReference.Release();
    receiver.Release();
}

VQRESULT LNotificationQueue::ReleaseCyclicReferences()
{
    Shutdown();
    return LRefCountedObject::ReleaseCyclicReferences();
}

void LNotificationQueue::LPostingReceiver::Receive(const RCPtr<LNotificationDistributor>&,
                                                   const RCPtr<LNotification>& notification)
{
    if (!notification)
        return;
    RCPtr<LNotificationQueue> queue;
    {
        MutexLock lock(ReceiverLock());
        queue = m_queue;
    }
    if (queue)
        queue->Post(LNotification::Create(notification->GetID(), notification->GetPayload()));
}

VQRESULT LNotificationQueue::LPostingReceiver::Unregister(const RCPtr<LNotificationDistributor>&, const char16_t*)
{
    return E_FAIL;
}

} // namespace VQ
