/*
 * Tests for the notification queue and the centre manager, driven through recording clients that
 * append one entry to a shared log per delivery. A queue is bound once to a distributor, takes
 * posts, and hands them to registered clients when ProcessNotifications drains it; passing true
 * also sends "NID_IDLE" afterwards. The tests cover delivery order, post results and re-posting,
 * coalescing, reentrant posts, clears, drains and client exceptions, shutdown, and object
 * lifetimes. The wake hook, pending-queue count, idle-client count and idle due time are
 * process-wide, so tests measure against a value read first or restore what they changed. The
 * centre tests share the singleton manager, so centres made by other tests may also be drained.
 */
#include "NotificationTestSupport.h"

#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/notification/NotificationQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using test::RecordingClient;
using Log = std::vector<std::string>;

// A queue bound to a plain distributor, and one client that logs "<id>" for each notification.
class NotificationQueueTest : public testing::Test {
protected:
    // Binding comes first because an unbound queue refuses posts with E_FAIL. withId makes this
    // client log "c:<id>"; clients without it log only their name, as "older" and "bar" do below.
    void SetUp() override
    {
        ASSERT_EQ(queue->SetDistributor(distributor), S_OK);
        client->withId = true;
    }
    // Unregistering here matters beyond this fixture: the idle-due test asserts that no idle
    // registrations are left over from earlier tests.
    void TearDown() override { client->UnregisterAll(); }

    // Register returns null on failure. flags is 0 or NotificationFlagCoalesce in these tests.
    void Listen(const char16_t* name, int32_t flags = 0) { ASSERT_NE(client->Register(distributor, name, flags), nullptr); }

    // Declared before client, so the log exists when client's constructor is given its address.
    Log log;
    RCPtr<LNotificationDistributor> distributor = test::MakeDistributor();
    RCPtr<LNotificationQueue> queue{new LNotificationQueue()};
    RCPtr<RecordingClient> client{new RecordingClient("c", &log)};
};

TEST_F(NotificationQueueTest, DrainDeliversInPostedOrderThenIdleWhenAsked)
{
    // NID_IDLE needs a registration of its own; a client gets idle notifications only by listening
    // for that name.
    for (const char16_t* name : {u"NID_A", u"NID_B", u"NID_C", u"NID_IDLE"})
        Listen(name);
    for (const char16_t* name : {u"NID_A", u"NID_B", u"NID_C"})
        ASSERT_EQ(queue->Post(name, nullptr), S_OK);
    // false means nothing is left queued once the drain ends. The idle notification comes after
    // all three posts.
    EXPECT_FALSE(queue->ProcessNotifications(true));
    EXPECT_EQ(log, (Log{"c:NID_A", "c:NID_B", "c:NID_C", "c:NID_IDLE"}));
    // Clients see the distributor as sender, not the queue that held the notification.
    EXPECT_EQ(client->lastSender, distributor.Get());

    log.clear();
    queue->Post(u"NID_A", nullptr);
    // Without the idle flag, only the posted notification is delivered.
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(log, (Log{"c:NID_A"}));
}

TEST_F(NotificationQueueTest, PostResults)
{
    RCPtr<LNotificationQueue> unbound(new LNotificationQueue());
    RCPtr<LNotification> notification = LNotification::Create(u"NID_A");
    // A null notification and an empty name are rejected before the queue's binding is looked at.
    EXPECT_EQ(queue->Post(nullptr), E_INVALIDARG);
    EXPECT_EQ(queue->Post(u"", nullptr), E_INVALIDARG);
    // The failed post must not mark the notification, or it could never be posted anywhere.
    EXPECT_EQ(unbound->Post(notification), E_FAIL);
    EXPECT_FALSE(notification->IsPosted());

    EXPECT_EQ(queue->Post(notification), S_OK);
    EXPECT_TRUE(notification->IsPosted());
    // A notification is in at most one queue at a time; it must be delivered or dropped before it
    // can be posted again.
    EXPECT_EQ(queue->Post(notification), E_INVALIDARG) << "already posted";
    // The already-posted check runs before the binding check, so the unbound queue answers
    // E_INVALIDARG here rather than E_FAIL.
    EXPECT_EQ(unbound->Post(notification), E_INVALIDARG) << "posted elsewhere counts first";
    queue->ProcessNotifications(false);
    EXPECT_FALSE(notification->IsPosted());
    EXPECT_EQ(queue->Post(notification), S_OK) << "can be posted again after its delivery";
}

// A notification that cannot be shared fails to go into the ring (or, for a coalescing client, to
// become the latest posted), as running out of memory there would.
class FailedPost : public NotificationQueueTest, public testing::WithParamInterface<int32_t> {};

// GetParam() is the registration flag, so both the plain path and the coalescing path are
// exercised.
TEST_P(FailedPost, LeavesTheNotificationFreeToBePostedAgainAndTheQueueAsItWas)
{
    Listen(u"NID_A", GetParam());
    const RCPtr<LNotification> earlier = LNotification::Create(u"NID_A");
    ASSERT_EQ(queue->Post(earlier), S_OK);
    RCPtr<LNotification> failing = LNotification::Create(u"NID_A");
    // Makes the next Post throw, standing in for an allocation failure inside the queue.
    failing->SetUnshareable(true);
    EXPECT_ANY_THROW(queue->Post(failing));
    EXPECT_FALSE(failing->IsPosted());
    // Only this test's RCPtr holds it, so the throwing Post released any reference it had taken.
    EXPECT_EQ(failing->GetRefCount(), 1) << "nothing keeps the notification that was not queued";

    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(log, Log{"c:NID_A"});
    // For the coalescing case this shows the failed post did not replace the earlier one as the
    // newest.
    EXPECT_EQ(client->lastNotification, earlier.Get()) << "the earlier one is still the latest posted";

    log.clear();
    failing->SetUnshareable(false);
    EXPECT_EQ(queue->Post(failing), S_OK);
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(log, Log{"c:NID_A"});
    EXPECT_EQ(client->lastNotification, failing.Get());
}

// Runs FailedPost twice: once with flags 0 and once with NotificationFlagCoalesce.
INSTANTIATE_TEST_SUITE_P(NotificationQueue, FailedPost, testing::Values(0, NotificationFlagCoalesce));

TEST_F(NotificationQueueTest, NotificationPostedDuringTheDrainWaitsForTheNext)
{
    Listen(u"NID_A");
    Listen(u"NID_B");
    // The NID_B post happens inside the drain, so it lands behind the drain's cut-off and waits
    // for the next drain.
    client->action = [this](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        if (n->GetID() == LNotification::InternID(u"NID_A"))
            queue->Post(u"NID_B", nullptr);
    };
    queue->Post(u"NID_A", nullptr);
    // true reports that NID_B was posted during this drain and is still waiting.
    EXPECT_TRUE(queue->ProcessNotifications(false));
    EXPECT_EQ(log, (Log{"c:NID_A"}));
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(log, (Log{"c:NID_A", "c:NID_B"}));
}

// A drain keeps the distributor's lock from one notification to the next; what a client changes
// while served must still reach the next notification of the same drain.
TEST_F(NotificationQueueTest, RegistrationsChangedByAClientApplyToTheRestOfTheDrain)
{
    RCPtr<RecordingClient> older(new RecordingClient("older", &log));
    RCPtr<RecordingClient> added(new RecordingClient("added", &log));
    older->Register(distributor, u"NID_A", 0);
    Listen(u"NID_A");
    // Trace: for notification 1, client (the newer registration) is served first, then older,
    // which adds "added" and removes client. Notifications 2 and 3 each go to added and then
    // older. This gives the six entries checked below, with registrations served newest first.
    older->action = [&](RecordingClient& self, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        // received counts deliveries to this client, so only its first delivery changes the
        // registrations.
        if (self.received == 1) {
            added->Register(distributor, u"NID_A", 0);
            client->Unregister(distributor, LNotification::InternID(u"NID_A"));
        }
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(queue->Post(u"NID_A", nullptr), S_OK);
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(log, (Log{"c:NID_A", "older", "added", "older", "added", "older"}));
    older->UnregisterAll();
    added->UnregisterAll();
}

TEST_F(NotificationQueueTest, CoalescingClientGetsOnlyTheNewestOfABurst)
{
    Listen(u"NID_STATUS");
    RCPtr<RecordingClient> statusBar(new RecordingClient("bar", &log));
    // This is the newer registration, so in each notification it delivers to, bar is served before
    // client.
    statusBar->Register(distributor, u"NID_STATUS", NotificationFlagCoalesce);
    std::vector<const LNotification*> posted;
    for (int i = 0; i < 3; ++i) {
        RCPtr<LNotification> notification = LNotification::Create(u"NID_STATUS");
        posted.push_back(notification.Get());
        queue->Post(notification);
    }
    queue->ProcessNotifications(false);
    // client gets all three; bar gets only the third, logged ahead of client's third entry because
    // bar registered later.
    EXPECT_EQ(log, (Log{"c:NID_STATUS", "c:NID_STATUS", "bar", "c:NID_STATUS"}));
    EXPECT_EQ(statusBar->lastNotification, posted[2]);

    log.clear();
    queue->Post(u"NID_STATUS", nullptr);
    queue->ProcessNotifications(false);
    // Coalescing is per burst: a single later post still reaches bar.
    EXPECT_EQ(log, (Log{"bar", "c:NID_STATUS"})) << "the next burst is served again";
    statusBar->UnregisterAll();
}

TEST_F(NotificationQueueTest, DrainStartedFromADeliveryDeliversNothingButStillSendsIdle)
{
    Listen(u"NID_A");
    Listen(u"NID_B");
    Listen(u"NID_IDLE");
    bool inner = false;
    // The nested drain runs while the outer one still holds NID_B, so it delivers nothing but
    // still sends NID_IDLE.
    client->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        if (n->GetID() == LNotification::InternID(u"NID_A"))
            inner = queue->ProcessNotifications(true);
    };
    queue->Post(u"NID_A", nullptr);
    queue->Post(u"NID_B", nullptr);
    // Order: A (outer), IDLE (inner), B (outer), IDLE (outer). The outer call returns false
    // because nothing was posted while it ran.
    EXPECT_FALSE(queue->ProcessNotifications(true));
    EXPECT_TRUE(inner) << "B was still queued";
    EXPECT_EQ(log, (Log{"c:NID_A", "c:NID_IDLE", "c:NID_B", "c:NID_IDLE"}));
}

TEST_F(NotificationQueueTest, ClientExceptionLeavesTheQueueDrainable)
{
    Listen(u"NID_A");
    Listen(u"NID_B");
    client->action = [](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        if (n->GetID() == LNotification::InternID(u"NID_A"))
            throw std::runtime_error("client failure");
    };
    RCPtr<LNotification> failing = LNotification::Create(u"NID_A");
    queue->Post(failing);
    queue->Post(u"NID_B", nullptr);
    // The client's exception propagates out of the drain, but the notification being delivered is
    // already released from the queue.
    EXPECT_THROW(queue->ProcessNotifications(false), std::runtime_error);
    EXPECT_FALSE(failing->IsPosted());

    // NID_B, untouched by the exception, stays queued and goes out on this drain; NID_A is not
    // delivered again.
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(log, (Log{"c:NID_A", "c:NID_B"}));
    client->action = nullptr;
    // The action is cleared first so the re-posted notification would not throw on a later drain.
    EXPECT_EQ(queue->Post(failing), S_OK);
}

TEST_F(NotificationQueueTest, ThreeHundredPostsAllQueue)
{
    Listen(u"NID_COUNTED");
    int next = 0;
    bool inOrder = true;
    client->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        // The reference dynamic_cast throws std::bad_cast if the payload is of another type. Each
        // payload carries its post index, so the check fails on the first delivery out of order.
        inOrder = inOrder && dynamic_cast<const test::TrackedPayload&>(*n->GetPayload()).value == next;
        ++next;
    };
    // 300 separate posts, each carrying its index as payload; every one must be accepted.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(queue->Post(u"NID_COUNTED", RCPtr<LRefCountedObject>(new test::TrackedPayload(nullptr, i))), S_OK);
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(next, 300);
    EXPECT_TRUE(inOrder);
}

TEST_F(NotificationQueueTest, ClearDropsQueuedNotificationsUndelivered)
{
    Listen(u"NID_A");
    RCPtr<LNotification> notification = LNotification::Create(u"NID_A");
    queue->Post(notification);
    queue->Post(u"NID_A", nullptr);
    // Clear removes both entries without delivering them and frees the named notification for
    // re-posting.
    EXPECT_FALSE(queue->Clear());
    EXPECT_FALSE(notification->IsPosted());
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationQueueTest, ShutdownEmptiesTheQueueAndRefusesPostsAndBinding)
{
    Listen(u"NID_A");
    Listen(u"NID_IDLE");
    RCPtr<LNotification> notification = LNotification::Create(u"NID_A");
    queue->Post(notification);
    // Read first because the fixture and test support hold their own references; only the queue's
    // share should go.
    const int32_t distributorRefs = distributor->GetRefCount();
    queue->Shutdown();
    EXPECT_FALSE(notification->IsPosted());
    // The queue gave up exactly one reference to the distributor.
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs - 1) << "the queue let go of its distributor";
    EXPECT_EQ(queue->GetCyclicCount(), 0) << "the posting receiver's back reference is gone";
    EXPECT_FALSE(queue->GetPostingReceiver());

    // A shut-down queue sends no idle notification either, and reports nothing waiting.
    EXPECT_FALSE(queue->ProcessNotifications(true));
    EXPECT_TRUE(log.empty()) << "nothing delivered, no idle";
    EXPECT_EQ(queue->Post(u"NID_A", nullptr), E_FAIL);
    // Shutdown is final: the queue cannot be bound again, even to the same distributor.
    EXPECT_EQ(queue->SetDistributor(distributor), E_FAIL);
}

TEST(NotificationQueueBinding, SetDistributorBindsOnce)
{
    RCPtr<LNotificationQueue> queue(new LNotificationQueue());
    RCPtr<LNotificationDistributor> distributor = test::MakeDistributor();
    // Binding null succeeds but leaves the queue unbound, so the real bind below is still allowed.
    EXPECT_EQ(queue->SetDistributor(nullptr), S_OK);
    EXPECT_EQ(queue->Post(u"NID_A", nullptr), E_FAIL) << "a null distributor binds nothing";
    EXPECT_EQ(queue->SetDistributor(distributor), S_OK);
    // Only the first real distributor sticks; a later one is refused and the first stays bound.
    EXPECT_EQ(queue->SetDistributor(test::MakeDistributor()), E_FAIL);
    EXPECT_EQ(queue->Post(u"NID_A", nullptr), S_OK);
}

TEST_F(NotificationQueueTest, PostingReceiverRepostsACopyForTheNextDrain)
{
    Listen(u"NID_COMMAND");
    RCPtr<LNotificationReceiver> receiver = queue->GetPostingReceiver();
    ASSERT_TRUE(receiver);
    const RCPtr<LRefCountedObject> payload(new test::TrackedPayload(nullptr, 5));
    RCPtr<LNotification> original = LNotification::Create(u"NID_COMMAND", payload);
    // Receive copies the notification into the queue instead of delivering it now. The original
    // stays free, and nothing is logged until the next drain.
    receiver->Receive(nullptr, original);
    EXPECT_FALSE(original->IsPosted()) << "a new notification is queued, not the one received";
    EXPECT_TRUE(log.empty());
    // The posting receiver has no registration, so unregistering it fails.
    EXPECT_EQ(receiver->Unregister(distributor, original->GetID()), E_FAIL);

    const LRefCountedObject* delivered = nullptr;
    client->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        delivered = n->GetPayload().Get();
        // The queued copy is a new object but carries the same payload.
        EXPECT_NE(n.Get(), original.Get());
    };
    queue->ProcessNotifications(false);
    EXPECT_EQ(log, (Log{"c:NID_COMMAND"}));
    EXPECT_EQ(delivered, payload.Get());
}

// Counts its destruction; shows when a queue really goes.
class TrackedQueue : public LNotificationQueue {
public:
    // m_destroyed must outlive the queue; the tests point it at a local counter.
    explicit TrackedQueue(int* destroyed) : m_destroyed(destroyed) {}
    ~TrackedQueue() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(NotificationQueueLifetime, QueueHeldOnlyByItsPostingReceiverGoes)
{
    int destroyed = 0;
    RCPtr<LNotificationDistributor> distributor = test::MakeDistributor();
    RCPtr<LNotificationQueue> queue(new TrackedQueue(&destroyed));
    queue->SetDistributor(distributor);
    RCPtr<LNotification> notification = LNotification::Create(u"NID_A");
    queue->Post(notification);
    // Releasing the last outside reference destroys the queue even though its posting receiver
    // still exists.
    queue.Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(notification->IsPosted());
    // Destruction freed the queued notification and let go of the distributor; only this test's
    // reference remains.
    EXPECT_EQ(distributor->GetRefCount(), 1);
}

TEST(NotificationQueueLifetime, QueueReleasedByAClientDuringItsDrainGoesAfterTheDrain)
{
    int destroyed = 0;
    Log log;
    RCPtr<LNotificationDistributor> distributor = test::MakeDistributor();
    RCPtr<LNotificationQueue> queue(new TrackedQueue(&destroyed));
    ASSERT_EQ(queue->SetDistributor(distributor), S_OK);
    RCPtr<RecordingClient> client(new RecordingClient("c", &log));
    client->withId = true;
    for (const char16_t* name : {u"NID_A", u"NID_B", u"NID_IDLE"})
        client->Register(distributor, name, 0);
    client->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        // Releases the test's only reference during a delivery; the check that follows shows the
        // drain keeps the queue alive.
        queue.Release();
        EXPECT_EQ(destroyed, 0) << "the drain holds the queue";
    };
    ASSERT_EQ(queue->Post(u"NID_A", nullptr), S_OK);
    ASSERT_EQ(queue->Post(u"NID_B", nullptr), S_OK);
    // A raw pointer is kept because the handler releases the RCPtr in the middle of this call.
    LNotificationQueue* const draining = queue.Get();
    EXPECT_FALSE(draining->ProcessNotifications(true));
    // The queue goes once the drain ends, after NID_B and the idle notification have been
    // delivered.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(log, (Log{"c:NID_A", "c:NID_B", "c:NID_IDLE"}));
    client->UnregisterAll();
    // Neither the destroyed queue nor the unregistered client still holds the distributor.
    EXPECT_EQ(distributor->GetRefCount(), 1);
}

TEST(NotificationQueueLifetime, HeldPostingReceiverOutlivesTheQueueHarmlessly)
{
    int destroyed = 0;
    RCPtr<LNotificationQueue> queue(new TrackedQueue(&destroyed));
    queue->SetDistributor(test::MakeDistributor());
    RCPtr<LNotificationReceiver> receiver = queue->GetPostingReceiver();
    queue.Release();
    EXPECT_EQ(destroyed, 1);
    // The queue is gone, so this Receive must do nothing; the test passes by not crashing.
    receiver->Receive(nullptr, LNotification::Create(u"NID_A"));
}

// Registers a client with the manager's centres and logs "<centre>:<id>".
class NotificationCenterTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Clients registered with the shared manager's centres would otherwise stay registered for
        // later tests.
        for (RCPtr<RecordingClient>& client : clients)
            client->UnregisterAll();
    }

    RCPtr<RecordingClient> ListenAt(const RCPtr<LNotificationCenter>& center, const std::string& name,
                                    const char16_t* id)
    {
        // Each call makes a new client, so the same log name can appear on several registrations.
        clients.emplace_back(new RecordingClient(name, &log));
        clients.back()->withId = true;
        clients.back()->Register(center, id, 0);
        return clients.back();
    }

    // The process-wide singleton, shared with every other centre test.
    RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::GetInstance();
    std::vector<RCPtr<RecordingClient>> clients;
    Log log;
};

TEST_F(NotificationCenterTest, CentresAreFoundByExactName)
{
    // Compares contents; the constant and the literal need not share storage.
    EXPECT_EQ(std::u16string(LNotificationCenterManager::DefaultCenterName), u"application");
    RCPtr<LNotificationCenter> application = manager->GetCenter(LNotificationCenterManager::DefaultCenterName);
    ASSERT_TRUE(application);
    EXPECT_EQ(application->GetName(), u"application");
    // GetCenter creates on first use and returns the same centre afterwards; FindCenter only looks
    // up an existing one.
    EXPECT_EQ(manager->GetCenter(u"application"), application);
    EXPECT_EQ(manager->FindCenter(u"application"), application);
    EXPECT_EQ(LNotificationCenterManager::GetInstance(), manager);

    // Names are case-sensitive: "Application" gets a centre separate from "application".
    RCPtr<LNotificationCenter> other = manager->GetCenter(u"Application");
    ASSERT_TRUE(other);
    EXPECT_NE(other, application);
    // An empty name gets no centre from either call.
    EXPECT_FALSE(manager->GetCenter(u""));
    EXPECT_FALSE(manager->FindCenter(u""));
    EXPECT_FALSE(manager->FindCenter(u"never made"));
}

TEST_F(NotificationCenterTest, CentreDeliversWhatIsPostedToIt)
{
    RCPtr<LNotificationCenter> center = manager->GetCenter(u"delivering");
    ListenAt(center, "client", u"NID_PARAM_MODULE_STATE_CHANGE");
    ListenAt(center, "client", u"NID_IDLE");
    EXPECT_EQ(center->Post(u"NID_PARAM_MODULE_STATE_CHANGE", nullptr), S_OK);
    EXPECT_FALSE(center->ProcessNotifications(true));
    EXPECT_EQ(log, (Log{"client:NID_PARAM_MODULE_STATE_CHANGE", "client:NID_IDLE"}));
    // A centre acts as its own distributor, so clients see the centre as the sender.
    EXPECT_EQ(clients[0]->lastSender, static_cast<const LNotificationDistributor*>(center.Get()));
}

TEST_F(NotificationCenterTest, ManagerDrainsTheNewestCentreFirst)
{
    RCPtr<LNotificationCenter> older = manager->GetCenter(u"drain older");
    RCPtr<LNotificationCenter> newer = manager->GetCenter(u"drain newer");
    ListenAt(older, "older", u"NID_A");
    ListenAt(newer, "newer", u"NID_A");
    ListenAt(older, "older", u"NID_IDLE");
    ListenAt(newer, "newer", u"NID_IDLE");
    // Each delivery of NID_B posts another NID_B, so newer always has something waiting after its
    // drain.
    RCPtr<RecordingClient> reposter = ListenAt(newer, "reposter", u"NID_B");
    reposter->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        newer->Post(u"NID_B", nullptr);
    };
    older->Post(u"NID_A", nullptr);
    newer->Post(u"NID_A", nullptr);
    newer->Post(u"NID_B", nullptr);

    // The newer centre is drained fully, idle included, before the older one starts. The reposted
    // NID_B waits in newer, which makes the manager report true.
    EXPECT_TRUE(manager->ProcessNotifications(true)) << "the newer centre got a post while it drained";
    // Other tests' centres may drain as well; only these two log.
    EXPECT_EQ(log, (Log{"newer:NID_A", "reposter:NID_B", "newer:NID_IDLE", "older:NID_A", "older:NID_IDLE"}));
    reposter->action = nullptr;
    // With the reposting stopped, this drain delivers the waiting NID_B and leaves nothing queued.
    EXPECT_FALSE(manager->ProcessNotifications(false));
}

TEST_F(NotificationCenterTest, CentreReleasedWithClientsUnregistersThemAndGoes)
{
    RCPtr<LNotificationCenter> center = LNotificationCenter::Create(u"standalone");
    // A fresh centre has two cyclic references. Releasing the last outside reference still
    // destroys it.
    EXPECT_EQ(center->GetCyclicCount(), 2) << "its queue's distributor and its posting receiver";
    RCPtr<RecordingClient> client = ListenAt(center, "client", u"NID_A");
    center->Post(u"NID_A", nullptr);
    RCPtr<LNotification> queued = LNotification::Create(u"NID_A");
    center->Post(queued);
    // Destroying the centre drops both queued notifications undelivered and unregisters the
    // client.
    center.Release();
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_EQ(client->GetCyclicCount(), 0);
    EXPECT_FALSE(queued->IsPosted());
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationCenterTest, CentreShutDownDirectlyKeepsItsClientsWhileHeldAndGoesWithThem)
{
    RCPtr<LNotificationCenter> center = LNotificationCenter::Create(u"shut down");
    // Shutdown removes the self-reference, leaving this test's reference as the only one.
    center->Shutdown();
    EXPECT_EQ(center->GetCyclicCount(), 0) << "its self-reference went with the shutdown";
    EXPECT_EQ(center->GetRefCount(), 1);
    // A second shutdown must not uncount the self-reference again.
    center->Shutdown();
    EXPECT_EQ(center->GetCyclicCount(), 0) << "uncounted once only";
    // Registration still works after shutdown while the centre is held.
    RCPtr<RecordingClient> client = ListenAt(center, "client", u"NID_A");
    EXPECT_EQ(client->GetRegistrationCount(), 1) << "a centre still held keeps its clients";
    center.Release();
    EXPECT_EQ(client->GetRegistrationCount(), 0) << "the centre went and unregistered its client";
}

TEST_F(NotificationCenterTest, ReleasedManagerLetsItsCentresGo)
{
    RCPtr<LNotificationCenter> before = manager->GetCenter(u"application");
    RCPtr<RecordingClient> client = ListenAt(before, "client", u"NID_A");
    // Both of the test's references go first, because a centre still held keeps its clients; only
    // then can ReleaseInstance destroy it.
    manager.Release();
    before.Release();
    LNotificationCenterManager::ReleaseInstance();
    EXPECT_EQ(client->GetRegistrationCount(), 0) << "the centre went and unregistered its clients";

    RCPtr<LNotificationCenterManager> fresh = LNotificationCenterManager::GetInstance();
    // The new manager starts with no centres; GetCenter makes a new "application".
    EXPECT_FALSE(fresh->FindCenter(u"application"));
    EXPECT_TRUE(fresh->GetCenter(u"application"));
}

TEST_F(NotificationQueueTest, ClearByAClientTakesWhatTheRunningDrainHasNotDelivered)
{
    Listen(u"NID_A");
    Listen(u"NID_B");
    // Clear runs inside the drain, during NID_A's delivery.
    client->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        if (n->GetID() == LNotification::InternID(u"NID_A"))
            queue->Clear();
    };
    const RCPtr<LNotification> b = LNotification::Create(u"NID_B");
    queue->Post(u"NID_A", nullptr);
    queue->Post(b);
    // The clear took b before the drain reached it, so only NID_A is logged and nothing remains
    // queued.
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(log, (Log{"c:NID_A"}));
    EXPECT_FALSE(b->IsPosted()) << "the cleared notification may be posted again";
    EXPECT_EQ(queue->Post(b), S_OK);
}

// What a drain has taken but not yet delivered still counts as queued; what it delivers, or what a
// clear takes, no longer does. Asked from another thread too, while the drain runs.
TEST_F(NotificationQueueTest, ANameCountsAsQueuedUntilItsDeliveryBeginsOrAClearTakesIt)
{
    for (const char16_t* name : {u"NID_A", u"NID_B"})
        Listen(name);
    // Asks IsQueued from a second thread while the drain may be running on this one, and checks it
    // matches the answer on this thread.
    const auto queued = [this](const char16_t* name) {
        bool answer = false;
        std::thread asker([&] { answer = queue->IsQueued(name); });
        asker.join();
        EXPECT_EQ(answer, queue->IsQueued(name)) << "another thread sees the same";
        return answer;
    };
    // Null and empty names are never queued.
    EXPECT_FALSE(queued(nullptr));
    EXPECT_FALSE(queued(u""));
    EXPECT_FALSE(queued(u"NID_A"));
    ASSERT_EQ(queue->Post(u"NID_A", nullptr), S_OK);
    ASSERT_EQ(queue->Post(u"NID_B", nullptr), S_OK);
    EXPECT_TRUE(queued(u"NID_A"));
    EXPECT_TRUE(queued(u"NID_B"));
    // A value returned by InternID can be passed as the name.
    EXPECT_TRUE(queued(LNotification::InternID(u"NID_B"))) << "an id is a name too";
    EXPECT_FALSE(queued(u"NID_C"));

    struct Seen {
        bool a = false, b = false, c = false;
    };
    std::vector<Seen> seen;
    bool clear = false;
    // Records, at each delivery, which of the three names count as queued. NID_A's handler also
    // posts NID_C, and in the second pass clears the queue.
    client->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        if (n->GetID() == LNotification::InternID(u"NID_A")) {
            (void)queue->Post(u"NID_C", nullptr);
            if (clear)
                (void)queue->Clear();
        }
        seen.push_back({queued(u"NID_A"), queued(u"NID_B"), queued(u"NID_C")});
    };
    // true because NID_C was posted during the drain.
    EXPECT_TRUE(queue->ProcessNotifications(false));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].a) << "being delivered";
    // seen[0] is taken during NID_A's delivery; seen[1] is taken during NID_B's, when B is no
    // longer queued because its delivery has begun.
    EXPECT_TRUE(seen[0].b) << "taken by the drain, not yet delivered";
    EXPECT_TRUE(seen[0].c) << "posted for the next drain";
    EXPECT_FALSE(seen[1].b);
    EXPECT_FALSE(queued(u"NID_A"));
    EXPECT_FALSE(queued(u"NID_B"));
    EXPECT_TRUE(queued(u"NID_C"));
    queue->Clear();
    EXPECT_FALSE(queued(u"NID_C"));

    // A clear during the drain takes the entries it has not delivered.
    seen.clear();
    // In this pass, NID_A's handler posts NID_C and then clears, taking both B and C.
    clear = true;
    ASSERT_EQ(queue->Post(u"NID_A", nullptr), S_OK);
    ASSERT_EQ(queue->Post(u"NID_B", nullptr), S_OK);
    // false: the clear also took the NID_C posted during this drain, so nothing waits.
    EXPECT_FALSE(queue->ProcessNotifications(false));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].b);
    EXPECT_FALSE(seen[0].c);
}

// A client that empties or shuts down the queue and then throws: what the clear took stays taken.
struct ClearThenThrowCase {
    // Also used as the test-name suffix by the generator passed to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    bool shutdown;
};

class ClearThenThrow : public NotificationQueueTest, public testing::WithParamInterface<ClearThenThrowCase> {};

TEST_P(ClearThenThrow, LeavesTheClearedNotificationsFreeAndTheQueueCountedEmpty)
{
    Listen(u"NID_A");
    Listen(u"NID_B");
    // Selects whether the handler calls Shutdown or Clear before it throws.
    const bool shutdown = GetParam().shutdown;
    client->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        if (n->GetID() != LNotification::InternID(u"NID_A"))
            return;
        if (shutdown)
            queue->Shutdown();
        else
            queue->Clear();
        throw std::runtime_error("client failure");
    };
    // Process-wide count of queues holding notifications, so the test compares against the value
    // before it posts.
    const uint32_t queuedBefore = LNotificationQueue::GetPendingQueueCount();
    const RCPtr<LNotification> b = LNotification::Create(u"NID_B");
    queue->Post(u"NID_A", nullptr);
    queue->Post(b);
    EXPECT_THROW(queue->ProcessNotifications(false), std::runtime_error);
    EXPECT_FALSE(b->IsPosted()) << "the clear took it from the queue";
    // The thrown exception must not leave this queue counted as pending.
    EXPECT_EQ(LNotificationQueue::GetPendingQueueCount(), queuedBefore);
    client->action = nullptr;
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(log, (Log{"c:NID_A"})) << "the cleared notification is never delivered";
    // A cleared notification can be posted again, but a shut-down queue refuses every post.
    EXPECT_EQ(queue->Post(b), shutdown ? E_FAIL : S_OK);
}

INSTANTIATE_TEST_SUITE_P(NotificationQueue, ClearThenThrow,
                         testing::Values(ClearThenThrowCase{"Clear", false}, ClearThenThrowCase{"Shutdown", true}),
                         [](const testing::TestParamInfo<ClearThenThrowCase>& info) { return info.param.name; });

// CountWake is installed as a plain function hook, so the count it keeps is a global.
int g_wakes = 0;
void CountWake()
{
    ++g_wakes;
}

TEST_F(NotificationQueueTest, PostsWakeTheLoopAndCountWhileQueued)
{
    Listen(u"NID_A");
    g_wakes = 0;
    // SetWakeHook returns the previous hook, which is kept so it can be put back at the end.
    const LNotificationQueue::WakeHook installed = LNotificationQueue::SetWakeHook(&CountWake);
    const uint32_t queuedBefore = LNotificationQueue::GetPendingQueueCount();
    const RCPtr<LNotification> a = LNotification::Create(u"NID_A");
    EXPECT_EQ(queue->Post(a), S_OK);
    // The duplicate post is refused and does not wake, so two accepted posts give two wakes.
    EXPECT_EQ(queue->Post(a), E_INVALIDARG);
    EXPECT_EQ(queue->Post(u"NID_B", nullptr), S_OK);
    EXPECT_EQ(g_wakes, 2) << "only posts that queue wake";
    // The count is per queue, not per notification: two entries in one queue add one.
    EXPECT_EQ(LNotificationQueue::GetPendingQueueCount(), queuedBefore + 1) << "one queue holds both";
    EXPECT_TRUE(LNotificationQueue::NeedsIdleTicks()) << "queued notifications keep the tick";
    queue->ProcessNotifications(false);
    // Both draining and clearing remove the queue from the pending count.
    EXPECT_EQ(LNotificationQueue::GetPendingQueueCount(), queuedBefore);
    queue->Post(u"NID_B", nullptr);
    queue->Clear();
    EXPECT_EQ(LNotificationQueue::GetPendingQueueCount(), queuedBefore);
    // Removing the hook returns the one installed above; later posts then call nothing.
    EXPECT_EQ(LNotificationQueue::SetWakeHook(nullptr), &CountWake);
    queue->Post(u"NID_B", nullptr);
    EXPECT_EQ(g_wakes, 3) << "no hook, no wake";
    // The hook is process-wide: whatever another test installed stays.
    LNotificationQueue::SetWakeHook(installed);
}

TEST_F(NotificationQueueTest, IdleClientsAreCountedWhileRegistered)
{
    const uint32_t before = LNotificationDistributor::GetIdleClientCount();
    Listen(u"NID_IDLE");
    Listen(u"NID_IDLE");
    // Registering the same client for the same name again only changes its flags, so it is still
    // counted once.
    EXPECT_EQ(LNotificationDistributor::GetIdleClientCount(), before + 1) << "a second registration only sets flags";
    EXPECT_TRUE(LNotificationQueue::NeedsIdleTicks());
    // Unregistering the single registration removes the client from the idle count.
    client->Unregister(distributor, LNotification::InternID(u"NID_IDLE"));
    EXPECT_EQ(LNotificationDistributor::GetIdleClientCount(), before);
    Listen(u"NID_IDLE");
    client->UnregisterAll();
    EXPECT_EQ(LNotificationDistributor::GetIdleClientCount(), before);
}

TEST_F(NotificationQueueTest, TheLoopSleepsUntilTheEarliestDueTimeOnlyWhileEveryIdleClientGaveOne)
{
    // What each client says as it takes "NID_IDLE"; Silent says nothing, as a client needing every
    // tick does.
    constexpr int32_t Silent = -2;
    // Each case gives the clock value, what each client reports at idle time (a delay in ms, -1,
    // or Silent), and the expected NeedsIdleTicks and GetIdleDueMs results. For example, 300 and
    // 100 give 100; -1 and 250 give 250; both -1 give -1.
    const struct {
        const char* name;
        uint32_t now;
        int32_t first;
        int32_t second;
        bool ticking;
        int32_t due;
    } cases[] = {
        {"the earlier of two", 1000, 300, 100, false, 100},
        {"one needs nothing but an event", 1000, -1, 250, false, 250},
        {"neither needs a time", 1000, -1, -1, false, -1},
        {"one says nothing", 1000, Silent, 100, true, 100},
        {"across the clock's wrap", 0xFFFFFFF0u, 50, 5, false, 5},
    };
    // Idle registrations are counted process-wide, so leftovers would make the "ticking" results
    // meaningless.
    ASSERT_EQ(0u, LNotificationDistributor::GetIdleClientCount()) << "registrations left by other tests";
    RCPtr<RecordingClient> other{new RecordingClient("o", &log)};
    // Read by the handlers when NID_IDLE arrives; each case rewrites them before its round.
    int32_t said[2] = {};
    uint32_t now = 0;
    // said and now are captured by reference so every case's values reach handlers installed only
    // once; index is captured by value.
    const auto say = [&](int32_t index) {
        return [&said, &now, index](RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                    const RCPtr<LNotification>& n) {
            if (n->GetID() == LNotification::InternID(u"NID_IDLE") && said[index] != Silent)
                LNotificationQueue::NoteIdleDue(said[index], now);
        };
    };
    client->action = say(0);
    other->action = say(1);
    Listen(u"NID_IDLE");
    ASSERT_NE(other->Register(distributor, u"NID_IDLE", 0), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        now = c.now;
        said[0] = c.first;
        said[1] = c.second;
        // One idle round: the counts are reset, the drain sends NID_IDLE to both clients, and the
        // round is closed before the results are read.
        LNotificationQueue::BeginIdleRound();
        queue->ProcessNotifications(true);
        LNotificationQueue::EndIdleRound();
        EXPECT_EQ(c.ticking, LNotificationQueue::NeedsIdleTicks());
        // In the wrap case, now is 0xFFFFFFF0, so 0xFFFFFFF0 + 5 + 20 wraps to 9. The due time
        // must still be measured across the wrap.
        EXPECT_EQ(c.due, LNotificationQueue::GetIdleDueMs(now));
        if (c.due > 0) {
            // 10 ms past the due time gives 0. The next query gives -1 because the due time was
            // used up by the previous call.
            EXPECT_EQ(0, LNotificationQueue::GetIdleDueMs(now + uint32_t(c.due) + 10)) << "a passed time is due at once";
            EXPECT_EQ(-1, LNotificationQueue::GetIdleDueMs(now + uint32_t(c.due) + 20))
                << "and only once, until a round says a new time";
            // A time said later in the same round, by a pass nested in it.
            LNotificationQueue::NoteIdleDue(40, now + uint32_t(c.due) + 20);
            // A later NoteIdleDue in the same round sets a new due time, measured from the now it
            // was given.
            EXPECT_EQ(40, LNotificationQueue::GetIdleDueMs(now + uint32_t(c.due) + 20));
        }
    }
    // A client registered after the round has said nothing yet.
    RCPtr<RecordingClient> late{new RecordingClient("l", &log)};
    // The new registration has not reported in any round, so the loop must keep ticking until it
    // does.
    ASSERT_NE(late->Register(distributor, u"NID_IDLE", 0), nullptr);
    EXPECT_TRUE(LNotificationQueue::NeedsIdleTicks());
    late->UnregisterAll();

    // Both clients report 100, so any ticking below comes from how the rounds were counted.
    said[0] = said[1] = 100;
    // A round run inside another (a modal loop's, from a handler) mixes the counts of both.
    LNotificationQueue::BeginIdleRound();
    // The nested Begin/End pair mixes its counts with the outer round, so the result afterwards
    // still asks for ticks.
    LNotificationQueue::BeginIdleRound();
    queue->ProcessNotifications(true);
    LNotificationQueue::EndIdleRound();
    queue->ProcessNotifications(true);
    LNotificationQueue::EndIdleRound();
    EXPECT_TRUE(LNotificationQueue::NeedsIdleTicks()) << "after nested rounds";
    LNotificationQueue::BeginIdleRound();
    queue->ProcessNotifications(true);
    LNotificationQueue::EndIdleRound();
    // A round of its own in which both clients report gives a settled state with no ticking.
    EXPECT_FALSE(LNotificationQueue::NeedsIdleTicks()) << "after a round of its own";

    // One client goes and another comes during a round: as many clients as said when, but not the same.
    RCPtr<RecordingClient> swapped{new RecordingClient("s", &log)};
    LNotificationQueue::BeginIdleRound();
    queue->ProcessNotifications(true);
    // other has already reported this round. swapped then registers without reporting, so the
    // count matches but swapped has not yet given a time.
    other->UnregisterAll();
    ASSERT_NE(swapped->Register(distributor, u"NID_IDLE", 0), nullptr);
    LNotificationQueue::EndIdleRound();
    // Ticking is kept because swapped has not reported yet.
    EXPECT_TRUE(LNotificationQueue::NeedsIdleTicks()) << "the client that came has said nothing";
    swapped->UnregisterAll();
}

} // namespace
} // namespace VQ
