// Typing into the panels' number fields as a user does: arriving by Tab, what is typed replaces the
// number; a click puts the caret where it lands, also right after a number's last digit.
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"

#include <algorithm>
#include <string>
#include <vector>

namespace VQ::e2e {
namespace {

// A text box of a number field in client coordinates, as the window shows it: the pad fields of the
// skin, a pad every 202 pixels of the pad bank at (360, 207) below the 24-pixel menu bar, each field
// 30 x 20 at x 100 of its pad, a row every 26 pixels from y 28; the knob fields 35 x 14, a knob every
// 101 pixels of the knob bank at (360, 40), the CC, LO and HI rows 19 pixels apart from y 88.
Area PadField(int pad, int row)
{
    return {360 + 202 * (pad - 1) + 100, 24 + 207 + 28 + 26 * row, 30, 20};
}

Area KnobField(int knob, int row)
{
    return {360 + 101 * (knob - 1) + 37, 24 + 40 + 88 + 19 * row, 35, 14};
}

constexpr int NoteRow = 0, ProgramChangeRow = 1;
constexpr int KnobControlChangeRow = 0, KnobLowRow = 1;

// The send-to-RAM button of the program bank, at (40, 176) of the device view.
constexpr int SendToRamX = 40 + 16 + 120, SendToRamY = 24 + 176 + 240 + 20;

class TextFieldsTest : public EditorTest {
protected:
    // The rightmost column of the field's text where its digits' ink shows, inside the border and its
    // padding; -1 when no ink shows.
    int LastInkColumn(const Area& field)
    {
        const std::vector<uint32_t> pixels = GrabWindow();
        if (pixels.empty())
            return -1;
        int last = -1;
        for (int y = field.y + 2; y < field.y + field.height - 2; ++y)
            for (int x = field.x + 2; x < field.x + field.width - 2; ++x) {
                const uint32_t pixel = pixels[size_t(y) * ClientWidth + size_t(x)];
                // The digits are light grey on the near-black fill.
                if ((pixel >> 16 & 0xFF) > 0x80 && (pixel >> 8 & 0xFF) > 0x80 && (pixel & 0xFF) > 0x80)
                    last = std::max(last, x);
            }
        return last;
    }

    // Sends the panels to RAM: the controller receives them all, with the one box of a good send.
    void ExpectSent(const Program& program)
    {
        peer.ClearReceived();
        const size_t boxes = Dialogs().size();
        Click(SendToRamX, SendToRamY);
        const Bytes message = program.Message(0x61, 0);
        ASSERT_TRUE(peer.WaitForBytes(message.size())) << Describe(peer.Received());
        EXPECT_EQ(Describe(message), Describe(peer.Received()));
        ASSERT_TRUE(WaitForDialogs(boxes + 1)) << "no box came";
    }
};

TEST_F(TextFieldsTest, TypingAfterTabOrShiftTabReplacesTheNumberAndGoesToTheController)
{
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1")) << DumpText();
    Program expected = Program::Defaults();

    {
        E2E_STEP("click pad 3's note field");
        Click(PadField(3, NoteRow).CentreX(), PadField(3, NoteRow).CentreY());
    }

    // Pad 3 shows note 38, program change 2 and CC 2; after the CC comes the CC mode's box.
    const struct {
        const char* step;
        const char* arrive;
        const char* typed;
        const char* field;
        const char* shown;
        int byte;
    } Steps[] = {
        {"Tab to the program change, type 4, Tab", "Tab", "4", "programChangeNumericUpDown", "4", 1},
        {"type 17 into the CC, Tab", "", "17", "ccNumericUpDown", "17", 2},
        {"Shift+Tab twice back to the program change, type 9, Tab", "shift+Tab shift+Tab", "9",
         "programChangeNumericUpDown", "9", 1},
    };
    for (const auto& step : Steps) {
        E2E_STEP(step.step);
        if (*step.arrive)
            Key(step.arrive);
        Type(step.typed);
        Key("Tab");
        expected.pads[2][step.byte] = uint8_t(std::stoi(step.shown));
        EXPECT_TRUE(WaitForShown({"pad3", step.field}, step.shown)) << DumpText();
    }
    KeepPicture("after-typing");

    E2E_STEP("send to RAM");
    ASSERT_NO_FATAL_FAILURE(ExpectSent(expected));
    EXPECT_EQ(0, CloseEditor());
}

TEST_F(TextFieldsTest, AClickRightAfterAKnobsNumberPutsTheCaretBehindIt)
{
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1")) << DumpText();
    Program expected = Program::Defaults();

    // Each field is turned to a number of two digits by the wheel, which leaves the focus where it is,
    // so that no caret or selection shows in it; the Tab after each edit goes to a field done already
    // or not in the list.
    const struct {
        const char* step;
        Area field;
        std::vector<std::string> names;
        int notches;
        const char* before;
        const char* typed;
        const char* after;
        uint8_t* value;
    } Steps[] = {
        {"knob 2's low", KnobField(2, KnobLowRow), {"knob2", "minNumericUpDown"}, 12, "12", "6", "126",
         &expected.knobs[1][1]},
        {"knob 2's CC", KnobField(2, KnobControlChangeRow), {"knob2", "ccNumericUpDown"}, 11, "12", "5", "125",
         &expected.knobs[1][0]},
        {"pad 2's program change", PadField(2, ProgramChangeRow), {"pad2", "programChangeNumericUpDown"}, 10, "11",
         "7", "117", &expected.pads[1][1]},
    };
    for (const auto& step : Steps) {
        E2E_STEP(step.step);
        Wheel(step.field.CentreX(), step.field.CentreY(), step.notches);
        ASSERT_TRUE(WaitForShown(step.names, step.before)) << DumpText();
        const int ink = LastInkColumn(step.field);
        ASSERT_GT(ink, step.field.x) << "no digit shows in the field";
        Click(ink + 1, step.field.CentreY());
        Type(step.typed);
        Key("Tab");
        *step.value = uint8_t(std::stoi(step.after));
        EXPECT_TRUE(WaitForShown(step.names, step.after)) << DumpText();
    }
    KeepPicture("after-clicks");

    E2E_STEP("send to RAM");
    ASSERT_NO_FATAL_FAILURE(ExpectSent(expected));
    EXPECT_EQ(0, CloseEditor());
}

} // namespace
} // namespace VQ::e2e
