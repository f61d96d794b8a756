/*
 * Checks the level meter built from a skin: its axis, its overlay length for each level, where its
 * peak marker sits, its value notifications, and the clip light with and without latching.
 * MeterXml builds each meter with an overlay, a clip button and optional peak-range ends. The
 * fixture builds four meters, one of them with no parts, and the static helpers read the overlay
 * length and marker position back from layout so the tests compare plain numbers. Several tests
 * first set a level that shows a part, so that a later hide can be seen.
 */
#include "vqframework/controls/LevelMeter.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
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
using String = LControl::String;

// A meter with its overlay along the whole meter, the clip light in a corner and, when given, the
// peak range's two ends.
std::string MeterXml(const char* name, int x, int y, int width, int height, bool peakLow, bool peakHigh)
{
    // The longer side picks the axis: 200 by 20 is horizontal and 20 by 100 is vertical.
    const bool vertical = height > width;
    std::string children = SubControl("activeOverlay", "Harness.Control", 0, 0, width, height, "Harness.Plain") +
                           SubControl("clipButton", "Framework.Button", 0, 0, 10, 10, ButtonLookList);
    // The range ends sit 10 and 90 pixels along a 100-high meter, or 10 and 190 along a 200-wide
    // one, which gives peak ranges of 80 and 180.
    if (peakLow)
        children += vertical ? SubControl("peakLo", "Harness.Control", 0, 10, width, 2, "Harness.Plain")
                             : SubControl("peakLo", "Harness.Control", 10, 0, 2, height, "Harness.Plain");
    if (peakHigh)
        children += vertical ? SubControl("peakHi", "Harness.Control", 0, 90, width, 2, "Harness.Plain")
                             : SubControl("peakHi", "Harness.Control", 190, 0, 2, height, "Harness.Plain");
    return SubControl(name, "Framework.LevelMeter", x, y, width, height, "Harness.Plain", children);
}

class LevelMeterTest : public ::testing::Test {
protected:
    LevelMeterTest()
    {
        Testing::AddControlsSkin(harness, MeterXml("hMeter", 0, 0, 200, 20, true, true) +
                                              MeterXml("vMeter", 300, 0, 20, 100, true, true) +
                                              MeterXml("loOnly", 400, 0, 200, 20, true, false) +
                                              SubControl("bare", "Framework.LevelMeter", 700, 0, 200, 20,
                                                         "Harness.Plain"));
        harness.Build(u"controls");
        hMeter = harness.Find<LLevelMeter>(u"hMeter");
        vMeter = harness.Find<LLevelMeter>(u"vMeter");
        loOnly = harness.Find<LLevelMeter>(u"loOnly");
        bare = harness.Find<LLevelMeter>(u"bare");
    }

    // The overlay's length on the meter's axis, or -1 while it is hidden.
    static double OverlayLength(const RCPtr<LLevelMeter>& meter)
    {
        const RCPtr<LControl>& overlay = meter->GetActiveOverlay();
        if (!overlay->IsVisible(false))
            return -1;
        // Axis 0 measures width and axis 1 measures height, matching what GetAxis returns for the
        // horizontal and vertical meters.
        return meter->GetAxis() ? overlay->GetRect().height : overlay->GetRect().width;
    }

    // The peak marker's position record on the meter's axis, or -1 while it is hidden.
    static double MarkerAbs(const RCPtr<LLevelMeter>& meter)
    {
        const RCPtr<LControl>& marker = meter->GetPeakMarker();
        if (!marker->IsVisible(false))
            return -1;
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        // The marker's placement record is read rather than its rectangle, so the test sees the
        // offset the meter wrote.
        marker->GetLayout()->GetPlacement(meter->GetAxis(), position, size);
        return position.abs;
    }

    void ClickClipLight(const RCPtr<LLevelMeter>& meter) { harness.Click(UIHarness::CenterOf(meter->GetClipLight())); }

    UIHarness harness;
    Testing::NotificationLog log;
    RCPtr<LLevelMeter> hMeter, vMeter, loOnly, bare;
};

TEST_F(LevelMeterTest, TakesItsAxisAndPartsFromTheSkin)
{
    ASSERT_TRUE(hMeter && vMeter && loOnly && bare);
    EXPECT_EQ(0, hMeter->GetAxis());
    EXPECT_EQ(1, vMeter->GetAxis());
    // Both full meters start with the marker and the upper range end hidden and the clip light
    // off.
    for (const RCPtr<LLevelMeter>& meter : {hMeter, vMeter}) {
        SCOPED_TRACE(meter->GetName().ToUTF8().GetString());
        EXPECT_TRUE(meter->IsNotFocusable());
        EXPECT_TRUE(meter->GetClipLight()->IsNotFocusable());
        EXPECT_TRUE(meter->GetActiveOverlay()->UsesParentTooltip());
        ASSERT_TRUE(meter->GetPeakMarker());
        EXPECT_TRUE(meter->GetPeakMarker()->UsesParentTooltip());
        EXPECT_FALSE(meter->GetPeakMarker()->IsVisible(false));
        EXPECT_FALSE(meter->FindChild(String(u"peakHi"))->IsVisible(false));
        EXPECT_FALSE(meter->IsClipLit());
    }
    // At level 0 a horizontal bar has no length, while a vertical overlay masks the whole meter.
    EXPECT_EQ(-1, OverlayLength(hMeter));
    EXPECT_EQ(100, OverlayLength(vMeter));
    // "peakLo" without "peakHi" makes no marker and stays hidden.
    EXPECT_FALSE(loOnly->GetPeakMarker());
    EXPECT_FALSE(loOnly->FindChild(String(u"peakLo"))->IsVisible(false));
}

TEST_F(LevelMeterTest, TheOverlayLengthFollowsTheLevelOnTheMetersAxis)
{
    const struct {
        bool vertical;
        double level;
        double length; // -1: hidden
    } cases[] = {
        {false, 0.5, 100},   {false, 0.0025, 1},  {false, 0.002, -1}, {false, 1.0, 200},
        {false, 1.5, 300},   {false, -0.5, -1},   {true, 0.25, 75},   {true, 0.0, 100},
        {true, 1.0, -1},     {true, 0.996, -1},   {true, 0.995, 1},   {false, std::nan(""), -1},
        {true, std::numeric_limits<double>::quiet_NaN(), -1},
    };
    // The table's lengths match level times 200 on the horizontal meter and (1 − level) times 100
    // on the vertical one, taken to the nearest pixel, with zero hiding the overlay. For example,
    // 0.0025 gives 0.5 and shows 1 pixel, 0.002 gives 0.4 and hides, and 0.995 gives 0.5 and shows
    // 1. Levels above 1 are not clamped (1.5 gives 300), and negative or NaN levels hide the
    // overlay.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.level);
        const RCPtr<LLevelMeter>& meter = c.vertical ? vMeter : hMeter;
        // From a level that shows the overlay, so that hiding it is seen.
        ASSERT_EQ(S_OK, meter->SetLevel(0.5, 0));
        ASSERT_EQ(S_OK, meter->SetLevel(c.level, 0));
        EXPECT_EQ(c.length, OverlayLength(meter));
        // A shown overlay is sized by an absolute self size equal to its length and starts at the
        // meter's origin on that axis.
        if (c.length > 0) {
            LayoutPositionSpec position;
            LayoutSizeSpec size;
            meter->GetActiveOverlay()->GetLayout()->GetPlacement(meter->GetAxis(), position, size);
            EXPECT_EQ(ReferenceSelf, size.kind);
            EXPECT_EQ(c.length, size.abs);
            EXPECT_EQ(0, meter->GetAxis() ? meter->GetActiveOverlay()->GetRect().y
                                          : meter->GetActiveOverlay()->GetRect().x);
        }
    }
}

TEST_F(LevelMeterTest, ThePeakMarkerMovesWithinItsRangeFromItsStart)
{
    const struct {
        bool vertical;
        double peak;
        double abs; // -1: hidden
    } cases[] = {
        // The record takes the distance alone, not the start's own position added.
        {true, 0.5, 40}, {true, 1.0, 80}, {true, 0.0, -1}, {true, 0.006, -1},
        {false, 0.25, 45}, {false, 1.0, 180}, {false, std::nan(""), -1},
    };
    // The position is the peak times the range length: vertical 0.5 × 80 = 40 and horizontal 0.25
    // × 180 = 45. A peak of 0, or 0.006 (0.48 pixel), hides the marker, and so does NaN.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.peak);
        const RCPtr<LLevelMeter>& meter = c.vertical ? vMeter : hMeter;
        ASSERT_EQ(S_OK, meter->SetLevel(0.3, 0.5));
        ASSERT_EQ(S_OK, meter->SetLevel(0.3, c.peak));
        EXPECT_EQ(c.abs, MarkerAbs(meter));
        // The laid-out rectangle agrees with the placement record on the meter's axis.
        if (c.abs > 0) {
            EXPECT_EQ(c.abs, meter->GetAxis() ? meter->GetPeakMarker()->GetRect().y
                                              : meter->GetPeakMarker()->GetRect().x);
        }
    }
    // Without a marker, peaks are ignored.
    ASSERT_EQ(S_OK, loOnly->SetLevel(0.3, 0.5));
    // loOnly has "peakLo" but no marker, so a peak leaves that part hidden.
    EXPECT_FALSE(loOnly->FindChild(String(u"peakLo"))->IsVisible(false));
}

TEST_F(LevelMeterTest, AValueSetFromOutsideShowsAsALevelWithoutPeak)
{
    // The clip counter of 1 lights the light and the peak of 0.5 shows the marker, so SetValue's
    // effect on both can be seen.
    ASSERT_EQ(S_OK, hMeter->SetLevelAndClip(0.2, 0.5, 1));
    ASSERT_TRUE(hMeter->IsClipLit());
    log.Listen(RCPtr<LControl>(hMeter.Get()), {u"NID_VALUE_CHANGE"});
    // SetValue shows as a plain level: 0.7 × 200 gives an overlay of 140, the peak is dropped and
    // the light goes off, while the clip counter stays at 1.
    hMeter->SetValue(0.7);
    EXPECT_EQ(std::vector<std::string>{"hMeter:NID_VALUE_CHANGE"}, log.Take());
    EXPECT_EQ(140, OverlayLength(hMeter));
    EXPECT_EQ(-1, MarkerAbs(hMeter));
    EXPECT_FALSE(hMeter->IsClipLit());
    EXPECT_EQ(1, hMeter->GetClipCounter());
    // A level update sends the value change once, and none when the value stays.
    ASSERT_EQ(S_OK, hMeter->SetLevel(0.4, 0));
    ASSERT_EQ(S_OK, hMeter->SetLevel(0.4, 0));
    EXPECT_EQ(std::vector<std::string>{"hMeter:NID_VALUE_CHANGE"}, log.Take());
    EXPECT_DOUBLE_EQ(0.4, hMeter->GetValue());
}

TEST_F(LevelMeterTest, TheClipLightFollowsTheCounterAndLatchesUntilClicked)
{
    log.Listen(RCPtr<LControl>(hMeter.Get()), {u"NID_CLIPLIGHT_UNLATCHED"});
    const struct {
        bool latching;
        bool lit[3]; // after counters 0, 1, 1
    } cases[] = {{false, {false, true, false}}, {true, {false, true, true}}};
    // A counter that rises over the last update lights the light. Without latching the light goes
    // dark again when the counter repeats; with latching it stays lit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latching ? "latching" : "not latching");
        hMeter->SetClipCounter(0);
        ASSERT_EQ(S_OK, hMeter->SetClipLatching(c.latching));
        const int32_t counters[] = {0, 1, 1};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(S_OK, hMeter->SetLevelAndClip(0.5, 0, counters[i]));
            EXPECT_EQ(c.lit[i], hMeter->IsClipLit()) << "update " << i;
        }
    }
    // No update in either pass sends the unlatch notification; only a click does.
    EXPECT_TRUE(log.Take().empty());

    // Latched: the click turns the light off and says so; a click on a dark light says nothing.
    ClickClipLight(hMeter);
    EXPECT_FALSE(hMeter->IsClipLit());
    EXPECT_EQ(std::vector<std::string>{"hMeter:NID_CLIPLIGHT_UNLATCHED"}, log.Take());
    ClickClipLight(hMeter);
    EXPECT_TRUE(log.Take().empty());

    // Unlatched again: a lit light ignores clicks and goes off at the next update.
    ASSERT_EQ(S_OK, hMeter->SetClipLatching(false));
    // A counter of 2 is above the last one, 1, so the light comes on.
    ASSERT_EQ(S_OK, hMeter->SetLevelAndClip(0.5, 0, 2));
    ClickClipLight(hMeter);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(hMeter->IsClipLit());
    // An update that does not raise the counter turns an unlatched light off.
    ASSERT_EQ(S_OK, hMeter->SetLevel(0.5, 0));
    EXPECT_FALSE(hMeter->IsClipLit());
}

TEST_F(LevelMeterTest, SwitchingLatchingTurnsTheLightOffEvenWhenUnchanged)
{
    // Each pass relights the light by raising the counter by one. Every call to SetClipLatching
    // then darkens it, including true after true.
    for (const bool latching : {false, true, true, false}) {
        SCOPED_TRACE(latching);
        ASSERT_EQ(S_OK, hMeter->SetLevelAndClip(0.5, 0, hMeter->GetClipCounter() + 1));
        ASSERT_TRUE(hMeter->IsClipLit());
        EXPECT_EQ(S_OK, hMeter->SetClipLatching(latching));
        EXPECT_FALSE(hMeter->IsClipLit());
        EXPECT_EQ(latching, hMeter->IsClipLatching());
    }
}

// A skin without the meter's parts still makes a meter: it keeps its value and counter and draws
// only its looks.
TEST_F(LevelMeterTest, AMeterWithoutPartsKeepsItsStateAndShowsNothing)
{
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->GetActiveOverlay());
    EXPECT_FALSE(bare->GetClipLight());
    // Without a clip light the counter is still stored, but nothing lights.
    EXPECT_EQ(S_OK, bare->SetLevelAndClip(0.6, 0.5, 3));
    EXPECT_DOUBLE_EQ(0.6, bare->GetValue());
    EXPECT_EQ(3, bare->GetClipCounter());
    EXPECT_FALSE(bare->IsClipLit());
    // A meter without a clip light refuses latching and stays unlatched.
    EXPECT_EQ(E_FAIL, bare->SetClipLatching(true));
    EXPECT_FALSE(bare->IsClipLatching());
    bare->SetValue(0.1);
    EXPECT_DOUBLE_EQ(0.1, bare->GetValue());
}

} // namespace
} // namespace VQ
