// The program's shell as a user meets it: one close request ends it whatever holds the focus, and a
// machine without a display or without the ALSA sequencer is told why on standard error.
#include <gtest/gtest.h>

#include "platform/dialogs/ChildProcess.h"
#include "tests/e2e/E2EHarness.h"
#include "tests/support/TestPaths.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace VQ::e2e {
namespace {

// Client coordinates from the skin: pad 1's note field in the pad bank at (360, 207) of the device
// view below the 24-pixel menu bar, and the program bank's GET of program 2.
constexpr int Pad1NoteX = 360 + 100 + 15, Pad1NoteY = 24 + 207 + 28 + 10;
constexpr int GetProgram2X = 40 + 120 + 32, GetProgram2Y = 24 + 176 + 88 + 14;

const std::vector<std::string> Pad1Note = {"pad1", "noteMidiNoteSelector", "textBox"};

class ShellTest : public EditorTest {};

TEST_F(ShellTest, OneCloseRequestEndsTheProgramWhateverHoldsTheFocus)
{
    const struct {
        const char* what;
        std::function<void()> before;
    } Cases[] = {
        {"nothing focused", [] {}},
        {"the caret in pad 1's note field", [this] { Click(Pad1NoteX, Pad1NoteY); }},
        {"a digit typed into pad 1's note field",
         [this] {
             Click(Pad1NoteX, Pad1NoteY);
             Key("End");
             Type("5");
             EXPECT_TRUE(WaitForShown(Pad1Note, "365")) << DumpText();
         }},
    };
    for (const auto& c : Cases) {
        E2E_STEP(c.what);
        window = 0;
        ASSERT_TRUE(StartEditor());
        ASSERT_TRUE(WaitForShown(Pad1Note, "36")) << DumpText();
        c.before();
        // One request, with the whole wait to end in.
        EXPECT_EQ(0, CloseEditor());
        EXPECT_EQ("", Errors());
    }
}

TEST_F(ShellTest, WithoutADisplayTheStartNamesTheDisplayOnceAndShowsTheStartupError)
{
    const std::string editor = test::TestPath("TEST_EDITOR_PATH");
    const std::string name = editor.substr(editor.rfind('/') + 1);
    const struct {
        const char* display;
        // The line's start; the video system's own reason may follow.
        std::string line;
    } Cases[] = {
        {nullptr, name + ": cannot open an X display: DISPLAY is not set"},
        {":997", name + ": cannot open the X display \":997\": no X server accepts a connection there"},
    };
    for (const auto& c : Cases) {
        E2E_STEP(c.display ? c.display : "no DISPLAY");
        const size_t boxes = Dialogs().size();
        test::ScopedEnvironmentVariable display{"DISPLAY", c.display};
        const Platform::ChildProcessResult result = Platform::RunChildProcess({"timeout", "20", editor});
        ASSERT_TRUE(result.started);
        EXPECT_EQ(1, result.exitStatus);
        EXPECT_EQ(0u, result.errors.rfind(c.line, 0)) << result.errors;
        EXPECT_EQ(1, std::count(result.errors.begin(), result.errors.end(), '\n')) << result.errors;
        const std::vector<test::DialogRecord> records = Dialogs();
        ASSERT_EQ(boxes + 1, records.size());
        EXPECT_EQ((std::vector<std::string>{"16", "Error",
                                            "The application encountered problems during startup and will now close."}),
                  records.back().fields);
    }
}

TEST_F(ShellTest, WithoutTheSequencerTheGetStillFailsWithItsBoxAndStandardErrorNamesTheDeviceOnce)
{
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer: /dev/snd/seq exists";
    test::ScopedEnvironmentVariable alsa{"VQ_MIDI_DRIVER", nullptr};
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitForShown(Pad1Note, "36")) << DumpText();
    for (size_t get = 1; get <= 2; ++get) {
        E2E_STEP("get program 2, try " + std::to_string(get));
        Click(GetProgram2X, GetProgram2Y);
        ASSERT_TRUE(WaitForDialogs(get));
        EXPECT_EQ((std::vector<std::string>{"0", "Retrieve Program Error",
                                            "Error retrieving program from device.  Connect controller and try again."}),
                  Dialogs().back().fields);
    }
    EXPECT_EQ(0, CloseEditor());
    const std::string editor = test::TestPath("TEST_EDITOR_PATH");
    EXPECT_EQ(editor.substr(editor.rfind('/') + 1) + ": cannot open the ALSA sequencer /dev/snd/seq: " +
                  std::strerror(ENOENT) + "\n",
              Errors());
}

} // namespace
} // namespace VQ::e2e
