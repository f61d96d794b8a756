// The get and send commands against a recording MIDI manager: which transfer runs, and the one box
// that tells the user its outcome, in the program's own texts.
#include "editor/ui/PresetCommands.h"

#include "tests/editor/ui/EditorWindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ::test {
namespace {

using String = StringT<char16_t, char>;
using Testing::UIHarness;

// Each box's caption and text must equal these exactly, double spaces included, since they come
// from the program's own texts loaded in the fixture.
constexpr const char* GetFailedCaption = "Retrieve Program Error";
constexpr const char* GetFailedText = "Error retrieving program from device.  Connect controller and try again.";
constexpr const char* GetDoneCaption = "Retrieve Successful";
constexpr const char* GetDoneText = "The program has been successfully retrieved.";
constexpr const char* SendFailedCaption = "Send Preset Error";
constexpr const char* SendFailedText =
    "Error connecting to device. Verify your Tuvex RKT4 is connected to the computer and try again.";
constexpr const char* SendDoneCaption = "Send Success";
constexpr const char* SendDoneText = "Preset has been sent successfully to the device.";

class PresetCommandsTest : public ::testing::Test {
protected:
    PresetCommandsTest() : harness(String(u"::"), 0x0409)
    {
        // The commands take their captions and texts from these strings, so they are loaded before
        // any command runs; the third test erases single entries from this set.
        UseProgramTexts(harness);
        // GetPreset and SendPreset reach the recording manager through the application; the
        // destructor takes it out again when the fixture ends.
        harness.App().midiManager = manager;
    }
    ~PresetCommandsTest() override { harness.App().midiManager = nullptr; }

    std::vector<test::FakeApplicationServices::MessageBox>& Boxes() { return harness.App().messageBoxes; }

    UIHarness harness;
    RCPtr<RecordingMidiManager> manager = RecordingMidiManager::Create();
};

TEST_F(PresetCommandsTest, EachResultShowsOneBoxAndEveryNegativeOneIsAFailure)
{
    struct Case {
        bool send;
        int32_t result;
        const char* caption;
        const char* text;
    };
    // A result of zero counts as success for both commands, and so does a positive one for send;
    // every negative one, E_FAIL and E_NOTIMPL included, counts as a failure.
    const Case cases[] = {
        {false, 0, GetDoneCaption, GetDoneText},
        {false, -1, GetFailedCaption, GetFailedText},
        {false, -3, GetFailedCaption, GetFailedText},
        {false, -2, GetFailedCaption, GetFailedText},
        {false, E_FAIL, GetFailedCaption, GetFailedText},
        {false, E_NOTIMPL, GetFailedCaption, GetFailedText},
        {true, 66, SendDoneCaption, SendDoneText},
        {true, 0, SendDoneCaption, SendDoneText},
        {true, -1, SendFailedCaption, SendFailedText},
        {true, -3, SendFailedCaption, SendFailedText},
        {true, E_FAIL, SendFailedCaption, SendFailedText},
        {true, E_NOTIMPL, SendFailedCaption, SendFailedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.send ? "send " : "get ") + std::to_string(c.result));
        // Boxes and recorded calls are cleared per case, so the size check below counts only this
        // case's box and call.
        Boxes().clear();
        manager->calls.clear();
        // Both results get the same value, so whichever command the case runs sees it.
        manager->getResult = manager->sendResult = c.result;

        // The command hands the manager's result back unchanged, 66 as 66 and -3 as -3.
        EXPECT_EQ(c.send ? SendPreset(3) : GetPreset(3), c.result);

        // Exactly one transfer runs, of the kind asked for and for preset 3.
        EXPECT_EQ(manager->calls, std::vector<std::string>{c.send ? "send 3" : "get 3"});
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].caption, c.caption);
        EXPECT_EQ(Boxes()[0].text, c.text);
        EXPECT_EQ(Boxes()[0].style, 0u);
    }
}

TEST_F(PresetCommandsTest, WithoutAMidiManagerBothCommandsFailWithTheirBox)
{
    // With no manager, each command returns -1 and still shows its own failure box, in the order
    // the commands were called.
    harness.App().midiManager = nullptr;

    EXPECT_EQ(GetPreset(1), -1);
    EXPECT_EQ(SendPreset(0), -1);

    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].caption, GetFailedCaption);
    EXPECT_EQ(Boxes()[0].text, GetFailedText);
    EXPECT_EQ(Boxes()[1].caption, SendFailedCaption);
    EXPECT_EQ(Boxes()[1].text, SendFailedText);
}

// The text decides whether a box is shown, whatever the caption.
TEST_F(PresetCommandsTest, AMissingTextShowsNoBoxAndAMissingCaptionAnEmptyOne)
{
    struct Case {
        const char16_t* removed;
        bool send;
        int32_t result;
        size_t boxes;
    };
    const Case cases[] = {
        {u"LABEL_GET_PRESET_SUCEESS_MSGBOX_TEXT", false, 0, 0},
        {u"LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT", false, -3, 0},
        {u"LABEL_SEND_PRESET_SUCEESS_MSGBOX_TEXT", true, 66, 0},
        {u"LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT", true, -1, 0},
        {u"LABEL_GET_PRESET_SUCEESS_MSGBOX_CAPTION", false, 0, 1},
        {u"LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION", true, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.removed).ToUTF8().GetString());
        // The full texts are loaded again because the previous case erased one entry; the erase
        // must remove exactly one, so a key that is not among the texts fails the case.
        UseProgramTexts(harness);
        ASSERT_EQ(harness.App().strings.erase(c.removed), 1u);
        Boxes().clear();
        manager->getResult = manager->sendResult = c.result;

        EXPECT_EQ(c.send ? SendPreset(2) : GetPreset(2), c.result);

        ASSERT_EQ(Boxes().size(), c.boxes);
        if (c.boxes) {
            // A box whose caption entry is gone still shows, with an empty caption; its text is
            // not checked here.
            EXPECT_EQ(Boxes()[0].caption, "");
        }
    }
}

} // namespace
} // namespace VQ::test
