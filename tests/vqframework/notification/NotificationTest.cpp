/*
 * Tests the notification library: interning ids in a process-wide registry, the pool that takes
 * back released notifications and the per-thread reserves drawn from it, delivery through a queue
 * and straight to a client, and a clean process exit. The registry only grows and is shared by
 * every test, so tests compare its size before and after a call and never rely on an absolute
 * count. Pooling is process-wide too, so the tests that use it go through the NotificationPooling
 * fixture, which starts each one with an empty pool and switches pooling off afterwards.
 */
#include "NotificationTestSupport.h"

#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/notification/NotificationClient.h"
#include "vqframework/notification/NotificationQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using test::RecordingClient;
using test::TrackedPayload;

// Gives the number of ids interned so far; tests compare two readings because earlier tests have
// already added their own names.
uint32_t RegistrySize()
{
    return LNotification::GetIDRegistry().GetCount();
}

TEST(NotificationInternID, SameTextFromTwoBuffersGivesOneStableId)
{
    const std::u16string first = u"NID_VALUE_CHANGE";
    // A second buffer holding equal text, so getting back one pointer shows the lookup goes by
    // text and not by address.
    const std::u16string second = first;
    const char16_t* id = LNotification::InternID(first.c_str());
    ASSERT_NE(id, nullptr);
    EXPECT_NE(id, first.c_str()) << "the registry keeps its own copy";
    EXPECT_EQ(LNotification::InternID(second.c_str()), id);
    EXPECT_EQ(std::u16string(id), first);

    // Interning the returned pointer itself must give the same pointer back and add no entry.
    const uint32_t size = RegistrySize();
    EXPECT_EQ(LNotification::InternID(id), id);
    EXPECT_EQ(RegistrySize(), size);
}

// A name no earlier test or repetition has interned.
std::u16string FreshName(const char* prefix)
{
    // The static counter carries on across tests and repeated runs in one process, so the first
    // call with "NID_CASE_PROBE_" gives NID_CASE_PROBE_0, the next NID_CASE_PROBE_1, and so on.
    static int counter = 0;
    const std::string text = prefix + std::to_string(counter++);
    return std::u16string(text.begin(), text.end());
}

TEST(NotificationInternID, ComparesTextCaseSensitively)
{
    const std::u16string name = FreshName("NID_CASE_PROBE_");
    std::u16string lowerName = name;
    // Adding 32 turns an ASCII capital into its lower-case letter ('N', 78, becomes 'n', 110);
    // digits and underscores are left as they are.
    for (char16_t& c : lowerName)
        c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    const char16_t* upper = LNotification::InternID(name.c_str());
    // The size is read after the upper-case name is interned, so a growth of exactly one can only
    // come from the lower-case name being new.
    const uint32_t size = RegistrySize();
    const char16_t* lower = LNotification::InternID(lowerName.c_str());
    EXPECT_NE(lower, upper);
    EXPECT_EQ(RegistrySize(), size + 1);
}

TEST(NotificationInternID, NullOrEmptyNameGivesNullAndAddsNothing)
{
    const uint32_t size = RegistrySize();
    EXPECT_EQ(LNotification::InternID(nullptr), nullptr);
    EXPECT_EQ(LNotification::InternID(u""), nullptr);
    EXPECT_EQ(RegistrySize(), size);
}

TEST(NotificationInternID, ThreadsInterningOneNewNameGetOneId)
{
    constexpr int threadCount = 4;
    std::vector<const char16_t*> ids(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&ids, t] {
            // Each thread interns 200 names that cycle through 26 letters (i = 27 gives
            // NID_THREAD_PROBE_B), so the registry is being written by several threads at once
            // before each one interns the shared name.
            for (int i = 0; i < 200; ++i) {
                const std::u16string name = u"NID_THREAD_PROBE_" + std::u16string(1, char16_t(u'A' + i % 26));
                LNotification::InternID(name.c_str());
            }
            const std::u16string own = u"NID_SHARED_BY_THREADS";
            ids[t] = LNotification::InternID(own.c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const char16_t* id : ids)
        EXPECT_EQ(id, ids[0]);
    // A later lookup from the main thread must also return the pointer all four threads got.
    EXPECT_EQ(LNotification::InternID(u"NID_SHARED_BY_THREADS"), ids[0]);
}

// Pooling is process-wide: every test that switches it on starts from an empty pool and leaves it off.
class NotificationPooling : public testing::Test {
protected:
    void SetUp() override
    {
        // Switching pooling off destroys whatever is pooled, so turning it off and on again leaves
        // an empty pool.
        LNotification::SetPoolingEnabled(false);
        LNotification::SetPoolingEnabled(true);
    }
    void TearDown() override { LNotification::SetPoolingEnabled(false); }
};

TEST(NotificationCreate, WithoutPoolingMakesNotificationWithIdAndPayload)
{
    int destroyed = 0;
    RCPtr<LRefCountedObject> payload(new TrackedPayload(&destroyed));
    RCPtr<LNotification> notification = LNotification::Create(u"NID_CREATE_PROBE", payload);
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->GetID(), LNotification::InternID(u"NID_CREATE_PROBE"));
    EXPECT_EQ(notification->GetPayload().Get(), payload.Get());
    EXPECT_FALSE(notification->IsPosted());
    // The payload is released first, so the count only reaches 1 if the notification, freed
    // because pooling is off, held the last reference.
    payload.Release();
    notification.Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(LNotification::GetPoolCount(), 0u);
}

TEST_F(NotificationPooling, NullOrEmptyNameGivesNullEvenWithNotificationsPooled)
{
    // Creating and releasing at once puts exactly one notification in the pool, which a null or
    // empty name must not take.
    LNotification::Create(u"NID_POOLED").Release();
    ASSERT_EQ(LNotification::GetPoolCount(), 1u);
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u""}) {
        EXPECT_FALSE(LNotification::Create(name)) << "a pooled notification would come back with a stale id";
        EXPECT_EQ(LNotification::GetPoolCount(), 1u);
    }
    // The same refusal must hold when nothing is pooled.
    LNotification::SetPoolingEnabled(false);
    EXPECT_FALSE(LNotification::Create(nullptr));
    EXPECT_FALSE(LNotification::Create(u""));
}

TEST_F(NotificationPooling, ReleaseDropsPayloadAtOnceAndCreateReusesTheObject)
{
    int firstDestroyed = 0;
    int secondDestroyed = 0;
    RCPtr<LNotification> notification = LNotification::Create(u"NID_FIRST", RCPtr<LRefCountedObject>(new TrackedPayload(&firstDestroyed)));
    // The address is kept so the next Create can be shown to hand back the same object.
    const LNotification* object = notification.Get();
    notification.Release();
    EXPECT_EQ(firstDestroyed, 1) << "the pool keeps no payload alive";
    EXPECT_EQ(LNotification::GetPoolCount(), 1u);

    RCPtr<LRefCountedObject> payload(new TrackedPayload(&secondDestroyed));
    RCPtr<LNotification> reused = LNotification::Create(u"NID_SECOND", payload);
    EXPECT_EQ(reused.Get(), object);
    EXPECT_EQ(reused->GetID(), LNotification::InternID(u"NID_SECOND"));
    EXPECT_EQ(reused->GetPayload().Get(), payload.Get());
    // A reference count of 1 shows the reused object starts with only the new holder's reference.
    EXPECT_EQ(reused->GetRefCount(), 1);
    EXPECT_EQ(LNotification::GetPoolCount(), 0u);
}

TEST_F(NotificationPooling, LastReleasedIsFirstReused)
{
    RCPtr<LNotification> a = LNotification::Create(u"NID_A");
    RCPtr<LNotification> b = LNotification::Create(u"NID_B");
    const LNotification* addressA = a.Get();
    const LNotification* addressB = b.Get();
    a.Release();
    b.Release();
    // b was released last, so it comes back first; the pool hands out in last-in, first-out order.
    const RCPtr<LNotification> first = LNotification::Create(u"NID_C");
    const RCPtr<LNotification> second = LNotification::Create(u"NID_D");
    EXPECT_EQ(first.Get(), addressB);
    EXPECT_EQ(second.Get(), addressA);
}

TEST_F(NotificationPooling, SwitchingOffDestroysThePooledNotifications)
{
    RCPtr<LNotification> a = LNotification::Create(u"NID_A");
    RCPtr<LNotification> b = LNotification::Create(u"NID_B");
    a.Release();
    b.Release();
    ASSERT_EQ(LNotification::GetPoolCount(), 2u);
    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(LNotification::GetPoolCount(), 0u);
    LNotification::Create(u"NID_A").Release();
    EXPECT_EQ(LNotification::GetPoolCount(), 0u) << "with pooling off a released notification is freed";
}

// A pool this size took seconds to empty when the emptying moved what was left at every step.
TEST_F(NotificationPooling, SwitchingOffEmptiesALargePool)
{
    // All 20000 are kept alive in made so none is reused, and clearing the vector then releases
    // every one of them into the pool.
    constexpr uint32_t count = 20000;
    std::vector<RCPtr<LNotification>> made;
    for (uint32_t i = 0; i < count; ++i)
        made.push_back(LNotification::Create(u"NID_MANY"));
    made.clear();
    ASSERT_EQ(LNotification::GetPoolCount(), count);
    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(LNotification::GetPoolCount(), 0u);
}

// A thread takes pooled notifications in batches into a reserve of its own, which must not leak
// from the pool when the thread ends.
TEST_F(NotificationPooling, ThreadThatEndsGivesItsReserveBackToThePool)
{
    std::vector<RCPtr<LNotification>> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(LNotification::Create(u"NID_RESERVED"));
    made.clear();
    ASSERT_EQ(LNotification::GetPoolCount(), 3u);
    uint32_t seenByWorker = 0;
    // The worker's Create pulls a batch from the pool into its own reserve and uses one of them.
    std::thread worker([&seenByWorker] {
        RCPtr<LNotification> reused = LNotification::Create(u"NID_RESERVED");
        seenByWorker = LNotification::GetPoolCount();
    });
    worker.join();
    EXPECT_EQ(seenByWorker, 2u) << "what the worker took and did not use still counts as pooled for it";
    EXPECT_EQ(LNotification::GetPoolCount(), 3u) << "the unused reserve and the released one are back";
}

// Another thread's reserve cannot be emptied from here: switching pooling off makes it stale, and its
// own thread frees it instead of handing it out.
TEST_F(NotificationPooling, SwitchingOffAndOnLeavesNothingOfAnotherThreadsReserveToReuse)
{
    std::vector<RCPtr<LNotification>> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(LNotification::Create(u"NID_RESERVED"));
    made.clear();
    ASSERT_EQ(LNotification::GetPoolCount(), 10u);
    test::OneShotEvent reserved;
    test::OneShotEvent switched;
    uint32_t heldByWorker = 0;
    uint32_t seenAfterSwitch = 0;
    uint32_t seenAfterCreate = 0;
    std::thread worker([&] {
        // The temporary is released at once; the worker's reserve still holds what was taken and
        // not used.
        LNotification::Create(u"NID_RESERVED");
        heldByWorker = LNotification::GetPoolCount();
        reserved.Set();
        // When Wait returns false, the worker skips the remaining steps.
        if (!switched.Wait())
            return;
        seenAfterSwitch = LNotification::GetPoolCount();
        RCPtr<LNotification> next = LNotification::Create(u"NID_RESERVED");
        seenAfterCreate = LNotification::GetPoolCount();
    });
    ASSERT_TRUE(reserved.Wait());
    // The main thread switches pooling off and on while the worker still holds its reserve from
    // before the switch.
    LNotification::SetPoolingEnabled(false);
    LNotification::SetPoolingEnabled(true);
    switched.Set();
    worker.join();
    EXPECT_EQ(heldByWorker, 10u) << "nine in the worker's reserve, the released one in the pool";
    EXPECT_EQ(seenAfterSwitch, 0u) << "the reserve from before the switch is not the worker's to reuse";
    EXPECT_EQ(seenAfterCreate, 0u) << "the creation after the switch allocated";
    // The one left pooled is the notification next, released when the worker's lambda ends.
    EXPECT_EQ(LNotification::GetPoolCount(), 1u) << "only the notification made after the switch is pooled";
}

TEST_F(NotificationPooling, QueuedNotificationKeepsItsPayloadWhenTheSenderLetsGo)
{
    int destroyed = 0;
    RCPtr<LNotificationDistributor> distributor = test::MakeDistributor();
    RCPtr<RecordingClient> client(new RecordingClient("client", nullptr));
    int seenValue = -1;
    client->action = [&seenValue](RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                  const RCPtr<LNotification>& n) {
        if (const auto* payload = dynamic_cast<const TrackedPayload*>(n->GetPayload().Get()))
            seenValue = payload->value;
    };
    // The client receives NID_QUEUED from the distributor and records the value 7 carried by the
    // payload.
    client->Register(distributor, u"NID_QUEUED", 0);
    RCPtr<LNotificationQueue> queue(new LNotificationQueue());
    ASSERT_EQ(queue->SetDistributor(distributor), S_OK);

    // Once the temporary pointer is gone, the payload lives only through the queued notification,
    // so destroyed must still be 0 here.
    ASSERT_EQ(queue->Post(u"NID_QUEUED", RCPtr<LRefCountedObject>(new TrackedPayload(&destroyed, 7))), S_OK);
    EXPECT_EQ(destroyed, 0);
    queue->ProcessNotifications(false);
    EXPECT_EQ(seenValue, 7);
    EXPECT_EQ(destroyed, 1) << "dropped once the drain let go of the notification";
    client->UnregisterAll();
}

TEST(PostNotification, HandsTheNotificationToTheReceiverWithoutSender)
{
    std::vector<std::string> log;
    RCPtr<RecordingClient> client(new RecordingClient("client", &log));
    // withId makes the client log "name:id", giving the single entry client:NID_SIMULATE_CLICK.
    client->withId = true;
    const RCPtr<LRefCountedObject> payload(new TrackedPayload(nullptr));
    const LRefCountedObject* seenPayload = nullptr;
    client->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>& sender,
                         const RCPtr<LNotification>& n) {
        // PostNotification hands the notification straight to the client, so no distributor is
        // passed as sender.
        EXPECT_FALSE(sender);
        seenPayload = n->GetPayload().Get();
    };
    EXPECT_EQ(PostNotification(client, u"NID_SIMULATE_CLICK", payload), S_OK);
    EXPECT_EQ(log, std::vector<std::string>{"client:NID_SIMULATE_CLICK"});
    EXPECT_EQ(seenPayload, payload.Get());
}

TEST(PostNotification, RefusesNullReceiverAndNamesWithoutId)
{
    RCPtr<RecordingClient> client(new RecordingClient("client", nullptr));
    EXPECT_EQ(PostNotification(nullptr, u"NID_X"), E_INVALIDARG);
    EXPECT_EQ(PostNotification(client, u""), E_INVALIDARG);
    EXPECT_EQ(PostNotification(client, nullptr), E_INVALIDARG);
    EXPECT_EQ(client->received, 0);
}

// Everything process-wide stays alive at exit; the child's exit must run no notification code that
// crashes or leaks (the sanitizer builds report leaks at exit).
TEST(NotificationProcessExit, ExitsCleanlyWithPooledNotificationsAndLiveCentres)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child turns pooling on, leaves one notification pooled, registers a client on a named
    // centre and posts to it, then calls exit(0); the test passes only on exit code 0, and the
    // empty pattern accepts any output.
    EXPECT_EXIT(
        {
            LNotification::SetPoolingEnabled(true);
            LNotification::Create(u"NID_POOLED_AT_EXIT").Release();
            RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetInstance()->GetCenter(u"exit");
            RCPtr<RecordingClient> client(new RecordingClient("client", nullptr));
            client->Register(center, u"NID_AT_EXIT", 0);
            center->Post(u"NID_AT_EXIT", nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace VQ
