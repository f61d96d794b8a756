/*
 * Tests LButton through a UI harness that builds a skin of sibling buttons and a nested panel,
 * then drives pointer, key, clock and idle events against it. The fixture builds a fresh tree for
 * each test and keeps references to the buttons it looks up by name. Helpers give points inside
 * and just above a button, advance the clock before each idle pass, and post the simulated-click
 * notification straight to a button. A notification log records "name:NID" entries from the
 * buttons it listens to, so tests can compare sequences. Look indices, idle-request counts and
 * repeat timings are checked after each step, so the order of harness calls within a test carries
 * the meaning.
 */
#include "vqframework/controls/Button.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/objectbase/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using Testing::ButtonLookList;
using Testing::SubControl;
using Testing::UIHarness;
using Log = std::vector<std::string>;

// Every parameter is typed Boolean and its text is passed through unchanged, so tests can check
// how case and values other than "true" are read. For example, {{"AUTO_VALUE_SET", "TRUE"}} gives
// one CreateParam element between the list tags, and an empty list gives just the two tags.
std::string ButtonParams(std::initializer_list<std::pair<const char*, const char*>> params)
{
    std::string xml = "<CreateParamList>";
    for (const auto& [id, text] : params)
        xml += std::string(R"(<CreateParam ID=")") + id + R"(" Type="Boolean">)" + text + "</CreateParam>";
    return xml + "</CreateParamList>";
}

// Buttons of every kind side by side, and a group of its own whose radio button is apart from the
// ones directly in the panel.
std::string ButtonSkin()
{
    // Each button is 100 by 30 pixels and uses the shared look list; only the name, position and
    // parameters differ.
    const auto button = [](const char* name, int x, int y, const std::string& params = {}) {
        return SubControl(name, "Framework.Button", x, y, 100, 30, ButtonLookList, params);
    };
    // radioA, radioB and radioC all share this list, which spells the value "True" in mixed case.
    const std::string radio = ButtonParams({{"IS_RADIO", "true"}, {"AUTO_VALUE_SET", "True"}});
    // notToggle's "yes" is not "true", so it reads as false. radioC and checkC are children of the
    // panel, and their positions are relative to it.
    return button("push", 10, 10) + button("toggle", 120, 10, ButtonParams({{"AUTO_VALUE_SET", "TRUE"}})) +
           button("radioA", 10, 50, radio) + button("radioB", 120, 50, radio) +
           button("notToggle", 230, 10, ButtonParams({{"AUTO_VALUE_SET", "yes"}, {"IS_RADIO", "false"}})) +
           SubControl("group", "Harness.Panel", 10, 100, 300, 60, "Harness.Plain",
                      button("radioC", 10, 10, radio) +
                          button("checkC", 120, 10, ButtonParams({{"AUTO_VALUE_SET", "true"}})));
}

class ButtonTest : public ::testing::Test {
protected:
    ButtonTest()
    {
        // The skin must be added before Build, and Find works only after Build. notToggle is not
        // cached here; tests look it up by name.
        Testing::AddControlsSkin(harness, ButtonSkin());
        harness.Build(u"controls");
        push = harness.Find<LButton>(u"push");
        toggle = harness.Find<LButton>(u"toggle");
        radioA = harness.Find<LButton>(u"radioA");
        radioB = harness.Find<LButton>(u"radioB");
        radioC = harness.Find<LButton>(u"radioC");
        checkC = harness.Find<LButton>(u"checkC");
    }

    // The button's centre, and a point of the panel just above it, in client pixels.
    static PointT<int32_t> Center(const RCPtr<LButton>& button) { return UIHarness::CenterOf(button); }
    // Same x as the centre, five pixels above the button's top edge: off the button but still over
    // the surrounding panel.
    static PointT<int32_t> Outside(const RCPtr<LButton>& button)
    {
        return {Center(button).x, int32_t(button->GetPositionInWindow().y) - 5};
    }

    // Moves the clock on and runs an idle period.
    void Idle(uint32_t milliseconds)
    {
        // The clock moves first so that the idle pass sees the new time; the repeat and
        // simulated-click timings below depend on this order.
        harness.AdvanceClock(milliseconds);
        harness.RunIdle();
    }

    // As an owner sends it: straight to the button, without a sender.
    static void SimulateClickRequest(const RCPtr<LButton>& button)
    {
        // An ASSERT inside this void helper ends only the helper, not the calling test.
        ASSERT_EQ(S_OK, PostNotification(RCPtr<LNotificationReceiver>(button.Get()), u"NID_SIMULATE_CLICK"));
    }

    UIHarness harness;
    Testing::NotificationLog log;
    // notToggle and the panel are not cached; tests that need them call Find.
    RCPtr<LButton> push, toggle, radioA, radioB, radioC, checkC;
};

// "TRUE", "True" and "true" read as true, "yes" and a missing parameter as false. This shows the
// text is lower-cased and compared with "true".
TEST_F(ButtonTest, ReadsItsCreateParametersLowerCasedAgainstTrue)
{
    ASSERT_TRUE(push && toggle && radioA && radioB && radioC && checkC);
    const struct {
        const char16_t* name;
        bool autoValueSet;
        bool isRadio;
    } cases[] = {
        {u"push", false, false},   {u"toggle", true, false}, {u"radioA", true, true},
        {u"notToggle", false, false}, {u"checkC", true, false},
    };
    for (const auto& c : cases) {
        const RCPtr<LButton> button = harness.Find<LButton>(c.name);
        ASSERT_TRUE(button);
        SCOPED_TRACE(button->GetName().ToUTF8().GetString());
        EXPECT_EQ(c.autoValueSet, button->GetAutoValueSet());
        EXPECT_EQ(c.isRadio, button->GetIsRadio());
        // Every button is built with ButtonLookList, which the test expects to give 14 looks.
        EXPECT_EQ(14u, button->GetLookCount());
    }
}

// The expected numbers show each focused look sitting three above its unfocused one: 0 to 3, 1 to
// 4, 7 to 10 and 8 to 11.
TEST_F(ButtonTest, TheLookFollowsPointerFocusAndCheck)
{
    // The first button took the focus when the tree was installed.
    EXPECT_EQ(3, push->GetVisibleLookIndex());
    toggle->SetFocus(true);
    EXPECT_EQ(0, push->GetVisibleLookIndex());
    harness.Move(Center(push));
    EXPECT_EQ(1, push->GetVisibleLookIndex()) << "hover";

    // A press takes the focus and the capture but shows no pressed look until the pointer moves.
    harness.Press(Center(push));
    EXPECT_TRUE(push->HasFocus());
    // The press alone keeps the focused normal look, 3.
    EXPECT_EQ(3, push->GetVisibleLookIndex());
    harness.Move({Center(push).x + 1, Center(push).y});
    EXPECT_EQ(5, push->GetVisibleLookIndex()) << "pressed with the focus";
    harness.Move(Outside(push));
    // The press is still held under capture, but outside the button the look falls back to focused
    // hover, 4.
    EXPECT_EQ(4, push->GetVisibleLookIndex()) << "a dragged press outside the button shows hover";
    harness.Release(Outside(push));
    EXPECT_EQ(3, push->GetVisibleLookIndex());

    // A button an owner drags keeps its pressed look outside.
    push->SetKeepsPressedLookOutside(true);
    harness.Press(Center(push));
    harness.Move(Outside(push));
    EXPECT_EQ(5, push->GetVisibleLookIndex());
    harness.Release(Outside(push));
    // Reset so that the checked-state steps below see the default behaviour.
    push->SetKeepsPressedLookOutside(false);

    EXPECT_TRUE(push->SetChecked(true));
    EXPECT_EQ(10, push->GetVisibleLookIndex());
    harness.Move(Center(push));
    EXPECT_EQ(11, push->GetVisibleLookIndex());
    harness.Press(Center(push));
    harness.Move({Center(push).x, Center(push).y + 2});
    // push does not set its own value, so the click from this release leaves it checked, and the
    // following looks rely on that.
    EXPECT_EQ(12, push->GetVisibleLookIndex());
    harness.Release({Center(push).x, Center(push).y + 2});

    // Without the focus: checked hover, then checked normal.
    harness.Click(Center(toggle));
    EXPECT_FALSE(push->HasFocus());
    harness.Move(Center(push));
    EXPECT_EQ(8, push->GetVisibleLookIndex());
    // Moves the pointer away from push so that no hover remains.
    harness.Move({600, 400});
    EXPECT_EQ(7, push->GetVisibleLookIndex());
}

TEST_F(ButtonTest, ADisabledButtonShowsItsDisabledLookWhateverThePointerDoes)
{
    harness.Move(Center(push));
    push->SetEnabled(false);
    // The disabled look is 6, with the pointer over the button.
    EXPECT_EQ(6, push->GetVisibleLookIndex());
    harness.Click(Center(push));
    harness.Move({Center(push).x + 3, Center(push).y});
    EXPECT_EQ(6, push->GetVisibleLookIndex());
    push->SetChecked(true);
    // Checked and disabled gives 13; neither the click nor the move changed the disabled look.
    EXPECT_EQ(13, push->GetVisibleLookIndex());
    push->SetEnabled(true);
    // 8 is the unfocused checked hover, so the focus has not come back with re-enabling.
    EXPECT_EQ(8, push->GetVisibleLookIndex());

    // A disabled ancestor disables the button's look as well.
    harness.Find(u"group")->SetEnabled(false);
    // The group is not a button, hence the untyped Find; disabling it changes checkC's look
    // although checkC itself stays enabled.
    EXPECT_EQ(6, checkC->GetVisibleLookIndex());
    checkC->SetChecked(true);
    EXPECT_EQ(13, checkC->GetVisibleLookIndex());
}

TEST_F(ButtonTest, AClickSetsTheValueOnlyWhereTheButtonSetsItsValue)
{
    const struct {
        const char16_t* name;
        double before;
        double after;
    } cases[] = {
        {u"toggle", 0.0, 1.0}, {u"toggle", 1.0, 0.0}, {u"toggle", 0.4, 1.0},
        {u"radioA", 0.0, 1.0}, {u"radioA", 1.0, 1.0}, {u"push", 0.0, 0.0},
        {u"push", 1.0, 1.0},
    };
    for (const auto& c : cases) {
        const RCPtr<LButton> button = harness.Find<LButton>(c.name);
        SCOPED_TRACE(std::string(button->GetName().ToUTF8().GetString()) + " from " + std::to_string(c.before));
        // Every case sets its own starting value, so the cases do not depend on each other's
        // results.
        button->SetValue(c.before);
        harness.Click(Center(button));
        EXPECT_DOUBLE_EQ(c.after, button->GetValue());
    }
}

TEST_F(ButtonTest, RadioButtonsStayExclusiveAmongTheirSiblingsOnly)
{
    // Only radioA is logged: it should report two value changes, one from being checked by its
    // click and one from being unchecked by radioB's click.
    log.Listen(radioA, {u"NID_VALUE_CHANGE"});
    radioC->SetChecked(true);
    checkC->SetChecked(true);
    // Checked beforehand so the test can show that these are left alone.
    toggle->SetChecked(true);

    harness.Click(Center(radioA));
    EXPECT_TRUE(radioA->IsChecked());
    harness.Click(Center(radioB));
    EXPECT_TRUE(radioB->IsChecked());
    EXPECT_FALSE(radioA->IsChecked());
    EXPECT_EQ((Log{"radioA:NID_VALUE_CHANGE", "radioA:NID_VALUE_CHANGE"}), log.Take());
    // Another parent's radio button and non-radio siblings keep their values.
    EXPECT_TRUE(radioC->IsChecked());
    EXPECT_TRUE(checkC->IsChecked());
    EXPECT_TRUE(toggle->IsChecked());

    // Checking from code follows the same rule, and so does the group's own radio button.
    EXPECT_TRUE(radioA->SetChecked(true));
    EXPECT_FALSE(radioB->IsChecked());
    // radioB still has the focus and the pointer from its click, so once unchecked from code it
    // shows focused hover.
    EXPECT_EQ(4, radioB->GetVisibleLookIndex()) << "unchecked, with the focus and the pointer";
    // checkC is a non-radio sibling of radioC, so clicking it leaves radioC checked, and radioA
    // under another parent is untouched too.
    harness.Click(Center(checkC));
    EXPECT_TRUE(radioC->IsChecked());
    EXPECT_TRUE(radioA->IsChecked());
}

// A radio button checked from code whose unchecked sibling's listener closes it, with no other
// reference left: the button must finish its change on a live object (ASan reports otherwise).
TEST_F(ButtonTest, ARadioButtonClosedByASiblingsListenerFinishesItsCheck)
{
    struct Case {
        const char* how;
        // A plain function pointer works here because the lambdas capture nothing.
        void (*check)(LButton&);
    };
    const Case cases[] = {
        {"SetChecked", [](LButton& button) { button.SetChecked(true); }},
        {"SetValue", [](LButton& button) { button.SetValue(1.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A separate harness for each case, so closing radioA touches neither the fixture's tree
        // nor the next case.
        UIHarness own;
        Testing::AddControlsSkin(own, ButtonSkin());
        own.Build(u"controls");
        const RCPtr<LButton> sibling = own.Find<LButton>(u"radioB");
        ASSERT_TRUE(sibling && sibling->SetChecked(true));
        // The temporary RCPtr from Find is released at the end of this statement, so raw holds no
        // reference of its own.
        LButton* raw = own.Find<LButton>(u"radioA").Get();
        RCPtr<test::RecordingClient> closer(new test::RecordingClient("closer", nullptr));
        // Runs when radioB reports the value change that checking radioA causes: it unregisters
        // and then closes radioA while radioA's check is still on the stack.
        closer->action = [raw](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                               const RCPtr<LNotification>&) {
            self.UnregisterAll();
            raw->Close();
        };
        closer->Register(RCPtr<LNotificationDistributor>(sibling.Get()), u"NID_VALUE_CHANGE", 0);
        // radioA's own SetChecked or SetValue is running when it gets closed, and it must stay
        // alive until that call returns.
        c.check(*raw);
        EXPECT_EQ(1, closer->received);
        EXPECT_FALSE(own.Find<LButton>(u"radioA"));
        // One notification, radioA gone from the tree, and radioB unchecked: the exclusive check
        // finished despite the close.
        EXPECT_FALSE(sibling->IsChecked());
    }
}

TEST_F(ButtonTest, AHeldAutoRepeatButtonRepeatsAfterTheDelayWhileThePointerIsOverIt)
{
    // Timings as asserted: one repeat at the press, the next once 300 ms have passed, then one
    // every 100 ms.
    push->SetAutoRepeat(true);
    log.Listen(push, {u"NID_BUTTON_AUTOREPEAT"});
    const auto repeats = [this] { return log.entries.size(); };

    harness.Press(Center(push));
    EXPECT_EQ(1u, repeats()) << "at the press";
    EXPECT_EQ(1, push->GetIdleRequests());
    Idle(299);
    EXPECT_EQ(1u, repeats());
    // 299 plus 2 makes 301 ms, past the 300 ms delay.
    Idle(2);
    EXPECT_EQ(2u, repeats()) << "0.3 s after the press";
    Idle(105);
    Idle(105);
    // The clock reaches 511 ms, covering the repeats due at 400 and 500.
    EXPECT_EQ(4u, repeats()) << "then every 0.1 s";

    // Outside, the countdown pauses; back over the button, the time left carries on.
    harness.Move(Outside(push));
    Idle(50);
    Idle(1000);
    EXPECT_EQ(4u, repeats());
    harness.Move(Center(push));
    Idle(60);
    // Less than 100 ms were left when the pointer went out, so if the 1050 ms spent outside had
    // counted, this 60 ms would already have fired a repeat. It does not, so the countdown paused,
    // and another 45 ms fires it.
    EXPECT_EQ(4u, repeats());
    Idle(45);
    EXPECT_EQ(5u, repeats());

    harness.Release(Center(push));
    EXPECT_FALSE(push->IsRepeating());
    // Release ends the repeat and drops the idle request, so later idle passes send nothing.
    EXPECT_EQ(0, push->GetIdleRequests());
    Idle(1000);
    EXPECT_EQ(5u, repeats());
}

// A box that takes the window's input ends the capture (the window's loss of it); the held button stops
// repeating there, and its release after the box gives no click.
TEST_F(ButtonTest, AHeldAutoRepeatButtonStopsWhenItsWindowLosesTheCapture)
{
    push->SetAutoRepeat(true);
    log.Listen(push, {u"NID_BUTTON_AUTOREPEAT", u"NID_LEFT_CLICK"});
    harness.Press(Center(push));
    Idle(301);
    // The repeat at the press plus one after 301 ms.
    ASSERT_EQ(2u, log.entries.size());

    // Calls the root window's capture-loss handler, as a box taking the window's input would.
    push->GetRootWindow()->OnCaptureLost();
    EXPECT_FALSE(push->IsRepeating());
    EXPECT_EQ(0, push->GetIdleRequests());
    Idle(1000);
    harness.Release(Center(push));
    // The logged release sends no NID_LEFT_CLICK after the lost capture.
    EXPECT_EQ(2u, log.entries.size()) << "no repeat after, and no click";
}

TEST_F(ButtonTest, RepeatsComeOnTheIdlePassTheyAreDueAtThoughTheClockSumsItsSteps)
{
    // Idle passes 25 ms apart: the seconds clock then sums steps that doubles cannot hold exactly.
    push->SetAutoRepeat(true);
    log.Listen(push, {u"NID_BUTTON_AUTOREPEAT", u"NID_LEFT_CLICK"});
    harness.Press(Center(push));
    std::vector<int> dueAt;
    // Twelve 25 ms steps reach 300 ms. A sum of doubles that lands just short would delay that
    // repeat to 325 ms; the expected list rules this out.
    for (int elapsed = 25; elapsed <= 1000; elapsed += 25) {
        const size_t before = log.entries.size();
        Idle(25);
        if (log.entries.size() != before)
            dueAt.push_back(elapsed);
    }
    EXPECT_EQ((std::vector<int>{300, 400, 500, 600, 700, 800, 900, 1000}), dueAt);
    harness.Release(Center(push));
    // Clears the log so that the search below finds only the simulated click.
    log.Take();

    SimulateClickRequest(push);
    // A pass at zero elapsed time starts the simulated click's period before the 25 ms steps
    // begin.
    harness.RunIdle();
    int clickedAt = 0;
    for (int elapsed = 25; elapsed <= 300 && !clickedAt; elapsed += 25) {
        Idle(25);
        for (const std::string& entry : log.entries)
            if (entry == "push:NID_LEFT_CLICK")
                clickedAt = elapsed;
    }
    // The click comes on the sixth step, 150 ms after the request.
    EXPECT_EQ(150, clickedAt);
}

TEST_F(ButtonTest, APressThatArrivesWithTheHoverChangeStartsTheRepeat)
{
    push->SetAutoRepeat(true);
    log.Listen(push, {u"NID_BUTTON_AUTOREPEAT"});
    // Pointer over, hover, capture and left button down in one change, as a platform that sends no
    // move before a press delivers them.
    constexpr uint32_t enabledVisible = 0x400 | 0x800;
    // The repeat starts from one combined conditions change, with the first repeat sent at once
    // and one idle request, just as after a move and a press.
    push->OnConditionsChanged(LConditionsParam::Create(enabledVisible, enabledVisible | 0x1000 | 0x4 | 0x8 | 0x10, {}));
    EXPECT_TRUE(push->IsRepeating());
    EXPECT_EQ(1u, log.entries.size());
    EXPECT_EQ(1, push->GetIdleRequests());

    // The capture ends with the hover still set: the repeat stops and lets go of its idle request.
    push->OnConditionsChanged(LConditionsParam::Create(enabledVisible | 0x1000 | 0x4 | 0x8 | 0x10,
                                                       enabledVisible | 0x1000 | 0x4, {}));
    EXPECT_FALSE(push->IsRepeating());
    EXPECT_EQ(0, push->GetIdleRequests());
}

TEST_F(ButtonTest, EnterShowsThePressedLookForAMomentAndThenClicks)
{
    log.Listen(push, {u"NID_LEFT_CLICK"});
    RCPtr<LMouseButtonParam> click;
    // Listen returns the recording client; its action keeps the payload. dynamic_cast gives null
    // for any other payload type, so ASSERT_TRUE(click) below checks the type as well.
    log.Listen(toggle, {u"NID_LEFT_CLICK"})->action = [&click](test::RecordingClient&,
                                                               const RCPtr<LNotificationDistributor>&,
                                                               const RCPtr<LNotification>& notification) {
        click = RCPtr<LMouseButtonParam>(dynamic_cast<LMouseButtonParam*>(notification->GetPayload().Get()));
    };
    ASSERT_TRUE(Succeeded(push->SetFocus(true)));
    harness.Key(UIHarness::VirtualKeyReturn);
    EXPECT_TRUE(push->IsSimulatingClick());
    // While simulating, push shows 2, not a focused pressed look, though it has the focus.
    EXPECT_EQ(2, push->GetVisibleLookIndex());
    Idle(149);
    EXPECT_EQ(2, push->GetVisibleLookIndex()) << "the look stays pressed";
    EXPECT_TRUE(log.entries.empty());
    harness.Move(Center(push));
    EXPECT_EQ(2, push->GetVisibleLookIndex()) << "whatever the pointer does";
    // 149 plus 1 makes 150 ms, the simulated click's length.
    Idle(1);
    EXPECT_EQ((Log{"push:NID_LEFT_CLICK"}), log.Take());
    // The pointer moved over push during the click, so after it push shows focused hover.
    EXPECT_EQ(4, push->GetVisibleLookIndex()) << "focused hover";
    EXPECT_EQ(0, push->GetIdleRequests());

    // A checked button shows its checked pressed look; the made-up click is a plain left click.
    toggle->SetChecked(true);
    ASSERT_TRUE(Succeeded(toggle->SetFocus(true)));
    harness.Key(UIHarness::VirtualKeyReturn);
    EXPECT_EQ(9, toggle->GetVisibleLookIndex());
    Idle(150);
    ASSERT_TRUE(click);
    // The synthesized click is button 1 with zero position, zero modifiers, no double click, no
    // held buttons and pointer index 0.
    EXPECT_EQ(1, click->button);
    EXPECT_EQ(0, click->x);
    EXPECT_EQ(0, click->y);
    EXPECT_EQ(0u, click->modifiers);
    EXPECT_EQ(0u, click->doubleClick);
    EXPECT_EQ(0u, click->buttonsHeld);
    EXPECT_EQ(0, click->pointerIndex);
    // toggle sets its own value, so the simulated click unchecks it.
    EXPECT_FALSE(toggle->IsChecked()) << "the click ran the button's click action";
    // Focused normal: the pointer is over push, not toggle.
    EXPECT_EQ(3, toggle->GetVisibleLookIndex());
}

TEST_F(ButtonTest, EnterWithAModifierDoesNothingInTheButton)
{
    log.Listen(push, {u"NID_LEFT_CLICK"});
    ASSERT_TRUE(Succeeded(push->SetFocus(true)));
    // With any one of these modifiers held, Enter starts no simulated click and leaves the focused
    // normal look.
    for (const uint32_t modifiers : {KeyCode::ModifierCtrl, KeyCode::ModifierShift, KeyCode::ModifierAlt}) {
        SCOPED_TRACE(modifiers);
        harness.Key(UIHarness::VirtualKeyReturn, modifiers);
        EXPECT_FALSE(push->IsSimulatingClick());
        EXPECT_EQ(3, push->GetVisibleLookIndex());
    }
    // Nor does any other key, the space bar among them.
    harness.Key(0x20);
    // Calls the key handler directly, without the harness, and expects S_FALSE for this code.
    EXPECT_EQ(S_FALSE, push->OnKey(LKeyParam::Create(KeyCode(0x000d0000), 1))) << "the release of Enter";
    Idle(1000);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(ButtonTest, ASecondSimulatedClickCompletesThePendingOneAndHoldsOneIdleRequest)
{
    log.Listen(push, {u"NID_LEFT_CLICK"});
    // Posted straight to the button, the request also gives it the focus.
    SimulateClickRequest(push);
    EXPECT_TRUE(push->HasFocus()) << "a simulated click gives the button the focus";
    Idle(100);
    // Enter 100 ms into the pending click completes that click at once and starts a new 150 ms
    // period.
    harness.Key(UIHarness::VirtualKeyReturn);
    EXPECT_EQ((Log{"push:NID_LEFT_CLICK"}), log.Take()) << "the pending click, at once";
    EXPECT_EQ(1, push->GetIdleRequests());
    Idle(100);
    // 100 ms into the new period is short of its 150 ms.
    EXPECT_TRUE(log.entries.empty()) << "a new period began";
    Idle(50);
    EXPECT_EQ((Log{"push:NID_LEFT_CLICK"}), log.Take());
    EXPECT_FALSE(push->IsSimulatingClick());
    EXPECT_EQ(0, push->GetIdleRequests()) << "no idle request stays behind";

    // An overtaken click of a repeating button sends its repeat before the click, as a completed one does.
    push->SetAutoRepeat(true);
    log.Listen(push, {u"NID_BUTTON_AUTOREPEAT"});
    SimulateClickRequest(push);
    SimulateClickRequest(push);
    // The second request completes the first, and a repeating button sends its repeat before the
    // click.
    EXPECT_EQ((Log{"push:NID_BUTTON_AUTOREPEAT", "push:NID_LEFT_CLICK"}), log.Take());
    Idle(150);
    EXPECT_EQ((Log{"push:NID_BUTTON_AUTOREPEAT", "push:NID_LEFT_CLICK"}), log.Take());
    EXPECT_EQ(0, push->GetIdleRequests());
}

TEST_F(ButtonTest, ARepeatAndASimulatedClickThatOverlapShareOneIdleRequest)
{
    push->SetAutoRepeat(true);
    log.Listen(push, {u"NID_BUTTON_AUTOREPEAT", u"NID_LEFT_CLICK"});
    harness.Press(Center(push));
    // The held press and the simulated click together hold just one idle request.
    SimulateClickRequest(push);
    EXPECT_EQ(1, push->GetIdleRequests());
    harness.Release(Center(push));
    EXPECT_EQ(1, push->GetIdleRequests()) << "the simulated click still runs";
    // Drops the repeat sent at the press, keeping only what the completion sends.
    log.Take();
    Idle(150);
    // Completing the simulated click of a repeating button sends one repeat before the click.
    EXPECT_EQ((Log{"push:NID_BUTTON_AUTOREPEAT", "push:NID_LEFT_CLICK"}), log.Take());
    EXPECT_EQ(0, push->GetIdleRequests());

    // Overlapping the other way round: the click ends first, the repeat still holds the request.
    SimulateClickRequest(push);
    harness.Press(Center(push));
    Idle(150);
    // The click has completed after 150 ms, but the held press still needs the idle request.
    EXPECT_EQ(1, push->GetIdleRequests());
    harness.Release(Center(push));
    EXPECT_EQ(0, push->GetIdleRequests());
}

TEST_F(ButtonTest, ASimulatedClickRequestToADisabledButtonIsIgnored)
{
    log.Listen(checkC, {u"NID_LEFT_CLICK"});
    for (const bool disableParent : {false, true}) {
        SCOPED_TRACE(disableParent ? "disabled group" : "disabled button");
        // Wrapped as LControl so both choices share one type.
        const RCPtr<LControl> disabled = disableParent ? harness.Find(u"group") : RCPtr<LControl>(checkC.Get());
        disabled->SetEnabled(false);
        SimulateClickRequest(checkC);
        EXPECT_FALSE(checkC->IsSimulatingClick());
        Idle(200);
        EXPECT_TRUE(log.entries.empty());
        EXPECT_FALSE(checkC->IsChecked());
        // Re-enabled before the next pass and before the final request, so each case starts
        // enabled.
        disabled->SetEnabled(true);
    }
    SimulateClickRequest(checkC);
    Idle(200);
    EXPECT_EQ((Log{"checkC:NID_LEFT_CLICK"}), log.Take());
    // Enabled again, the request clicks, and checkC, which sets its own value, becomes checked.
    EXPECT_TRUE(checkC->IsChecked());
}

TEST_F(ButtonTest, ASimulatedClickOfAButtonDisabledMeanwhileEndsWithoutAClick)
{
    log.Listen(checkC, {u"NID_LEFT_CLICK"});
    SimulateClickRequest(checkC);
    // The first idle pass starts the simulation, which the next line requires.
    harness.RunIdle();
    ASSERT_TRUE(checkC->IsSimulatingClick());
    harness.Find(u"group")->SetEnabled(false);
    Idle(200);
    EXPECT_TRUE(log.entries.empty()) << "a disabled button never clicks";
    EXPECT_FALSE(checkC->IsChecked());
    EXPECT_FALSE(checkC->IsSimulatingClick());
    EXPECT_EQ(0, checkC->GetIdleRequests());
    EXPECT_EQ(LButton::LookDisabled, checkC->GetVisibleLookIndex());
}

TEST_F(ButtonTest, AButtonClosedInTheMiddleOfASimulatedClickStartsCleanWhenPutBack)
{
    // Taken before Close, since the closed button is no longer found in the tree.
    const RCPtr<LControl> parent = push->GetParent();
    log.Listen(push, {u"NID_LEFT_CLICK"});
    SimulateClickRequest(push);
    harness.RunIdle();
    ASSERT_TRUE(push->IsSimulatingClick());
    push->Close();
    // Close ends the simulation and drops its idle request.
    EXPECT_FALSE(push->IsSimulatingClick());
    EXPECT_EQ(0, push->GetIdleRequests());

    push->SetParent(parent);
    push->SetVisible(true);
    SimulateClickRequest(push);
    Idle(200);
    // Only one click arrives, so the closed request left nothing pending.
    EXPECT_EQ((Log{"push:NID_LEFT_CLICK"}), log.Take()) << "one click, of the new request";
    EXPECT_EQ(0, push->GetIdleRequests());
    harness.Move(Center(push));
    EXPECT_EQ(LButton::LookHover + LButton::LookFocusedOffset, push->GetVisibleLookIndex()) << "the look follows again";
}

TEST_F(ButtonTest, AButtonThatIgnoresThePointerIsNeverUnderItAndKeepsItsLook)
{
    log.Listen(push, {u"NID_LEFT_CLICK"});
    push->SetIgnoresPointer(true);
    // The selected look stays through clicking, checking and disabling, since the button ignores
    // the pointer.
    push->SelectLook(7);
    harness.Click(Center(push));
    PointT<int32_t> local;
    // The hit test skips the button, so the click sends it nothing.
    EXPECT_NE(RCPtr<LControl>(push.Get()), harness.RootWindow()->ControlAtPoint(Center(push), local, false));
    EXPECT_TRUE(log.entries.empty());
    push->SetChecked(true);
    push->SetEnabled(false);
    EXPECT_EQ(7, push->GetVisibleLookIndex());
}

TEST_F(ButtonTest, ClippedTextBecomesTheTooltip)
{
    // 10 pixels a character against a text area as wide as the button (100).
    push->SetText(LControl::String(u"Ten chars!"));
    EXPECT_TRUE(push->GetTooltipText().IsEmpty());
    // Ten characters fit exactly into 100 pixels; eleven need 110, so the text is clipped and
    // copied to the tooltip.
    push->SetText(LControl::String(u"Eleven char"));
    EXPECT_EQ(LControl::String(u"Eleven char"), push->GetTooltipText());
}

// Its handler cannot be added, as when the notification id cannot be made.
class RefusingButton : public LButton {
public:
    RefusingButton(const RCPtr<LControl>& parent, const String& name) : LButton(parent, name) {}

protected:
    // Failing here makes Initialize fail after construction.
    VQRESULT AddButtonHandlers() override { return E_FAIL; }
};

TEST(ButtonInitialize, ThrowsAFailedResultWhenItsHandlerCannotBeAdded)
{
    Testing::UIHarness harness;
    const RCPtr<RefusingButton> button(new RefusingButton(RCPtr<LControl>(), LControl::String(u"refusing")));
    // Without a parent, Initialize should throw rather than return the failed result.
    try {
        button->Initialize();
        ADD_FAILURE() << "no exception";
    } catch (const FailedResultException& error) {
        // The message should hold the failed code, the throwing method and the source path with a
        // line number.
        EXPECT_THAT(error.what(),
                    testing::MatchesRegex("Failed Result : VQRESULT = 80004005 : VQ::LButton::Initialize : "
                                          ".*vqframework/controls/Button\\.cpp : Line [0-9]+"));
    }
    // Called on both paths, after the exception and after ADD_FAILURE.
    button->ReleaseCyclicReferences();
}

} // namespace
} // namespace VQ
