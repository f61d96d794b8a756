// One occurrence of a named event: an interned id and a counted payload, recycled through a
// process-wide pool because notifications are made for every mouse move and value change.
#pragma once

#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/objectbase/RefCountedObject.h"
#include "vqframework/storage/StringArrayT.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace VQ {

class LNotificationQueue;

// An id is the address of the registry's own copy of the name: ids are compared by pointer, and an
// id stays valid until the process ends. Null stands for no notification.
class LNotification : public virtual LRefCountedObject {
public:
    // The id of a name, adding the name on first use; case-sensitive. Null or empty gives null.
    static const char16_t* InternID(const char16_t* name);

    // The name may be an id or any text; null when the name is null or empty, or memory is exhausted.
    static RCPtr<LNotification> Create(const char16_t* name, const RCPtr<LRefCountedObject>& payload = nullptr);

    // Off empties the pool at once; other threads' reserves are freed at their thread's next use (a
    // Create racing the switch may still take one entry, as if it had run just before). Off when the
    // process starts.
    static void SetPoolingEnabled(bool enabled);

    // Read only under the lock InternID takes; only InternID uses it.
    static StringArrayT<char16_t, char>& GetIDRegistry();

    // The number of notifications waiting for reuse: in the pool and in the calling thread's reserve
    // when taken since pooling was last switched (other threads' reserves are theirs alone).
    static uint32_t GetPoolCount();

    const char16_t* GetID() const { return m_id; }
    const RCPtr<LRefCountedObject>& GetPayload() const { return m_payload; }
    // Set while a queue holds the notification.
    bool IsPosted() const { return m_posted.load(); }

    // The release of the last reference drops the payload and, with pooling on, pools the notification.
    int32_t Release() const override;

    ~LNotification() override;

private:
    // Notifications a thread took from the pool in one batch, for its next creations.
    struct PoolReserve;

    LNotification(const char16_t* id, const RCPtr<LRefCountedObject>& payload);

    // Null once the calling thread's thread-local objects are being destroyed: its creations then
    // take from the pool directly. Without `create`, null while the thread has none.
    static PoolReserve* ThisThreadReserve(bool create = true);
    // A pooled notification from the calling thread's reserve, which refills from the pool in a
    // batch; null when the pool has none. `state` is the pool state read by the caller.
    static RCPtr<LNotification> TakePooled(uint32_t state);

    // Releases every entry and empties the list, as one release each would, but pools the
    // notifications the list alone holds in the calling thread's reserve, or, when that is full,
    // together with the reserve under one holding of the lock: a drain gives back a batch.
    static void ReleaseAll(std::vector<RCPtr<LNotification>>& notifications);

    void Recycle();

    const char16_t* m_id;
    RCPtr<LRefCountedObject> m_payload;
    std::atomic<bool> m_posted{false};
    // Set while Recycle runs, so that the releases it makes do not recycle a second time.
    mutable std::atomic<bool> m_recycling{false};

    friend class LNotificationQueue;
};

} // namespace VQ
