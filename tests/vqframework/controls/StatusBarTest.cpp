#include "vqframework/controls/StatusBar.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controls/Label.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using Testing::SubControl;
using Testing::UIHarness;
using String = LControl::String;

constexpr char StatusBarStrings[] = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />
    <StringTable ID="Framework.StatusBar|label1">
      <String ID="LABEL"><Locale LCID="0x0009">Ready</Locale></String>
    </StringTable></Varquen_StringTable_Definitions>)";

// Tells when it goes, so that a test sees whether the bar's hold on itself kept it alive.
class TrackedStatusBar : public LStatusBar {
public:
    TrackedStatusBar(const RCPtr<LControl>& parent, const String& name) : LStatusBar(parent, name) {}
    ~TrackedStatusBar() override
    {
        if (destroyed)
            *destroyed = true;
    }
    bool* destroyed = nullptr;
};

// "status" is a bar as a skin makes it (a tab stop that would make it focusable, its label); "bare"
// has no label; "tracked" is "status" again in a class that reports its end.
class StatusBarTest : public ::testing::Test {
protected:
    StatusBarTest()
    {
        harness.RegisterControlClass(u"Test.TrackedStatusBar", &LControl::Create<TrackedStatusBar>);
        harness.Factory().ParseStringTables(std::span<const char>(StatusBarStrings, sizeof StatusBarStrings - 1), {},
                                            0x0409);
        const std::string label = SubControl("label1", "Framework.Label", 0, 0, 400, 20, "Harness.Plain");
        Testing::AddControlsSkin(
            harness, SubControl("button", "Framework.Button", 10, 10, 100, 30, Testing::ButtonLookList) +
                         SubControl("status", "Framework.StatusBar", 0, 530, 400, 20, "Harness.Plain", label) +
                         SubControl("bare", "Framework.StatusBar", 400, 530, 400, 20, "Harness.Plain"));
        harness.Build(u"controls");
        bar = harness.Find<LStatusBar>(u"status");
        if (bar)
            label1 = RCPtr<LLabel>(dynamic_cast<LLabel*>(bar->FindChild(String(u"label1")).Get()));
    }

    String Shown() const { return label1 ? label1->GetText() : String(u"<no label>"); }

    UIHarness harness;
    RCPtr<LStatusBar> bar;
    RCPtr<LLabel> label1;
};

TEST_F(StatusBarTest, PostedTextsShowAtTheNextIdlePassOnlyTheNewest)
{
    ASSERT_TRUE(bar && label1);
    EXPECT_EQ(String(u"Ready"), Shown());
    const std::vector<std::vector<const char16_t*>> bursts = {
        {u"Loading", u"Loading skin", u"Loaded"},
        {u"Saving"},
        {u"One", u"Two"},
    };
    for (const auto& burst : bursts) {
        const String before = Shown();
        for (const char16_t* text : burst)
            EXPECT_EQ(S_OK, bar->SetStatusText(String(text)));
        EXPECT_EQ(before, Shown()) << "nothing shows before the idle pass";
        harness.RunIdle();
        EXPECT_EQ(String(burst.back()), Shown());
    }
}

TEST_F(StatusBarTest, TextPostedFromAnotherThreadShowsOnTheUIThread)
{
    ASSERT_TRUE(bar && label1);
    VQRESULT posted = E_FAIL;
    std::thread worker([&] { posted = bar->SetStatusText(String(u"From the worker")); });
    worker.join();
    EXPECT_EQ(S_OK, posted);
    EXPECT_EQ(String(u"Ready"), Shown());
    harness.RunIdle();
    EXPECT_EQ(String(u"From the worker"), Shown());
}

TEST_F(StatusBarTest, TheLoopTicksForTheBarOnlyWhileATextWaits)
{
    ASSERT_TRUE(bar && label1);
    EXPECT_EQ(0, harness.RunLoopFor(1000)) << "a bar with nothing to show keeps the loop asleep";
    EXPECT_EQ(S_OK, bar->SetStatusText(String(u"Saved")));
    EXPECT_TRUE(LNotificationQueue::NeedsIdleTicks()) << "a waiting text keeps the tick";
    EXPECT_EQ(0, harness.RunLoopFor(1000));
    EXPECT_EQ(String(u"Saved"), Shown());
}

TEST_F(StatusBarTest, ImmediateTextRepaintsAtOnceAndAnEarlierPostCannotOverwriteIt)
{
    ASSERT_TRUE(bar && label1);
    RectRegion dirty;
    harness.RootWindow()->TakeDirtyRegion(dirty);
    const int32_t redraws = harness.Window().redrawCount;
    ASSERT_EQ(S_OK, bar->SetStatusText(String(u"Posted")));
    EXPECT_EQ(S_OK, bar->SetStatusTextImmediate(String(u"Busy")));
    EXPECT_EQ(String(u"Busy"), Shown());
    EXPECT_EQ(redraws + 1, harness.Window().redrawCount);
    // The whole client area is dirty for that repaint, not only the label.
    harness.RootWindow()->TakeDirtyRegion(dirty);
    int32_t left = -1, top = -1, right = -1, bottom = -1;
    ASSERT_TRUE(dirty.GetBounds(left, top, right, bottom));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 1200, 550}), (std::vector<int32_t>{left, top, right, bottom}));

    harness.RunIdle();
    EXPECT_EQ(String(u"Busy"), Shown()) << "the posted text was shown before, not after";
}

TEST_F(StatusBarTest, GetStatusTextAnswersTheLabelsFirstText)
{
    ASSERT_TRUE(bar);
    ASSERT_EQ(S_OK, bar->SetStatusText(String(u"Posted")));
    harness.RunIdle();
    ASSERT_EQ(S_OK, bar->SetStatusTextImmediate(String(u"Immediate")));
    EXPECT_EQ(String(u"Ready"), bar->GetStatusText());
}

TEST_F(StatusBarTest, NeverTakesTheKeyboardFocus)
{
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->IsNotFocusable());
    bar->SetFocus(true);
    EXPECT_FALSE(bar->HasFocus());
    harness.Click(UIHarness::CenterOf(bar));
    EXPECT_FALSE(bar->ContainsFocus());
    // Rebuilt from its descriptor, whose tab stop would make it focusable, it stays as it was.
    ASSERT_TRUE(Succeeded(bar->CreateFromDescriptor(bar->GetControlDescriptor())));
    EXPECT_TRUE(bar->IsNotFocusable());
}

TEST_F(StatusBarTest, BarWithoutItsLabelRefusesTexts)
{
    const RCPtr<LStatusBar> bare = harness.Find<LStatusBar>(u"bare");
    ASSERT_TRUE(bare);
    EXPECT_EQ(E_FAIL, bare->SetStatusText(String(u"Nowhere")));
    EXPECT_EQ(E_FAIL, bare->SetStatusTextImmediate(String(u"Nowhere")));
    EXPECT_EQ(String(), bare->GetStatusText());
    harness.RunIdle();
}

// A closed bar that is still held, by the code that posts to it, gets no idle pass again: a text
// queued there would never show yet keep the loop's idle tick for as long as the bar is held.
TEST_F(StatusBarTest, ClosedButHeldBarDropsItsQueueAndRefusesTexts)
{
    ASSERT_TRUE(bar && label1);
    const RCPtr<LControl> panel = bar->GetParent();
    ASSERT_TRUE(panel);
    const uint32_t pendingBefore = LNotificationQueue::GetPendingQueueCount();
    ASSERT_EQ(S_OK, bar->SetStatusText(String(u"Queued when it closes")));
    bar->Close();
    EXPECT_EQ(pendingBefore, LNotificationQueue::GetPendingQueueCount()) << "the queued text is dropped";

    VQRESULT posted = S_OK;
    std::thread worker([&] { posted = bar->SetStatusText(String(u"After the close")); });
    worker.join();
    EXPECT_EQ(E_FAIL, posted) << "the text would never show";
    harness.RunIdle();
    EXPECT_EQ(pendingBefore, LNotificationQueue::GetPendingQueueCount());
    EXPECT_EQ(String(u"Ready"), Shown());

    // Put back into the window, it stays closed to texts rather than queueing them unseen.
    ASSERT_EQ(S_OK, bar->SetParent(panel));
    EXPECT_EQ(E_FAIL, bar->SetStatusText(String(u"Back in the window")));
    harness.RunIdle();
    EXPECT_EQ(pendingBefore, LNotificationQueue::GetPendingQueueCount());
    EXPECT_EQ(String(u"Ready"), Shown());
    bar->Close();
}

TEST(StatusBarLifetimeTest, PostingFailsWhileTheQueueIsUnbound)
{
    const RCPtr<LStatusBar> unborn(new LStatusBar(RCPtr<LControl>(), String(u"unborn")));
    EXPECT_EQ(E_FAIL, unborn->SetStatusText(String(u"Too early")));
}

TEST_F(StatusBarTest, ClosedBarGoesWithItsLastOutsideReference)
{
    // Top-level bars of the tracking class built from the same descriptor, each with its label.
    ASSERT_TRUE(bar);
    ControlCreateFunction create = nullptr;
    ASSERT_EQ(S_OK, harness.Factory().GetControlCreateFunction(String(u"Test.TrackedStatusBar"), create));
    const auto makeBar = [&](bool& destroyed) {
        RCPtr<LControl> made;
        create(made, RCPtr<LControl>(), bar->GetControlDescriptor());
        RCPtr<TrackedStatusBar> tracked(dynamic_cast<TrackedStatusBar*>(made.Get()));
        if (tracked)
            tracked->destroyed = &destroyed;
        return tracked;
    };

    // Closed with a text still queued: the queue's hold on its bar must not keep it alive.
    bool closedGone = false;
    RCPtr<TrackedStatusBar> closed = makeBar(closedGone);
    ASSERT_TRUE(closed);
    ASSERT_EQ(S_OK, closed->SetStatusText(String(u"Queued when it closes")));
    closed->Close();
    closed.Release();
    EXPECT_TRUE(closedGone);

    // Once it has let go of its own references, it refuses texts and still goes.
    bool releasedGone = false;
    RCPtr<TrackedStatusBar> released = makeBar(releasedGone);
    ASSERT_TRUE(released);
    released->Close();
    released->ReleaseCyclicReferences();
    EXPECT_EQ(E_FAIL, released->SetStatusText(String(u"After the release")));
    released.Release();
    EXPECT_TRUE(releasedGone);
    harness.RunIdle();
}

} // namespace
} // namespace VQ
