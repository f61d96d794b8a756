// Keyboard focus of the base control: taking it, passing it on, vetoes, losing it and the tab order.
#include "tests/harness/FakeWindowOSServices.h"
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;
using Log = std::vector<std::string>;
using Testing::U8;

// A control whose veto, focus-scope flag and focus requests the tests set and see.
class FocusControl : public Testing::TestControl {
public:
    using TestControl::TestControl;

    // A false value here is the veto: the focused control refuses to let go, and the veto tests
    // expect every move away from it to fail.
    bool CanLoseFocus() override { return mayLoseFocus; }
    // Logs who asked before deferring to the base, with "" for a null requester. The not-focusable
    // test reads a panel's log to see that its child forwarded its own request upward.
    VQRESULT RequestFocus(const RCPtr<LControl>& requester) override
    {
        requests.push_back(requester ? U8(requester->GetName()) : "");
        return TestControl::RequestFocus(requester);
    }

    // Both setters write the base flags directly, bypassing the focus logic. One marks a focus
    // scope; the other leaves a stale "contains focus" flag for KillFocus to clear.
    void SetFocusScopeFlag(bool scope) { m_focusScope = scope; }
    void SetContainsFocusFlag(bool contains) { m_containsFocus = contains; }

    bool mayLoseFocus = true;
    Log requests;
};

// Registered under "Test.Focus", so every SubControl that Sub() writes is built as a FocusControl;
// C() depends on this for its cast.
RCPtr<LControl>& CreateFocusControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                    const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<FocusControl>(out, parent, descriptor);
}

// "<SubControl>" of class Test.Focus with a size, so that it counts as visible.
std::string Sub(const char* name, const std::string& attributes = "", const std::string& inner = "")
{
    // The attributes go inside the opening tag, so callers can add TabStop or IsVisible there. The
    // inner text is either child SubControls or a create-param list.
    return std::string("<SubControl Name=\"") + name + "\" Class=\"Test.Focus\" XSizeAbs=\"20\" YSizeAbs=\"20\" " +
           attributes + ">" + inner + "</SubControl>";
}

std::string NotFocusableParam()
{
    // Passed as a SubControl's inner text, this marks that control as not focusable. Its children
    // can still be listed after it.
    return R"(<CreateParamList><CreateParam ID="NOT_FOCUSABLE" Type="String">True</CreateParam></CreateParamList>)";
}

// A tree made from a skin, shown in a root window over a fake platform window that does not have the
// keyboard focus, so that nothing takes the focus on its own.
class ControlFocusTest : public ::testing::Test {
protected:
    // The root window gets an empty renderer, since these tests never paint.
    ControlFocusTest() : window(LRootWindow::Create({}, &services))
    {
        services.hasFocus = false;
        // This registration must come before Show(), because parsing and creating the skin look up
        // the class by name.
        app.factory->RegisterControlCreateFunction(String(u"Test.Focus"), &CreateFocusControl);
    }
    // Clients are unregistered before the cycles are broken. The root is released only if Show()
    // built one.
    ~ControlFocusTest() override
    {
        for (const RCPtr<test::RecordingClient>& client : clients)
            client->UnregisterAll();
        window->ReleaseCyclicReferences();
        if (root)
            root->ReleaseCyclicReferences();
    }

    // Show wraps the tree in a skin and builds the control named "root", so the outermost Sub must
    // carry that name. A failed ASSERT here only leaves this helper; the test goes on.
    void Show(const std::string& tree)
    {
        const std::string body =
            R"(<Application Name="PresetEditor" /><Skins><Skin Name="S">)" + tree + "</Skin></Skins>";
        ASSERT_EQ(S_OK, Testing::Parse(*app.factory, body));
        app.factory->SetCurrentSkinIndex(0);
        app.factory->CreateControl(root, app.factory->GetControlDescriptor(String(u"root")), RCPtr<LControl>());
        ASSERT_TRUE(root);
        window->SetRootControl(root);
    }

    // Finds the control anywhere under root by name. A missing name is reported through the
    // EXPECT. The cast to a reference throws if the control is of another class.
    FocusControl& C(const char* name)
    {
        const RCPtr<LControl> control = Testing::FindControl(root, String(name));
        EXPECT_TRUE(control) << name;
        return dynamic_cast<FocusControl&>(*control);
    }
    RCPtr<LControl> P(const char* name) { return RCPtr<LControl>(&C(name)); }

    // The focus flags of the controls, as "name" for the focus and "(name)" for containing it.
    std::string Flags(std::initializer_list<const char*> names)
    {
        // Names are printed in the order given, not in tree order. With a focused under panel
        // under root, the call gives "(root) (panel) a ".
        std::string text;
        for (const char* name : names) {
            const FocusControl& control = C(name);
            if (control.HasFocus())
                text += std::string(name) + " ";
            if (control.ContainsFocus())
                text += "(" + std::string(name) + ") ";
        }
        return text;
    }
    std::string FocusName() const
    {
        // Prints "none" when the window records no focus control.
        return window->GetFocusControl() ? U8(window->GetFocusControl()->GetName()) : std::string("none");
    }

    // Each name gets its own recording client, which writes to the shared log. Because withId is
    // set, entries read as "name:ID".
    void ListenForFocusConditions(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            RCPtr<test::RecordingClient> client(new test::RecordingClient(name, &log));
            client->withId = true;
            for (const char16_t* id : {u"NID_HAS_FOCUS_CONDITION_CHANGE", u"NID_CONTAINS_FOCUS_CONDITION_CHANGE"})
                client->Register(RCPtr<LNotificationDistributor>(P(name).Get()), id, 0);
            clients.push_back(client);
        }
    }

    Testing::ControlTestApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window;
    RCPtr<LControl> root;
    Log log;
    std::vector<RCPtr<test::RecordingClient>> clients;
};

TEST_F(ControlFocusTest, FocusFlagsAndConditionNotificationsFollowEveryMove)
{
    Show(Sub("root", "", Sub("panel", "", Sub("a") + Sub("b")) + Sub("c")));
    ListenForFocusConditions({"root", "panel", "a", "b", "c"});

    // Told a parent: 1.
    EXPECT_EQ(S_FALSE, C("a").SetFocus(true));
    // After the first SetFocus, both ancestors contain the focus and a holds it. The notifications
    // run from the outermost control inward.
    EXPECT_EQ("(root) (panel) a ", Flags({"root", "panel", "a", "b", "c"}));
    EXPECT_EQ("a", FocusName());
    EXPECT_EQ((Log{"root:NID_CONTAINS_FOCUS_CONDITION_CHANGE", "panel:NID_CONTAINS_FOCUS_CONDITION_CHANGE",
                   "a:NID_HAS_FOCUS_CONDITION_CHANGE"}),
              log);

    // Again: it has the focus already.
    log.clear();
    // Repeating the request on the current holder changes no flag, so nothing is heard.
    EXPECT_EQ(S_OK, C("a").SetFocus(true));
    EXPECT_TRUE(log.empty());

    // Across branches: the old branch lets go below the common ancestor, which keeps containing it.
    EXPECT_EQ(S_FALSE, C("c").SetFocus(true));
    // Only panel drops its containing flag. Root's flag never changes, so root sends nothing, and
    // the log runs: a's loss, then panel's, then c's gain.
    EXPECT_EQ("(root) c ", Flags({"root", "panel", "a", "b", "c"}));
    EXPECT_EQ("c", FocusName());
    EXPECT_EQ("a", U8(window->GetPreviousFocusControl()->GetName()));
    EXPECT_EQ((Log{"a:NID_HAS_FOCUS_CONDITION_CHANGE", "panel:NID_CONTAINS_FOCUS_CONDITION_CHANGE",
                   "c:NID_HAS_FOCUS_CONDITION_CHANGE"}),
              log);
}

TEST_F(ControlFocusTest, AContainerPassesTheFocusToItsFirstOrLastFocusableChildInTabOrder)
{
    // Tab order: y, z, x; the not-focusable child is never chosen.
    Show(Sub("root", "", Sub("n", "TabStop=\"0\"", NotFocusableParam()) + Sub("x", "TabStop=\"2\"") +
                             Sub("y", "TabStop=\"0\"") + Sub("z", "TabStop=\"1\"") +
                             Sub("m", "TabStop=\"5\"", NotFocusableParam())));
    struct Case {
        bool first;
        const char* expected;
    };
    // TabStop orders the children y(0), z(1), x(2); n and m are skipped as not focusable. So first
    // gives y and last gives x.
    for (const Case& c : {Case{true, "y"}, Case{false, "x"}}) {
        SCOPED_TRACE(c.first);
        // Clearing the focus each round makes root pass the focus on afresh, instead of keeping it
        // where the previous round left it.
        root->KillFocus();
        EXPECT_EQ(S_FALSE, root->SetFocus(c.first));
        EXPECT_EQ(c.expected, FocusName());
        EXPECT_TRUE(root->ContainsFocus());
        EXPECT_FALSE(root->HasFocus());
    }

    // A container that contains the focus keeps it where it is.
    EXPECT_EQ(S_OK, root->SetFocus(true));
    // x is still the holder from the second case above.
    EXPECT_EQ("x", FocusName());
}

TEST_F(ControlFocusTest, AVetoOfTheFocusedControlKeepsTheFocus)
{
    Show(Sub("root", "", Sub("a") + Sub("b")));
    ASSERT_EQ(S_FALSE, C("a").SetFocus(true));
    ListenForFocusConditions({"root", "a", "b"});
    // From here a refuses to lose the focus. The listeners were added only after a took it, so any
    // change at all would show up in the log.
    C("a").mayLoseFocus = false;

    // A direct SetFocus and a RequestFocus with no requester both fail against the veto.
    EXPECT_EQ(E_FAIL, C("b").SetFocus(true));
    EXPECT_EQ(E_FAIL, C("b").RequestFocus(RCPtr<LControl>()));
    EXPECT_EQ("(root) a ", Flags({"root", "a", "b"}));
    EXPECT_EQ("a", FocusName());
    EXPECT_TRUE(log.empty());

    // Once the veto is lifted, the same request succeeds.
    C("a").mayLoseFocus = true;
    EXPECT_EQ(S_FALSE, C("b").SetFocus(true));
    EXPECT_EQ("b", FocusName());
}

TEST_F(ControlFocusTest, AVetoOfTheFocusedControlHoldsAgainstAPressOnAnotherControl)
{
    Show(Sub("root", "", Sub("a") + Sub("b")));
    ASSERT_EQ(S_FALSE, C("a").SetFocus(true));
    C("a").mayLoseFocus = false;

    // The fake reports the first mouse button as held, which the press below goes through with.
    services.mouseButtons = 1;
    EXPECT_EQ(S_OK, C("b").MouseDown(LMouseButtonParam::Create(1, {1, 1}, 0, 0, 1, 0)));
    EXPECT_EQ("(root) a ", Flags({"root", "a", "b"}));
    EXPECT_EQ("a", FocusName());
    // The press itself goes on.
    EXPECT_EQ(P("b"), window->GetCaptureControl());
    // Releasing the button ends the capture before the next check or teardown.
    services.mouseButtons = 0;
    C("b").MouseUp(LMouseButtonParam::Create(1, {1, 1}, 0, 0, 0, 0));
}

TEST_F(ControlFocusTest, AReceiverThatMovesTheFocusDuringAChangeLeavesTheWindowWithTheRealHolder)
{
    Show(Sub("root", "", Sub("a") + Sub("b") + Sub("c") + Sub("panel", "", Sub("p"))));
    struct Case {
        const char* heard;
        const char16_t* id;
        const char* target;
    };
    // In each case the mover hears a notification sent partway through the move to the target, and
    // sends the focus to c from inside it.
    const Case cases[] = {
        // The old holder's loss is heard by a sibling while b takes the focus.
        {"a", u"NID_HAS_FOCUS_CONDITION_CHANGE", "b"},
        // The panel's gain is heard while p takes the focus, before p is recorded.
        {"panel", u"NID_CONTAINS_FOCUS_CONDITION_CHANGE", "p"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target);
        root->KillFocus();
        ASSERT_EQ(S_FALSE, C("a").SetFocus(true));
        bool moved = false;
        // The mover logs nothing; all it does is move the focus.
        RCPtr<test::RecordingClient> client(new test::RecordingClient("mover", nullptr));
        client->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                             const RCPtr<LNotification>&) {
            // std::exchange lets the mover act only once. Otherwise the notifications caused by
            // moving to c could set it off again.
            if (!std::exchange(moved, true))
                C("c").SetFocus(true);
        };
        client->Register(RCPtr<LNotificationDistributor>(P(k.heard).Get()), k.id, 0);
        clients.push_back(client);

        // The interrupted request reports failure. The window and the flags are left with c, the
        // last holder, and only root still contains it.
        EXPECT_EQ(E_FAIL, C(k.target).SetFocus(true));
        EXPECT_TRUE(moved);
        EXPECT_EQ("(root) c ", Flags({"root", "a", "b", "c", "panel", "p"}));
        EXPECT_EQ("c", FocusName());
        // Unregistering here stops this round's mover from firing in the next round. The clients
        // list still holds it for the destructor.
        client->UnregisterAll();
    }
}

TEST_F(ControlFocusTest, AFocusedControlThatCanNoLongerTakeTheFocusFails)
{
    // Disabled at the top, it has no parent to hand the focus to and keeps it.
    Show(Sub("root", ""));
    ASSERT_EQ(S_OK, root->SetFocus(true));
    // Disabling root does not take the focus away from it, as the ASSERT below shows.
    root->SetEnabled(false);
    ASSERT_TRUE(root->HasFocus());

    // Root can no longer take the focus and has no parent to hand it to. The call fails, and root
    // keeps the focus.
    EXPECT_EQ(E_FAIL, root->SetFocus(true));
    EXPECT_TRUE(root->HasFocus());
    EXPECT_EQ("root", FocusName());
}

TEST_F(ControlFocusTest, KillFocusClearsTheBranchAndSaysWhetherAnyoneHeldTheFocus)
{
    Show(Sub("root", "", Sub("panel", "", Sub("a")) + Sub("b")));
    struct Case {
        const char* target;
        bool result;
        const char* flagsAfter;
    };
    // Each round focuses a and then kills the focus from the target. Killing at a or at an
    // ancestor clears the flags from the target down and returns true. Killing at b, outside a's
    // branch, returns false and touches nothing.
    const Case cases[] = {
        {"a", true, "(root) (panel) "},
        {"panel", true, "(root) "},
        {"root", true, ""},
        // Nobody in its branch holds the focus.
        {"b", false, "(root) (panel) a "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(S_FALSE, C("a").SetFocus(true));
        EXPECT_EQ(c.result, C(c.target).KillFocus());
        EXPECT_EQ(c.flagsAfter, Flags({"root", "panel", "a", "b"}));
        // A successful kill leaves the window with no holder and records a as the previous holder.
        EXPECT_EQ(c.result ? "none" : "a", FocusName());
        if (c.result) {
            EXPECT_EQ("a", U8(window->GetPreviousFocusControl()->GetName()));
        }
        // This resets the tree for the next round.
        root->KillFocus();
    }

    // A control marked as containing the focus with no child holding it clears its own flag.
    C("panel").SetContainsFocusFlag(true);
    EXPECT_FALSE(C("panel").KillFocus());
    EXPECT_FALSE(C("panel").ContainsFocus());
}

TEST_F(ControlFocusTest, AControlThatCannotTakeTheFocusAsksTheTopLevelControl)
{
    Show(Sub("root", "", Sub("a") + Sub("n", "", NotFocusableParam())));
    // Nothing focused: nothing to do.
    EXPECT_EQ(S_FALSE, C("n").SetFocus(true));
    EXPECT_EQ("none", FocusName());

    // The top-level control keeps the focus where it is.
    ASSERT_EQ(S_FALSE, C("a").SetFocus(true));
    // With a already holding the focus, n's request succeeds without moving it.
    EXPECT_EQ(S_OK, C("n").SetFocus(true));
    EXPECT_EQ("a", FocusName());
    EXPECT_FALSE(C("n").HasFocus());
}

TEST_F(ControlFocusTest, ATopLevelControlThatCannotPassTheFocusOnFailsInsteadOfAskingItself)
{
    // The scope below the not-focusable top lets x take the focus.
    Show(Sub("root", "", NotFocusableParam() + Sub("scope", "", Sub("x"))));
    // Marking scope as a focus scope lets x take the focus under the not-focusable root. The flag
    // is set after Show and before x is focused.
    C("scope").SetFocusScopeFlag(true);
    ASSERT_EQ(S_FALSE, C("x").SetFocus(true));
    ASSERT_TRUE(root->ContainsFocus());
    // Root contains the focus, yet it reports no focusable child, so it has nothing to pass the
    // focus to.
    ASSERT_FALSE(root->HasFocusableChild());

    // The call fails rather than asking root itself, and x keeps the focus.
    EXPECT_EQ(E_FAIL, root->SetFocus(true));
    EXPECT_EQ("x", FocusName());
    EXPECT_TRUE(C("x").HasFocus());
}

TEST_F(ControlFocusTest, CanTakeFocusNeedsAVisibleEnabledFocusableLeafUnderFocusableAncestors)
{
    Show(Sub("root", "",
             Sub("leaf") + Sub("hidden", "IsVisible=\"False\"") + Sub("disabled") +
                 Sub("off", "", NotFocusableParam() + Sub("under")) + Sub("container", "", Sub("inner")) +
                 Sub("off2", "", NotFocusableParam() + Sub("scope", "", Sub("scoped")))));
    C("scope").SetFocusScopeFlag(true);
    C("disabled").SetEnabled(false);
    struct Case {
        const char* name;
        bool canTake;
        bool hasFocusableChild;
    };
    // The cases trace each rule. under is blocked by its not-focusable parent off, and off reports
    // no focusable child. scoped is allowed because scope sits between it and off2. container,
    // scope and root cannot take the focus themselves, but each has a child that can.
    const Case cases[] = {
        {"leaf", true, false},      {"hidden", false, false},   {"disabled", false, false},
        {"under", false, false},    {"off", false, false},      {"container", false, true},
        {"inner", true, false},     {"scoped", true, false},    {"scope", false, true},
        {"root", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.canTake, C(c.name).CanTakeFocus());
        EXPECT_EQ(c.hasFocusableChild, C(c.name).HasFocusableChild());
    }
}

TEST_F(ControlFocusTest, ANotFocusableControlPassesItsFocusRequestToItsParent)
{
    // By the create parameter, and by a negative TabStop alone.
    Show(Sub("root", "",
             Sub("panel1", "", Sub("n1", "", NotFocusableParam()) + Sub("b1")) +
                 Sub("panel2", "", Sub("n2", "TabStop=\"-1\"") + Sub("b2"))));
    struct Case {
        const char* requester;
        const char* panel;
        const char* focus;
    };
    // n1 is not focusable through the create parameter, n2 through TabStop -1 alone. Each request
    // reaches its panel once with the requester's name, and the panel hands the focus to the
    // focusable sibling.
    for (const Case& c : {Case{"n1", "panel1", "b1"}, Case{"n2", "panel2", "b2"}}) {
        SCOPED_TRACE(c.requester);
        ASSERT_TRUE(C(c.requester).IsNotFocusable());
        EXPECT_EQ(S_FALSE, C(c.requester).RequestFocus(RCPtr<LControl>()));
        EXPECT_EQ((Log{c.requester}), C(c.panel).requests);
        EXPECT_EQ(c.focus, FocusName());
        EXPECT_FALSE(C(c.requester).HasFocus());
    }

    // A focusable control takes the focus itself.
    EXPECT_EQ(S_FALSE, C("b1").RequestFocus(RCPtr<LControl>()));
    EXPECT_EQ("b1", FocusName());
    EXPECT_EQ((Log{"n1"}), C("panel1").requests);
}

TEST_F(ControlFocusTest, SetNotFocusableKeepsTheFlagInTheSignOfTabStop)
{
    struct Case {
        const char* name;
        int32_t tabStop;
        bool notFocusable;
        int32_t tabStopAfter;
        bool touched;
    };
    // Setting the flag makes TabStop negative: 0 becomes -1, 3 becomes -3. Clearing it makes
    // TabStop positive: -1 becomes 1, -4 becomes 4. A value whose sign already matches stays as it
    // is and leaves the child list untouched.
    const Case cases[] = {
        {"zeroOff", 0, true, -1, true},    {"threeOff", 3, true, -3, true}, {"minusOneOn", -1, false, 1, true},
        {"minusFourOn", -4, false, 4, true}, {"zeroOn", 0, false, 0, false}, {"minusTwoOff", -2, true, -2, false},
        // The lowest value has no positive counterpart.
        {"lowestOn", INT32_MIN, false, INT32_MAX, true},
    };
    std::string children;
    for (const Case& c : cases)
        children += Sub(c.name, "TabStop=\"" + std::to_string(c.tabStop) + "\"");
    Show(Sub("root", "", children));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.tabStop, C(c.name).GetLayout()->TabStop);
        // The parent's child-list modification count is read before the change. It moves only when
        // TabStop was rewritten.
        const int32_t count = root->GetChildren().GetModificationCount();
        C(c.name).SetNotFocusable(c.notFocusable);
        EXPECT_EQ(c.notFocusable, C(c.name).IsNotFocusable());
        EXPECT_EQ(c.tabStopAfter, C(c.name).GetLayout()->TabStop);
        EXPECT_EQ(c.touched, root->GetChildren().GetModificationCount() != count);
    }
}

TEST_F(ControlFocusTest, SetNotFocusableMovesTheFocus)
{
    Show(Sub("root", "", Sub("a") + Sub("b")));
    ASSERT_EQ(S_FALSE, C("b").SetFocus(true));
    // b can no longer hold the focus, so the focus moves to its focusable sibling a.
    C("b").SetNotFocusable(true);
    EXPECT_EQ("a", FocusName());
    EXPECT_FALSE(C("b").HasFocus());

    // The last focusable child goes: the parent takes the focus itself, then hands it back.
    C("a").SetNotFocusable(true);
    // Now no child can hold the focus, so root holds it itself and no longer counts as containing
    // it.
    EXPECT_EQ("root", FocusName());
    EXPECT_TRUE(root->HasFocus());
    EXPECT_FALSE(root->ContainsFocus());
    // Once b is focusable again, root hands the focus back down to it.
    C("b").SetNotFocusable(false);
    EXPECT_EQ("b", FocusName());
    EXPECT_EQ("(root) b ", Flags({"root", "a", "b"}));
}

TEST_F(ControlFocusTest, GetNextTabChildWalksTheTabOrderRoundAndPassesOverHiddenChildren)
{
    // In row the tab order is a, h, b, c: ties at 0 keep their order of appearance. h is hidden
    // and is passed over.
    Show(Sub("root", "",
             Sub("row", "",
                 Sub("c", "TabStop=\"1\"") + Sub("a", "TabStop=\"0\"") +
                     Sub("h", "TabStop=\"0\" IsVisible=\"False\"") + Sub("b", "TabStop=\"0\"")) +
                 Sub("single", "", Sub("only")) + Sub("lone", "", Sub("gone", "IsVisible=\"False\""))));
    struct Case {
        const char* from;
        bool backward;
        const char* expected;
    };
    // Forward from c, and backward from a, wrap round the order. Starting from the hidden h still
    // steps to b, the next visible child after h's place.
    const Case cases[] = {
        {"a", false, "b"}, {"b", false, "c"}, {"c", false, "a"}, {"h", false, "b"},
        {"a", true, "c"},  {"c", true, "b"},  {"b", true, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.backward ? " back" : ""));
        const RCPtr<LControl> next = C("row").GetNextTabChild(P(c.from), c.backward);
        ASSERT_TRUE(next);
        EXPECT_EQ(c.expected, U8(next->GetName()));
    }
    // A null starting child yields none.
    EXPECT_FALSE(C("row").GetNextTabChild(RCPtr<LControl>(), false));

    // An only child: itself when it qualifies. A control of another parent: none.
    EXPECT_EQ(P("only"), C("single").GetNextTabChild(P("only"), false));
    // lone's only child is hidden, so none qualifies. The check below asks row about another
    // parent's child, which gives none as well.
    EXPECT_FALSE(C("lone").GetNextTabChild(P("gone"), false));
    EXPECT_FALSE(C("row").GetNextTabChild(P("only"), false));
}

} // namespace
} // namespace VQ
