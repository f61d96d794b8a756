/*
 * Drives a UIHarness that builds a fixture panel from its skin, with a RecordingControl made for
 * each "Harness.Control" entry, and checks the layout and string tables, text measurement, the
 * idle loop under a controlled clock, injected pointer and key input, rebuilding and teardown. The
 * fixture registers the control class before Build and looks up the first, second and label
 * children after it. RecordingControl keeps what it receives in its own vectors. The
 * RecordingClient listeners that Listen adds log the children's pointer notifications as
 * "<control>:<notification>" into one shared log and are unregistered in the fixture's destructor.
 */
#include "tests/harness/UIHarness.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "vqframework/services/ApplicationServices.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;
using Log = std::vector<std::string>;
using Testing::HarnessControl;
using Testing::UIHarness;

// Records the idle ticks it asked for, with the application's clocks at each, and the keys it gets.
class RecordingControl : public HarnessControl {
public:
    RecordingControl(const RCPtr<LControl>& parent, const String& name) : HarnessControl(parent, name) {}

    // Both clocks are read at each tick, so the idle test can show the millisecond clock wrapping
    // while the seconds clock keeps counting.
    void OnIdle() override { ticks.push_back({GetApplicationTimeMs(), GetApplicationTimeSeconds()}); }
    // The key is logged and then handed to LControl::OnKey, so the base control's own key handling
    // still runs.
    VQRESULT OnKey(const RCPtr<LKeyParam>& param) override
    {
        keys.push_back(param->key);
        return LControl::OnKey(param);
    }

    // Presses and releases are only recorded here; the base handlers are not called.
    void OnLeftDown(const RCPtr<LMouseButtonParam>& param) override { presses.push_back(Of(*param)); }
    void OnLeftUp(const RCPtr<LMouseButtonParam>& param) override { releases.push_back(Of(*param)); }
    VQRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override
    {
        wheels.push_back({param->direction, param->modifiers});
        return S_OK;
    }

    // The double-click flag and the buttons held of a press or release.
    using Button = std::pair<uint32_t, uint32_t>;
    // The flag and the mask are widened to a pair of uint32_t, so a whole sequence compares with
    // one EXPECT_EQ.
    static Button Of(const LMouseButtonParam& param) { return {param.doubleClick, param.buttonsHeld}; }

    std::vector<Button> presses;
    std::vector<Button> releases;
    // Direction and modifiers.
    std::vector<std::pair<int32_t, uint32_t>> wheels;

    struct Tick {
        uint32_t ms;
        double seconds;
    };
    std::vector<Tick> ticks;
    std::vector<KeyCode> keys;
};

// The factory given to RegisterControlClass; the harness calls it for each skin entry of that
// class.
RCPtr<LControl>& CreateRecordingControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                        const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<RecordingControl>(out, parent, descriptor);
}

// The pointer notifications that Listen registers each listener for; a listener hears only these
// ids.
constexpr const char16_t* PointerIds[] = {u"NID_MOUSE_DOWN", u"NID_MOUSE_MOVE", u"NID_MOUSE_UP",
                                           u"NID_LEFT_CLICK", u"NID_RIGHT_CLICK"};

// The fixture panel built with recording children, and a log of "<control>:<notification>" for the
// pointer notifications of its children.
class ControlHarnessTest : public ::testing::Test {
protected:
    // The class must be registered before Build so that the skin's "Harness.Control" entries come
    // out as RecordingControl, and Find can only succeed after Build.
    ControlHarnessTest()
    {
        harness.RegisterControlClass(u"Harness.Control", &CreateRecordingControl);
        panel = harness.Build();
        first = harness.Find<RecordingControl>(u"first");
        second = harness.Find<RecordingControl>(u"second");
        label = harness.Find<RecordingControl>(u"label");
    }
    // The destructor body runs before any member is destroyed, so each listener unregisters while
    // the controls and the window it registered with still exist.
    ~ControlHarnessTest() override
    {
        for (const RCPtr<test::RecordingClient>& listener : listeners)
            listener->UnregisterAll();
    }

    // Logs the pointer notifications of each control under its name.
    void Listen(std::initializer_list<RCPtr<RecordingControl>> controls)
    {
        for (const RCPtr<RecordingControl>& control : controls) {
            // The control's name, as UTF-8, labels the listener and so prefixes each of its log
            // entries.
            const std::string name = control->GetName().ToUTF8().GetString();
            RCPtr<test::RecordingClient> listener(new test::RecordingClient(name, &log));
            // With the id on, entries read like "first:NID_MOUSE_DOWN".
            listener->withId = true;
            for (const char16_t* id : PointerIds)
                listener->Register(RCPtr<LNotificationDistributor>(control.Get()), id, 0);
            // Kept so that the destructor can unregister it.
            listeners.push_back(listener);
        }
    }

    UIHarness harness;
    Log log;
    std::vector<RCPtr<test::RecordingClient>> listeners;
    RCPtr<LControl> panel;
    RCPtr<RecordingControl> first;
    RCPtr<RecordingControl> second;
    RCPtr<RecordingControl> label;
};

TEST_F(ControlHarnessTest, BuildsTheFixturePanelFromTheSkinLaidOutForTheClient)
{
    ASSERT_TRUE(panel && first && second && label);
    EXPECT_EQ(panel, harness.RootWindow()->GetRootControl());
    EXPECT_EQ(harness.RootWindow(), panel->GetRootWindow());
    const PointT<int32_t> client = harness.RootWindow()->GetClientSize();
    // The root control fills the window's client size exactly.
    EXPECT_EQ((RectT<double>{0, 0, double(client.x), double(client.y)}), panel->GetRect());
    EXPECT_EQ((RectT<double>{10, 10, 100, 30}), first->GetRect());
    EXPECT_EQ((RectT<double>{120, 10, 100, 30}), second->GetRect());
    // CenterOf gives the middle of a control in window coordinates: 120 + 100 / 2 = 170 and 10 +
    // 30 / 2 = 25.
    EXPECT_EQ((PointT<int32_t>{170, 25}), UIHarness::CenterOf(second));

    // Tab stops, the create params and the look.
    EXPECT_FALSE(first->IsNotFocusable());
    EXPECT_TRUE(label->IsNotFocusable());
    EXPECT_DOUBLE_EQ(0.25, second->GetValue());
    EXPECT_EQ(1u, second->GetLookCount());
    // The look's client rectangle lies 2 inside each edge of second's 100 by 30: 100 - 4 = 96 and
    // 30 - 4 = 26.
    EXPECT_EQ((RectT<double>{2, 2, 96, 26}), second->GetLookClientRect(-1));

    // The string tables: the label's text, the panel's local and global hot keys.
    EXPECT_EQ(String(u"Label"), label->GetText());
    // The panel's local hot key and the window's global one are both compared against keys parsed
    // from text.
    EXPECT_EQ(KeyCode::Parse(u"Ctrl+VKEY_L"), panel->GetLocalHotKey(String(u"NID_HARNESS_LOCAL")));
    EXPECT_EQ(KeyCode::Parse(u"Ctrl+VKEY_G"),
              harness.RootWindow()->GetHotKeyManager()->GetKeyForCommand(String(u"NID_HARNESS_GLOBAL")));
}

TEST_F(ControlHarnessTest, MeasuresTextWithFixedMetricsAsTheApplicationsRenderer)
{
    IApplicationServices* application = GetApplicationServices();
    ASSERT_TRUE(application);
    const RCPtr<LMeasurementRenderer> measurer = application->GetMeasurementRenderer();
    // The application's measurement renderer is the harness's own renderer, which the window draws
    // with too.
    ASSERT_EQ(static_cast<LMeasurementRenderer*>(&harness.Renderer()), measurer.Get());
    EXPECT_EQ(harness.RootWindow()->GetRenderer().Get(), &harness.Renderer());
    // The five characters of "Label" measure 50 wide and 12 high.
    EXPECT_EQ((RectT<float>{0, 0, 50, 12}), measurer->MeasureString(String(u"Label"), label->GetFont()));
    int32_t lineHeight = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    EXPECT_EQ(S_OK, measurer->GetFontMetrics(label->GetFont(), lineHeight, ascent, descent));
    // The line height is the size of the ascent plus the descent, 12 + 3 = 15, and the ascent
    // itself is reported negative.
    EXPECT_EQ(15, lineHeight);
    EXPECT_EQ(-12, ascent);
    EXPECT_EQ(3, descent);
}

TEST_F(ControlHarnessTest, IdleTicksComeAtEachPassUnderTheControlledClock)
{
    // 256 ms below the point where the 32-bit millisecond clock wraps.
    harness.App().timeMs = 0xFFFFFF00u;
    ASSERT_EQ(S_OK, second->RequestIdle());
    // RunIdle returns the number of passes it ran; one pass delivers the requested tick.
    EXPECT_EQ(1, harness.RunIdle());
    // 0x200 is 512 ms, so the millisecond clock goes from 0xFFFFFF00 past the wrap to 0x100, and
    // the seconds clock goes from 0.0 to 0.512.
    harness.AdvanceClock(0x200);
    EXPECT_EQ(1, harness.RunIdle());
    ASSERT_EQ(2u, second->ticks.size());
    EXPECT_EQ(0xFFFFFF00u, second->ticks[0].ms);
    EXPECT_DOUBLE_EQ(0.0, second->ticks[0].seconds);
    // The millisecond clock wraps as the platform's does; the seconds clock runs on.
    EXPECT_EQ(0x100u, second->ticks[1].ms);
    EXPECT_DOUBLE_EQ(0.512, second->ticks[1].seconds);
    // Only second asked for idle ticks.
    EXPECT_TRUE(first->ticks.empty());

    // A pass without "NID_IDLE" gives no tick; after the release none comes.
    harness.IdlePass(false);
    second->ReleaseIdle();
    harness.RunIdle();
    EXPECT_EQ(2u, second->ticks.size());
}

TEST_F(ControlHarnessTest, AnIdlePeriodDrainsWhatIsPostedAndStops)
{
    RCPtr<test::RecordingClient> listener(new test::RecordingClient("window", &log));
    listener->withId = true;
    // The listener hears only the posted notification on the root window.
    listener->Register(RCPtr<LNotificationDistributor>(harness.RootWindow().Get()), u"NID_HARNESS_POSTED", 0);
    listeners.push_back(listener);
    // Each delivery posts again until the third: the period runs a pass per post.
    listener->action = [this](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                              const RCPtr<LNotification>&) {
        // received is already counted when the action runs. The first delivery sees 1 and posts
        // again, the second sees 2 and posts again, and the third sees 3 and does not, so three
        // passes run.
        if (self.received < 3)
            harness.RootWindow()->Post(LNotification::Create(u"NID_HARNESS_POSTED"));
    };
    harness.RootWindow()->Post(LNotification::Create(u"NID_HARNESS_POSTED"));
    EXPECT_EQ(3, harness.RunIdle());
    EXPECT_EQ(3, listener->received);

    // Bounded: a post at every delivery stops at the limit.
    listener->action = [this](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                              const RCPtr<LNotification>&) {
        harness.RootWindow()->Post(LNotification::Create(u"NID_HARNESS_POSTED"));
    };
    harness.RootWindow()->Post(LNotification::Create(u"NID_HARNESS_POSTED"));
    // With a post at every delivery the period would not end; the argument caps it at 4 passes,
    // and 4 is returned.
    EXPECT_EQ(4, harness.RunIdle(4));
}

TEST_F(ControlHarnessTest, InjectedInputKeepsThePointerButtonsAndKeysInStep)
{
    LRootWindow& window = *harness.RootWindow();
    // The modifiers given with an injected event become the window's current modifiers.
    harness.Move({30, 40}, KeyCode::ModifierShift);
    EXPECT_EQ((PointT<int32_t>{30, 40}), window.GetCursorPos());
    EXPECT_EQ(KeyCode::ModifierShift, window.GetKeyModifiers());

    harness.Press({50, 20}, UIHarness::Right, KeyCode::ModifierCtrl | KeyCode::ModifierAlt);
    EXPECT_EQ((PointT<int32_t>{50, 20}), window.GetCursorPos());
    // Pressing Right makes it the only button held.
    EXPECT_EQ(uint32_t(UIHarness::Right), window.GetMouseButtons());
    EXPECT_EQ(KeyCode::ModifierCtrl | KeyCode::ModifierAlt, window.GetKeyModifiers());
    // The double click adds Left to the held Right and, given no modifiers, clears Ctrl and Alt.
    harness.DoubleClick({50, 20}, UIHarness::Left);
    EXPECT_EQ(uint32_t(UIHarness::Left | UIHarness::Right), window.GetMouseButtons());
    EXPECT_EQ(0u, window.GetKeyModifiers());
    // Releasing Right leaves Left held and moves the cursor to the release point.
    harness.Release({60, 25}, UIHarness::Right);
    EXPECT_EQ(uint32_t(UIHarness::Left), window.GetMouseButtons());
    EXPECT_EQ((PointT<int32_t>{60, 25}), window.GetCursorPos());
    harness.Release({60, 25}, UIHarness::Left);
    EXPECT_EQ(0u, window.GetMouseButtons());

    // Inactive, the window asks the application, which agrees.
    harness.Window().active = false;
    // Even while the window is inactive, the wheel event still moves its cursor.
    harness.Wheel({70, 30}, 1);
    EXPECT_EQ((PointT<int32_t>{70, 30}), window.GetCursorPos());
    harness.Window().active = true;

    harness.KeyDown('A', KeyCode::ModifierShift);
    EXPECT_EQ(KeyCode::ModifierShift, window.GetKeyModifiers());
    // The fake application keeps the set of keys that are down; KeyUp removes 'A' and leaves the
    // set empty.
    EXPECT_TRUE(harness.App().keysDown.count('A'));
    harness.KeyUp('A');
    EXPECT_TRUE(harness.App().keysDown.empty());
}

TEST_F(ControlHarnessTest, ABuildReplacesTheTreeBuiltBefore)
{
    // Building again swaps the new root into the window and detaches the old panel, leaving it
    // with no window and no children.
    const RCPtr<LControl> again = harness.Build();
    ASSERT_TRUE(again);
    EXPECT_NE(panel, again);
    EXPECT_EQ(again, harness.RootWindow()->GetRootControl());
    EXPECT_FALSE(panel->GetRootWindow());
    EXPECT_EQ(0u, panel->GetChildren().GetCount());
    // A build from an unknown control name returns nothing and keeps the current root.
    EXPECT_FALSE(harness.Build(u"noSuchControl"));
    EXPECT_EQ(again, harness.Root());
}

// The number of CountedControl objects alive: each constructor adds one and each destructor takes
// one away.
int g_alive = 0;

class CountedControl : public HarnessControl {
public:
    CountedControl(const RCPtr<LControl>& parent, const String& name) : HarnessControl(parent, name) { ++g_alive; }
    ~CountedControl() override { --g_alive; }
};

RCPtr<LControl>& CreateCountedControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                      const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<CountedControl>(out, parent, descriptor);
}

// Both the panel class and the child class are CountedControl here, so the build makes four: the
// panel, first, second and label.
TEST(UIHarnessTeardownTest, TheTreeGoesWithTheHarnessEvenWhileIdleTicksAndCaptureHoldIt)
{
    g_alive = 0;
    {
        UIHarness harness;
        harness.RegisterControlClass(u"Harness.Panel", &CreateCountedControl);
        harness.RegisterControlClass(u"Harness.Control", &CreateCountedControl);
        ASSERT_TRUE(harness.Build());
        EXPECT_EQ(4, g_alive);
        const RCPtr<LControl> first = harness.Find(u"first");
        ASSERT_TRUE(first);
        // The idle request, the capture and the focus each hold on to first, yet the whole tree
        // must still go when the harness does.
        first->RequestIdle();
        harness.RootWindow()->SetCaptureControl(first);
        harness.RootWindow()->SetFocusControl(first);
    }
    EXPECT_EQ(0, g_alive);
    // The harness's application services go with it.
    EXPECT_FALSE(GetApplicationServices());
}

// Needs the root window's pointer dispatch and the base control's mouse input.
TEST_F(ControlHarnessTest, AClickGivesDownUpAndClickToTheControlUnderThePointer)
{
    Listen({first, second});
    const PointT<int32_t> point = UIHarness::CenterOf(first);
    harness.Move(point);
    // The log is cleared after the move so that only the click's notifications remain.
    log.clear();
    harness.Click(point);
    // second is listening too but gets nothing: only the control under the pointer is told.
    EXPECT_EQ((Log{"first:NID_MOUSE_DOWN", "first:NID_MOUSE_UP", "first:NID_LEFT_CLICK"}), log);
}

// Needs the root window's pointer dispatch and the base control's mouse input.
TEST_F(ControlHarnessTest, ThePressedControlHoldsTheCaptureUntilTheRelease)
{
    Listen({first, second});
    harness.Press(UIHarness::CenterOf(first));
    // The press makes first the capture control.
    EXPECT_EQ(RCPtr<LControl>(first), harness.RootWindow()->GetCaptureControl());
    log.clear();
    harness.Move(UIHarness::CenterOf(second));
    harness.Release(UIHarness::CenterOf(second));
    // Released over another control: the captured one gets the moves (the drag starts with one at the
    // press point) and the release, and no click.
    EXPECT_EQ((Log{"first:NID_MOUSE_MOVE", "first:NID_MOUSE_MOVE", "first:NID_MOUSE_UP"}), log);
    // The release ends the capture.
    EXPECT_FALSE(harness.RootWindow()->GetCaptureControl());
}

// Needs the root window's pointer dispatch and the base control's mouse input.
TEST_F(ControlHarnessTest, ADoubleClickComesAsAFlaggedSecondPressAndItsRelease)
{
    const PointT<int32_t> point = UIHarness::CenterOf(second);
    harness.Click(point);
    harness.DoubleClick(point);
    // This release ends the double click's press and gives the second entry in releases.
    harness.Release(point);
    using Button = RecordingControl::Button;
    // The first click's press has no double-click flag and the double click's press has it; both
    // report a held-buttons value of 1 at the press and 0 at the release.
    EXPECT_EQ((std::vector<Button>{{0, 1}, {1, 1}}), second->presses);
    EXPECT_EQ((std::vector<Button>{{0, 0}, {1, 0}}), second->releases);
}

// Needs the root window's wheel dispatch and the base control's wheel routing.
TEST_F(ControlHarnessTest, TheWheelReachesTheControlUnderThePointer)
{
    harness.Wheel(UIHarness::CenterOf(second), 1, KeyCode::ModifierCtrl);
    EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{{1, KeyCode::ModifierCtrl}}), second->wheels);
    // first lies elsewhere and gets no wheel.
    EXPECT_TRUE(first->wheels.empty());
}

// Needs the base control's focus and keys and the root window's key dispatch.
TEST_F(ControlHarnessTest, AClickFocusesAndTabMovesTheFocusInTabOrder)
{
    // A click on first gives it the focus, both in the control and in the window.
    harness.Click(UIHarness::CenterOf(first));
    EXPECT_TRUE(first->HasFocus());
    EXPECT_EQ(RCPtr<LControl>(first), harness.RootWindow()->GetFocusControl());

    // The label is not focusable: Tab goes round the two others.
    harness.Key(UIHarness::VirtualKeyTab);
    // Tab moves the focus from first to second, the next Tab wraps back to first, and Shift+Tab
    // goes back to second.
    EXPECT_TRUE(second->HasFocus());
    EXPECT_FALSE(first->HasFocus());
    harness.Key(UIHarness::VirtualKeyTab);
    EXPECT_TRUE(first->HasFocus());
    harness.Key(UIHarness::VirtualKeyTab, KeyCode::ModifierShift);
    EXPECT_TRUE(second->HasFocus());
    EXPECT_FALSE(label->HasFocus());
}

// Needs the base control's focus and keys and the root window's key dispatch.
TEST_F(ControlHarnessTest, KeysAndCharactersReachTheFocusControl)
{
    // Clicking second gives it the focus so the keys go to it, and keys is cleared so that only
    // the keys below count.
    harness.Click(UIHarness::CenterOf(second));
    second->keys.clear();
    harness.KeyDown('A', KeyCode::ModifierShift);
    harness.KeyDown('A', KeyCode::ModifierShift);
    harness.KeyUp('A');
    harness.Type(u"hi");
    // Two downs, one up and the two typed characters make five.
    ASSERT_EQ(5u, second->keys.size());
    EXPECT_EQ(KeyCode::FromVirtualKey('A', true, false, KeyCode::ModifierShift), second->keys[0]);
    EXPECT_EQ(0, second->keys[0].GetPreviousState());
    EXPECT_EQ(1, second->keys[1].GetPreviousState()) << "a held key repeats";
    // The key-up comes with no modifiers.
    EXPECT_EQ(KeyCode::FromVirtualKey('A', false, true, 0), second->keys[2]);
    EXPECT_EQ(KeyCode::FromCharacter(u'h', 0), second->keys[3]);
    EXPECT_EQ(KeyCode::FromCharacter(u'i', 0), second->keys[4]);
}

// Needs the key path up to the root window's hot keys.
TEST_F(ControlHarnessTest, AGlobalHotKeyPostsItsCommandToTheNextIdlePass)
{
    RCPtr<test::RecordingClient> listener(new test::RecordingClient("window", &log));
    listener->withId = true;
    listener->Register(RCPtr<LNotificationDistributor>(harness.RootWindow().Get()), u"NID_HARNESS_GLOBAL", 0);
    listeners.push_back(listener);
    harness.Click(UIHarness::CenterOf(first));
    // Ctrl+G is the global hot key that the skin binds to NID_HARNESS_GLOBAL.
    harness.Key('G', KeyCode::ModifierCtrl);
    // The command is posted, not sent, so nothing arrives before the next idle pass.
    EXPECT_EQ(0, listener->received);
    harness.RunIdle();
    EXPECT_EQ(1, listener->received);
}

} // namespace
} // namespace VQ
