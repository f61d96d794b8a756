/*
 * Tests the progress bar control, built from a small skin that holds three bars: one complete, one
 * whose time label is a plain control, and one with no parts at all. Each test builds a harness,
 * which loads the skin and, optionally, a framework string table in one language. It then drives
 * the bar through SetValue, SetTimeRemaining and SetEstimateTimeRemaining, and reads back the
 * overlay width and the label texts. Estimate tests move the harness clock between calls, so the
 * order of clock steps and value changes decides each expected number.
 */
#include "vqframework/controls/ProgressBar.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controls/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace VQ {
namespace {

using Testing::SubControl;
using Testing::UIHarness;
using String = LControl::String;

// The framework's time words in three of its languages; the table picks one by the language asked for.
constexpr char ProgressBarTimeWords[] = R"(<Varquen_StringTable_Definitions><StringTable ID="Framework">
    <String ID="HOURS_SINGULAR"><Locale LCID="0x0009">Hour</Locale><Locale LCID="0x0007">Stunde</Locale><Locale LCID="0x0012">시간</Locale></String>
    <String ID="HOURS_PLURAL"><Locale LCID="0x0009">Hours</Locale><Locale LCID="0x0007">Stunden</Locale><Locale LCID="0x0012">시간</Locale></String>
    <String ID="MINUTES_SINGULAR"><Locale LCID="0x0009">Minute</Locale><Locale LCID="0x0007">Minute</Locale><Locale LCID="0x0012">분</Locale></String>
    <String ID="MINUTES_PLURAL"><Locale LCID="0x0009">Minutes</Locale><Locale LCID="0x0007">Minuten</Locale><Locale LCID="0x0012">분</Locale></String>
    <String ID="SECONDS_SINGULAR"><Locale LCID="0x0009">Second</Locale><Locale LCID="0x0007">Sekunde</Locale><Locale LCID="0x0012">초</Locale></String>
    <String ID="SECONDS_PLURAL"><Locale LCID="0x0009">Seconds</Locale><Locale LCID="0x0007">Sekunden</Locale><Locale LCID="0x0012">초</Locale></String>
    <String ID="REMAINING"><Locale LCID="0x0009">Remaining</Locale><Locale LCID="0x0007">verbleibend</Locale><Locale LCID="0x0012">남은 시간</Locale></String>
    </StringTable></Varquen_StringTable_Definitions>)";

// Builds a 300 by 20 bar whose overlay spans the whole bar, with the time label on the left 200
// units and the percent label on the right 100. timeLabelClass lets a caller give the time-label
// slot a class that is not a label.
std::string ProgressBarXml(const char* name, int y, std::string_view timeLabelClass)
{
    return SubControl(name, "Framework.ProgressBar", 0, y, 300, 20, "Harness.Plain",
                      SubControl("activeOverlay", "Harness.Control", 0, 0, 300, 20, "Harness.Plain") +
                          SubControl("timeRemainingLabel", timeLabelClass, 0, 0, 200, 20, "Harness.Plain") +
                          SubControl("percentCompleteLabel", "Framework.Label", 200, 0, 100, 20, "Harness.Plain"));
}

// A harness whose framework table reads the time words in one language; without words, the table
// lacks them.
class ProgressBarHarness {
public:
    explicit ProgressBarHarness(int32_t language, bool words = true)
    {
        // The skin holds a full bar at y 0, the "unlabelled" bar at y 100 and the part-less "bare"
        // bar at y 200; the tests find each one by name.
        Testing::AddControlsSkin(harness, ProgressBarXml("bar", 0, "Framework.Label") +
                                              ProgressBarXml("unlabelled", 100, "Harness.Control") +
                                              SubControl("bare", "Framework.ProgressBar", 0, 200, 300, 20,
                                                         "Harness.Plain"));
        if (words)
            harness.Factory().ParseStringTables(
                {}, std::span<const char>(ProgressBarTimeWords, sizeof(ProgressBarTimeWords) - 1), language);
        // Build must come before Find, because the bar only exists once the skin's "controls" tree
        // is built.
        harness.Build(u"controls");
        bar = harness.Find<LProgressBar>(u"bar");
    }

    std::string TimeText() const { return bar->GetTimeRemainingLabel()->GetText().ToUTF8().GetString(); }
    std::string PercentText() const { return bar->GetPercentCompleteLabel()->GetText().ToUTF8().GetString(); }
    // The overlay's width, or -1 while it is hidden.
    double OverlayWidth() const
    {
        const RCPtr<LControl>& overlay = bar->GetActiveOverlay();
        return overlay->IsVisible(false) ? overlay->GetRect().width : -1;
    }
    // The harness's clock moves forward only.
    void ClockTo(double seconds)
    {
        // The gap is turned into whole milliseconds, rounded half up: going from 20 to 20.5
        // advances 500 ms.
        harness.AdvanceClock(uint32_t((seconds - harness.App().timeSeconds) * 1000.0 + 0.5));
    }

    UIHarness harness;
    RCPtr<LProgressBar> bar;
};

TEST(ProgressBarTest, ANewBarShowsNothingDoneAndTakesNoFocus)
{
    ProgressBarHarness h(0x0009);
    ASSERT_TRUE(h.bar);
    EXPECT_TRUE(h.bar->IsNotFocusable());
    EXPECT_DOUBLE_EQ(0, h.bar->GetValue());
    EXPECT_DOUBLE_EQ(100, h.bar->NormalizedToValue(1));
    EXPECT_EQ(-1, h.OverlayWidth());
    // A new bar already shows "0" percent, while the time label starts hidden.
    EXPECT_EQ("0", h.PercentText());
    EXPECT_FALSE(h.bar->GetTimeRemainingLabel()->IsVisible(false));
    EXPECT_FALSE(h.bar->IsEstimating());
}

TEST(ProgressBarTest, TheOverlayAndPercentageFollowTheValue)
{
    ProgressBarHarness h(0x0009);
    const struct {
        double value;
        double width; // -1: hidden
        const char* percent;
    } cases[] = {
        {0.5, 150, "50"}, {0.001, -1, "0"}, {0.002, 1, "0"}, {0.126, 38, "13"}, {1.0, 300, "100"}, {0.0, -1, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        h.bar->SetValue(c.value);
        EXPECT_EQ(c.width, h.OverlayWidth());
        EXPECT_EQ(c.percent, h.PercentText());
        // Beyond the rect, a visible overlay's layout must carry the same width as an absolute
        // size of kind ReferenceSelf.
        if (c.width > 0) {
            LayoutPositionSpec position;
            LayoutSizeSpec size;
            h.bar->GetActiveOverlay()->GetLayout()->GetPlacement(0, position, size);
            EXPECT_EQ(ReferenceSelf, size.kind);
            EXPECT_EQ(c.width, size.abs);
        }
    }
}

TEST(ProgressBarTest, TimeRemainingIsWordedInTheTablesLanguage)
{
    const struct {
        int32_t language;
        int32_t seconds;
        const char* text;
    } cases[] = {
        {0x0009, 0, "0 Seconds Remaining"},
        {0x0009, 1, "1 Second Remaining"},
        {0x0009, 59, "59 Seconds Remaining"},
        {0x0009, 60, "1 Minute 0 Seconds Remaining"},
        {0x0009, 61, "1 Minute 1 Second Remaining"},
        {0x0009, 3600, "1 Hour 0 Minutes 0 Seconds Remaining"},
        {0x0009, 3725, "1 Hour 2 Minutes 5 Seconds Remaining"},
        {0x0009, 7322, "2 Hours 2 Minutes 2 Seconds Remaining"},
        {0x0009, 3661, "1 Hour 1 Minute 1 Second Remaining"},
        {0x0009, -1, "0 Seconds Remaining"},
        {0x0009, INT32_MIN, "0 Seconds Remaining"},
        {0x0009, INT32_MAX, "596523 Hours 14 Minutes 7 Seconds Remaining"},
        {0x0007, 3725, "1 Stunde 2 Minuten 5 Sekunden verbleibend"},
        {0x0007, 61, "1 Minute 1 Sekunde verbleibend"},
        {0x0012, 3725, "1 시간 2 분 5 초 남은 시간"},
    };
    int32_t language = -1;
    std::unique_ptr<ProgressBarHarness> h;
    for (const auto& c : cases) {
        // The language is printed in hex so a failure names it the way the table's LCID attributes
        // write it.
        SCOPED_TRACE(testing::Message() << std::hex << c.language << std::dec << " " << c.seconds);
        // Cases are grouped by language, so a new harness, with its own table, is built only when
        // the language changes.
        if (c.language != language) {
            h.reset();
            h = std::make_unique<ProgressBarHarness>(c.language);
            language = c.language;
        }
        // Each value is split into hours, minutes and seconds, with singular or plural words. For
        // example, 3725 is 3600 plus 125, which gives 1 Hour 2 Minutes 5 Seconds. Zero hours and
        // minutes are left out below a full unit. Negative values show 0 seconds, and INT32_MAX,
        // 2147483647, gives 596523 hours plus 847 seconds, which is 14 minutes 7 seconds.
        h->bar->SetTimeRemaining(c.seconds);
        EXPECT_TRUE(h->bar->GetTimeRemainingLabel()->IsVisible(false));
        EXPECT_EQ(c.text, h->TimeText());
    }
}

TEST(ProgressBarTest, MissingWordsLeaveTheirSpaces)
{
    ProgressBarHarness h(0x0009, false);
    h.bar->SetTimeRemaining(3725);
    // With no table entries each word is empty, but the spaces around it stay, so only the numbers
    // and gaps remain.
    EXPECT_EQ("1  2  5  ", h.TimeText());
}

TEST(ProgressBarTest, TheEstimateDividesWhatIsLeftByTheMeanRate)
{
    ProgressBarHarness h(0x0009);
    h.ClockTo(10);
    // The value and time at switch-on, 0.2 at 10 seconds, become the first sample.
    h.bar->SetValue(0.2);
    h.bar->SetEstimateTimeRemaining(true);
    h.ClockTo(20);
    h.bar->SetValue(0.4);
    EXPECT_TRUE(h.bar->GetTimeRemainingLabel()->IsVisible(false));
    // The rate is 0.2 over 10 seconds, so the remaining 0.6 takes 30 seconds.
    EXPECT_EQ("30 Seconds Remaining", h.TimeText());

    // Within a second of the last sample the older sample stays: a value back to it is no growth.
    h.ClockTo(20.5);
    h.bar->SetValue(0.45);
    EXPECT_EQ("23 Seconds Remaining", h.TimeText()); // 0.55 / (0.25 / 10.5)
    // Going back to 0.4 is not growth, so the text stays at 23.
    h.bar->SetValue(0.4);
    h.ClockTo(20.8);
    h.bar->SetValue(0.41);
    // The base sample is still 0.2 at 10 seconds, because the clock has not moved a second past
    // the last sample.
    EXPECT_EQ("30 Seconds Remaining", h.TimeText()); // 0.59 / (0.21 / 10.8)

    // A value that does not grow leaves the text.
    h.ClockTo(30);
    h.bar->SetValue(0.3);
    EXPECT_EQ("30 Seconds Remaining", h.TimeText());

    // Reaching the end stops estimating and keeps the last text.
    h.ClockTo(40);
    h.bar->SetValue(1.0);
    // A value of 1.0 switches estimating off, so the later changes at 0.5 and 0.6 leave the text
    // untouched.
    EXPECT_FALSE(h.bar->IsEstimating());
    EXPECT_EQ("0 Seconds Remaining", h.TimeText());
    h.bar->SetValue(0.5);
    h.ClockTo(50);
    h.bar->SetValue(0.6);
    EXPECT_EQ("0 Seconds Remaining", h.TimeText());
}

// A dip below the start leaves the last sample where it was: no estimate until the value passes it.
TEST(ProgressBarTest, NoEstimateUntilTheValuePassesTheLastSample)
{
    ProgressBarHarness h(0x0009);
    h.ClockTo(10);
    // The sample is 0.5 at 10 seconds; values of 0.3, 0.4 and 0.5 at 12, 14 and 16 seconds do not
    // pass it.
    h.bar->SetValue(0.5);
    h.bar->SetEstimateTimeRemaining(true);
    for (const double value : {0.3, 0.4, 0.5}) {
        SCOPED_TRACE(value);
        h.ClockTo(h.harness.App().timeSeconds + 2);
        h.bar->SetValue(value);
        EXPECT_FALSE(h.bar->GetTimeRemainingLabel()->IsVisible(false));
    }
    h.ClockTo(h.harness.App().timeSeconds + 2);
    h.bar->SetValue(0.6);
    // At 18 seconds the value has grown 0.1 over 8 seconds, so the remaining 0.4 takes 32 seconds.
    EXPECT_EQ("32 Seconds Remaining", h.TimeText()); // 0.4 / (0.1 / 8)
}

// A rate so low that the seconds pass the 32-bit range shows the largest number instead of an
// undefined conversion.
TEST(ProgressBarTest, AVeryLowRateSaturatesTheSeconds)
{
    ProgressBarHarness h(0x0009);
    h.bar->SetEstimateTimeRemaining(true);
    h.ClockTo(2000000);
    // The growth of 1e-9 over 2000000 seconds gives about 2e15 seconds, which is clamped to
    // INT32_MAX, the same text as the INT32_MAX wording case.
    h.bar->SetValue(1e-9);
    EXPECT_EQ("596523 Hours 14 Minutes 7 Seconds Remaining", h.TimeText());
}

TEST(ProgressBarTest, SwitchingTheEstimateOffKeepsTheLabel)
{
    ProgressBarHarness h(0x0009);
    h.bar->SetEstimateTimeRemaining(true);
    h.ClockTo(10);
    h.bar->SetValue(0.5);
    // The expected 10 implies the switch-on sample was 0 at time 0: the remaining 0.5 divided by
    // the rate of 0.5 over 10 seconds.
    EXPECT_EQ("10 Seconds Remaining", h.TimeText());
    h.bar->SetEstimateTimeRemaining(false);
    EXPECT_TRUE(h.bar->GetTimeRemainingLabel()->IsVisible(false));
    h.ClockTo(20);
    h.bar->SetValue(0.9);
    // With estimating off, later values no longer change the time text.
    EXPECT_EQ("10 Seconds Remaining", h.TimeText());
}

// A skin without the bar's parts, or with a time label that is no label, still makes a bar that
// keeps its value.
TEST(ProgressBarTest, ABarWithoutItsPartsKeepsItsValue)
{
    ProgressBarHarness h(0x0009);
    for (const char16_t* name : {u"unlabelled", u"bare"}) {
        SCOPED_TRACE(String(name).ToUTF8().GetString());
        const RCPtr<LProgressBar> bar = h.harness.Find<LProgressBar>(name);
        ASSERT_TRUE(bar);
        // The bare bar has no time label, and the unlabelled one's time-label slot holds a plain
        // control, so both return null here.
        EXPECT_FALSE(bar->GetTimeRemainingLabel());
        bar->SetEstimateTimeRemaining(true);
        h.ClockTo(h.harness.App().timeSeconds + 5);
        bar->SetValue(0.5);
        // Estimating, setting a value and setting a time must all work without a time label, and
        // the value must still be kept.
        bar->SetTimeRemaining(30);
        EXPECT_DOUBLE_EQ(0.5, bar->GetValue());
    }
    // The unlabelled bar still finds its percent label, since only its time-label slot holds a
    // non-label class.
    EXPECT_TRUE(h.harness.Find<LProgressBar>(u"unlabelled")->GetPercentCompleteLabel());
}

} // namespace
} // namespace VQ
