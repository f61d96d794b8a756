#include "vqframework/controls/Knob.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controlbase/VisualPart.h"
#include "vqframework/graphics/Bitmap.h"
#include "vqframework/storage/Holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::SubControl;
using Testing::UIHarness;

// A look list of frames looks, then, when given, a gap and the focus and disabled looks; leading
// leaves index 0 out (a knob without frames).
std::string KnobTestLookList(const char* name, int frames, bool extras, bool leading = true)
{
    const int count = extras ? frames + 3 : frames;
    std::string xml = std::string(R"(<LookList Name=")") + name + R"(" NumLooks=")" + std::to_string(count) + R"(">)";
    for (int index = leading ? 0 : 1; index < frames; ++index)
        xml += R"(<Look Name="Harness.Plain" Index=")" + std::to_string(index) + R"(" />)";
    if (extras) {
        xml += R"(<Look Name="Harness.Framed" Index=")" + std::to_string(frames + 1) + R"(" />)";
        xml += R"(<Look Name="Harness.Framed" Index=")" + std::to_string(frames + 2) + R"(" />)";
    }
    return xml + "</LookList>";
}

std::string KnobTestParams(std::initializer_list<std::pair<const char*, const char*>> params)
{
    std::string xml = "<CreateParamList>";
    for (const auto& [id, text] : params)
        xml += std::string(R"(<CreateParam ID=")") + id + R"(" Type="String">)" + text + "</CreateParam>";
    return xml + "</CreateParamList>";
}

void KnobTestAddLooks(UIHarness& harness)
{
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><LookLists>)";
    document += KnobTestLookList("Knob.Frames64", 64, false);
    document += KnobTestLookList("Knob.Frames4", 4, true);
    document += KnobTestLookList("Knob.Frames3", 3, false);
    document += KnobTestLookList("Knob.NoFrames", 3, false, false);
    document += "</LookLists></Varquen_Skin_Definitions>";
    ASSERT_EQ(S_OK, harness.Factory().ParseXML(document.data(), int32_t(document.size())))
        << harness.Factory().GetParseErrorText().ToUTF8().GetString();
}

// Four frames, then a focus look (Knob.ImageOnFocus) or a disabled look (Knob.ImageOnDisabled) whose
// client part is an image from a file, the other plain.
void KnobTestAddImageLooks(UIHarness& harness)
{
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><Parts>)"
                           R"(<Part Name="Knob.Image" Width="1" Height="1" ResizeType="Stretch" ImageFile="CE.png")"
                           R"( ImageLocX="0" ImageLocY="0" /></Parts><Looks><Look Name="Knob.Imaged">)"
                           R"(<ClientPart Name="Knob.Image" OffsetLeft="0" OffsetTop="0" OffsetRight="0")"
                           R"( OffsetBottom="0" /></Look></Looks><LookLists>)";
    for (const bool onFocus : {true, false}) {
        document += std::string(R"(<LookList Name=")") + (onFocus ? "Knob.ImageOnFocus" : "Knob.ImageOnDisabled") +
                    R"(" NumLooks="7">)";
        for (int index = 0; index < 4; ++index)
            document += R"(<Look Name="Harness.Plain" Index=")" + std::to_string(index) + R"(" />)";
        document += std::string(R"(<Look Name=")") + (onFocus ? "Knob.Imaged" : "Harness.Framed") + R"(" Index="5" />)";
        document += std::string(R"(<Look Name=")") + (onFocus ? "Harness.Framed" : "Knob.Imaged") + R"(" Index="6" />)";
        document += "</LookList>";
    }
    document += "</LookLists></Varquen_Skin_Definitions>";
    Testing::ParseWithFixtureImages(harness, document);
}

std::string KnobTestSkin()
{
    return SubControl("linear", "Framework.Knob", 100, 200, 64, 64, "Knob.Frames64") +
           SubControl("fine", "Framework.Knob", 200, 200, 64, 64, "Knob.Frames64",
                      KnobTestParams({{"FINE_ADJUST_MULTIPLIER", "0.5"}})) +
           SubControl("ranged", "Framework.Knob", 300, 200, 64, 64, "Knob.Frames64",
                      KnobTestParams({{"LINEAR_GESTURE_FULL_RANGE", "300"}})) +
           SubControl("radial", "Framework.Knob", 500, 200, 100, 100, "Knob.Frames4",
                      KnobTestParams({{"RADIAL_GESTURE_START_ANGLE", "225"}, {"RADIAL_GESTURE_END_ANGLE", "135"}})) +
           SubControl("wrapped", "Framework.Knob", 700, 200, 64, 64, "Knob.Frames4",
                      KnobTestParams({{"RADIAL_GESTURE_START_ANGLE", "-90"}, {"RADIAL_GESTURE_END_ANGLE", "720"}})) +
           SubControl(
               "huge", "Framework.Knob", 800, 200, 64, 64, "Knob.Frames4",
               KnobTestParams({{"RADIAL_GESTURE_START_ANGLE", "1e300"}, {"RADIAL_GESTURE_END_ANGLE", "-1e-20"}})) +
           SubControl("infinite", "Framework.Knob", 900, 200, 64, 64, "Knob.Frames4",
                      KnobTestParams({{"RADIAL_GESTURE_START_ANGLE", "inf"},
                                      {"RADIAL_GESTURE_END_ANGLE", "-inf"},
                                      {"LINEAR_GESTURE_FULL_RANGE", "1"},
                                      {"FINE_ADJUST_MULTIPLIER", "-2"}})) +
           SubControl("garbled", "Framework.Knob", 1000, 200, 64, 64, "Knob.Frames4",
                      KnobTestParams({{"RADIAL_GESTURE_START_ANGLE", "abc"}, {"FINE_ADJUST_MULTIPLIER", "0"}})) +
           SubControl("coarse", "Framework.Knob", 1100, 300, 64, 64, "Knob.Frames64",
                      KnobTestParams({{"FINE_ADJUST_MULTIPLIER", "128"}})) +
           SubControl("three", "Framework.Knob", 1100, 400, 64, 64, "Knob.Frames3") +
           SubControl("tiny", "Framework.Knob", 100, 300, 64, 64, "Knob.Frames64",
                      KnobTestParams({{"FINE_ADJUST_MULTIPLIER", "1e-307"}})) +
           SubControl("imageOnFocus", "Framework.Knob", 200, 300, 64, 64, "Knob.ImageOnFocus") +
           SubControl("imageOnDisabled", "Framework.Knob", 300, 300, 64, 64, "Knob.ImageOnDisabled") +
           SubControl("empty", "Framework.Knob", 1100, 200, 64, 64, "Knob.NoFrames") +
           SubControl("other", "Framework.Button", 10, 10, 60, 20, Testing::ButtonLookList);
}

class KnobTest : public ::testing::Test {
protected:
    KnobTest()
    {
        KnobTestAddLooks(harness);
        KnobTestAddImageLooks(harness);
        Testing::AddControlsSkin(harness, KnobTestSkin());
        harness.Build(u"controls");
        linear = harness.Find<LKnob>(u"linear");
        radial = harness.Find<LKnob>(u"radial");
    }

    // A point in the window at (x, y) of the knob's own coordinates.
    static PointT<int32_t> At(const RCPtr<LKnob>& knob, int32_t x, int32_t y)
    {
        const PointT<double> origin = knob->GetPositionInWindow();
        return {int32_t(origin.x) + x, int32_t(origin.y) + y};
    }

    // Logs each notification with its payload: "true"/"false" for a capture, the key for a key
    // notification ("-" when there is none).
    void Listen(const RCPtr<LKnob>& knob)
    {
        const RCPtr<test::RecordingClient> listener =
            log.Listen(knob, {u"NID_VALUE_CHANGE_CAPTURE", u"NID_VALUE_CHANGE_KEY_DOWN", u"NID_VALUE_CHANGE_KEY_UP"});
        listener->action = [this](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                  const RCPtr<LNotification>& notification) {
            LRefCountedObject* payload = notification->GetPayload().Get();
            if (auto* holder = dynamic_cast<LHolder<bool>*>(payload))
                log.entries.back() += holder->GetValue() ? "=true" : "=false";
            else if (auto* key = dynamic_cast<LKeyParam*>(payload))
                log.entries.back() += "=" + std::to_string(key->key.GetVirtualKey());
            else
                log.entries.back() += "=-";
        };
    }

    UIHarness harness;
    Testing::NotificationLog log;
    RCPtr<LKnob> linear;
    RCPtr<LKnob> radial;
};

TEST_F(KnobTest, CreateParametersAreReadAndBadOnesHaveDefinedValues)
{
    const struct {
        const char16_t* name;
        bool radial;
        double start, end, fine;
        int32_t range;
    } cases[] = {
        {u"linear", false, 0, 0, 0.25, 128},
        {u"fine", false, 0, 0, 0.5, 128},
        {u"ranged", false, 0, 0, 0.25, 300},
        {u"radial", true, 225, 135, 0.25, 0},
        {u"wrapped", true, 270, 0, 0.25, 0},
        // Not finite angles count as 0; a range of 1 pixel is derived; a negative multiplier is the
        // default.
        {u"infinite", false, 0, 0, 0.25, 128},
        {u"garbled", false, 0, 0, 0.25, 128},
        {u"empty", false, 0, 0, 0.25, 128},
        {u"coarse", false, 0, 0, 128, 128},
        // 43 pixels a frame.
        {u"three", false, 0, 0, 0.25, 129},
        {u"tiny", false, 0, 0, 1e-307, 128},
    };
    for (const auto& c : cases) {
        const RCPtr<LKnob> knob = harness.Find<LKnob>(c.name);
        ASSERT_TRUE(knob) << LControl::String(c.name).ToUTF8().GetString();
        SCOPED_TRACE(knob->GetName().ToUTF8().GetString());
        EXPECT_EQ(c.radial, knob->IsRadial());
        EXPECT_DOUBLE_EQ(c.start, knob->GetStartAngle());
        EXPECT_DOUBLE_EQ(c.end, knob->GetEndAngle());
        EXPECT_DOUBLE_EQ(c.fine, knob->GetFineMultiplier());
        EXPECT_EQ(c.range, knob->GetLinearFullRange());
        EXPECT_DOUBLE_EQ(127.0, knob->NormalizedToValue(1.0));
    }
    // Normalised in one step, not turn by turn; a tiny negative angle is 0, not 360.
    const RCPtr<LKnob> huge = harness.Find<LKnob>(u"huge");
    EXPECT_TRUE(huge->IsRadial());
    EXPECT_GE(huge->GetStartAngle(), 0.0);
    EXPECT_LT(huge->GetStartAngle(), 360.0);
    EXPECT_DOUBLE_EQ(0, huge->GetEndAngle());
}

TEST_F(KnobTest, FrameLooksFollowTheValue)
{
    EXPECT_EQ(64u, linear->GetFrameCount());
    EXPECT_EQ(0, linear->GetVisibleLookIndex());
    const struct {
        double value;
        int32_t frame;
    } cases[] = {{1.0, 63}, {0.5, 32}, {0.25, 16}, {1.0 / 127, 0}, {2.0 / 127, 1}, {0.0, 0}};
    for (const auto& c : cases) {
        linear->SetValue(c.value);
        EXPECT_EQ(c.frame, linear->GetVisibleLookIndex()) << c.value;
    }
    // Four frames with a gap, then the focus and disabled looks, which are never frames.
    EXPECT_EQ(4u, radial->GetFrameCount());
    EXPECT_EQ(5, radial->GetFocusLookIndex());
    EXPECT_EQ(6, radial->GetDisabledLookIndex());
    radial->SetValue(1.0);
    EXPECT_EQ(3, radial->GetVisibleLookIndex());
    radial->SetValue(0.5);
    EXPECT_EQ(2, radial->GetVisibleLookIndex());
}

TEST_F(KnobTest, ARebuildFromAnotherStripCountsItsFramesAgain)
{
    const RCPtr<LControlDescriptor> threeFrames = harness.Find(u"three")->GetControlDescriptor();
    ASSERT_TRUE(Succeeded(linear->CreateFromDescriptor(threeFrames)));
    EXPECT_EQ(3u, linear->GetFrameCount());
    EXPECT_EQ(129, linear->GetLinearFullRange());
    linear->SetValue(1.0);
    EXPECT_EQ(2, linear->GetVisibleLookIndex());
    // A range the skin gave stays.
    const RCPtr<LKnob> ranged = harness.Find<LKnob>(u"ranged");
    ASSERT_TRUE(Succeeded(ranged->CreateFromDescriptor(threeFrames)));
    EXPECT_EQ(300, ranged->GetLinearFullRange());

    // More frames than pixels (a strip longer than a skin's list, made here in code): a pixel each,
    // not a range of 0.
    const RCPtr<LControlDescriptor> longStrip = harness.Find(u"three")->GetControlDescriptor();
    const RCPtr<LookList> frames = CreateLookList(300);
    for (uint32_t frame = 0; frame < 300; ++frame)
        frames->GetAt(frame) = longStrip->GetSkin()->lookList->GetAt(0);
    longStrip->GetSkin()->lookList = frames;
    ASSERT_TRUE(Succeeded(linear->CreateFromDescriptor(longStrip)));
    EXPECT_EQ(300u, linear->GetFrameCount());
    EXPECT_EQ(300, linear->GetLinearFullRange());
}

TEST_F(KnobTest, AKnobWithoutFramesKeepsItsLookAndDragsOverTheDefaultRange)
{
    const RCPtr<LKnob> empty = harness.Find<LKnob>(u"empty");
    EXPECT_EQ(0u, empty->GetFrameCount());
    const int32_t shown = empty->GetVisibleLookIndex();
    empty->SetValue(1.0);
    EXPECT_EQ(shown, empty->GetVisibleLookIndex());
    empty->SetValue(0.0);
    // Shown, so that the pointer finds it.
    ASSERT_EQ(S_OK, empty->SelectLook(1));
    harness.Press(At(empty, 32, 32));
    harness.Move(At(empty, 32, 32 - 127));
    EXPECT_DOUBLE_EQ(1.0, empty->GetValue());
    harness.Release(At(empty, 32, 32 - 127));
}

TEST_F(KnobTest, LinearDragCoversTheRangeIn127PixelsOnWholeUnits)
{
    Listen(linear);
    harness.Press(At(linear, 32, 40));
    harness.Move(At(linear, 32, 39));
    EXPECT_DOUBLE_EQ(1.0 / 127, linear->GetValue());
    harness.Move(At(linear, 32, 40 - 64));
    EXPECT_DOUBLE_EQ(64.0 / 127, linear->GetValue());
    harness.Move(At(linear, 32, 40 - 127));
    EXPECT_DOUBLE_EQ(1.0, linear->GetValue());
    EXPECT_EQ(63, linear->GetVisibleLookIndex());
    // Beyond the end the value stays clamped; moving back down lowers it at once.
    harness.Move(At(linear, 32, 40 - 200));
    EXPECT_DOUBLE_EQ(1.0, linear->GetValue());
    harness.Move(At(linear, 32, 40 - 190));
    EXPECT_DOUBLE_EQ(117.0 / 127, linear->GetValue());
    harness.Release(At(linear, 32, 40 - 190));
    EXPECT_EQ(
        (std::vector<std::string>{"linear:NID_VALUE_CHANGE_CAPTURE=true", "linear:NID_VALUE_CHANGE_CAPTURE=false"}),
        log.Take());

    // Rightwards raises the value as upwards does.
    linear->SetValue(0);
    harness.Press(At(linear, 0, 32));
    harness.Move(At(linear, 127, 32));
    EXPECT_DOUBLE_EQ(1.0, linear->GetValue());
    harness.Release(At(linear, 127, 32));
}

TEST_F(KnobTest, CtrlMakesTheDragFineOn511Steps)
{
    // Fine mode follows the key as held at each step, not the modifiers of the press.
    constexpr uint32_t ctrl = KeyCode::ModifierCtrl;
    harness.Press(At(linear, 32, 40));
    harness.Move(At(linear, 32, 39), ctrl);
    EXPECT_DOUBLE_EQ(1.0 / 511, linear->GetValue());
    harness.Move(At(linear, 32, 40 - 127), ctrl);
    const double value = linear->GetValue();
    EXPECT_NEAR(127.0 / 4 / 127, value, 1.0 / 511);
    EXPECT_DOUBLE_EQ(value * 511, std::round(value * 511));
    // Without Ctrl the next pixel lands on the coarse steps again.
    harness.Move(At(linear, 32, 40 - 128));
    EXPECT_DOUBLE_EQ(std::round((value + 1.0 / 127) * 127) / 127, linear->GetValue());
    harness.Release(At(linear, 32, 40 - 128));

    // A multiplier of 0.5 goes half as fast, on 255 steps.
    const RCPtr<LKnob> fine = harness.Find<LKnob>(u"fine");
    harness.Press(At(fine, 32, 40));
    harness.Move(At(fine, 32, 39), ctrl);
    EXPECT_DOUBLE_EQ(1.0 / 255, fine->GetValue());
    harness.Move(At(fine, 32, 40 - 127), ctrl);
    EXPECT_DOUBLE_EQ(127.0 / 255, fine->GetValue());
    harness.Release(At(fine, 32, 40 - 127), ctrl);

    // A multiplier as large as the range leaves a single step, not a division by zero.
    const RCPtr<LKnob> coarse = harness.Find<LKnob>(u"coarse");
    harness.Press(At(coarse, 32, 40));
    harness.Move(At(coarse, 32, 39), ctrl);
    EXPECT_DOUBLE_EQ(1.0, coarse->GetValue());
    harness.Move(At(coarse, 32, 41), ctrl);
    EXPECT_DOUBLE_EQ(0.0, coarse->GetValue());
    harness.Release(At(coarse, 32, 41), ctrl);

    // A tiny multiplier leaves the value finite: too fine to move it, but no NaN.
    const RCPtr<LKnob> tiny = harness.Find<LKnob>(u"tiny");
    harness.Press(At(tiny, 32, 40));
    harness.Move(At(tiny, 32, 39), ctrl);
    EXPECT_DOUBLE_EQ(0.0, tiny->GetValue());
    harness.Move(At(tiny, 32, 38));
    EXPECT_DOUBLE_EQ(1.0 / 127, tiny->GetValue());
    harness.Release(At(tiny, 32, 38));
}

TEST_F(KnobTest, DiagonalMovesDropTheComponentAgainstTheTrend)
{
    // 300 pixels: each pixel is one of 299 steps.
    const RCPtr<LKnob> ranged = harness.Find<LKnob>(u"ranged");
    ranged->SetValue(150.0 / 299);
    harness.Press(At(ranged, 10, 10));
    // t compares the move over the last two steps: right minus down.
    const struct {
        int32_t x, y;
        int32_t pixels;
    } steps[] = {
        {11, 10, +1}, // the drag starts one pixel right
        {16, 10, +5},
        {19, 12, +1}, // 3 right, 2 down, t = 6: the larger part goes with the trend, both kept
        {21, 15, -1}, // 2 right, 3 down, t = 5 - 5 = 0: both kept
        {31, 15, +10},
        {32, 18, +1}, // 1 right, 3 down, t = 8 > 0: the downward part is dropped
        {32, 28, -10},
        {35, 29, -1}, // 3 right, 1 down, t = -8 < 0: the rightward part is dropped
        {35, 19, +10},
        {31, 17, +2}, // 4 left, 2 up, t = 8 > 0: the leftward part is dropped
        {21, 17, -10},
        {20, 13, -1}, // 1 left, 4 up, t = -7 < 0: the upward part is dropped
    };
    int32_t expected = 150;
    for (const auto& step : steps) {
        harness.Move(At(ranged, step.x, step.y));
        expected += step.pixels;
        EXPECT_NEAR(expected / 299.0, ranged->GetValue(), 1e-12) << step.x << "," << step.y;
    }
    harness.Release(At(ranged, 20, 13));
}

TEST_F(KnobTest, RadialGestureFollowsThePointersAngle)
{
    const struct {
        int32_t x, y;
        double value;
    } cases[] = {
        {50, 10, 0.5},         // up
        {90, 50, 225.0 / 270}, // right
        {10, 50, 45.0 / 270},  // left
        {50, 90, 1.0},         // straight down, midway in the gap: nearer the end
        {49, 90, 0.0},         // just left of down: nearer the start
        {51, 90, 1.0},
    };
    EXPECT_EQ((PointT<int32_t>{50, 50}), radial->GetCenter());
    Listen(radial);
    // The press jumps to its angle when the drag starts.
    harness.Press(At(radial, 50, 10));
    harness.Move(At(radial, 50, 9));
    EXPECT_DOUBLE_EQ(0.5, radial->GetValue());
    for (const auto& c : cases) {
        harness.Move(At(radial, c.x, c.y));
        EXPECT_NEAR(c.value, radial->GetValue(), 1e-12) << c.x << "," << c.y;
    }
    // The centre itself has no angle and changes nothing.
    harness.Move(At(radial, 50, 50));
    EXPECT_DOUBLE_EQ(1.0, radial->GetValue());
    harness.Release(At(radial, 50, 50));
    EXPECT_EQ(
        (std::vector<std::string>{"radial:NID_VALUE_CHANGE_CAPTURE=true", "radial:NID_VALUE_CHANGE_CAPTURE=false"}),
        log.Take());

    // Start 270 and end 0: a quarter turn from left to up.
    const RCPtr<LKnob> wrapped = harness.Find<LKnob>(u"wrapped");
    wrapped->RadialGestureAt({0, 32});
    EXPECT_DOUBLE_EQ(0.0, wrapped->GetValue());
    wrapped->RadialGestureAt({0, 0});
    EXPECT_DOUBLE_EQ(0.5, wrapped->GetValue());
    wrapped->RadialGestureAt({32, 0});
    EXPECT_DOUBLE_EQ(1.0, wrapped->GetValue());
}

TEST_F(KnobTest, AValueSetDuringADragWaitsForTheRelease)
{
    const struct {
        double set;
        double after;
    } cases[] = {{0.75, 0.75}, {1.5, 10.0 / 127}, {-0.5, 10.0 / 127}};
    // The capture ends after the waiting value is in place.
    std::vector<double> valuesAtCaptureEnd;
    const RCPtr<test::RecordingClient> listener = log.Listen(linear, {u"NID_VALUE_CHANGE_CAPTURE"});
    listener->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>& notification) {
        if (auto* holder = dynamic_cast<LHolder<bool>*>(notification->GetPayload().Get());
            holder && !holder->GetValue())
            valuesAtCaptureEnd.push_back(linear->GetValue());
    };
    for (const auto& c : cases) {
        linear->SetValue(0);
        harness.Press(At(linear, 32, 40));
        harness.Move(At(linear, 32, 30));
        EXPECT_DOUBLE_EQ(10.0 / 127, linear->SetValue(c.set));
        EXPECT_DOUBLE_EQ(10.0 / 127, linear->GetValue());
        harness.Release(At(linear, 32, 30));
        EXPECT_DOUBLE_EQ(c.after, linear->GetValue()) << c.set;
        ASSERT_FALSE(valuesAtCaptureEnd.empty());
        EXPECT_DOUBLE_EQ(c.after, valuesAtCaptureEnd.back());
    }
    EXPECT_EQ(3u, valuesAtCaptureEnd.size());
}

TEST_F(KnobTest, KeysAndWheelStepOneUnitWithOneKeyDownPerHold)
{
    linear->SetFocus(true);
    linear->SetValue(64.0 / 127);
    Listen(linear);
    harness.KeyDown(0x26);
    harness.KeyDown(0x26);
    harness.KeyDown(0x26);
    EXPECT_DOUBLE_EQ(67.0 / 127, linear->GetValue());
    harness.KeyUp(0x26);
    EXPECT_EQ((std::vector<std::string>{"linear:NID_VALUE_CHANGE_KEY_DOWN=38", "linear:NID_VALUE_CHANGE_KEY_UP=38"}),
              log.Take());
    const struct {
        uint32_t key;
        double delta;
    } keys[] = {{0x27, 1}, {0x28, -1}, {0x25, -1}};
    for (const auto& k : keys) {
        const double before = linear->NormalizedToValue(linear->GetValue());
        harness.Key(k.key);
        EXPECT_NEAR(before + k.delta, linear->NormalizedToValue(linear->GetValue()), 1e-9) << k.key;
        const std::string key = std::to_string(k.key);
        EXPECT_EQ((std::vector<std::string>{"linear:NID_VALUE_CHANGE_KEY_DOWN=" + key,
                                            "linear:NID_VALUE_CHANGE_KEY_UP=" + key}),
                  log.Take());
    }
    // With Ctrl an arrow does nothing, and its release ends no adjustment: the notices come in
    // pairs. The value is clamped at the ends.
    const double before = linear->GetValue();
    harness.Key(0x26, 0x1);
    EXPECT_DOUBLE_EQ(before, linear->GetValue());
    EXPECT_TRUE(log.Take().empty());
    linear->SetValue(1.0);
    harness.Key(0x26);
    EXPECT_DOUBLE_EQ(1.0, linear->GetValue());
    EXPECT_EQ((std::vector<std::string>{"linear:NID_VALUE_CHANGE_KEY_DOWN=38", "linear:NID_VALUE_CHANGE_KEY_UP=38"}),
              log.Take());

    // Losing the focus while a key is held ends the adjustment without a key.
    harness.KeyDown(0x28);
    harness.Find(u"other")->SetFocus(true);
    EXPECT_EQ((std::vector<std::string>{"linear:NID_VALUE_CHANGE_KEY_DOWN=40", "linear:NID_VALUE_CHANGE_KEY_UP=-"}),
              log.Take());

    linear->SetValue(64.0 / 127);
    const struct {
        int32_t direction;
        double units;
    } wheels[] = {{1, 65}, {0, 64}, {3, 65}, {2, 64}};
    for (const auto& w : wheels) {
        harness.Wheel(harness.CenterOf(linear), w.direction);
        EXPECT_NEAR(w.units, linear->NormalizedToValue(linear->GetValue()), 1e-9) << w.direction;
    }
}

TEST_F(KnobTest, FocusAndDisabledLooksLendTheirImagesToEveryFrame)
{
    const RCPtr<LBitmap> focusImage = LBitmap::CreateFilledBitmap(2, 2, RGBAColor{});
    const RCPtr<LBitmap> disabledImage = LBitmap::CreateFilledBitmap(3, 3, RGBAColor{});
    const auto part = [](const RCPtr<LBitmap>& bitmap) {
        return LVisualPart::CreateFromBitmap(LControl::String(), bitmap, ResizeType{}, nullptr, 1.0f, nullptr);
    };
    ASSERT_EQ(S_OK, radial->SetLookPart(part(focusImage), 5));
    ASSERT_EQ(S_OK, radial->SetLookPart(part(disabledImage), 6));
    const auto frameImages = [this] {
        std::vector<const LBitmap*> images;
        for (int32_t frame = 0; frame < 4; ++frame) {
            const RCPtr<LVisualPart>& image = radial->GetLook(frame)->GetImagePart();
            images.push_back(image ? image->GetBitmap().Get() : nullptr);
        }
        return images;
    };
    const std::vector<const LBitmap*> own(4, nullptr);
    EXPECT_EQ(own, frameImages());
    radial->SetFocus(true);
    EXPECT_EQ(std::vector<const LBitmap*>(4, focusImage.Get()), frameImages());
    EXPECT_TRUE(radial->GetLook(0)->GetImageReplacesClientPart());
    harness.Find(u"other")->SetFocus(true);
    EXPECT_EQ(own, frameImages());
    radial->SetEnabled(false);
    EXPECT_EQ(std::vector<const LBitmap*>(4, disabledImage.Get()), frameImages());
    radial->SetEnabled(true);
    EXPECT_EQ(own, frameImages());

    // Disabled while it holds the focus, which it loses on the way: the disabled image shows,
    // whichever of the two changes comes first.
    radial->SetFocus(true);
    radial->SetEnabled(false);
    EXPECT_EQ(std::vector<const LBitmap*>(4, disabledImage.Get()), frameImages());
    radial->SetEnabled(true);
    EXPECT_EQ(own, frameImages());
}

// A listener that closes the knob in its own notification, with no other reference left: the knob
// must finish its handling on a live object (ASan reports otherwise).
TEST_F(KnobTest, AListenerClosingTheKnobInItsOwnNotification)
{
    const struct {
        const char16_t* knob;
        const char16_t* id;
        int gesture; // 0 drag, 1 key, 2 wheel
    } cases[] = {
        {u"fine", u"NID_VALUE_CHANGE_CAPTURE", 0},
        {u"ranged", u"NID_VALUE_CHANGE", 0},
        {u"linear", u"NID_VALUE_CHANGE_KEY_DOWN", 1},
        {u"three", u"NID_VALUE_CHANGE", 2},
        {u"radial", u"NID_VALUE_CHANGE", 0},
    };
    linear.Release();
    radial.Release();
    for (const auto& c : cases) {
        SCOPED_TRACE(LControl::String(c.id).ToUTF8().GetString());
        RCPtr<LKnob> knob = harness.Find<LKnob>(c.knob);
        ASSERT_TRUE(knob);
        const PointT<int32_t> centre = harness.CenterOf(knob);
        LKnob* raw = knob.Get();
        RCPtr<test::RecordingClient> closer(new test::RecordingClient("closer", nullptr));
        closer->action = [raw](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                               const RCPtr<LNotification>&) {
            self.UnregisterAll();
            raw->Close();
        };
        closer->Register(RCPtr<LNotificationDistributor>(knob.Get()), c.id, 0);
        if (c.gesture == 1)
            knob->SetFocus(true);
        knob.Release();
        if (c.gesture == 0) {
            harness.Press(centre);
            harness.Move({centre.x + 3, centre.y - 9});
            harness.Move({centre.x + 5, centre.y - 19});
            harness.Release({centre.x + 5, centre.y - 19});
        } else if (c.gesture == 1) {
            harness.KeyDown(0x26);
            harness.KeyUp(0x26);
        } else {
            harness.Wheel(centre, 1);
        }
        EXPECT_EQ(1, closer->received);
        EXPECT_FALSE(harness.Find<LKnob>(c.knob));
    }
}

// An arrow held while a drag runs: taking the knob down ends both the drag and the focus; the key
// adjustment must end with them, or the next hold starts without its KEY_DOWN.
TEST_F(KnobTest, LosingTheFocusAndTheDragTogetherEndsTheKeyAdjustment)
{
    const struct {
        const char* what;
    } cases[] = {{"disabled"}, {"hidden"}};
    Listen(linear);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        linear->SetEnabled(true);
        linear->SetVisible(true);
        linear->SetFocus(true);
        harness.KeyDown(0x26);
        harness.Press(At(linear, 32, 40));
        harness.Move(At(linear, 32, 30));
        if (std::string(c.what) == "disabled")
            linear->SetEnabled(false);
        else
            linear->SetVisible(false);
        harness.KeyUp(0x26);
        harness.Release(At(linear, 32, 30));
        const std::vector<std::string> entries = log.Take();
        EXPECT_NE(entries.end(), std::find(entries.begin(), entries.end(), "linear:NID_VALUE_CHANGE_KEY_UP=-"))
            << ::testing::PrintToString(entries);
        // The next hold on the knob announces itself again.
        linear->SetEnabled(true);
        linear->SetVisible(true);
        linear->SetFocus(true);
        harness.KeyDown(0x26);
        harness.KeyUp(0x26);
        EXPECT_EQ((std::vector<std::string>{"linear:NID_VALUE_CHANGE_KEY_DOWN=38", "linear:NID_VALUE_CHANGE_KEY_UP=38"}),
                  log.Take());
    }
}

// A knob disabled through its parent shows the disabled image as when it is disabled itself.
TEST_F(KnobTest, ADisabledParentLendsTheDisabledImage)
{
    const RCPtr<LBitmap> disabledImage = LBitmap::CreateFilledBitmap(3, 3, RGBAColor{});
    ASSERT_EQ(S_OK, radial->SetLookPart(LVisualPart::CreateFromBitmap(LControl::String(), disabledImage, ResizeType{},
                                                                      nullptr, 1.0f, nullptr),
                                        6));
    const RCPtr<LControl> parent(radial->GetParent());
    ASSERT_TRUE(parent);
    parent->SetEnabled(false);
    for (int32_t frame = 0; frame < 4; ++frame) {
        const RCPtr<LVisualPart>& image = radial->GetLook(frame)->GetImagePart();
        EXPECT_EQ(disabledImage.Get(), image ? image->GetBitmap().Get() : nullptr) << frame;
    }
    parent->SetEnabled(true);
    for (int32_t frame = 0; frame < 4; ++frame)
        EXPECT_FALSE(radial->GetLook(frame)->GetImagePart()) << frame;
}

// The radial press jumps to its angle as the drag starts, before the capture is announced; the first
// move here lands elsewhere, so only the press can have set the value seen at the capture.
TEST_F(KnobTest, ARadialPressJumpsBeforeTheCaptureIsAnnounced)
{
    std::vector<double> valuesAtCaptureStart;
    const RCPtr<test::RecordingClient> listener = log.Listen(radial, {u"NID_VALUE_CHANGE_CAPTURE"});
    listener->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>& notification) {
        if (auto* holder = dynamic_cast<LHolder<bool>*>(notification->GetPayload().Get()); holder && holder->GetValue())
            valuesAtCaptureStart.push_back(radial->GetValue());
    };
    radial->SetValue(0);
    harness.Press(At(radial, 90, 50));
    harness.Move(At(radial, 90, 49));
    ASSERT_EQ(1u, valuesAtCaptureStart.size());
    EXPECT_NEAR(225.0 / 270, valuesAtCaptureStart[0], 1e-12);
    harness.Release(At(radial, 90, 49));
}

// Fine mode follows the application's key state, not the modifiers the move carries (the harness's
// Move sets both, so the moves go to the knob directly here).
TEST_F(KnobTest, FineModeFollowsTheHeldCtrlKeyNotTheMovesModifiers)
{
    harness.Press(At(linear, 32, 40));
    harness.Move(At(linear, 32, 39));
    ASSERT_DOUBLE_EQ(1.0 / 127, linear->GetValue());
    harness.KeyDown(0x11);
    ASSERT_EQ(S_OK, linear->MouseMove(LPointWithModifiersParam::Create({32, 38}, 0, 0)));
    EXPECT_DOUBLE_EQ(std::round((1.0 / 127 + 1.0 / 508) * 511) / 511, linear->GetValue());
    harness.KeyUp(0x11);
    ASSERT_EQ(S_OK, linear->MouseMove(LPointWithModifiersParam::Create({32, 37}, KeyCode::ModifierCtrl, 0)));
    EXPECT_DOUBLE_EQ(std::round((std::round((1.0 / 127 + 1.0 / 508) * 511) / 511 + 1.0 / 127) * 127) / 127,
                     linear->GetValue());
    harness.Release(At(linear, 32, 37));
}

// Rebuilt while focused or disabled, the knob shows the lent image from the start, not only after the
// next change of state; the focus and disabled looks carry real images from a file.
TEST_F(KnobTest, AKnobBuiltWhileFocusedOrDisabledShowsTheLentImageAtOnce)
{
    const auto frameImages = [](const RCPtr<LKnob>& knob) {
        std::vector<const LBitmap*> images;
        for (int32_t frame = 0; frame < 4; ++frame) {
            const RCPtr<LVisualPart>& image = knob->GetLook(frame)->GetImagePart();
            images.push_back(image ? image->GetBitmap().Get() : nullptr);
        }
        return images;
    };
    const auto lent = [](const RCPtr<LKnob>& knob, int32_t look) {
        const RCPtr<LVisualPart>& part = knob->GetLook(look)->GetClientPart();
        return part ? part->GetBitmap().Get() : nullptr;
    };
    const RCPtr<LKnob> onFocus = harness.Find<LKnob>(u"imageOnFocus");
    const RCPtr<LKnob> onDisabled = harness.Find<LKnob>(u"imageOnDisabled");
    ASSERT_TRUE(onFocus && onDisabled);
    ASSERT_TRUE(lent(onFocus, 5));
    ASSERT_TRUE(lent(onDisabled, 6));
    EXPECT_EQ(std::vector<const LBitmap*>(4, nullptr), frameImages(onFocus));

    // A knob rebuilt while it holds the focus, and one rebuilt while disabled.
    linear->SetFocus(true);
    ASSERT_TRUE(Succeeded(linear->CreateFromDescriptor(onFocus->GetControlDescriptor())));
    EXPECT_EQ(5, linear->GetFocusLookIndex());
    EXPECT_EQ(std::vector<const LBitmap*>(4, lent(linear, 5)), frameImages(linear));
    const RCPtr<LKnob> fine = harness.Find<LKnob>(u"fine");
    fine->SetEnabled(false);
    ASSERT_TRUE(Succeeded(fine->CreateFromDescriptor(onDisabled->GetControlDescriptor())));
    EXPECT_EQ(6, fine->GetDisabledLookIndex());
    EXPECT_EQ(std::vector<const LBitmap*>(4, lent(fine, 6)), frameImages(fine));
}

} // namespace
} // namespace VQ
