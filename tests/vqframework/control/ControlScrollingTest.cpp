// Scroll offsets, idle requests and ticks, tooltips, context menus and the base edit commands of a
// control, on the harness's panel with the tooltip and popup menu stand-ins.
#include "tests/harness/StandInControls.h"
#include "tests/harness/UIHarness.h"
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/notification/NotificationQueue.h"
#include "vqframework/services/ApplicationServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;
using Log = std::vector<std::string>;
using Testing::StandInPopupMenu;
using Testing::StandInToolTip;
using Testing::UIHarness;

// The log shared by the control hooks, the idle ticks and the recording listeners; the fixture
// clears it before each test.
Log g_scrollLog;

// Printed as numbers, not converted to int: a case's point may be no number at all.
std::string Text(const PointT<double>& point)
{
    // %g drops trailing zeros, so 10 and 20 print as "10,20" and 19.5 as "19.5"; 64 characters
    // leave room for two values.
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", point.x, point.y);
    return text;
}

// Logs its scroll hooks and idle ticks, and lets tests set its tooltip, string table and menu.
class ScrollingControl : public Testing::HarnessControl {
public:
    using HarnessControl::HarnessControl;

    VQRESULT OnParentScroll(const PointT<double>& oldOffset, const PointT<double>& newOffset) override
    {
        g_scrollLog.push_back(Name() + ":parent scroll " + Text(oldOffset) + ">" + Text(newOffset));
        // Logs first, then runs the base so the child's own reaction to the scroll still happens.
        return LControl::OnParentScroll(oldOffset, newOffset);
    }
    void ScrollOffscreenCache(const PointT<double>& oldOffset, const PointT<double>& newOffset) override
    {
        g_scrollLog.push_back(Name() + ":cache " + Text(oldOffset) + ">" + Text(newOffset));
        // Logged after the children's hooks, so the log shows the order in which the parent
        // scrolls its cache.
        LControl::ScrollOffscreenCache(oldOffset, newOffset);
    }
    // Logs the child count at the moment of the tick, which shows whether queued removals ran
    // before the hook. It does not call the base.
    void OnIdle() override
    {
        g_scrollLog.push_back(Name() + ":idle with " + std::to_string(GetChildren().GetCount()) + " children");
    }
    void PrepareContextMenu(const RCPtr<LControl>& popup) override
    {
        auto* menu = dynamic_cast<StandInPopupMenu*>(popup.Get());
        g_scrollLog.push_back(Name() + ":prepare " + (popup->IsVisible(false) ? "visible" : "hidden") + " shown " +
                        std::to_string(menu ? menu->shows : -1) + " items " +
                        std::to_string(menu && menu->GetMenu() ? menu->GetMenu()->GetItemCount() : 0));
    }

    // Both setters write the control's fields directly.
    void SetTooltip(const char16_t* text) { m_tooltipText = String(text); }
    void SetStrings(const RCPtr<LStringTable>& table) { m_stringTable = table; }
    std::string Name() const { return GetName().ToUTF8().GetString(); }
};

// Registered for both the panel class and the control class, so every control the harness builds
// is a ScrollingControl.
RCPtr<LControl>& CreateScrollingControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                        const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<ScrollingControl>(out, parent, descriptor);
}

// The fixture panel and its children built as scrolling controls; the stand-ins join when asked.
class ControlScrollingTest : public ::testing::Test {
protected:
    ControlScrollingTest() { g_scrollLog.clear(); }
    ~ControlScrollingTest() override
    {
        // Listeners are unregistered at teardown so that none stays registered on a distributor
        // that outlives the test.
        for (const RCPtr<test::RecordingClient>& listener : listeners)
            listener->UnregisterAll();
    }

    void Build(bool standIns = true)
    {
        if (standIns)
            Testing::AddStandInControls(harness);
        harness.RegisterControlClass(u"Harness.Panel", &CreateScrollingControl);
        harness.RegisterControlClass(u"Harness.Control", &CreateScrollingControl);
        // Null unless the harness's root really is a ScrollingControl.
        panel = RCPtr<ScrollingControl>(dynamic_cast<ScrollingControl*>(harness.Build().Get()));
        first = harness.Find<ScrollingControl>(u"first");
        second = harness.Find<ScrollingControl>(u"second");
        label = harness.Find<ScrollingControl>(u"label");
        ASSERT_TRUE(panel && first && second && label);
    }

    RCPtr<test::RecordingClient> Listen(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
    {
        // The listener logs under the notification id and is kept, so the destructor can
        // unregister it.
        RCPtr<test::RecordingClient> listener(new test::RecordingClient(String(id).ToUTF8().GetString(), &g_scrollLog));
        listener->Register(distributor, id, 0);
        listeners.push_back(listener);
        return listener;
    }

    template <class T> static RCPtr<T> ChildOf(const RCPtr<LControl>& control, const char16_t* name)
    {
        // Null when there is no child of that name or it is of another type.
        return RCPtr<T>(dynamic_cast<T*>(control->FindChild(String(name)).Get()));
    }

    UIHarness harness;
    std::vector<RCPtr<test::RecordingClient>> listeners;
    RCPtr<ScrollingControl> panel;
    RCPtr<ScrollingControl> first;
    RCPtr<ScrollingControl> second;
    RCPtr<ScrollingControl> label;
};

// Scrolling ----------------------------------------------------------------------------------------

TEST_F(ControlScrollingTest, OffsetsRoundHalfAwayFromZeroAndAnnounceOnlyAChange)
{
    Build();
    const RCPtr<test::RecordingClient> listener = Listen(panel, u"NID_SCROLL_OFFSET_CHANGE");
    // With a NaN coordinate, that axis keeps its previous value, which the reset below makes 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        PointT<double> asked;
        PointT<double> stored;
    } cases[] = {
        {{10.4, 19.5}, {10, 20}},
        {{-0.5, 0}, {-1, 0}},
        {{2.5, -2.5}, {3, -3}},
        {{-0.4, 0.49}, {0, 0}},
        // A coordinate that is not a number keeps its axis.
        {{nan, 7}, {0, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.asked));
        // Resets to the origin first, so each case starts from 0,0. A notification from the reset
        // itself is counted before `before` is taken.
        panel->SetScrollOffset({0, 0});
        const int before = listener->received;
        EXPECT_EQ(c.stored, panel->SetScrollOffset(c.asked));
        EXPECT_EQ(c.stored, panel->GetScrollOffset());
        // A case that rounds back to 0,0 is no change from the reset, so nothing is announced.
        const int expected = c.stored == PointT<double>{0, 0} ? 0 : 1;
        EXPECT_EQ(before + expected, listener->received);
        // The same offset again, or one that rounds to it, changes nothing.
        panel->SetScrollOffset(c.stored);
        EXPECT_EQ(before + expected, listener->received);
        // The sender stays the panel, including for cases that announced nothing this time.
        EXPECT_EQ(listener->lastSender, panel.Get());
    }
}

TEST_F(ControlScrollingTest, AChangeReachesChildrenThenTheCacheThenTheListeners)
{
    Build();
    // Registers before the log is cleared, so only the scroll's own entries remain.
    Listen(panel, u"NID_SCROLL_OFFSET_CHANGE");
    g_scrollLog.clear();
    panel->SetScrollOffset({10.4, 19.5});
    // Every child's hook runs in child order, then the panel's cache scroll, and last the
    // notification.
    const Log expected = {"first:parent scroll 0,0>10,20", "second:parent scroll 0,0>10,20",
                          "label:parent scroll 0,0>10,20", "panel:cache 0,0>10,20", "NID_SCROLL_OFFSET_CHANGE"};
    EXPECT_EQ(expected, g_scrollLog);
}

TEST_F(ControlScrollingTest, DockedAxesStayInViewWhileUndockedOnesMoveWithTheContent)
{
    Build();
    // first docked on both axes, second on x only, label on neither.
    const auto dock = [](const RCPtr<LControl>& control, bool x, bool y) {
        // Reads both axes' placement, changes only the docked flag, and writes all of it back
        // together.
        LayoutPositionSpec position[2];
        LayoutSizeSpec size[2];
        for (int32_t axis = 0; axis < 2; ++axis)
            control->GetLayout()->GetPlacement(axis, position[axis], size[axis]);
        position[0].docked = x;
        position[1].docked = y;
        control->SetPlacementXY(position[0], size[0], position[1], size[1]);
    };
    dock(first, true, true);
    dock(second, true, false);
    const PointT<double> firstBefore = first->GetPositionInWindow();
    const PointT<double> secondBefore = second->GetPositionInWindow();
    const PointT<double> labelBefore = label->GetPositionInWindow();

    panel->SetScrollOffset({10, 20});
    EXPECT_EQ(firstBefore, first->GetPositionInWindow());
    // Docked on x only, second moves up with the content by 20 but keeps its x.
    EXPECT_EQ((PointT<double>{secondBefore.x, secondBefore.y - 20}), second->GetPositionInWindow());
    EXPECT_EQ((PointT<double>{labelBefore.x - 10, labelBefore.y - 20}), label->GetPositionInWindow());

    // Scrolling back puts every child where it started, whether docked or not.
    panel->SetScrollOffset({0, 0});
    EXPECT_EQ(firstBefore, first->GetPositionInWindow());
    EXPECT_EQ(secondBefore, second->GetPositionInWindow());
    EXPECT_EQ(labelBefore, label->GetPositionInWindow());
}

TEST_F(ControlScrollingTest, TheHoverFollowsTheContentOnlyUnderThePointer)
{
    Build();
    const RCPtr<LRootWindow>& window = harness.RootWindow();
    harness.Move(UIHarness::CenterOf(first));
    ASSERT_EQ(window->GetHoverControl(), first);

    // The label is not under the pointer: scrolling it leaves the hover alone.
    window->SetHoverControl(label);
    // Scrolling a control that is not under the pointer leaves the hover as it was set.
    label->SetScrollOffset({0, 5});
    EXPECT_EQ(window->GetHoverControl(), label);

    // Scrolled by 110 pixels, the panel shows second where first was.
    panel->SetScrollOffset({110, 0});
    // The panel's scroll re-checks what lies under the pointer, and now finds second.
    EXPECT_EQ(window->GetHoverControl(), second);
}

TEST_F(ControlScrollingTest, TheViewIsTheClientAreaAndTheVisibleRectSitsAtTheOffset)
{
    Build();
    const RCPtr<LControl> bare(new Testing::HarnessControl(panel, String(u"bare")));
    bare->SetRect({0, 0}, {40, 30});
    // The value is 2 to the power 52, which GetScrollRange reports as the extent on both axes.
    const double unlimited = 4503599627370496.0;

    EXPECT_EQ((RectT<double>{0, 0, unlimited, unlimited}), second->GetScrollRange(first));
    // second's look keeps a 2-pixel frame around its client area; bare has no look.
    EXPECT_EQ((RectT<double>{0, 0, 96, 26}), second->GetViewRect());
    EXPECT_EQ((RectT<double>{0, 0, 40, 30}), bare->GetViewRect());
    second->SetScrollOffset({5, -7});
    // The visible rectangle is the view's size placed at the scroll offset, negative coordinates
    // included.
    EXPECT_EQ((RectT<double>{5, -7, 96, 26}), second->GetVisibleRect());
}

// Idle requests and ticks ----------------------------------------------------------------------------

TEST_F(ControlScrollingTest, IdleRequestsNeverGoBelowZero)
{
    Build();
    const RCPtr<LRootWindow>& window = harness.RootWindow();
    // The first request subscribes the panel to the window's idle ticks.
    ASSERT_EQ(S_OK, panel->RequestIdle());
    ASSERT_TRUE(window->HasClient(panel.Get()));

    // A child joining runs the close queue; an empty queue holds no request to give back.
    const RCPtr<LControl> extra(new Testing::HarnessControl(panel, String(u"extra")));
    // Adding a child runs the close queue, but an empty queue gives back no request, so the
    // panel's own request is still counted.
    EXPECT_EQ(1, panel->GetIdleRequests());
    EXPECT_TRUE(window->HasClient(panel.Get()));

    EXPECT_EQ(S_OK, panel->ReleaseIdle());
    EXPECT_FALSE(window->HasClient(panel.Get()));
    // A release with no request held answers S_FALSE and leaves the count at zero, even after
    // another child joins.
    EXPECT_EQ(S_FALSE, panel->ReleaseIdle());
    const RCPtr<LControl> another(new Testing::HarnessControl(panel, String(u"another")));
    EXPECT_EQ(0, panel->GetIdleRequests());

    // The next request still subscribes.
    EXPECT_EQ(S_OK, panel->RequestIdle());
    EXPECT_TRUE(window->HasClient(panel.Get()));
    g_scrollLog.clear();
    harness.RunIdle();
    // The 5 children are first, second, label, extra and another.
    EXPECT_EQ((Log{"panel:idle with 5 children"}), g_scrollLog);
    EXPECT_EQ(S_OK, panel->ReleaseIdle());

    // Closing gives back every request the control holds, and no more.
    ASSERT_EQ(S_OK, first->RequestIdle());
    ASSERT_EQ(S_OK, first->RequestIdle());
    // Close gives back both of first's requests at once, ending its subscription.
    EXPECT_EQ(S_OK, first->Close());
    EXPECT_EQ(0, first->GetIdleRequests());
    EXPECT_FALSE(window->HasClient(first.Get()));
}

TEST_F(ControlScrollingTest, HeldIdleRequestsKeepTheLoopsTick)
{
    Build();
    // Lets earlier idle work settle so that `before` is a steady baseline.
    harness.RunIdle();
    const uint32_t before = LNotificationDistributor::GetIdleClientCount();
    ASSERT_EQ(S_OK, panel->RequestIdle());
    ASSERT_EQ(S_OK, panel->RequestIdle());
    ASSERT_EQ(S_OK, first->RequestIdle());
    // Three requests from two controls add two idle clients: the count is per control, not per
    // request.
    EXPECT_EQ(before + 2, LNotificationDistributor::GetIdleClientCount()) << "one per control that holds requests";
    EXPECT_TRUE(LNotificationQueue::NeedsIdleTicks());
    EXPECT_EQ(S_OK, panel->ReleaseIdle());
    EXPECT_EQ(before + 2, LNotificationDistributor::GetIdleClientCount());
    EXPECT_EQ(S_OK, panel->ReleaseIdle());
    EXPECT_EQ(S_OK, first->Close());
    EXPECT_EQ(before, LNotificationDistributor::GetIdleClientCount());
}

TEST_F(ControlScrollingTest, ATickClosesTheQueuedChildrenBeforeTheHookRuns)
{
    Build();
    // Queuing a child for removal takes an idle request of its own, which is why the panel holds 2
    // once it also asks.
    ASSERT_EQ(S_OK, panel->RemoveChildLater(first));
    ASSERT_EQ(S_OK, panel->RequestIdle());
    EXPECT_EQ(2, panel->GetIdleRequests());
    g_scrollLog.clear();
    harness.RunIdle();
    // first is closed before the hook runs, so the hook sees only second and label.
    EXPECT_EQ((Log{"panel:idle with 2 children"}), g_scrollLog);
    EXPECT_FALSE(first->GetParent());
    // The queue's request went with the queue; the panel's own stays until released.
    EXPECT_EQ(1, panel->GetIdleRequests());
    // The panel's remaining request keeps it ticking once more. After its release, further ticks
    // log nothing.
    harness.RunIdle();
    EXPECT_EQ(2u, g_scrollLog.size());
    EXPECT_EQ(S_OK, panel->ReleaseIdle());
    harness.RunIdle();
    EXPECT_EQ(2u, g_scrollLog.size());
}

// Tooltips -----------------------------------------------------------------------------------------

TEST_F(ControlScrollingTest, ATooltipChildShowsTheTextAndGoesAtTheTickAfterItsHide)
{
    Build();
    first->SetTooltip(u"Cuts the selection");
    EXPECT_EQ(S_OK, first->ShowTooltip(true));
    const RCPtr<StandInToolTip> tooltip = ChildOf<StandInToolTip>(first, u"toolTip");
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(String(u"Cuts the selection"), tooltip->GetText());
    EXPECT_EQ(1, tooltip->shows);
    EXPECT_TRUE(tooltip->IsVisible(false));
    // The tooltip is given Z order 9999.
    EXPECT_EQ(9999, tooltip->GetLayout()->Z_Order);

    // Shown again while it shows, the tooltip stays the one there is.
    EXPECT_EQ(S_OK, first->ShowTooltip(true));
    EXPECT_EQ(first->FindChild(String(u"toolTip")), tooltip);
    EXPECT_EQ(1, tooltip->shows);

    // Hiding keeps the tooltip as a child until the next tick closes it. After that tick, the
    // queue's idle request is gone as well.
    EXPECT_EQ(S_OK, first->ShowTooltip(false));
    EXPECT_EQ(1, tooltip->hides);
    EXPECT_EQ(tooltip->GetParent(), first);
    harness.RunIdle();
    EXPECT_FALSE(tooltip->GetParent());
    EXPECT_FALSE(first->FindChild(String(u"toolTip")));
    EXPECT_EQ(0, first->GetIdleRequests());
}

TEST_F(ControlScrollingTest, ATooltipShownBeforeTheTickReplacesTheHiddenOne)
{
    Build();
    first->SetTooltip(u"Tip");
    first->ShowTooltip(true);
    const RCPtr<StandInToolTip> old = ChildOf<StandInToolTip>(first, u"toolTip");
    ASSERT_TRUE(old);
    first->ShowTooltip(false);
    // Shown again before the tick, the hidden tooltip is closed at once and a new one is made. No
    // idle request is left behind.
    first->ShowTooltip(true);
    const RCPtr<StandInToolTip> current = ChildOf<StandInToolTip>(first, u"toolTip");
    ASSERT_TRUE(current);
    EXPECT_NE(old, current);
    EXPECT_FALSE(old->GetParent());
    EXPECT_EQ(1, current->shows);
    EXPECT_EQ(0, first->GetIdleRequests());
}

TEST_F(ControlScrollingTest, NoTooltipWithoutTextOrWithoutTheSkinsDescriptor)
{
    Build(false);
    first->SetTooltip(u"Tip");
    EXPECT_EQ(S_OK, first->ShowTooltip(true));
    EXPECT_EQ(S_OK, first->ShowTooltip(false));
    EXPECT_EQ(3u, panel->GetChildren().GetCount());
    EXPECT_EQ(0u, first->GetChildren().GetCount());
}

TEST_F(ControlScrollingTest, NoTooltipForAControlWithoutText)
{
    Build();
    // second's tooltip text is never set, so showing does nothing and still succeeds.
    EXPECT_EQ(S_OK, second->ShowTooltip(true));
    EXPECT_EQ(0u, second->GetChildren().GetCount());
}

TEST_F(ControlScrollingTest, TheRootWindowShowsAndHidesTheTooltipOfTheControlUnderThePointer)
{
    Build();
    first->SetTooltip(u"Tip");
    // Moving the pointer onto first shows its tooltip, and moving away hides it. The tick then
    // closes it.
    harness.Move(UIHarness::CenterOf(first));
    const RCPtr<StandInToolTip> tooltip = ChildOf<StandInToolTip>(first, u"toolTip");
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(1, tooltip->shows);
    harness.Move(UIHarness::CenterOf(label));
    EXPECT_EQ(1, tooltip->hides);
    harness.RunIdle();
    EXPECT_FALSE(first->FindChild(String(u"toolTip")));
}

TEST_F(ControlScrollingTest, TextIsClippedWhenItsFirstLineOutgrowsTheTextArea)
{
    Build();
    // The harness measures 10 pixels a character; second's text area is its full width of 100.
    const RCPtr<LControl> bare(new Testing::HarnessControl(panel, String(u"bare")));
    const struct {
        RCPtr<LControl> control;
        const char16_t* text;
        bool clipped;
    } cases[] = {
        {second, u"", false},
        {second, u"abcdefghij", false},
        {second, u"abcdefghijk", true},
        {second, u"abc\nabcdefghijklmnop", false},
        // A look without a text block counts as clipped while there is text.
        {first, u"", false},
        {first, u"a", true},
        // Without a look nothing is clipped.
        {bare, u"abcdefghijklmnop", false},
    };
    // Each case sets its text, then asks; the text of earlier cases does not carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.text).ToUTF8().GetString());
        c.control->SetText(String(c.text));
        EXPECT_EQ(c.clipped, c.control->IsTextClipped());
    }
}

// Context menus --------------------------------------------------------------------------------------

TEST_F(ControlScrollingTest, ARightClickOpensTheContextMenuPreparedBeforeItShows)
{
    Build();
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->InsertItem(0, String(u"Cut"), String(u"NID_HARNESS_GLOBAL"), true, false);
    menu->InsertItem(1, String(u"Copy"), String(u"NID_SCROLL_TEST_COPY"), true, false);
    ASSERT_EQ(S_OK, first->SetContextMenu(menu));
    EXPECT_EQ(first->GetContextMenu(), menu);

    // second has no menu.
    harness.Click(UIHarness::CenterOf(second), UIHarness::Right);
    // With no menu set, a right click adds no popup child.
    EXPECT_FALSE(second->FindChild(String(u"contextMenu")));

    g_scrollLog.clear();
    harness.Click(UIHarness::CenterOf(first), UIHarness::Right);
    const RCPtr<StandInPopupMenu> popup = ChildOf<StandInPopupMenu>(first, u"contextMenu");
    ASSERT_TRUE(popup);
    // The menu is prepared while the popup is still hidden and not yet shown, and it already holds
    // the two items.
    EXPECT_EQ((Log{"first:prepare hidden shown 0 items 2"}), g_scrollLog);
    EXPECT_EQ(1, popup->shows);
    EXPECT_TRUE(popup->IsVisible(false));
    ASSERT_TRUE(popup->GetMenu());
    // The popup holds a menu descriptor of its own, not the one given to the control.
    EXPECT_NE(popup->GetMenu(), menu);
}

// A dismissed context menu holds its name until the tick closes it; shown again before then, the
// control still gets a new one.
TEST_F(ControlScrollingTest, AContextMenuOpenedBeforeTheTickReplacesTheDismissedOne)
{
    Build();
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->InsertItem(0, String(u"Copy"), String(u"NID_SCROLL_TEST_COPY"), true, false);
    ASSERT_EQ(S_OK, first->ShowContextMenu(menu));
    const RCPtr<StandInPopupMenu> old = ChildOf<StandInPopupMenu>(first, u"contextMenu");
    ASSERT_TRUE(old);
    // Dismissed as the real popup does it: queued for closing at the next tick.
    ASSERT_EQ(S_OK, first->RemoveChildLater(RCPtr<LControl>(old.Get())));
    // The second show closes the queued popup at once and takes back the queue's idle request.
    ASSERT_EQ(S_OK, first->ShowContextMenu(menu));
    const RCPtr<StandInPopupMenu> current = ChildOf<StandInPopupMenu>(first, u"contextMenu");
    ASSERT_TRUE(current);
    EXPECT_NE(old, current);
    EXPECT_FALSE(old->GetParent());
    EXPECT_EQ(1, current->shows);
    EXPECT_TRUE(current->IsVisible(false));
    EXPECT_EQ(0, first->GetIdleRequests());
}

TEST_F(ControlScrollingTest, AMenuCommandWithAKeyRunsLikeTheKeyAndOneWithoutHasNoHandler)
{
    Build();
    const RCPtr<LRootWindow>& window = harness.RootWindow();
    // Binds Ctrl+D to the deep command. The global command is bound by the harness, and the test
    // later presses Ctrl+G for it.
    window->GetHotKeyManager()->GetHotKeyMap().Add(KeyCode::Parse(u"Ctrl+VKEY_D"), String(u"NID_SCROLL_TEST_DEEP"));
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->InsertItem(0, String(u"Global"), String(u"NID_HARNESS_GLOBAL"), true, false);
    menu->InsertItem(1, String(u"Unbound"), String(u"NID_SCROLL_TEST_UNBOUND"), true, false);
    menu->InsertItem(2, String(u"More"), String(), true, false);
    menu->GetItem(2)->InsertItem(0, String(u"Deep"), String(u"NID_SCROLL_TEST_DEEP"), true, false);
    // Setting the menu adds a handler only for commands that have a key, including the submenu's
    // deep item. The unbound command gets none.
    first->SetContextMenu(menu);

    const RCPtr<LNotificationHandler<LControl>>& handlers = first->GetHandlerTable();
    const RCPtr<LNotificationDistributor> none;
    EXPECT_TRUE(handlers->HasHandler(none, u"NID_HARNESS_GLOBAL"));
    EXPECT_TRUE(handlers->HasHandler(none, u"NID_SCROLL_TEST_DEEP"));
    EXPECT_FALSE(handlers->HasHandler(none, u"NID_SCROLL_TEST_UNBOUND"));

    const RCPtr<test::RecordingClient> global = Listen(window, u"NID_HARNESS_GLOBAL");
    std::vector<bool> payloads;
    global->action = [&payloads](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                 const RCPtr<LNotification>& notification) {
        payloads.push_back(bool(notification->GetPayload()));
    };
    const RCPtr<test::RecordingClient> deep = Listen(window, u"NID_SCROLL_TEST_DEEP");
    const RCPtr<test::RecordingClient> unbound = Listen(window, u"NID_SCROLL_TEST_UNBOUND");
    harness.Click(UIHarness::CenterOf(first), UIHarness::Right);
    const RCPtr<StandInPopupMenu> popup = ChildOf<StandInPopupMenu>(first, u"contextMenu");
    ASSERT_TRUE(popup);

    // Like the key, the command waits in the window's queue for the next idle pass.
    popup->Choose(String(u"NID_HARNESS_GLOBAL"));
    popup->Choose(String(u"NID_SCROLL_TEST_DEEP"));
    popup->Choose(String(u"NID_SCROLL_TEST_UNBOUND"));
    EXPECT_EQ(0, global->received);
    harness.RunIdle();
    EXPECT_EQ(1, global->received);
    EXPECT_EQ(global->lastSender, window.Get());
    EXPECT_EQ(1, deep->received);
    // The unbound command has no handler, so it never reaches its listener.
    EXPECT_EQ(0, unbound->received);
    harness.Key('G', KeyCode::ModifierCtrl);
    harness.RunIdle();
    // The key's command carries the key; the menu's carries nothing.
    EXPECT_EQ((std::vector<bool>{false, true}), payloads);

    // Another menu takes the first one's handlers away.
    const RCPtr<LMenuDescriptor> other = LMenuDescriptor::Create();
    other->InsertItem(0, String(u"Deep"), String(u"NID_SCROLL_TEST_DEEP"), true, false);
    // Replacing the menu drops the old menu's handlers and adds the new one's. Setting a null menu
    // drops them all.
    first->SetContextMenu(other);
    EXPECT_FALSE(handlers->HasHandler(none, u"NID_HARNESS_GLOBAL"));
    EXPECT_TRUE(handlers->HasHandler(none, u"NID_SCROLL_TEST_DEEP"));
    first->SetContextMenu(RCPtr<LMenuDescriptor>());
    EXPECT_FALSE(handlers->HasHandler(none, u"NID_SCROLL_TEST_DEEP"));
    popup->Choose(String(u"NID_HARNESS_GLOBAL"));
    harness.RunIdle();
    // The count is still the 2 from before: with the handlers gone, the late choice delivers
    // nothing.
    EXPECT_EQ(2, global->received);
}

// The application's hot-key manager, which the harness's application does not hold.
class KeyedApplication : public test::FakeApplicationServices {
public:
    // Gives the application a hot-key manager of its own.
    RCPtr<LGlobalHotKeyManager> GetHotKeyManager() override { return keys; }
    // Posts through the application's notification center; the base class sets `center` up before
    // this member is initialised.
    RCPtr<LGlobalHotKeyManager> keys = LGlobalHotKeyManager::Create(center->GetPostingReceiver());
};

TEST(ControlContextMenuTest, ADetachedControlRoutesItsCommandsThroughTheApplicationsKeys)
{
    KeyedApplication app;
    app.keys->GetHotKeyMap().Add(KeyCode::Parse(u"Ctrl+VKEY_N"), String(u"NID_SCROLL_TEST_NEW"));
    // owner has no parent and no window, so its menu commands can only use the application's keys.
    const RCPtr<LControl> owner(new Testing::TestControl(nullptr, String(u"owner")));
    LControl::CompleteCreation(owner, Testing::MakeDescriptor(u"owner"));
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->InsertItem(0, String(u"New"), String(u"NID_SCROLL_TEST_NEW"), true, false);
    menu->InsertItem(1, String(u"Other"), String(u"NID_SCROLL_TEST_OTHER"), true, false);
    owner->SetContextMenu(menu);
    // Only the command with a key in the application's map gets a handler.
    EXPECT_FALSE(owner->GetHandlerTable()->HasHandler(RCPtr<LNotificationDistributor>(), u"NID_SCROLL_TEST_OTHER"));

    Log log;
    RCPtr<test::RecordingClient> listener(new test::RecordingClient("new", &log));
    listener->Register(app.center, u"NID_SCROLL_TEST_NEW", 0);
    // The posted command waits in the center until it is processed.
    PostNotification(RCPtr<LNotificationReceiver>(owner.Get()), u"NID_SCROLL_TEST_NEW");
    EXPECT_EQ(0, listener->received);
    app.center->ProcessNotifications(false);
    EXPECT_EQ(1, listener->received);
    listener->UnregisterAll();
    owner->ReleaseCyclicReferences();
}

TEST_F(ControlScrollingTest, StringTableEntriesBuildOneMenuOrOneMenuPerGroup)
{
    Build();
    using Menus = std::vector<std::vector<std::string>>;
    const struct {
        const char* name;
        LStringTable::Map strings;
        Menus menus;
    } cases[] = {
        {"one menu",
         {{String(u"CONTEXT_MENU.0.NID_CUT"), String(u"Cut")},
          {String(u"CONTEXT_MENU.1.NID_COPY"), String(u"Copy")},
          {String(u"CONTEXT_MENU1.0.NID_IGNORED"), String(u"Ignored")}},
         {{"NID_CUT", "NID_COPY"}}},
        {"groups in order",
         {{String(u"CONTEXT_MENU2.0.NID_PASTE"), String(u"Paste")},
          {String(u"CONTEXT_MENU1.0.NID_CUT"), String(u"Cut")},
          {String(u"CONTEXT_MENU1.1.NID_COPY"), String(u"Copy")}},
         {{"NID_CUT", "NID_COPY"}, {"NID_PASTE"}}},
        {"a group does not take the entries of a longer name",
         {{String(u"CONTEXT_MENU1.0.NID_CUT"), String(u"Cut")},
          {String(u"CONTEXT_MENU10.0.NID_TENTH"), String(u"Tenth")}},
         {{"NID_CUT"}, {"NID_TENTH"}}},
        {"no entries", {{String(u"LABEL"), String(u"Label")}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        second->SetStrings(LStringTable::Create(c.strings));
        RCPtrArray<LMenuDescriptor> menus;
        // Returns 1 in every case, including when no menu is built.
        EXPECT_EQ(1, second->CreateContextMenu(menus));
        Menus built;
        for (uint32_t m = 0; m < menus.GetCount(); ++m) {
            std::vector<std::string> commands;
            for (uint32_t i = 0; i < menus.GetAt(m)->GetItemCount(); ++i)
                commands.push_back(menus.GetAt(m)->GetItem(i)->GetCommandId().ToUTF8().GetString());
            built.push_back(commands);
        }
        EXPECT_EQ(c.menus, built);
    }

    // With no string table at all, the count is still 1 and no menu is built.
    second->SetStrings(RCPtr<LStringTable>());
    RCPtrArray<LMenuDescriptor> menus;
    EXPECT_EQ(1, second->CreateContextMenu(menus));
    EXPECT_EQ(0u, menus.GetCount());
}

// Edit commands -------------------------------------------------------------------------------------

TEST_F(ControlScrollingTest, TheBaseRefusesEveryEditAndThrowsWhenMadeToPerformOne)
{
    Build();
    // The base answers false for each of the four edit codes.
    for (const int32_t code : {LControl::EditDelete, LControl::EditCut, LControl::EditCopy, LControl::EditPaste}) {
        EXPECT_FALSE(first->CanPerformEdit(code));
        try {
            // PerformEdit throws std::logic_error, and the message names the fully qualified
            // method.
            first->PerformEdit(code);
            ADD_FAILURE() << "no exception for code " << code;
        } catch (const std::logic_error& error) {
            const std::string message = error.what();
            EXPECT_NE(std::string::npos, message.find("LControl::PerformEdit must be overridden")) << message;
            EXPECT_NE(std::string::npos, message.find("VQ::LControl::PerformEdit")) << message;
        }
    }
}

} // namespace
} // namespace VQ
