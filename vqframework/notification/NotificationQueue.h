// A queue of posted notifications: any thread posts, the UI thread drains them at idle through the
// distributor the queue is bound to.
#pragma once

#include "vqframework/notification/Notification.h"
#include "vqframework/notification/NotificationClient.h"
#include "vqframework/notification/NotificationDistributor.h"
#include "vqframework/objectbase/Mutex.h"
#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/objectbase/Result.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace VQ {

// Each queue has its own lock over its entries, its distributor and its posting receiver, so that
// posters to different queues never wait for each other. The lock is not held while notifications
// are delivered.
class LNotificationQueue : public virtual LRefCountedObject {
public:
    class LPostingReceiver;

    using WakeHook = void (*)();
    // Called after every successful post, on the posting thread, so that the loop that drains the
    // queues wakes; set by whoever runs that loop. Null (the default) wakes nothing. Gives the hook
    // it replaces.
    static WakeHook SetWakeHook(WakeHook wake);
    // The queues that hold queued notifications, and the held ticks (HoldIdleTicks): changed only when
    // a queue fills or empties, so that a post to a queue that holds some already touches no count
    // shared by all queues.
    static uint32_t GetPendingQueueCount();
    // True while a notification is queued, or a client is registered for "NID_IDLE" anywhere and not
    // every client of the last idle pass said when it next needs one (NoteIdleDue): the loop then keeps
    // its tick, which restarts idle passes; otherwise it may wait for the next event or the due time.
    static bool NeedsIdleTicks();
    // An idle pass that sends "NID_IDLE" to every window starts a fresh count of what its clients say,
    // and ends it. A round begun inside another (a modal loop run from a handler) leaves the counts
    // mixed: the loop ticks until the next round of its own.
    static void BeginIdleRound();
    static void EndIdleRound();
    // Said by a client as it takes "NID_IDLE": its next pass is needed inMs after nowMs (the
    // application's clock), or only after an event or a post when inMs is negative. Loop thread only.
    static void NoteIdleDue(int32_t inMs, uint32_t nowMs);
    // Milliseconds from nowMs until the earliest time said in the last pass, 0 once it has passed; -1
    // when none was said. A passed time is answered once: after that -1, until a round says a new one.
    static int32_t GetIdleDueMs(uint32_t nowMs);

    // Unbound; its posting receiver holds it, counted as a cyclic reference.
    LNotificationQueue();
    ~LNotificationQueue() override;

    // E_INVALIDARG for a null or already posted notification; E_FAIL while unbound or after shutdown.
    VQRESULT Post(const RCPtr<LNotification>& notification);
    VQRESULT Post(const char16_t* name, const RCPtr<LRefCountedObject>& payload);

    // Delivers, oldest first, as many notifications as were queued on entry (nothing when a drain of
    // this queue is running further up), then "NID_IDLE" when asked. True when some are still queued.
    bool ProcessNotifications(bool sendIdle);

    // E_FAIL when bound already or shut down; a null distributor changes nothing and gives 0. A queue
    // that is its own distributor (a centre) counts the binding as a cyclic reference until shutdown.
    VQRESULT SetDistributor(const RCPtr<LNotificationDistributor>& distributor);

    // Re-posts whatever it receives into this queue; null after shutdown.
    RCPtr<LNotificationReceiver> GetPostingReceiver() const;

    // Drops every queued notification undelivered; true when some are queued afterwards.
    bool Clear();

    // Whether a notification of that name is queued, or waits for its turn in a running drain; any
    // thread. What is cleared, delivered or being delivered counts no more.
    bool IsQueued(const char16_t* name) const;

    // Clears the queue and drops the distributor and the posting receiver for good.
    void Shutdown();

    // A queue that only its posting receiver holds shuts down and goes.
    VQRESULT ReleaseCyclicReferences() override;

protected:
    RCPtr<LNotificationDistributor> GetDistributor() const;

    // Work that a derived queue carries out at its next drain (a window's close) counts as a queued
    // notification from true to false, so that the loop keeps its tick until that drain comes.
    static void HoldIdleTicks(bool hold);

private:
    bool IsSelf(const RCPtr<LNotificationDistributor>& distributor) const;

    // Under the lock, when m_queued fills or empties.
    void MarkPending(bool pending);
    // Post of a notification whose reference the queue takes over.
    VQRESULT Enqueue(RCPtr<LNotification> notification);

    // Drops the entries of a drain from the index on, or puts them back in front when `requeue` and no
    // clear has run since the drain read `clears`.
    void EndDrain(uint32_t index, bool requeue, uint32_t clears) noexcept;

    // The posters' side and the draining thread's side lie on cache lines of their own, so that a
    // delivery's bookkeeping does not take the line a poster locks from under it.

    // Guards m_queued, m_distributor and the posting receiver's back reference. Plain, not re-entrant:
    // nothing that runs under it comes back to this queue.
    alignas(64) mutable std::mutex m_lock;
    // Oldest first. A drain swaps it with m_draining, so that it takes what was queued on entry
    // under one holding of the lock and neither side allocates once both have grown.
    std::vector<RCPtr<LNotification>> m_queued;
    // Whether m_queued holds any, for readers that do not take the lock.
    std::atomic<bool> m_pending{false};
    RCPtr<LNotificationDistributor> m_distributor;
    RCPtr<LPostingReceiver> m_postingReceiver;

    // Set while a drain runs on this queue.
    alignas(64) std::atomic<bool> m_busy{false};
    // The entries of the running drain; only the draining thread touches it.
    std::vector<RCPtr<LNotification>> m_draining;
    // The entries of the running drain not yet taken for delivery: they count as still queued. Set and
    // cleared under the lock, so that IsQueued may read that many from the end of m_draining.
    std::atomic<uint32_t> m_drainLeft{0};
    // The clear count when the running drain began; under the lock.
    uint32_t m_drainClears = 0;
    // Counts the clears, so that a drain stops delivering what a clear has taken from the queue.
    std::atomic<uint32_t> m_clears{0};
    const RCPtr<LNotification> m_idle;
};

class LNotificationQueue::LPostingReceiver : public LNotificationReceiver {
public:
    explicit LPostingReceiver(LNotificationQueue* queue) : m_queue(queue) {}

    // Posts a new notification with the same id and payload; the notification received is not queued.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    // Registers nowhere, so has nothing to remove: always E_FAIL.
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

private:
    // Null after the queue's shutdown; guarded by the receivers' lock.
    RCPtr<LNotificationQueue> m_queue;

    friend class LNotificationQueue;
};

} // namespace VQ
