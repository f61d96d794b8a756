// A control class's own handler table: made once handlers may be registered, asked before the base's
// table, emptied by a new Enable or by Disable, and cleared of an entry together with the base's.
#include "tests/vqframework/control/ControlTestSupport.h"
#include "vqframework/control/ControlHandlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;
using Log = std::vector<std::string>;

// The one notification id that every handler here is registered for and that every ping carries.
constexpr const char16_t* PingId = u"NID_TEST_PING";

// A control with a table of its own beside LControl's; the handlers of both log what they get.
template <HandlerFalse Rule> class OwnTableControl : public Testing::TestControl {
public:
    // No descriptor is given; the name "owner" tells it apart from the sender control.
    OwnTableControl() : TestControl({}, String(u"owner")) {}

    // Every notification goes to own. The dispatch cases show that it asks its own table first and
    // hands the base's table what it leaves.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        own.Receive(sender, notification);
    }
    // Forwarded to own, which, as the unregister test shows, clears the entry from both its own
    // table and the base's.
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override
    {
        return own.Unregister(distributor, id);
    }

    // Without this flag, the last dispatch case shows that no handler of either table runs.
    void MarkCreated() { m_created = true; }

    // Returns ownAnswer, so a case can pick S_OK or S_FALSE and see, under the chosen Rule,
    // whether the base handler runs after it.
    VQRESULT OnOwnPing(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
    {
        log.push_back("own");
        return ownAnswer;
    }
    // Always answers S_OK, so the base handler is the last to log.
    VQRESULT OnBasePing(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
    {
        log.push_back("base");
        return S_OK;
    }
    // The base table holds LControl handlers, hence the cast of this class's member; ASSERT_EQ in
    // a void function returns from it on failure.
    void RegisterBase(const RCPtr<LNotificationDistributor>& sender)
    {
        ASSERT_EQ(S_OK, GetHandlerTable()->RegisterHandler(
                            static_cast<LNotificationHandler<LControl>::Handler>(&OwnTableControl::OnBasePing), sender,
                            PingId, 0));
    }
    // Needs the table that Enable makes, as MakeOwner provides; before Enable, own.Get() is empty.
    void RegisterOwn(const RCPtr<LNotificationDistributor>& sender)
    {
        ASSERT_EQ(S_OK, own->RegisterHandler(&OwnTableControl::OnOwnPing, sender, PingId, 0));
    }

    // Built with this control. Rule decides whether an S_FALSE from an own handler ends the
    // dispatch or passes it on to the base table.
    LControlHandlers<OwnTableControl, Testing::TestControl, Rule> own{this};
    VQRESULT ownAnswer = S_OK;
    // Names of the handlers in the order they ran.
    Log log;
};

class ControlHandlersTest : public ::testing::Test {
protected:
    // Enable comes after Initialize so that the own table exists before any RegisterOwn.
    template <HandlerFalse Rule> RCPtr<OwnTableControl<Rule>> MakeOwner()
    {
        RCPtr<OwnTableControl<Rule>> owner(new OwnTableControl<Rule>());
        owner->Initialize();
        owner->own.Enable();
        return owner;
    }
    // A fresh PingId notification from m_sender is handed straight to Receive, with no distributor
    // in between.
    void Ping(LControl& owner) { owner.Receive(m_sender, LNotification::Create(PingId)); }

    Testing::ControlTestApplication m_app;
    const RCPtr<LControl> m_senderControl{new Testing::TestControl({}, String(u"sender"))};
    // The same object as m_senderControl, which keeps it alive; every handler is registered
    // against it.
    const RCPtr<LNotificationDistributor> m_sender{m_senderControl.Get()};
};

TEST_F(ControlHandlersTest, NoTableIsMadeBeforeEnableAndOneIsKeptAfter)
{
    const RCPtr<OwnTableControl<HandlerFalse::Handled>> owner(new OwnTableControl<HandlerFalse::Handled>());
    // Before Enable no table exists, so the lookup and the removal both report nothing.
    EXPECT_FALSE(owner->own.Get()) << "nothing may be registered yet";
    EXPECT_FALSE(owner->own.HasHandler(m_sender, PingId));
    EXPECT_FALSE(owner->own.RemoveHandler(m_sender, PingId));

    owner->own.Enable();
    const auto table = owner->own.Get();
    ASSERT_TRUE(table);
    EXPECT_EQ(table, owner->own.Get()) << "made once";
}

// A second Enable, as a second Initialize makes, and Disable both drop the handlers registered.
TEST_F(ControlHandlersTest, EnableAgainAndDisableDropTheHandlers)
{
    const auto owner = MakeOwner<HandlerFalse::Handled>();
    owner->MarkCreated();
    owner->RegisterOwn(m_sender);
    ASSERT_TRUE(owner->own.HasHandler(m_sender, PingId));

    // Enabling again while enabled keeps the table enabled but empties it, so the ping finds no
    // handler and logs nothing.
    owner->own.Enable();
    EXPECT_TRUE(owner->own.IsEnabled());
    EXPECT_FALSE(owner->own.HasHandler(m_sender, PingId));
    Ping(*owner);
    EXPECT_EQ(owner->log, Log{});

    owner->RegisterOwn(m_sender);
    // Disable goes further and drops the table itself, so Get is empty and the re-registered
    // handler never runs.
    owner->own.Disable();
    EXPECT_FALSE(owner->own.IsEnabled());
    EXPECT_FALSE(owner->own.Get());
    Ping(*owner);
    EXPECT_EQ(owner->log, Log{});
    // Called before the owner goes, as in every test here that registered a handler.
    owner->ReleaseCyclicReferences();
}

// One dispatch scenario: passesOn picks the Rule, created says whether MarkCreated is called,
// ownHandler whether an own handler is registered, ownAnswer is what that handler returns, and
// expected is the log after one ping.
struct DispatchCase {
    const char* name;
    bool passesOn;
    bool created;
    bool ownHandler;
    VQRESULT ownAnswer;
    Log expected;
};

class ControlHandlersDispatchTest : public ControlHandlersTest, public ::testing::WithParamInterface<DispatchCase> {
protected:
    // The base handler is always registered and the own one only if the case asks; the log is
    // copied out before the cyclic references are released.
    template <HandlerFalse Rule> Log Run(const DispatchCase& c)
    {
        const auto owner = MakeOwner<Rule>();
        if (c.created)
            owner->MarkCreated();
        owner->RegisterBase(m_sender);
        if (c.ownHandler)
            owner->RegisterOwn(m_sender);
        owner->ownAnswer = c.ownAnswer;
        Ping(*owner);
        Log log = owner->log;
        owner->ReleaseCyclicReferences();
        return log;
    }
};

TEST_P(ControlHandlersDispatchTest, TheOwnTableAnswersFirstAndTheBaseGetsWhatItLeaves)
{
    const DispatchCase& c = GetParam();
    // Rule is a template argument, so the flag chooses between two instantiations of Run.
    EXPECT_EQ(c.passesOn ? Run<HandlerFalse::PassesOn>(c) : Run<HandlerFalse::Handled>(c), c.expected);
}

// Example: FalsePassesOnToTheBase runs under PassesOn with an own answer of S_FALSE, so the ping
// logs own and then base. FalseCountsAsHandled keeps S_FALSE under Handled and logs own only. Each
// name field becomes a test name, so each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlHandlersDispatchTest,
    ::testing::Values(DispatchCase{"OwnHandlerTakesIt", false, true, true, S_OK, {"own"}},
                      DispatchCase{"FalseCountsAsHandled", false, true, true, S_FALSE, {"own"}},
                      DispatchCase{"FalsePassesOnToTheBase", true, true, true, S_FALSE, {"own", "base"}},
                      DispatchCase{"OkStopsWhereFalsePassesOn", true, true, true, S_OK, {"own"}},
                      DispatchCase{"NoOwnHandlerLeavesItToTheBase", false, true, false, S_OK, {"base"}},
                      DispatchCase{"NothingBeforeTheControlIsCreated", true, false, true, S_OK, {}}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

TEST_F(ControlHandlersTest, UnregisterClearsTheEntryFromBothTables)
{
    const auto owner = MakeOwner<HandlerFalse::PassesOn>();
    owner->MarkCreated();
    owner->RegisterBase(m_sender);
    owner->RegisterOwn(m_sender);
    // Unregister takes the interned form of the id, unlike the registration helpers.
    EXPECT_EQ(S_OK, owner->Unregister(m_sender, LNotification::InternID(PingId)));
    EXPECT_FALSE(owner->own.HasHandler(m_sender, PingId));
    EXPECT_FALSE(owner->GetHandlerTable()->HasHandler(m_sender, PingId));
    Ping(*owner);
    EXPECT_EQ(owner->log, Log{});
    owner->ReleaseCyclicReferences();
}

} // namespace
} // namespace VQ
