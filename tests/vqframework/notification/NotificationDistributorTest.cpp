/*
 * Tests LNotificationDistributor and LNotificationClient as a pair. The tests cover the result
 * codes of registering, unregistering and sending, and the rule that delivery goes newest
 * registration first and only to clients of the sent id. They check that coalescing clients are
 * skipped by Send, and that each registration adds references and cyclic references on both sides.
 * They test lifetimes: a client held only by its registrations goes when released, while a
 * distributor with clients lives on until the last one unregisters. They also cover how a delivery
 * walk copes when a client's Receive unregisters, registers, sends again or throws.
 * RecordingClient appends its name to the fixture's `log` on each delivery and then runs its
 * optional `action`, so the tests compare `log` with the expected order.
 */
#include "NotificationTestSupport.h"

#include "vqframework/notification/NotificationClient.h"
#include "vqframework/notification/NotificationDistributor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace VQ {
namespace {

using test::RecordingClient;
using Log = std::vector<std::string>;

class NotificationDistributorTest : public testing::Test {
protected:
    // Every client writes to the fixture's shared log; a test passes `destroyed` to see the client
    // go.
    RCPtr<RecordingClient> MakeClient(const std::string& name, int* destroyed = nullptr)
    {
        return RCPtr<RecordingClient>(new RecordingClient(name, &log, destroyed));
    }

    // Registers clients named by the letters, in order, for the id.
    std::map<char, RCPtr<RecordingClient>> RegisterInOrder(const std::string& names, const char16_t* id,
                                                           int32_t flags = 0)
    {
        // The map is keyed by letter, but the clients register in the order the string gives, and
        // that order decides delivery because newer registrations are served first.
        std::map<char, RCPtr<RecordingClient>> clients;
        for (char name : names) {
            clients[name] = MakeClient(std::string(1, name));
            // Register returns the interned id, or nullptr when it refuses.
            EXPECT_NE(clients[name]->Register(distributor, id, flags), nullptr);
        }
        return clients;
    }

    // Drops every registration of each client with any distributor, which releases the references
    // those registrations hold.
    static void UnregisterAll(std::map<char, RCPtr<RecordingClient>>& clients)
    {
        for (auto& [name, client] : clients)
            client->UnregisterAll();
    }

    Log log;
    RCPtr<LNotificationDistributor> distributor = test::MakeDistributor();
};

TEST_F(NotificationDistributorTest, SendResultTellsWhetherAnyoneIsRegistered)
{
    // A null notification is an argument error, while an id with no pool only answers S_FALSE.
    EXPECT_EQ(distributor->Send(nullptr), E_INVALIDARG);
    EXPECT_EQ(distributor->Send(LNotification::Create(u"NID_X")), S_FALSE) << "no pool";

    RCPtr<RecordingClient> client = MakeClient("client");
    client->Register(distributor, u"NID_X", 0);
    EXPECT_EQ(distributor->Send(LNotification::Create(u"NID_X")), S_OK);
    EXPECT_EQ(client->lastSender, distributor.Get());

    // The pool stays after the only client leaves, so S_FALSE then means a pool without clients;
    // `received` stays 1.
    client->Unregister(distributor, LNotification::InternID(u"NID_X"));
    EXPECT_EQ(distributor->Send(LNotification::Create(u"NID_X")), S_FALSE) << "pool without clients";
    EXPECT_EQ(client->received, 1);
}

// A, B and C register in that order and are served C, B, A; `other` on NID_Y gets nothing.
TEST_F(NotificationDistributorTest, DeliversNewestRegistrationFirstAndOnlyForTheId)
{
    auto clients = RegisterInOrder("ABC", u"NID_X");
    RCPtr<RecordingClient> other = MakeClient("other");
    other->Register(distributor, u"NID_Y", 0);

    distributor->Send(LNotification::Create(u"NID_X"));
    EXPECT_EQ(log, (Log{"C", "B", "A"}));
    UnregisterAll(clients);
    other->UnregisterAll();
}

// Send serves only plain clients, so only B is logged, and Send still returns S_OK because B was
// served.
TEST_F(NotificationDistributorTest, CoalescingClientGetsNothingThatWasNotPosted)
{
    auto clients = RegisterInOrder("A", u"NID_X", NotificationFlagCoalesce);
    auto plain = RegisterInOrder("B", u"NID_X");
    EXPECT_EQ(distributor->Send(LNotification::Create(u"NID_X")), S_OK);
    EXPECT_EQ(log, (Log{"B"}));
    UnregisterAll(clients);
    UnregisterAll(plain);
}

// A second Register for the same id returns the same interned id and keeps one registration. Only
// the flags change, on the client and also in the pool's flags.
TEST_F(NotificationDistributorTest, RegisteringAgainOnlyChangesTheFlags)
{
    RCPtr<RecordingClient> client = MakeClient("client");
    const char16_t* id = LNotification::InternID(u"NID_X");
    EXPECT_EQ(client->Register(distributor, u"NID_X", 0), id);
    EXPECT_EQ(client->Register(distributor, u"NID_X", NotificationFlagCoalesce), id);
    EXPECT_EQ(client->GetRegistrationCount(), 1);

    int32_t flags = -1;
    EXPECT_EQ(distributor->GetClientFlags(client.Get(), u"NID_X", flags), S_OK);
    EXPECT_EQ(flags, NotificationFlagCoalesce);
    ASSERT_TRUE(distributor->FindClientPool(id));
    EXPECT_EQ(distributor->FindClientPool(id)->GetClientCount(), 1u);
    EXPECT_EQ(distributor->FindClientPool(id)->GetFlags(), NotificationFlagCoalesce);
    client->UnregisterAll();
}

// A null distributor, an empty id and a null id are each refused with nullptr, and nothing is
// recorded on either side.
TEST_F(NotificationDistributorTest, RegisterRefusesWhatHasNoDistributorOrId)
{
    RCPtr<RecordingClient> client = MakeClient("client");
    EXPECT_EQ(client->Register(nullptr, u"NID_X", 0), nullptr);
    EXPECT_EQ(client->Register(distributor, u"", 0), nullptr);
    EXPECT_EQ(client->Register(distributor, nullptr, 0), nullptr);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_FALSE(distributor->HasClient(client.Get()));
}

TEST_F(NotificationDistributorTest, UnregisterResults)
{
    RCPtr<RecordingClient> client = MakeClient("client");
    const char16_t* x = LNotification::InternID(u"NID_X");
    const char16_t* y = LNotification::InternID(u"NID_Y");
    // A client without registrations answers 1 before it looks at its arguments.
    EXPECT_EQ(client->Unregister(nullptr, nullptr), S_FALSE);
    EXPECT_EQ(client->Unregister(distributor, x), S_FALSE);

    client->Register(distributor, x, 0);
    RCPtr<LNotificationDistributor> elsewhere = test::MakeDistributor();
    const struct {
        const char* what;
        RCPtr<LNotificationDistributor> distributor;
        const char16_t* id;
        VQRESULT result;
    } cases[] = {
        {"null distributor", nullptr, x, E_INVALIDARG},
        {"null id", distributor, nullptr, E_INVALIDARG},
        {"other id", distributor, y, S_FALSE},
        {"other distributor", elsewhere, x, S_FALSE},
        {"the registration", distributor, x, S_OK},
        {"the registration again", distributor, x, S_FALSE},
    };
    // The cases run in order on one client, so the last two depend on the ones before: the
    // registration is removed once, and the repeat finds nothing.
    for (const auto& c : cases)
        EXPECT_EQ(client->Unregister(c.distributor, c.id), c.result) << c.what;
    EXPECT_EQ(client->GetRegistrationCount(), 0);
}

// The two halves disagree on the empty id: AddClient answers S_FALSE and RemoveClient answers
// E_INVALIDARG. GetClientFlags answers E_FAIL whenever the client is not in the id's pool.
TEST_F(NotificationDistributorTest, DistributorHalvesCheckTheirArguments)
{
    RCPtr<RecordingClient> client = MakeClient("client");
    int32_t flags = 0;
    EXPECT_EQ(distributor->AddClient(nullptr, u"NID_X", 0), E_INVALIDARG);
    EXPECT_EQ(distributor->AddClient(client.Get(), u"", 0), S_FALSE);
    EXPECT_EQ(distributor->RemoveClient(nullptr, u"NID_X"), E_INVALIDARG);
    EXPECT_EQ(distributor->RemoveClient(client.Get(), u""), E_INVALIDARG);
    EXPECT_EQ(distributor->RemoveClient(client.Get(), u"NID_X"), S_FALSE) << "no pool";
    EXPECT_EQ(distributor->GetClientFlags(client.Get(), u"", flags), E_FAIL);
    EXPECT_EQ(distributor->GetClientFlags(client.Get(), u"NID_X", flags), E_FAIL);

    client->Register(distributor, u"NID_X", 0);
    // AddClient on a client already in the pool adds nothing and answers S_FALSE.
    EXPECT_EQ(distributor->AddClient(client.Get(), u"NID_X", 0), S_FALSE) << "duplicate";
    RCPtr<RecordingClient> stranger = MakeClient("stranger");
    EXPECT_EQ(distributor->RemoveClient(stranger.Get(), u"NID_X"), S_FALSE) << "not in the pool";
    EXPECT_EQ(distributor->GetClientFlags(stranger.Get(), u"NID_X", flags), E_FAIL);
    EXPECT_EQ(distributor->FindClientPool(LNotification::InternID(u"NID_NEVER_REGISTERED")), nullptr);
    client->UnregisterAll();
}

// Worked counts: the first registration adds 2 references and 2 cyclic counts to the distributor,
// and 1 of each to the client. A second id on the same distributor adds only 1 more of each, since
// the distributor is already in the registry.
TEST_F(NotificationDistributorTest, RegistrationsAreCountedAsCyclicReferencesOnBothSides)
{
    RCPtr<RecordingClient> client = MakeClient("client");
    const int32_t distributorRefs = distributor->GetRefCount();
    const int32_t clientRefs = client->GetRefCount();

    client->Register(distributor, u"NID_X", 0);
    // One reference and one cyclic each for the registration, and one each for the registry of
    // distributors with clients.
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs + 2);
    EXPECT_EQ(distributor->GetCyclicCount(), 2);
    EXPECT_EQ(client->GetRefCount(), clientRefs + 1);
    EXPECT_EQ(client->GetCyclicCount(), 1);

    client->Register(distributor, u"NID_Y", 0);
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs + 3);
    EXPECT_EQ(distributor->GetCyclicCount(), 3);
    EXPECT_EQ(client->GetCyclicCount(), 2);

    EXPECT_TRUE(distributor->HasClientsFor(LNotification::InternID(u"NID_X")));
    EXPECT_FALSE(distributor->HasClientsFor(LNotification::InternID(u"NID_Z")));

    EXPECT_EQ(client->Unregister(distributor, LNotification::InternID(u"NID_X")), S_OK);
    EXPECT_TRUE(distributor->HasClient(client.Get()));
    // The id's pool stays, empty.
    EXPECT_FALSE(distributor->HasClientsFor(LNotification::InternID(u"NID_X")));
    EXPECT_TRUE(distributor->HasClientsFor(LNotification::InternID(u"NID_Y")));
    EXPECT_EQ(client->Unregister(distributor, LNotification::InternID(u"NID_Y")), S_OK);
    // Once the client's last id is gone, the distributor no longer lists it, and all four counts
    // return to their starting values.
    EXPECT_FALSE(distributor->HasClient(client.Get()));
    EXPECT_FALSE(distributor->HasClientsFor(LNotification::InternID(u"NID_Y")));
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs);
    EXPECT_EQ(distributor->GetCyclicCount(), 0);
    EXPECT_EQ(client->GetRefCount(), clientRefs);
    EXPECT_EQ(client->GetCyclicCount(), 0);
}

// The client is registered three times on two distributors and has one outside reference.
TEST_F(NotificationDistributorTest, ClientHeldOnlyByItsRegistrationsGoesAndLeavesNoRecord)
{
    RCPtr<LNotificationDistributor> second = test::MakeDistributor();
    int destroyed = 0;
    RCPtr<RecordingClient> client = MakeClient("client", &destroyed);
    const LNotificationClient* address = client.Get();
    client->Register(distributor, u"NID_X", 0);
    client->Register(distributor, u"NID_Y", 0);
    client->Register(second, u"NID_X", 0);

    // Dropping the only outside reference destroys the client at once; its registrations do not
    // keep it alive. Both distributors end with refcount 1 and no cyclic references.
    client.Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(distributor->HasClient(address));
    EXPECT_FALSE(second->HasClient(address));
    EXPECT_EQ(distributor->GetRefCount(), 1);
    EXPECT_EQ(distributor->GetCyclicCount(), 0);
    EXPECT_EQ(second->GetRefCount(), 1);
}

// A release on one thread can take a registration made on another for its own last reference going;
// the client is then asked to drop its registrations while another reference is still held.
TEST_F(NotificationDistributorTest, ClientAskedToDropItsCyclesWhileStillHeldKeepsItsRegistrations)
{
    RCPtr<RecordingClient> client = MakeClient("client");
    client->Register(distributor, u"NID_X", 0);
    const RCPtr<RecordingClient> holder = client;
    // ReleaseCyclicReferences answers E_FAIL while `holder` keeps another reference, and it leaves
    // the registration, the cyclic count and delivery as they were.
    EXPECT_EQ(client->ReleaseCyclicReferences(), E_FAIL);
    EXPECT_TRUE(distributor->HasClient(client.Get()));
    EXPECT_EQ(client->GetRegistrationCount(), 1);
    EXPECT_EQ(client->GetCyclicCount(), 1);
    EXPECT_EQ(distributor->Send(LNotification::Create(u"NID_X")), S_OK);
    EXPECT_EQ(log, Log{"client"});
    client->UnregisterAll();
}

// A distributor that bumps the caller's counter when destroyed, so a test can see when it goes.
class TrackedDistributor : public LNotificationDistributor {
public:
    explicit TrackedDistributor(int* destroyed) : m_destroyed(destroyed) {}
    ~TrackedDistributor() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST_F(NotificationDistributorTest, DistributorWithClientsLivesUntilTheLastOneUnregisters)
{
    int destroyed = 0;
    RCPtr<LNotificationDistributor> tracked(new TrackedDistributor(&destroyed));
    RCPtr<RecordingClient> client = MakeClient("client");
    client->Register(tracked, u"NID_X", 0);
    client->Register(tracked, u"NID_Y", 0);
    // After the local pointer is released, the registrations alone keep `tracked` alive.
    tracked.Release();
    EXPECT_EQ(destroyed, 0);
    // Unregistering from a different distributor finds nothing and leaves `tracked` alive.
    EXPECT_EQ(client->Unregister(test::MakeDistributor(), LNotification::InternID(u"NID_X")), S_FALSE);
    // UnregisterAll removes both registrations, and dropping the last one destroys the
    // distributor.
    EXPECT_EQ(client->UnregisterAll(), 2);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(NotificationDistributorTest, UnregisterAllCountsWhatItRemoves)
{
    RCPtr<LNotificationDistributor> second = test::MakeDistributor();
    RCPtr<RecordingClient> client = MakeClient("client");
    // UnregisterAll counts across distributors: 0 with none, and 3 for two ids on one distributor
    // plus one on another. Afterwards both pools are empty, so Send answers S_FALSE.
    EXPECT_EQ(client->UnregisterAll(), 0);
    client->Register(distributor, u"NID_X", 0);
    client->Register(distributor, u"NID_Y", 0);
    client->Register(second, u"NID_X", 0);
    EXPECT_EQ(client->UnregisterAll(), 3);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_EQ(client->GetCyclicCount(), 0);
    EXPECT_EQ(distributor->Send(LNotification::Create(u"NID_X")), S_FALSE);
    EXPECT_EQ(second->Send(LNotification::Create(u"NID_X")), S_FALSE);
}

// What a client's Receive does to the registrations of the same id, and who is served after it.
struct DeliveryWalkCase {
    // Describes the case and also becomes the test name, through the generator below.
    const char* what;
    char actor;                       // the client that acts, on its first notification
    std::string unregisters;          // clients it unregisters, in this order
    bool registersNewClient;          // registers a fresh client "N" for the id
    std::vector<std::string> served;  // in delivery order
};

// Runs each DeliveryWalkCase on the distributor fixture with clients A, B, C and D.
class DeliveryWalk : public NotificationDistributorTest, public testing::WithParamInterface<DeliveryWalkCase> {};

// A to D register in order, so the walk goes D, C, B, A. An older client removed during the walk
// is not served; a client removed after its turn, or the actor itself, does not disturb the rest.
// A client registered during the walk is not served by this send.
TEST_P(DeliveryWalk, ServesEveryRemainingOlderClientOnce)
{
    const DeliveryWalkCase& c = GetParam();
    const char16_t* id = LNotification::InternID(u"NID_WALK");
    auto clients = RegisterInOrder("ABCD", id);
    RCPtr<RecordingClient> newcomer = MakeClient("N");
    // `done` is captured mutable, so the actor acts only on its first notification.
    clients[c.actor]->action = [&, done = false](RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                                 const RCPtr<LNotification>&) mutable {
        if (done)
            return;
        done = true;
        for (char name : c.unregisters)
            EXPECT_EQ(clients[name]->Unregister(distributor, id), S_OK);
        if (c.registersNewClient)
            newcomer->Register(distributor, id, 0);
    };
    distributor->Send(LNotification::Create(id));
    EXPECT_EQ(log, c.served);
    UnregisterAll(clients);
    newcomer->UnregisterAll();
}

INSTANTIATE_TEST_SUITE_P(
    NotificationDistributor, DeliveryWalk,
    testing::Values(DeliveryWalkCase{"itself", 'C', "C", false, {"D", "C", "B", "A"}},
                    DeliveryWalkCase{"an older client", 'C', "A", false, {"D", "C", "B"}},
                    DeliveryWalkCase{"all older clients", 'C', "BA", false, {"D", "C"}},
                    DeliveryWalkCase{"a served client and itself", 'C', "DC", false, {"D", "C", "B", "A"}},
                    DeliveryWalkCase{"everyone", 'B', "DCBA", false, {"D", "C", "B"}},
                    DeliveryWalkCase{"the oldest, itself", 'A', "A", false, {"D", "C", "B", "A"}},
                    DeliveryWalkCase{"registers a newcomer", 'C', "", true, {"D", "C", "B", "A"}},
                    DeliveryWalkCase{"itself and registers a newcomer", 'D', "D", true, {"D", "C", "B", "A"}}),
    [](const testing::TestParamInfo<DeliveryWalkCase>& info) {
        // Makes a valid test name by replacing each character that is not alphanumeric with '_',
        // so "an older client" becomes "an_older_client". The cast to unsigned char keeps isalnum
        // away from negative values.
        std::string name;
        for (char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// B sends the same id again while it is being served. The inner send serves all of C, B, A, then
// the outer send resumes below B and serves A; "[" and "]" mark the inner run.
TEST_F(NotificationDistributorTest, NestedSendOfTheSameIdKeepsTheOuterPosition)
{
    const char16_t* id = LNotification::InternID(u"NID_NESTED");
    auto clients = RegisterInOrder("ABC", id);
    clients['B']->action = [&, nested = false](RecordingClient&, const RCPtr<LNotificationDistributor>& sender,
                                               const RCPtr<LNotification>&) mutable {
        // B is reached again by the inner send, and this flag stops it from recursing a second
        // time.
        if (nested)
            return;
        nested = true;
        log.push_back("[");
        sender->Send(LNotification::Create(id));
        log.push_back("]");
    };
    distributor->Send(LNotification::Create(id));
    EXPECT_EQ(log, (Log{"C", "B", "[", "C", "B", "A", "]", "A"}));
    UnregisterAll(clients);
}

TEST_F(NotificationDistributorTest, NestedSendThatRemovesAnOlderClientMovesTheOuterDeliveryToo)
{
    const char16_t* id = LNotification::InternID(u"NID_NESTED");
    auto clients = RegisterInOrder("ABCD", id);
    clients['C']->action = [&, nested = false](RecordingClient&, const RCPtr<LNotificationDistributor>& sender,
                                               const RCPtr<LNotification>&) mutable {
        if (nested)
            return;
        nested = true;
        sender->Send(LNotification::Create(id));
    };
    // A's action runs every time A is served. In the inner send it removes B. When the outer walk
    // reaches A, the second Unregister finds nothing, and its result is ignored.
    clients['A']->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        clients['B']->Unregister(distributor, id);
    };
    distributor->Send(LNotification::Create(id));
    // Outer: D, C (inner: D, C, B, A — A removes B), then the outer walk goes on below C: A.
    EXPECT_EQ(log, (Log{"D", "C", "D", "C", "B", "A", "A"}));
    UnregisterAll(clients);
}

TEST_F(NotificationDistributorTest, ThrowingClientStopsTheDeliveryAndLeavesNoReferenceBehind)
{
    const char16_t* id = LNotification::InternID(u"NID_THROW");
    auto clients = RegisterInOrder("ABC", id);
    clients['B']->action = [](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        throw std::runtime_error("client failure");
    };
    // The counts are taken before the throwing send, to prove that delivery gives back the
    // references it took.
    const int32_t refsB = clients['B']->GetRefCount();
    const int32_t refsDistributor = distributor->GetRefCount();
    // B's exception leaves Send and ends the walk, so A is not served.
    EXPECT_THROW(distributor->Send(LNotification::Create(id)), std::runtime_error);
    EXPECT_EQ(log, (Log{"C", "B"}));
    EXPECT_EQ(clients['B']->GetRefCount(), refsB);
    EXPECT_EQ(distributor->GetRefCount(), refsDistributor);

    clients['B']->action = nullptr;
    log.clear();
    // With the action cleared, the same pool delivers normally again.
    EXPECT_EQ(distributor->Send(LNotification::Create(id)), S_OK);
    EXPECT_EQ(log, (Log{"C", "B", "A"}));
    UnregisterAll(clients);
}

// Records every Unregister call made on it before doing it.
class UnregisterRecorder : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    // Being an override, it shows that the distributor's RemoveAllClients goes through each
    // client's Unregister; the base call keeps the normal behaviour.
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override
    {
        unregisterLog->push_back(name + ":" + test::NameOf(id));
        return LNotificationClient::Unregister(distributor, id);
    }
    Log* unregisterLog = nullptr;
};

// Registered in this order: A and B on NID_FIRST, then C and A on NID_SECOND. RemoveAllClients
// takes the newest id first, and within each id the newest client first: A and C for NID_SECOND,
// then B and A for NID_FIRST.
TEST_F(NotificationDistributorTest, RemoveAllClientsAsksNewestIdAndNewestClientFirst)
{
    Log unregistered;
    const std::pair<const char*, const char16_t*> registrations[] = {
        {"A", u"NID_FIRST"}, {"B", u"NID_FIRST"}, {"C", u"NID_SECOND"}, {"A", u"NID_SECOND"}};
    std::map<std::string, RCPtr<UnregisterRecorder>> byName;
    for (const auto& [name, id] : registrations) {
        // operator[] gives an empty RCPtr for a new name, so each name gets one client, and A
        // registers for two ids.
        RCPtr<UnregisterRecorder>& client = byName[name];
        if (!client) {
            client = RCPtr<UnregisterRecorder>(new UnregisterRecorder(name, &log));
            client->unregisterLog = &unregistered;
        }
        client->Register(distributor, id, 0);
    }
    EXPECT_EQ(distributor->RemoveAllClients(), S_OK);
    EXPECT_EQ(unregistered, (Log{"A:NID_SECOND", "C:NID_SECOND", "B:NID_FIRST", "A:NID_FIRST"}));
    for (auto& [name, client] : byName)
        EXPECT_EQ(client->GetRegistrationCount(), 0) << name;
    // After every client is removed, only the fixture holds the distributor, and it has no cyclic
    // references.
    EXPECT_EQ(distributor->GetRefCount(), 1);
    EXPECT_EQ(distributor->GetCyclicCount(), 0);
}

TEST_F(NotificationDistributorTest, WalkingAPoolWithSendToClientFollowsRemovals)
{
    const char16_t* id = LNotification::InternID(u"NID_WALKED");
    auto clients = RegisterInOrder("ABCD", id);
    // Registering B again only switches its flags to coalescing, so B keeps its place at index 1.
    clients['B']->Register(distributor, id, NotificationFlagCoalesce);
    clients['C']->action = [&](RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
        clients['A']->Unregister(distributor, id);
    };
    RCPtr<LNotificationDistributor::LNotificationClientPool> pool = distributor->FindClientPool(id);
    ASSERT_TRUE(pool);
    const RCPtr<LNotification> notification = LNotification::Create(id);

    std::vector<int32_t> returned;
    // The loop takes SendToClient's return value as its new index before decrementing, so it keeps
    // counting from the served client's position after any removals made during its Receive.
    for (int32_t index = static_cast<int32_t>(pool->GetClientCount()) - 1; index >= 0; --index) {
        EXPECT_TRUE(pool->GetClientAt(index));
        index = pool->SendToClient(distributor, index, notification);
        returned.push_back(index);
    }
    // D at 3; C at 2 removes A below it and stands at 1 afterwards; B coalesces and is skipped at 0.
    EXPECT_EQ(returned, (std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(log, (Log{"D", "C"}));
    // Reading past the end gives null, and SendToClient returns such an index unchanged without
    // serving anyone.
    EXPECT_FALSE(pool->GetClientAt(5));
    EXPECT_EQ(pool->SendToClient(distributor, 7, notification), 7) << "an index past the end is skipped";
    UnregisterAll(clients);
}

} // namespace
} // namespace VQ
