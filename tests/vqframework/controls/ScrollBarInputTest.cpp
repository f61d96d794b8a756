// The scroll bar under less usual input: chords of buttons, hidden bars, keys handed straight to it,
// odd fractions from outside, a bar closed during its own notification or while paging, and the
// millisecond clock's wrap.
#include "vqframework/controls/ScrollBar.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controls/Button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::ButtonLookList;
using Testing::SubControl;
using Testing::UIHarness;

// Builds the skin XML for a vertical bar: a 17-pixel arrow at each end with the channel and its
// thumb between them. The bar's length adds both arrows to the channel, so a channel of 200 gives
// a bar 234 long, with the inc arrow at 217.
std::string ScrollBarInputBarXml(const char* name, int x, int y, int channelLength)
{
    const int length = channelLength + 34;
    return SubControl(name, "Framework.ScrollBar", x, y, 17, length, "Harness.Plain",
                      SubControl("dec", "Framework.Button", 0, 0, 17, 17, ButtonLookList) +
                          SubControl("inc", "Framework.Button", 0, channelLength + 17, 17, 17, ButtonLookList) +
                          SubControl("channel", "Framework.ScrollChannel", 0, 17, 17, channelLength,
                                     "ScrollBarInput.Channel",
                                     SubControl("thumb", "Framework.Button", 0, 0, 17, 17, ButtonLookList)));
}

// Registers the three-look list that the channel names, with every look plain. ASSERT_EQ in a void
// helper only returns from the helper, so a parse failure shows as a failed assertion and the test
// itself goes on.
void AddScrollBarInputChannelLooks(UIHarness& harness)
{
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><LookLists>)";
    document += R"(<LookList Name="ScrollBarInput.Channel" NumLooks="3">)";
    for (int index = 0; index < 3; ++index)
        document += R"(<Look Name="Harness.Plain" Index=")" + std::to_string(index) + R"(" />)";
    document += "</LookList></LookLists></Varquen_Skin_Definitions>";
    ASSERT_EQ(S_OK, harness.Factory().ParseXML(document.data(), int32_t(document.size())));
}

// Each test gets two bars. vBar is inside vPanel beside a focusable sibling button. hBar is built
// by hand with the same layout turned sideways: dec at 0, channel from 17 to 217 (200 long), inc
// at 217.
class ScrollBarInputTest : public ::testing::Test {
protected:
    ScrollBarInputTest()
    {
        // The channel's look list is parsed first, ahead of the skin that names it.
        AddScrollBarInputChannelLooks(harness);
        Testing::AddControlsSkin(harness,
                                 SubControl("vPanel", "Harness.Panel", 0, 0, 400, 300, "Harness.Plain",
                                            ScrollBarInputBarXml("vBar", 10, 10, 200) +
                                                SubControl("vSibling", "Framework.Button", 300, 10, 60, 20,
                                                           ButtonLookList)) +
                                     SubControl("hBar", "Framework.ScrollBar", 500, 10, 234, 17, "Harness.Plain",
                                                SubControl("dec", "Framework.Button", 0, 0, 17, 17, ButtonLookList) +
                                                    SubControl("inc", "Framework.Button", 217, 0, 17, 17,
                                                               ButtonLookList) +
                                                    SubControl("channel", "Framework.ScrollChannel", 17, 0, 200, 17,
                                                               "ScrollBarInput.Channel",
                                                               SubControl("thumb", "Framework.Button", 0, 0, 17, 17,
                                                                          ButtonLookList))));
        harness.Build(u"controls");
        vBar = harness.Find<LScrollbar>(u"vBar");
    }
    // Advances the harness clock before running idle processing, so timed repeats see the time as
    // elapsed.
    void Idle(uint32_t ms)
    {
        harness.AdvanceClock(ms);
        harness.RunIdle();
    }
    // Returns a client point at the middle (8 of 17) of the vertical channel's thickness, y pixels
    // along it; the channel's window position is truncated to int.
    PointT<int32_t> InChannel(int32_t y) const
    {
        const PointT<double> c = vBar->FindChild(LControl::String(u"channel"))->GetPositionInWindow();
        return {int32_t(c.x) + 8, int32_t(c.y) + y};
    }

    UIHarness harness;
    Testing::NotificationLog log;
    RCPtr<LScrollbar> vBar;
};

// Left pressed in the channel, the right button pressed too, the left let go, then the right: every
// button is up, yet the channel never reports the end of the capture through its left-drag change.
TEST_F(ScrollBarInputTest, PagingStopsOnceEveryButtonIsUp)
{
    // The thumb is at 0..20, so a press at 150 is beyond it and pages forward by one page step
    // (0.2) at once.
    harness.Press(InChannel(150));
    EXPECT_DOUBLE_EQ(0.2, vBar->GetValue());
    // Chord: the right button goes down while the left still holds the capture, and the two are
    // released in the same order they were pressed.
    harness.Press(InChannel(150), UIHarness::Right);
    harness.Release(InChannel(150));
    harness.Release(InChannel(150), UIHarness::Right);
    EXPECT_EQ(0, vBar->GetPagingRegion());
    EXPECT_EQ(0, vBar->GetIdleRequests());
    // 400 then 200 ms covers the initial paging delay and one repeat interval, so any paging still
    // left running would move the value.
    Idle(400);
    Idle(200);
    EXPECT_DOUBLE_EQ(0.2, vBar->GetValue()) << "the bar pages with no button held";
}

TEST_F(ScrollBarInputTest, AHiddenBarOrAHiddenAncestorIgnoresKeys)
{
    // The focus sits on the sibling, so the key reaches the bar only through its sibling.
    ASSERT_EQ(S_OK, harness.Find(u"vSibling")->SetFocus(true));
    vBar->SetValue(0.5);
    vBar->SetVisible(false);
    harness.Key(0x23);
    EXPECT_DOUBLE_EQ(0.5, vBar->GetValue());
    vBar->SetVisible(true);
    harness.Key(0x23);
    EXPECT_DOUBLE_EQ(1, vBar->GetValue());
}

// A listener that closes the bar on its value change, with nobody else holding it.
TEST_F(ScrollBarInputTest, ABarClosedByItsOwnValueChangeIsNotTouchedAfterwards)
{
    // Four ways to change the value: a channel page, a sibling key, a thumb drag and an inc-arrow
    // click. Each case gets a fresh harness because the bar is closed at the end of it.
    for (int how = 0; how < 4; ++how) {
        SCOPED_TRACE(how);
        UIHarness h;
        AddScrollBarInputChannelLooks(h);
        Testing::AddControlsSkin(h, SubControl("vPanel", "Harness.Panel", 0, 0, 400, 300, "Harness.Plain",
                                              ScrollBarInputBarXml("vBar", 10, 10, 200) +
                                                  SubControl("vSibling", "Framework.Button", 300, 10, 60, 20,
                                                             ButtonLookList)));
        h.Build(u"controls");
        RCPtr<LScrollbar> bar = h.Find<LScrollbar>(u"vBar");
        const PointT<double> c = bar->FindChild(LControl::String(u"channel"))->GetPositionInWindow();
        const PointT<int32_t> thumb = UIHarness::CenterOf(bar->GetThumb());
        Testing::NotificationLog closer;
        auto listener = closer.Listen(bar, {u"NID_VALUE_CHANGE"});
        // The lambda captures a raw pointer, so the capture itself does not keep the bar alive.
        LScrollbar* raw = bar.Get();
        listener->action = [raw](test::RecordingClient& self, const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>&) {
            // Unregisters first, so that no further notification reaches this listener from the
            // bar it is about to close.
            self.UnregisterAll();
            raw->Close();
            (void)sender;
        };
        ASSERT_EQ(S_OK, h.Find(u"vSibling")->SetFocus(true));
        // Drops the test's own reference before the input, so the close in the listener happens on
        // a bar the test no longer holds.
        bar.Release();
        switch (how) {
        case 0:
            h.Press({int32_t(c.x) + 8, int32_t(c.y) + 150});
            h.Release({int32_t(c.x) + 8, int32_t(c.y) + 150});
            break;
        case 1:
            h.Key(0x23);
            break;
        case 2:
            h.Press(thumb);
            h.Move({thumb.x, thumb.y + 20});
            h.Release({thumb.x, thumb.y + 20});
            break;
        case 3:
            h.Click(UIHarness::CenterOf(h.Find(u"inc")));
            break;
        }
        // Advances the clock and runs idle processing so that any repeat or idle request still
        // pending would run against the closed bar. There are no expectations: the case passes if
        // the input and the idle pass complete.
        h.AdvanceClock(1000);
        h.RunIdle();
    }
}

TEST_F(ScrollBarInputTest, OddFractionsFromOutsideLeaveTheThumbInTheChannel)
{
    // NaN, infinity, a negative number and a huge number, each passed as the thumb fraction.
    for (const double size :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1.0, 1e300}) {
        SCOPED_TRACE(size);
        vBar->SetThumbSize(size);
        // Written as a single boolean, so NaN fails both comparisons instead of slipping through.
        EXPECT_TRUE(vBar->GetThumbSize() >= 0 && vBar->GetThumbSize() <= 1);
        vBar->LayoutThumb();
        vBar->SetValue(0.5);
        const RectT<double>& r = vBar->GetThumb()->GetRect();
        EXPECT_TRUE(std::isfinite(r.y) && std::isfinite(r.height));
        // The thumb's far end must stay within the 200-pixel channel, allowing a tiny rounding
        // margin.
        EXPECT_LE(r.y + r.height, 200.0 + 1e-9);
        // Presses the thumb and the channel's last pixel, so the drag and paging paths run with
        // the size that was clamped.
        harness.Press(UIHarness::CenterOf(vBar->GetThumb()));
        harness.Release(UIHarness::CenterOf(vBar->GetThumb()));
        harness.Press(InChannel(199));
        harness.Release(InChannel(199));
    }
}

// The ms clock wraps; the seconds clock paging runs on must not.
TEST_F(ScrollBarInputTest, PagingKeepsItsRhythmAcrossTheMillisecondClockWrap)
{
    // Advances the clock by 2^32 − 256 ms. A 32-bit millisecond count from zero then wraps 256 ms
    // later, inside the 400 ms delay, and that delay ends 144 ms past the wrap.
    harness.AdvanceClock(0xFFFFFF00u);
    harness.Press(InChannel(150));
    // Only 200 of the 400 ms delay have passed, so the value is still the 0.2 from the press.
    Idle(200);
    EXPECT_DOUBLE_EQ(0.2, vBar->GetValue());
    Idle(200);
    EXPECT_DOUBLE_EQ(0.4, vBar->GetValue());
    Idle(200);
    EXPECT_NEAR(0.6, vBar->GetValue(), 1e-12);
    harness.Release(InChannel(150));
}

// Closed in the middle of paging and put back: it starts clean.
TEST_F(ScrollBarInputTest, ABarClosedWhilePagingStartsCleanWhenPutBack)
{
    // The parent is kept so the closed bar can be put back under it.
    const RCPtr<LControl> parent = vBar->GetParent();
    harness.Press(InChannel(150));
    // Region 2 is the stretch past the thumb, as in the forward paging of the press at 150.
    ASSERT_EQ(2, vBar->GetPagingRegion());
    vBar->Close();
    // Closing the bar drops its idle requests, even though the mouse button is still down.
    EXPECT_EQ(0, vBar->GetIdleRequests());
    harness.Release(InChannel(150));
    vBar->SetParent(parent);
    vBar->SetVisible(true);
    const double before = vBar->GetValue();
    // 1000 ms would cover the delay and several repeats if any paging state had survived the
    // close.
    Idle(1000);
    EXPECT_DOUBLE_EQ(before, vBar->GetValue());
    EXPECT_EQ(0, vBar->GetPagingRegion());
    EXPECT_EQ(0, vBar->GetIdleRequests());
}


TEST_F(ScrollBarInputTest, ThePressedLookFollowsThePointerOffAndBackAndEndsUnderTheThumb)
{
    // Look 1 is the pressed look of the channel. Its opacity follows whether the pointer is over
    // the stretch being paged.
    const RCPtr<LControl> channel = vBar->FindChild(LControl::String(u"channel"));
    harness.Press(InChannel(150));
    EXPECT_FLOAT_EQ(1.0f, channel->GetLookOpacity(1));
    // 100 pixels to the side is outside the 17-pixel-wide channel.
    harness.Move({InChannel(150).x + 100, InChannel(150).y});
    EXPECT_FLOAT_EQ(0.0f, channel->GetLookOpacity(1)) << "off the channel";
    harness.Move(InChannel(150));
    EXPECT_FLOAT_EQ(1.0f, channel->GetLookOpacity(1)) << "back on the stretch";
    // The delay and two repeats page the value 0.2→0.4→0.6→0.8. At 0.8 the thumb is at 144..164,
    // which covers the pointer at 150.
    Idle(400);
    Idle(200);
    Idle(200);
    // Thumb now under the pointer.
    EXPECT_FLOAT_EQ(0.0f, channel->GetLookOpacity(1)) << "under the thumb";
    harness.Release(InChannel(150));
}

TEST_F(ScrollBarInputTest, TheBarTakesKeysHandedStraightToIt)
{
    vBar->SetValue(0.5);
    // Hands the bar a sibling-key notification directly, with a null sender and null control. The
    // value moves by one line step, from 0.5 to 0.52.
    const RCPtr<LSiblingKeyParam> param = LSiblingKeyParam::Create(KeyCode(0x20280000u), RCPtr<LControl>());
    vBar->Receive(RCPtr<LNotificationDistributor>(), LNotification::Create(u"NID_SIBLING_KEY", param));
    EXPECT_DOUBLE_EQ(0.52, vBar->GetValue());
    // The param's result is read back after the bar has handled it.
    EXPECT_EQ(0, param->result);
}


TEST_F(ScrollBarInputTest, ArrowRepeatStopsOnceEveryButtonIsUp)
{
    // The same chord as the paging test, but on the inc arrow. Idle 300 then 100 covers the
    // arrow's first repeat delay and one repeat interval.
    const PointT<int32_t> inc = UIHarness::CenterOf(vBar->FindChild(LControl::String(u"inc")));
    harness.Press(inc);
    harness.Press(inc, UIHarness::Right);
    harness.Release(inc);
    harness.Release(inc, UIHarness::Right);
    const double after = vBar->GetValue();
    Idle(300);
    Idle(100);
    EXPECT_DOUBLE_EQ(after, vBar->GetValue());
    // The arrow itself must hold no idle requests once both buttons are up.
    EXPECT_EQ(0, vBar->FindChild(LControl::String(u"inc"))->GetIdleRequests());
}


TEST_F(ScrollBarInputTest, AHorizontalThumbDragsAndItsChannelPagesWithThePressedLookAcross)
{
    const RCPtr<LScrollbar> hBar = harness.Find<LScrollbar>(u"hBar");
    ASSERT_FALSE(hBar->IsVertical());
    const PointT<int32_t> grip = UIHarness::CenterOf(hBar->GetThumb());
    // The thumb is dragged 9 to the right and 30 down. Only movement along the bar counts: 9 of
    // the run of 200 − 20 = 180 pixels is 0.05.
    harness.Press(grip);
    harness.Move({grip.x + 9, grip.y + 30});
    EXPECT_DOUBLE_EQ(9, hBar->GetThumb()->GetRect().x);
    EXPECT_DOUBLE_EQ(0.05, hBar->GetValue());
    harness.Release({grip.x + 9, grip.y + 30});
    const RCPtr<LControl> channel = hBar->FindChild(LControl::String(u"channel"));
    const PointT<double> at = channel->GetPositionInWindow();
    // With the thumb at 9..29, a press at 150 is beyond it and pages by 0.2 to 0.25. The thumb
    // moves to round(180 × 0.25) = 45, so it ends at 65.
    harness.Press({int32_t(at.x) + 150, int32_t(at.y) + 8});
    EXPECT_DOUBLE_EQ(0.25, hBar->GetValue());
    int32_t l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(channel->GetLook(1)->GetClipRegion().GetBounds(l, t, r, b));
    // The pressed look covers the stretch from the thumb's end (65) to the channel's end (200),
    // across the bar's full 17-pixel thickness.
    EXPECT_EQ((std::vector<int32_t>{65, 0, 200, 17}), (std::vector<int32_t>{l, t, r, b}));
    harness.Release({int32_t(at.x) + 150, int32_t(at.y) + 8});
}

} // namespace
} // namespace VQ
