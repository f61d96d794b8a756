// The controller lets the user down: nobody at its ports, no answer, a broken answer, an answer that
// comes too late. Each shows the user one error box, leaves the panels as they were, and the window
// goes on answering as soon as the box is closed.
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"

#include <X11/Xlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace VQ::e2e::faults {
namespace {

// Client coordinates of the program bank's buttons, from the skin: the device view starts below the
// 24-pixel menu bar, the bank at (40, 176) of it; GET buttons at x 120, 64 x 28, a row every 48 pixels.
constexpr Area GetProgram2Button{40 + 120, 24 + 176 + 88, 64, 28};
constexpr Area GetProgram3Button{40 + 120, 24 + 176 + 136, 64, 28};
constexpr Area SendToRamButton{40 + 16, 24 + 176 + 240, 240, 40};
constexpr Area SendProgram3Button{40 + 192, 24 + 176 + 136, 64, 28};
constexpr Area SendProgram4Button{40 + 192, 24 + 176 + 184, 64, 28};
// Part of the knob bank that nothing in these scenarios changes.
constexpr Area KnobBankPart{600, 70, 120, 80};

constexpr const char* GetFailedCaption = "Retrieve Program Error";
constexpr const char* GetFailedText = "Error retrieving program from device.  Connect controller and try again.";
constexpr const char* GetDoneCaption = "Retrieve Successful";
constexpr const char* GetDoneText = "The program has been successfully retrieved.";
constexpr const char* SendFailedCaption = "Send Preset Error";
constexpr const char* SendFailedText =
    "Error connecting to device. Verify your Tuvex RKT4 is connected to the computer and try again.";

// The program's wait for a reply is a second from sending the request; the box follows it, here with
// a second and a half of slack for a loaded machine. A wait that runs on (a lost wake-up, a wait for
// the next event) takes far longer.
constexpr milliseconds BoxWithin{2500 * SlowFactor};

// True when the machine's ALSA sequencer lists a client or port whose name starts with "RKT4".
bool AlsaHasRkt4Port()
{
    std::ifstream clients("/proc/asound/seq/clients");
    const std::string text{std::istreambuf_iterator<char>(clients), std::istreambuf_iterator<char>()};
    return text.find("\"RKT4") != std::string::npos;
}

std::string ChannelText(const Program& program)
{
    return "Channel " + std::to_string(program.channel + 1);
}

std::string DumpDifference(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after)
{
    std::string difference;
    for (const auto& [path, text] : before) {
        const auto now = after.find(path);
        if (now == after.end())
            difference += "\n  " + path + ": " + text + " -> (gone)";
        else if (now->second != text)
            difference += "\n  " + path + ": " + text + " -> " + now->second;
    }
    for (const auto& [path, text] : after)
        if (!before.count(path))
            difference += "\n  " + path + ": (new) " + text;
    return difference;
}

class ControllerFaultsTest : public EditorTest {
protected:
    // The area's pixels out of a grab of the window; empty when the window could not be read.
    static std::vector<uint32_t> Pixels(const std::vector<uint32_t>& window, const Area& area)
    {
        std::vector<uint32_t> pixels;
        if (window.empty())
            return pixels;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                pixels.push_back(window[size_t(y) * size_t(ClientWidth) + size_t(x)]);
        return pixels;
    }

    // Starts the program and waits for the panels to show the defaults (the very first paint may come
    // before the panels took their values): the channel, and the last pad's and knob's values.
    void StartWithDefaults()
    {
        ASSERT_TRUE(StartEditor());
        const Program defaults = Program::Defaults();
        ASSERT_TRUE(WaitUntil([&] {
            const std::map<std::string, std::string> dump = Dump();
            return Shown(dump, {"midiChannel", "midiChannelComboBox"}) == ChannelText(defaults) &&
                   Shown(dump, {"pad8", "noteMidiNoteSelector", "textBox"}) == std::to_string(defaults.pads[7][0]) &&
                   Shown(dump, {"pad8", "ccNumericUpDown"}) == std::to_string(defaults.pads[7][2]) &&
                   Shown(dump, {"knob8", "ccNumericUpDown"}) == std::to_string(defaults.knobs[7][0]) &&
                   Shown(dump, {"knob8", "maxNumericUpDown"}) == std::to_string(defaults.knobs[7][2]);
        })) << "the panels never showed the defaults";
    }

    // Clicks the button, then waits for the one box it brings; when the box was seen, nullopt when
    // none came.
    std::optional<Clock::time_point> ClickForOneBox(const Area& button, const std::string& caption,
                                                    const std::string& text)
    {
        const size_t before = Dialogs().size();
        Click(button.CentreX(), button.CentreY());
        const bool came = WaitForDialogs(before + 1, DefaultWait);
        const auto seen = Clock::now();
        EXPECT_TRUE(came) << "no box came";
        if (!came)
            return std::nullopt;
        const std::vector<test::DialogRecord> records = Dialogs();
        EXPECT_EQ(before + 1, records.size()) << "more than one box";
        const test::DialogRecord& box = records[before];
        EXPECT_EQ("message", box.kind);
        if (box.fields.size() == 3) {
            EXPECT_EQ(caption, box.fields[1]);
            EXPECT_EQ(text, box.fields[2]);
        } else {
            ADD_FAILURE() << "the box's record has " << box.fields.size() << " fields";
        }
        return seen;
    }

    // After a paint that came after the box, so that a value taken in wrongly would show.
    void ExpectDumpUnchanged(const std::map<std::string, std::string>& before)
    {
        ASSERT_TRUE(Repaint());
        const std::map<std::string, std::string> after = Dump();
        EXPECT_TRUE(before == after) << "the panels changed:" << DumpDifference(before, after);
    }

    // A get and a send, each failing with its box and leaving the panels.
    void ExpectGetAndSendToFail()
    {
        ASSERT_NO_FATAL_FAILURE(StartWithDefaults());
        const std::map<std::string, std::string> panels = Dump();
        {
            E2E_STEP("get program 2");
            ClickForOneBox(GetProgram2Button, GetFailedCaption, GetFailedText);
            ASSERT_NO_FATAL_FAILURE(ExpectDumpUnchanged(panels));
        }
        {
            E2E_STEP("send to RAM");
            ClickForOneBox(SendToRamButton, SendFailedCaption, SendFailedText);
            ASSERT_NO_FATAL_FAILURE(ExpectDumpUnchanged(panels));
        }
        E2E_STEP("close");
        EXPECT_TRUE(peer.Received().empty()) << Describe(peer.Received());
        EXPECT_EQ(0, CloseEditor());
        EXPECT_EQ(2u, Dialogs().size());
    }
};

TEST_F(ControllerFaultsTest, WithNobodyAtTheControllersPortsAGetAndASendEachShowTheirErrorBox)
{
    // The "RKT4" ports stay, but every message to them fails.
    peer.SetMode(PeerMode::Absent);
    ExpectGetAndSendToFail();
}

TEST_F(ControllerFaultsTest, WithNoPortNamedRKT4AGetAndASendEachShowTheirErrorBox)
{
    // The system's MIDI driver: with no sequencer, or one without the controller, no port is found.
    if (AlsaHasRkt4Port())
        GTEST_SKIP() << "this machine's ALSA sequencer has an \"RKT4\" port: the program would find it";
    const test::ScopedEnvironmentVariable systemDriver("VQ_MIDI_DRIVER", nullptr);
    peerVariable.reset();
    ExpectGetAndSendToFail();
}

TEST_F(ControllerFaultsTest, ASilentControllerBringsTheErrorBoxWithinTheWaitAndTheWindowAnswersRightAfter)
{
    peer.SetMode(PeerMode::Silent);
    peer.SetProgram(Program::Varied(0));
    ASSERT_NO_FATAL_FAILURE(StartWithDefaults());
    const std::map<std::string, std::string> panels = Dump();

    {
        E2E_STEP("get program 2 from a silent controller");
        // Timed from the request's arrival: the program sends it as it handles the click.
        const std::optional<Clock::time_point> box = ClickForOneBox(GetProgram2Button, GetFailedCaption, GetFailedText);
        const std::optional<Clock::time_point> request = peer.LastRequestAt();
        ASSERT_TRUE(box && request) << "no request reached the controller";
        const auto took = std::chrono::duration_cast<milliseconds>(*box - *request);
        EXPECT_LE(took.count(), BoxWithin.count()) << "the box came " << took.count() << " ms after the request";
        RecordProperty("box_after_ms", std::to_string(took.count()));
        EXPECT_EQ(1, peer.Requests());
        ASSERT_NO_FATAL_FAILURE(ExpectDumpUnchanged(panels));
    }
    {
        // The pointer rests on the GET button it clicked; the next one lights up as it comes over it
        // and goes back when it leaves.
        E2E_STEP("hover over another button");
        const std::vector<uint32_t> normal = Pixels(GrabWindow(), GetProgram3Button);
        ASSERT_FALSE(normal.empty()) << "the window cannot be read";
        MoveTo(GetProgram3Button.CentreX(), GetProgram3Button.CentreY());
        EXPECT_TRUE(WaitUntil([&] { return Pixels(GrabWindow(), GetProgram3Button) != normal; }))
            << "the button kept its look under the pointer";
        MoveTo(GetProgram3Button.CentreX(), GetProgram3Button.y + GetProgram3Button.height + 20);
        EXPECT_TRUE(WaitUntil([&] { return Pixels(GrabWindow(), GetProgram3Button) == normal; }))
            << "the button kept its hover look after the pointer left";
    }
    {
        E2E_STEP("turn knob 1's low value up by two notches");
        Wheel(Knob1LowX, Knob1LowY, 2);
        EXPECT_TRUE(WaitForShown({"knob1", "minNumericUpDown"}, "2"));
    }
    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor());
}

// While a get waits for the controller the window keeps its looks up to date, and takes no clicks:
// each step runs inside one get's wait, which it must not outlast (the controller stays silent, or
// answers only once the step is done).
TEST_F(ControllerFaultsTest, WhileAGetWaitsTheWindowRepaintsAndShowsHoverButTakesNoClicks)
{
    peer.SetMode(PeerMode::Silent);
    ASSERT_NO_FATAL_FAILURE(StartWithDefaults());
    ::Display* server = XOpenDisplay(nullptr);
    ASSERT_TRUE(server);
    const std::vector<uint32_t> before = GrabWindow();
    ASSERT_FALSE(before.empty()) << "the window cannot be read";
    const std::vector<uint32_t> send3Normal = Pixels(before, SendProgram3Button);
    const std::vector<uint32_t> send4Normal = Pixels(before, SendProgram4Button);
    const std::vector<uint32_t> knobsShown = Pixels(before, KnobBankPart);

    // Starts a get and returns once its request reached the controller; the step that follows must
    // see what it checks before the get's box comes.
    int gets = 0;
    const auto startGet = [&] {
        ++gets;
        ClickNow(GetProgram2Button.CentreX(), GetProgram2Button.CentreY());
        return WaitUntil([&] { return peer.Requests() == gets; });
    };
    const auto boxCame = [&] { return Dialogs().size() >= size_t(gets); };
    // Whether what `seen` looks for shows before the get's box came: seen first, then no box yet.
    const auto seenBeforeTheBox = [&](const std::function<bool()>& seen) {
        bool inTime = false;
        (void)WaitUntil([&] { return (inTime = seen() && !boxCame()) || boxCame(); });
        return inTime;
    };
    // Runs `act` inside a get's wait. On a loaded machine the get's second can pass before the step has
    // seen its change, which says nothing of the window: the step is then tried again inside a new get,
    // a few times. A window that does not repaint while a get waits fails every try.
    const auto whileAGetWaits = [&](const std::function<void()>& prepare, const std::function<bool()>& act) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            prepare();
            if (!startGet())
                return false;
            const bool inTime = act();
            if (!WaitForDialogs(size_t(gets), DefaultWait))
                return false;
            if (inTime)
                return true;
        }
        return false;
    };
    // Where no control offers a tooltip: none is shown when a get starts, so none shows while it waits
    // (a tooltip shown at once where another one just went would cover the buttons below it).
    const auto pointerAway = [&] {
        MoveNow(8, ClientHeight - 6);
        (void)WaitUntil([&] {
            const std::vector<uint32_t> now = GrabWindow();
            return Pixels(now, SendProgram3Button) == send3Normal && Pixels(now, SendProgram4Button) == send4Normal;
        });
    };
    {
        E2E_STEP("hover over SEND 3, then SEND 4, while a get waits");
        EXPECT_TRUE(whileAGetWaits(pointerAway, [&] {
            MoveNow(SendProgram3Button.CentreX(), SendProgram3Button.CentreY());
            if (!seenBeforeTheBox([&] { return Pixels(GrabWindow(), SendProgram3Button) != send3Normal; }))
                return false;
            MoveNow(SendProgram4Button.CentreX(), SendProgram4Button.CentreY());
            return seenBeforeTheBox([&] {
                const std::vector<uint32_t> now = GrabWindow();
                return Pixels(now, SendProgram4Button) != send4Normal && Pixels(now, SendProgram3Button) == send3Normal;
            });
        })) << "the hover did not follow the pointer from SEND 3 to SEND 4 while a get waited";
    }
    {
        E2E_STEP("uncover part of the window while a get waits");
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(server, window, DefaultRootWindow(server), KnobBankPart.x, KnobBankPart.y, &x, &y,
                              &child);
        // Magenta, which the window does not show there: a part left stale stays magenta.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xFF00FF;
        const ::Window cover =
            XCreateWindow(server, DefaultRootWindow(server), x, y, unsigned(KnobBankPart.width),
                          unsigned(KnobBankPart.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel, &attributes);
        EXPECT_TRUE(whileAGetWaits(pointerAway, [&] {
            XMapRaised(server, cover);
            XSync(server, False);
            XUnmapWindow(server, cover);
            XSync(server, False);
            return seenBeforeTheBox([&] { return Pixels(GrabWindow(), KnobBankPart) == knobsShown; });
        })) << "the uncovered part was not repainted while the get waited";
        XDestroyWindow(server, cover);
        XSync(server, False);
    }
    {
        E2E_STEP("click SEND 4 while a get waits");
        // The controller answers once the window has handled the click, which the hover over SEND 3
        // after it shows (input is handled in order): the get's success box then says that the click
        // came inside its wait.
        peer.SetMode(PeerMode::Late);
        EXPECT_TRUE(whileAGetWaits(pointerAway, [&] {
            if (boxCame())
                return false;
            ClickNow(SendProgram4Button.CentreX(), SendProgram4Button.CentreY());
            MoveNow(SendProgram3Button.CentreX(), SendProgram3Button.CentreY());
            if (!seenBeforeTheBox([&] { return Pixels(GrabWindow(), SendProgram3Button) != send3Normal; }))
                return false;
            peer.SendLateReply();
            if (!WaitForDialogs(size_t(gets), DefaultWait))
                return false;
            const test::DialogRecord box = Dialogs()[size_t(gets) - 1];
            return box.fields.size() == 3 && box.fields[1] == GetDoneCaption;
        })) << "no click came inside a get's wait";
        ASSERT_TRUE(Repaint());
        // Only the get requests, of 9 bytes each, reached the controller.
        EXPECT_EQ(9u * size_t(gets), peer.Received().size()) << Describe(peer.Received());
    }
    XCloseDisplay(server);
    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor());
    EXPECT_EQ(size_t(gets), Dialogs().size());
}

TEST_F(ControllerFaultsTest, AShortReplyOrOneWithAHighDataByteShowsTheErrorBoxAndLeavesThePanels)
{
    peer.SetProgram(Program::Varied(0));
    ASSERT_NO_FATAL_FAILURE(StartWithDefaults());
    const std::map<std::string, std::string> panels = Dump();

    const struct {
        const char* what;
        PeerMode mode;
    } Replies[] = {{"a 65-byte reply", PeerMode::Short}, {"a reply with 0x80 in pad 1's note", PeerMode::HighByte}};
    for (const auto& reply : Replies) {
        E2E_STEP(reply.what);
        peer.SetMode(reply.mode);
        const int replies = peer.Replies();
        ClickForOneBox(GetProgram2Button, GetFailedCaption, GetFailedText);
        EXPECT_EQ(replies + 1, peer.Replies()) << "the peer sent no reply";
        ASSERT_NO_FATAL_FAILURE(ExpectDumpUnchanged(panels));
    }
    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor());
    EXPECT_EQ(2u, Dialogs().size());
}

TEST_F(ControllerFaultsTest, AReplyAfterTheProgramGaveUpChangesNothingAndTheNextGetTakesItsOwnReply)
{
    const Program late = Program::Varied(0);
    const Program next = Program::Varied(1);
    peer.SetMode(PeerMode::Late);
    peer.SetProgram(late);
    ASSERT_NO_FATAL_FAILURE(StartWithDefaults());
    const std::map<std::string, std::string> panels = Dump();

    {
        E2E_STEP("get program 2, answered after the program gave up");
        ClickForOneBox(GetProgram2Button, GetFailedCaption, GetFailedText);
        peer.SendLateReply();
        ASSERT_TRUE(WaitUntil([&] { return peer.Replies() == 1; })) << "the late reply never went out";
        ASSERT_NO_FATAL_FAILURE(ExpectDumpUnchanged(panels));
    }
    {
        // The late reply came first on the wire; this get must show its own.
        E2E_STEP("get program 2 again, answered at once");
        peer.SetMode(PeerMode::Answer);
        peer.SetProgram(next);
        ClickForOneBox(GetProgram2Button, GetDoneCaption, GetDoneText);
        EXPECT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, ChannelText(next)));
        EXPECT_EQ(std::to_string(next.pads[0][0]), Shown(Dump(), {"pad1", "noteMidiNoteSelector", "textBox"}));
        EXPECT_EQ(std::to_string(next.knobs[7][2]), Shown(Dump(), {"knob8", "maxNumericUpDown"}));
        // The get's own box came after the late reply had long been taken in: none came for that.
        EXPECT_EQ(2u, Dialogs().size()) << "the late reply brought another box";
    }
    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor());
}

} // namespace
} // namespace VQ::e2e::faults
