/*
 * Drives the slider control through a test harness and checks how its value, its thumb and its
 * notifications behave. Each slider is built from skin XML holding two button markers,
 * "thumbStart" and "thumbEnd". The slider clones its thumb from the start marker, and the track
 * runs between the two markers. A value from 0 to 1 places the thumb along that track, and pointer
 * positions are projected back onto it. Presses, drags, clicks, keys and wheel turns are sent
 * through the harness, and the tests check the resulting values, thumb positions, looks and
 * notifications, including when a listener closes the slider partway through.
 */
#include "vqframework/controls/Slider.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/controls/Button.h"
#include "vqframework/storage/Holder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using Testing::ButtonLookList;
using Testing::SubControl;
using Testing::UIHarness;

// Builds one slider skin entry of the given square size with two 10 by 10 button markers at start
// and end, in slider coordinates. The track runs between the two marker positions.
std::string SliderXml(const char* name, int x, int y, int size, PointT<int32_t> start, PointT<int32_t> end)
{
    // Each marker uses the button look list, so the thumb cloned from "thumbStart" has a button's
    // looks.
    const auto marker = [](const char* markerName, PointT<int32_t> at) {
        return SubControl(markerName, "Framework.Button", at.x, at.y, 10, 10, ButtonLookList);
    };
    return SubControl(name, "Framework.Slider", x, y, size, size, ButtonLookList,
                      marker("thumbStart", start) + marker("thumbEnd", end));
}

class SliderTest : public ::testing::Test {
protected:
    SliderTest()
    {
        // Builds three sliders, 200 square. One has a horizontal track from x 10 to 110 at y 20,
        // one a vertical track from y 10 to 110, and one a diagonal from (0, 0) to (100, 100).
        // "bare" has no markers at all.
        Testing::AddControlsSkin(harness, SliderXml("hSlider", 0, 0, 200, {10, 20}, {110, 20}) +
                                              SliderXml("vSlider", 250, 0, 200, {20, 10}, {20, 110}) +
                                              SliderXml("dSlider", 500, 0, 200, {0, 0}, {100, 100}) +
                                              SubControl("bare", "Framework.Slider", 800, 0, 50, 50, ButtonLookList));
        // All skin entries must be added before Build, which creates the window tree that Find
        // searches.
        harness.Build(u"controls");
        hSlider = harness.Find<LSlider>(u"hSlider");
        vSlider = harness.Find<LSlider>(u"vSlider");
        dSlider = harness.Find<LSlider>(u"dSlider");
    }

    // The thumb's top-left corner in slider coordinates, which is where the value puts it.
    static PointT<double> SliderThumbAt(const RCPtr<LSlider>& slider)
    {
        const RectT<double>& rect = slider->GetThumb()->GetRect();
        return {rect.x, rect.y};
    }
    // Turns a point given in slider coordinates into window coordinates for the harness's pointer
    // events, truncating the slider's origin to whole pixels.
    static PointT<int32_t> SliderPoint(const RCPtr<LSlider>& slider, int32_t x, int32_t y)
    {
        const PointT<double> origin = slider->GetPositionInWindow();
        return {int32_t(origin.x) + x, int32_t(origin.y) + y};
    }
    static RCPtr<LKeyParam> SliderKey(uint32_t virtualKey, bool down, bool repeat, uint32_t modifiers = 0)
    {
        return LKeyParam::Create(KeyCode::FromVirtualKey(virtualKey, down, repeat, modifiers), 1);
    }
    // Pages and repeats are driven from idle processing, so the clock must be advanced before
    // RunIdle for their delays to count as elapsed.
    void Idle(uint32_t milliseconds)
    {
        harness.AdvanceClock(milliseconds);
        harness.RunIdle();
    }

    UIHarness harness;
    Testing::NotificationLog log;
    // Left empty by the fixture if a skin entry fails to build; the first test asserts they were
    // found before the other tests use them.
    RCPtr<LSlider> hSlider, vSlider, dSlider;
};

TEST_F(SliderTest, ANewSliderClonesItsThumbFromTheStartMarkerAndHidesTheMarkers)
{
    ASSERT_TRUE(hSlider && vSlider && dSlider);
    const RCPtr<LButton>& thumb = hSlider->GetThumb();
    ASSERT_TRUE(thumb);
    EXPECT_EQ(LControl::String(u"thumb"), thumb->GetName());
    EXPECT_TRUE(thumb->IsVisible(true));
    // The clone keeps the start marker's 10 by 10 size, so its hot spot, half the width, is at x
    // 5.
    EXPECT_EQ(10, thumb->GetRect().width);
    EXPECT_FALSE(hSlider->FindChild(LControl::String(u"thumbStart"))->IsVisible(false));
    EXPECT_FALSE(hSlider->FindChild(LControl::String(u"thumbEnd"))->IsVisible(false));
    // A new slider starts at value 0, so the thumb sits on the start marker at (10, 20). The outer
    // range is 0 to 127, so NormalizedToValue(1) gives 127.
    EXPECT_DOUBLE_EQ(0, hSlider->GetValue());
    EXPECT_DOUBLE_EQ(127, hSlider->NormalizedToValue(1));
    EXPECT_EQ(10, SliderThumbAt(hSlider).x);
    EXPECT_EQ(20, SliderThumbAt(hSlider).y);
    EXPECT_EQ(5, hSlider->GetHotSpot().x);
    // Without markers there is no thumb and nothing to move.
    const RCPtr<LSlider> bare = harness.Find<LSlider>(u"bare");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->GetThumb());
    // With no thumb, SetValue still stores and returns the value.
    EXPECT_DOUBLE_EQ(0.25, bare->SetValue(0.25));
}

TEST_F(SliderTest, TheValuePlacesTheThumbOnHorizontalVerticalAndSlantedTracks)
{
    // Each case gives the expected thumb corner as start plus value times (end minus start). For
    // example, hSlider at 0.333 gives 10 + 33.3, which lands on 43, and vSlider at 0.25 gives 10 +
    // 25 = 35 on y.
    const struct {
        const char16_t* slider;
        double value;
        double x, y;
    } cases[] = {
        {u"hSlider", 0.5, 60, 20}, {u"hSlider", 0.333, 43, 20}, {u"hSlider", 1, 110, 20},
        {u"vSlider", 0.5, 20, 60}, {u"vSlider", 0.25, 20, 35},  {u"dSlider", 0.5, 50, 50},
    };
    for (const auto& c : cases) {
        const RCPtr<LSlider> slider = harness.Find<LSlider>(c.slider);
        slider->SetValue(c.value);
        EXPECT_EQ(c.x, SliderThumbAt(slider).x) << c.value;
        EXPECT_EQ(c.y, SliderThumbAt(slider).y) << c.value;
    }
    // From a position back to a value: distance along the track over its length.
    EXPECT_DOUBLE_EQ(0.5, hSlider->PositionToValue({60, 20}));
    EXPECT_DOUBLE_EQ(0.5, dSlider->PositionToValue({50, 50}));
}

TEST_F(SliderTest, ADragProjectsThePointerOntoTheTrackAndHoldsOutsideValuesForTheRelease)
{
    std::vector<bool> captures;
    // The capture notice carries a bool payload, true when a drag starts and false when it ends.
    // The listener records each one in order.
    const RCPtr<test::RecordingClient> listener = log.Listen(dSlider, {u"NID_VALUE_CHANGE_CAPTURE"});
    listener->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>& notification) {
        const auto* holder = dynamic_cast<LHolder<bool>*>(notification->GetPayload().Get());
        ASSERT_TRUE(holder);
        captures.push_back(holder->GetValue());
    };
    // Grabbed at its centre, so the grip (5, 5) comes off the pointer.
    harness.Press(SliderPoint(dSlider, 5, 5));
    // A press on the thumb starts no paging, unlike a press elsewhere on the track.
    EXPECT_FALSE(dSlider->IsPaging());
    // The pointer at (85, 25) less the grip (5, 5) gives (80, 20). Projected onto the diagonal,
    // that is (80*100 + 20*100) / 20000 = 0.5, so the thumb goes to (50, 50).
    harness.Move(SliderPoint(dSlider, 85, 25));
    EXPECT_TRUE(dSlider->IsThumbDragging());
    EXPECT_EQ(50, SliderThumbAt(dSlider).x);
    EXPECT_EQ(50, SliderThumbAt(dSlider).y);
    EXPECT_DOUBLE_EQ(0.5, dSlider->GetValue());
    // Beyond the end the thumb stays on it.
    harness.Move(SliderPoint(dSlider, 180, 190));
    EXPECT_EQ(100, SliderThumbAt(dSlider).x);
    EXPECT_DOUBLE_EQ(1, dSlider->GetValue());
    // A value from outside waits for the release.
    dSlider->SetValue(0.7);
    EXPECT_DOUBLE_EQ(1, dSlider->GetValue());
    EXPECT_EQ(std::vector<bool>{true}, captures);
    harness.Release(SliderPoint(dSlider, 180, 190));
    EXPECT_FALSE(dSlider->IsThumbDragging());
    EXPECT_DOUBLE_EQ(0.7, dSlider->GetValue());
    EXPECT_EQ(70, SliderThumbAt(dSlider).x);
    EXPECT_EQ((std::vector<bool>{true, false}), captures);
}

// With the value at 0, the thumb is at x 10. The press at 150 lies beyond it, so each page adds
// 0.1 toward the pointer.
TEST_F(SliderTest, AHeldPressPagesTowardThePointerAfterTheDelayThenAtTheRepeatRateAndAtRelease)
{
    // Far beyond the thumb; the hot spot (5, 5) follows the pointer.
    const PointT<int32_t> point = SliderPoint(hSlider, 150, 25);
    harness.Press(point);
    EXPECT_TRUE(hSlider->IsPaging());
    EXPECT_DOUBLE_EQ(0, hSlider->GetValue());
    // Nothing happens before the 300 ms delay. At 300 ms one page is taken, one more after each
    // 100 ms repeat, and one more at the release, which gives 0.3.
    Idle(299);
    EXPECT_DOUBLE_EQ(0, hSlider->GetValue());
    Idle(1);
    EXPECT_NEAR(0.1, hSlider->GetValue(), 1e-9);
    Idle(100);
    EXPECT_NEAR(0.2, hSlider->GetValue(), 1e-9);
    harness.Release(point);
    EXPECT_FALSE(hSlider->IsPaging());
    EXPECT_NEAR(0.3, hSlider->GetValue(), 1e-9);

    // A page never passes the pointer: the hot spot at x 40 is value 0.25.
    hSlider->SetValue(0);
    // The hot spot at 40 means a thumb corner at 35, which is (35 - 10) / 100 = 0.25. Each click
    // pages 0.1 but stops at 0.25 rather than passing the pointer.
    harness.Click(SliderPoint(hSlider, 40, 25));
    EXPECT_NEAR(0.1, hSlider->GetValue(), 1e-9);
    harness.Click(SliderPoint(hSlider, 40, 25));
    EXPECT_NEAR(0.2, hSlider->GetValue(), 1e-9);
    harness.Click(SliderPoint(hSlider, 40, 25));
    EXPECT_NEAR(0.25, hSlider->GetValue(), 1e-9);
    // Before the thumb it goes back a page.
    harness.Click(SliderPoint(hSlider, 10, 25));
    EXPECT_NEAR(0.15, hSlider->GetValue(), 1e-9);
}

TEST_F(SliderTest, ArrowKeysStepOneUnitWithOneKeyDownAndOneKeyUpPerHold)
{
    log.Listen(hSlider, {u"NID_VALUE_CHANGE_KEY_DOWN", u"NID_VALUE_CHANGE_KEY_UP"});
    // Starts at outer value 64, so each step of one unit is 1/127 in normalized terms.
    hSlider->SetValue(hSlider->ValueToNormalized(64));
    std::vector<double> values;
    for (bool repeat : {false, true, true}) {
        // KeyUnhandled returns 0 when the slider takes the key. Only the first, non-repeat press
        // sends KEY_DOWN. The two repeats step the value without another notice.
        EXPECT_EQ(0, hSlider->KeyUnhandled(SliderKey(0x26, true, repeat)));
        values.push_back(hSlider->NormalizedToValue(hSlider->GetValue()));
    }
    EXPECT_EQ((std::vector<double>{65, 66, 67}), values);
    EXPECT_TRUE(hSlider->IsKeyAdjusting());
    // The key-up ends the adjustment and sends the one KEY_UP of the hold.
    hSlider->KeyUnhandled(SliderKey(0x26, false, true));
    EXPECT_FALSE(hSlider->IsKeyAdjusting());
    EXPECT_EQ((std::vector<std::string>{"hSlider:NID_VALUE_CHANGE_KEY_DOWN", "hSlider:NID_VALUE_CHANGE_KEY_UP"}),
              log.Take());

    // Left and Down go back; Ctrl+Up is not the slider's.
    hSlider->KeyUnhandled(SliderKey(0x25, true, false));
    hSlider->KeyUnhandled(SliderKey(0x25, false, true));
    hSlider->KeyUnhandled(SliderKey(0x28, true, false));
    hSlider->KeyUnhandled(SliderKey(0x28, false, true));
    EXPECT_DOUBLE_EQ(65, hSlider->NormalizedToValue(hSlider->GetValue()));
    EXPECT_EQ(4u, log.Take().size());
    // With Ctrl held, the same key leaves the value at 65 and sends no notice.
    hSlider->KeyUnhandled(SliderKey(0x26, true, false, KeyCode::ModifierCtrl));
    EXPECT_DOUBLE_EQ(65, hSlider->NormalizedToValue(hSlider->GetValue()));
    // Its release ends no adjustment: listeners get the notices in pairs.
    hSlider->KeyUnhandled(SliderKey(0x26, false, true, KeyCode::ModifierCtrl));
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(SliderTest, TheFocusedThumbPassesArrowsToTheSliderWhoseLookShowsTheFocus)
{
    // Listens to hSlider twice. The second listener covers only KEY_UP, so every KEY_UP is logged
    // twice. It also records whether each KEY_UP had no payload, where true means no key was
    // attached.
    log.Listen(hSlider, {u"NID_VALUE_CHANGE_KEY_DOWN", u"NID_VALUE_CHANGE_KEY_UP"});
    std::vector<bool> emptyKeyUps;
    const RCPtr<test::RecordingClient> listener = log.Listen(hSlider, {u"NID_VALUE_CHANGE_KEY_UP"});
    listener->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>& notification) {
        emptyKeyUps.push_back(!notification->GetPayload());
    };
    // The window starts with the focus on the first slider's thumb.
    vSlider->SetFocus(true);
    EXPECT_EQ(0, hSlider->GetVisibleLookIndex());
    hSlider->SetValue(hSlider->ValueToNormalized(64));
    hSlider->SetFocus(true);
    EXPECT_TRUE(hSlider->ContainsFocus());
    // With the focus on its thumb, ContainsFocus is true and the slider shows look 1.
    EXPECT_EQ(1, hSlider->GetVisibleLookIndex());

    std::vector<double> values;
    for (int press = 0; press < 3; ++press) {
        // Key events go through the window to the focused thumb, which passes them to the slider.
        // The counts match the direct KeyUnhandled test.
        harness.KeyDown(UIHarness::VirtualKeyUp);
        values.push_back(hSlider->NormalizedToValue(hSlider->GetValue()));
    }
    harness.KeyUp(UIHarness::VirtualKeyUp);
    EXPECT_EQ((std::vector<double>{65, 66, 67}), values);
    EXPECT_EQ((std::vector<bool>{false}), emptyKeyUps);
    EXPECT_EQ((std::vector<std::string>{"hSlider:NID_VALUE_CHANGE_KEY_DOWN", "hSlider:NID_VALUE_CHANGE_KEY_UP",
                                        "hSlider:NID_VALUE_CHANGE_KEY_UP"}),
              log.Take());

    // Three separate presses: three of each.
    for (int press = 0; press < 3; ++press)
        harness.Key(UIHarness::VirtualKeyUp);
    // 67 plus three single presses gives 70. Each press logs one KEY_DOWN and two KEY_UPs, so nine
    // entries in all.
    EXPECT_DOUBLE_EQ(70, hSlider->NormalizedToValue(hSlider->GetValue()));
    // Each KEY_UP is logged by both listeners.
    EXPECT_EQ(9u, log.Take().size());

    // The focus leaving while a key is held ends the adjustment without a key.
    harness.KeyDown(UIHarness::VirtualKeyUp);
    // Losing the focus mid-hold sends a KEY_UP with no payload, the trailing true, so every
    // KEY_DOWN still has a matching KEY_UP.
    vSlider->SetFocus(true);
    EXPECT_TRUE(vSlider->ContainsFocus());
    EXPECT_FALSE(hSlider->IsKeyAdjusting());
    EXPECT_EQ((std::vector<bool>{false, false, false, false, true}), emptyKeyUps);
    EXPECT_EQ(0, hSlider->GetVisibleLookIndex());

    hSlider->SetEnabled(false);
    // Look 2 is the disabled look, and it takes precedence over the focus looks.
    EXPECT_EQ(2, hSlider->GetVisibleLookIndex());
    hSlider->SetEnabled(true);
    EXPECT_EQ(0, hSlider->GetVisibleLookIndex());
}

TEST_F(SliderTest, TheWheelStepsOneUnit)
{
    hSlider->SetValue(hSlider->ValueToNormalized(64));
    const PointT<int32_t> over = SliderPoint(hSlider, 150, 100);
    const struct {
        int32_t direction;
        double expected;
    } cases[] = {{1, 65}, {0, 64}, {3, 65}, {2, 64}};
    for (const auto& c : cases) {
        harness.Wheel(over, c.direction);
        EXPECT_DOUBLE_EQ(c.expected, hSlider->NormalizedToValue(hSlider->GetValue())) << c.direction;
    }
    // Handled, so the wheel goes no further up the tree.
    EXPECT_EQ(0, hSlider->OnMouseWheel(LMouseWheelParam::Create({150, 100}, 0, 1)));
    EXPECT_EQ(0, hSlider->OnMouseHWheel(LMouseWheelParam::Create({150, 100}, 0, 3)));
    EXPECT_DOUBLE_EQ(66, hSlider->NormalizedToValue(hSlider->GetValue()));
}

TEST_F(SliderTest, ARebuiltSliderKeepsItsOneThumbVisibleOnTheTrack)
{
    const RCPtr<LButton> thumb = hSlider->GetThumb();
    hSlider->SetValue(0.5);
    // Rebuilding from the slider's own descriptor must reuse the existing thumb rather than clone
    // a second one, and must hide the markers again.
    ASSERT_TRUE(Succeeded(hSlider->CreateFromDescriptor(hSlider->GetControlDescriptor())));
    EXPECT_EQ(thumb, hSlider->GetThumb());
    int32_t thumbs = 0;
    // Counts the children named "thumb" in insertion order. A rebuild that added a clone would
    // make this 2.
    for (uint32_t i = 0; i < hSlider->GetChildren().GetCount(); ++i)
        thumbs += hSlider->GetChildren().GetAt(i, LControl::ChildControlList::OrderInsertion)->GetName() ==
                  LControl::String(u"thumb");
    EXPECT_EQ(1, thumbs);
    EXPECT_TRUE(thumb->IsVisible(true));
    EXPECT_FALSE(hSlider->FindChild(LControl::String(u"thumbStart"))->IsVisible(false));
    hSlider->SetValue(0.25);
    // The thumb is still placed on the track after the rebuild: 10 + 0.25 * 100 = 35.
    EXPECT_EQ(35, SliderThumbAt(hSlider).x);
    EXPECT_EQ(20, SliderThumbAt(hSlider).y);
}

TEST_F(SliderTest, CoincidingMarkersGiveValueZeroInsteadOfDividingByZero)
{
    // Both markers are at (30, 30), so the track has zero length.
    Testing::AddControlsSkin(harness, SliderXml("same", 0, 0, 100, {30, 30}, {30, 30}));
    harness.Build(u"controls");
    const RCPtr<LSlider> same = harness.Find<LSlider>(u"same");
    ASSERT_TRUE(same);
    EXPECT_DOUBLE_EQ(0, same->PositionToValue({50, 50}));
    // A zero-length track projects every point onto its single point, (30, 30).
    const PointT<int32_t> projected = same->ProjectPointToTrack({80, 10});
    EXPECT_EQ(30, projected.x);
    EXPECT_EQ(30, projected.y);
}

TEST_F(SliderTest, AThumbGrabbedAwayFromTheStartKeepsItsGrip)
{
    // Value 0.5 puts the thumb at x 60. The press at 65 grips it 5 pixels in from its left edge.
    hSlider->SetValue(0.5);
    ASSERT_EQ(60, SliderThumbAt(hSlider).x);
    harness.Press(SliderPoint(hSlider, 65, 25));
    // The thumb keeps that 5-pixel grip, so a pointer at 75 puts it at 70, which is (70 - 10) /
    // 100 = 0.6.
    harness.Move(SliderPoint(hSlider, 75, 25));
    EXPECT_EQ(70, SliderThumbAt(hSlider).x);
    EXPECT_NEAR(0.6, hSlider->GetValue(), 1e-9);
    harness.Release(SliderPoint(hSlider, 75, 25));
}

TEST_F(SliderTest, TheCaptureEndsAfterThePendingValueIsInPlace)
{
    std::vector<double> valuesAtCapture;
    const RCPtr<test::RecordingClient> listener = log.Listen(dSlider, {u"NID_VALUE_CHANGE_CAPTURE"});
    // Records the slider's value at each capture notice.
    listener->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>&) { valuesAtCapture.push_back(dSlider->GetValue()); };
    harness.Press(SliderPoint(dSlider, 5, 5));
    harness.Move(SliderPoint(dSlider, 85, 25));
    dSlider->SetValue(0.7);
    harness.Release(SliderPoint(dSlider, 85, 25));
    // 0 at the drag start. 0.7 at the end, because the held value is in place before the closing
    // notice is sent.
    EXPECT_EQ((std::vector<double>{0, 0.7}), valuesAtCapture);
}

TEST_F(SliderTest, AListenerClosingTheSliderAtTheDragStartLeavesNothingBehind)
{
    const RCPtr<test::RecordingClient> listener = log.Listen(dSlider, {u"NID_VALUE_CHANGE_CAPTURE"});
    // Closes the slider from inside the drag-start notice. The remaining pointer events and idle
    // processing must then run on the closed slider.
    listener->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>&) { dSlider->Close(); };
    harness.Press(SliderPoint(dSlider, 5, 5));
    harness.Move(SliderPoint(dSlider, 85, 25));
    harness.Release(SliderPoint(dSlider, 85, 25));
    harness.RunIdle();
    EXPECT_FALSE(dSlider->GetParent());
}

TEST_F(SliderTest, ASliderClosedWhilePagingPagesNoMore)
{
    int changes = 0;
    const RCPtr<test::RecordingClient> listener = log.Listen(hSlider, {u"NID_VALUE_CHANGE"});
    listener->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>&) {
        // Closes the slider on its first value change. Later idle ticks and the release must page
        // no more, so the count stays at 1.
        if (++changes == 1)
            hSlider->Close();
    };
    const PointT<int32_t> point = SliderPoint(hSlider, 150, 25);
    harness.Press(point);
    ASSERT_TRUE(hSlider->IsPaging());
    Idle(300);
    Idle(100);
    Idle(100);
    harness.Release(point);
    EXPECT_EQ(1, changes);
    // A closed slider holds no press any more.
    EXPECT_FALSE(hSlider->IsPaging());
}

TEST_F(SliderTest, ADisabledSliderHeldPressedPagesNothing)
{
    const PointT<int32_t> point = SliderPoint(hSlider, 150, 25);
    harness.Press(point);
    ASSERT_TRUE(hSlider->IsPaging());
    // Disabling mid-press switches the slider to look 2 at once.
    hSlider->SetEnabled(false);
    EXPECT_EQ(2, hSlider->GetVisibleLookIndex());
    Idle(300);
    harness.Release(point);
    EXPECT_FALSE(hSlider->IsPaging());
    // A disabled slider does not page, neither on idle ticks nor at the release.
    EXPECT_DOUBLE_EQ(0, hSlider->GetValue());
    EXPECT_EQ(2, hSlider->GetVisibleLookIndex());
}

TEST_F(SliderTest, AStartMarkerThatIsNoButtonLeavesNoThumb)
{
    // The markers are panels rather than buttons, so no thumb is cloned.
    Testing::AddControlsSkin(
        harness, SubControl("panelMarkers", "Framework.Slider", 0, 0, 100, 100, ButtonLookList,
                            SubControl("thumbStart", "Framework.Panel", 10, 10, 10, 10, ButtonLookList) +
                                SubControl("thumbEnd", "Framework.Panel", 80, 10, 10, 10, ButtonLookList)));
    harness.Build(u"controls");
    const RCPtr<LSlider> slider = harness.Find<LSlider>(u"panelMarkers");
    ASSERT_TRUE(slider);
    EXPECT_FALSE(slider->GetThumb());
    EXPECT_FALSE(slider->FindChild(LControl::String(u"thumb")));
    // Without a thumb the value is still stored, and a click on the track must run with no thumb
    // to page.
    EXPECT_DOUBLE_EQ(0.5, slider->SetValue(0.5));
    harness.Click(SliderPoint(slider, 60, 15));
}

TEST_F(SliderTest, MarkersAtTheEndsOfTheIntegerRangeOverflowNothing)
{
    // The layout keeps positions within 32 bits; a track spanning all of them must still not overflow
    // when its length is taken, the thumb placed, a point projected or a page taken.
    std::string xml = SliderXml("far", 0, 0, 100, {10, 10}, {20, 10});
    for (const auto& [name, abs] : {std::pair<std::string, std::string>{"thumbStart", "-5000000000"},
                                    std::pair<std::string, std::string>{"thumbEnd", "5000000000"}}) {
        // Builds the attribute text that comes right before the marker's XPositionAbs value.
        const std::string from =
            "Name=\"" + name + "\" Class=\"Framework.Button\" XPositionToControl=\"Client\" XPositionAbs=\"";
        const size_t at = xml.find(from);
        ASSERT_NE(std::string::npos, at);
        const size_t valueEnd = xml.find('"', at + from.size());
        // Replaces only the old value: from the end of that text up to the next quote.
        xml.replace(at + from.size(), valueEnd - at - from.size(), abs);
    }
    Testing::AddControlsSkin(harness, xml);
    harness.Build(u"controls");
    const RCPtr<LSlider> slider = harness.Find<LSlider>(u"far");
    ASSERT_TRUE(slider && slider->GetThumb());
    slider->SetValue(0.75);
    // At 0.75 the thumb must land right of the slider's origin.
    EXPECT_GT(slider->GetThumb()->GetRect().x, 0);
    EXPECT_EQ(50, slider->ProjectPointToTrack({50, 10}).x);
    // A click whose hot spot is at 50 pages back from the thumb's place at 0.75, so the value
    // falls.
    harness.Click(SliderPoint(slider, 50, 15));
    EXPECT_LT(slider->GetValue(), 0.75);
}

} // namespace
} // namespace VQ
