// The first minutes with the editor: it starts and shows the controller, a program comes from the
// controller by the program bank's button and by the menu, and the user's own edits go back to it.
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace VQ::e2e {
namespace {

// Client coordinates of the controls, from the skin: the device view starts below the 24-pixel menu
// bar; the program bank at (40, 176) of it, the pad bank at (360, 207), the knob bank at (360, 40).
constexpr int GetProgram2X = 40 + 120 + 32, GetProgram2Y = 24 + 176 + 88 + 14;
constexpr int Pad1NoteX = 360 + 100 + 15, Pad1NoteY = 24 + 207 + 28 + 10;
constexpr int ChannelBoxX = 40 + 12 + 124, ChannelBoxY = 24 + 96 + 30 + 12;
// The channel list opens below the box, one 20-pixel row per channel.
constexpr int ChannelListFirstY = ChannelBoxY + 12 + 10;
constexpr int ChannelRowHeight = 20;
// The "File" menu: its title, its popup's rows (24 pixels, the first centred 13 below the bar), and the
// submenus opening right of it with their first row level with the row that opened them.
constexpr int FileTitleX = 20, MenuBarY = 12;
constexpr int MenuItemX = 60, MenuFirstRowY = 37, MenuRowHeight = 24;
constexpr int SubmenuItemX = 240;
constexpr int SendProgramRow = 0, GetProgramRow = 1;

// Places inside controls where only their look's fill shows, with that fill.
struct Landmark {
    const char* what;
    int x;
    int y;
    uint32_t colour;
};
const Landmark Landmarks[] = {
    {"the menu bar", 1180, 10, 0x18191C},
    {"the window's ground", 8, 300, 0x202226},
    {"the controller's body", 330, 300, 0x2A2C30},
    {"the card of midiChannel", 176, 180, 0x383B41},
    {"sendToRam", 64, 460, 0x464A52},
    {"the card of knob8", 1113, 70, 0x383B41},
    {"the card of pad8", 1002, 496, 0x383B41},
};

bool Near(uint32_t a, uint32_t b)
{
    for (const int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2)
            return false;
    return true;
}

// Whether the system gives large pages to a program that asks for them.
bool LargePagesOffered()
{
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(file, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

// The kilobytes of the process's heap it asked to have in large pages.
size_t HeapAskedInLargePagesKb(const std::string& pid)
{
    std::ifstream smaps("/proc/" + pid + "/smaps");
    size_t total = 0;
    size_t size = 0;
    bool heap = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string name;
            for (std::string field; fields >> field;)
                name = field;
            heap = name == "[heap]";
        } else if (first == "Size:") {
            fields >> size;
        } else if (first == "VmFlags:" && heap && (line + " ").find(" hg ") != std::string::npos) {
            total += size;
        }
    }
    return total;
}

const Bytes GetProgram2Request = {0xF0, 0x7D, 0x7F, 0x3C, 0x63, 0x00, 0x01, 0x02, 0xF7};

class StartupAndTransferTest : public EditorTest {
protected:
    // File > the row's submenu > its subRow-th item, waiting for each popup to show before going on.
    void ClickMenu(int row, int subRow, const std::string& firstSubItem)
    {
        Click(FileTitleX, MenuBarY);
        ASSERT_TRUE(WaitUntil([&] { return Shown(Dump(), {"File", "popupMenu", "ItemControl1"}).has_value(); }))
            << "the File menu did not open";
        MoveTo(MenuItemX, MenuFirstRowY + row * MenuRowHeight);
        ASSERT_TRUE(WaitForShown({"File", "popupMenu", "submenu", "ItemControl1"}, firstSubItem))
            << "the submenu did not open";
        MoveTo(SubmenuItemX, MenuFirstRowY + row * MenuRowHeight);
        Click(SubmenuItemX, MenuFirstRowY + (row + subRow) * MenuRowHeight);
    }

    // One more message box came, with the caption and the text.
    void ExpectOneMoreBox(size_t before, const std::string& caption, const std::string& text)
    {
        // A second box for the same event would be counted when the program ends.
        ASSERT_TRUE(WaitForDialogs(before + 1)) << "no box came";
        const std::vector<test::DialogRecord> records = Dialogs();
        ASSERT_EQ(before + 1, records.size());
        ASSERT_EQ("message", records.back().kind);
        ASSERT_EQ(3u, records.back().fields.size());
        EXPECT_EQ(caption, records.back().fields[1]);
        EXPECT_EQ(text, records.back().fields[2]);
    }
};

TEST_F(StartupAndTransferTest, ShowsTheControllerArtworkInTheSkinsWindowSoonAfterStarting)
{
    E2E_STEP("start");
    ASSERT_TRUE(StartEditor());
    EXPECT_LE(windowAfter.count(), 2000 * SlowFactor) << "the window came late";

    E2E_STEP("the window");
    const Platform::ChildProcessResult name =
        Platform::RunChildProcess({"timeout", "10", "xdotool", "getwindowname", std::to_string(window)});
    EXPECT_EQ("RKT4 Editor\n", name.output);
    const Platform::ChildProcessResult geometry =
        Platform::RunChildProcess({"timeout", "10", "xdotool", "getwindowgeometry", "--shell", std::to_string(window)});
    EXPECT_NE(std::string::npos, geometry.output.find("WIDTH=1200\nHEIGHT=550\n")) << geometry.output;

    E2E_STEP("the artwork");
    std::string missing;
    WaitUntil([&] {
        const std::vector<uint32_t> pixels = GrabWindow();
        if (pixels.empty())
            return false;
        missing.clear();
        for (const Landmark& landmark : Landmarks)
            if (!Near(pixels[size_t(landmark.y) * ClientWidth + size_t(landmark.x)], landmark.colour))
                missing += std::string(" ") + landmark.what;
        return missing.empty();
    });
    EXPECT_EQ("", missing) << "not painted in the artwork's colours";

    E2E_STEP("the heap");
    if (LargePagesOffered()) {
        const Platform::ChildProcessResult pid =
            Platform::RunChildProcess({"timeout", "10", "xdotool", "getwindowpid", std::to_string(window)});
        const std::string id = pid.output.substr(0, pid.output.find('\n'));
        ASSERT_FALSE(id.empty()) << "the window names no process: " << pid.errors;
        EXPECT_GE(HeapAskedInLargePagesKb(id), 8u * 1024u) << "the start's heap is asked for in large pages";
    }

    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor());
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(StartupAndTransferTest, GetsProgramTwoByTheBanksButtonAndByTheMenuAndShowsItsValues)
{
    const Program program = Program::Varied(1);
    peer.SetProgram(program);
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1")) << "the first paint's dump:\n" << DumpText();

    const struct {
        const char* way;
        std::function<void()> ask;
    } Ways[] = {
        {"the program bank's GET", [&] { Click(GetProgram2X, GetProgram2Y); }},
        {"File > Get Program > Program 2", [&] { ClickMenu(GetProgramRow, 1, "Program 1"); }},
    };
    for (const auto& way : Ways) {
        E2E_STEP(way.way);
        peer.ClearReceived();
        const size_t boxes = Dialogs().size();
        ASSERT_NO_FATAL_FAILURE(way.ask());
        ASSERT_TRUE(peer.WaitForBytes(GetProgram2Request.size())) << Describe(peer.Received());
        ASSERT_NO_FATAL_FAILURE(ExpectOneMoreBox(boxes, "Retrieve Successful", "The program has been successfully retrieved."));
        EXPECT_EQ(Describe(GetProgram2Request), Describe(peer.Received()));
        ASSERT_NO_FATAL_FAILURE(ExpectPanelsShow(program));
        // The window with a program from the controller, as the README shows it.
        if (&way == &Ways[0])
            KeepPicture("program-2");
        // The second way starts over from other values, so that it shows it fetched them itself.
        peer.SetProgram(Program::Defaults());
        Click(GetProgram2X, GetProgram2Y);
        ASSERT_TRUE(WaitForDialogs(boxes + 2));
        ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1"));
        peer.SetProgram(program);
    }
    EXPECT_EQ(0, CloseEditor());
}

TEST_F(StartupAndTransferTest, SendsTheUsersOwnEditsToRamAndToProgramThree)
{
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1")) << DumpText();
    Program expected = Program::Defaults();

    {
        E2E_STEP("type a note into pad 1");
        Click(Pad1NoteX, Pad1NoteY);
        // Clear the field as a user does, from its end.
        Key("End BackSpace BackSpace BackSpace");
        Type("72");
        Key("Tab");
        expected.pads[0][0] = 72;
        EXPECT_TRUE(WaitForShown({"pad1", "noteMidiNoteSelector", "textBox"}, "72")) << DumpText();
    }
    {
        E2E_STEP("turn knob 1's low value up by three notches");
        Wheel(Knob1LowX, Knob1LowY, 3);
        expected.knobs[0][1] = 3;
        EXPECT_TRUE(WaitForShown({"knob1", "minNumericUpDown"}, "3")) << DumpText();
    }
    {
        E2E_STEP("pick channel 10");
        Click(ChannelBoxX, ChannelBoxY);
        Click(ChannelBoxX, ChannelListFirstY + 9 * ChannelRowHeight);
        expected.channel = 9;
        EXPECT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 10")) << DumpText();
    }

    const struct {
        const char* item;
        int row;
        uint8_t slot;
    } Targets[] = {{"File > Send Program > RAM", 0, 0}, {"File > Send Program > Program 3", 3, 3}};
    for (const auto& target : Targets) {
        E2E_STEP(target.item);
        peer.ClearReceived();
        const size_t boxes = Dialogs().size();
        ASSERT_NO_FATAL_FAILURE(ClickMenu(SendProgramRow, target.row, "RAM"));
        const Bytes message = expected.Message(0x61, target.slot);
        ASSERT_TRUE(peer.WaitForBytes(message.size())) << Describe(peer.Received());
        ASSERT_NO_FATAL_FAILURE(ExpectOneMoreBox(boxes, "Send Success", "Preset has been sent successfully to the device."));
        EXPECT_EQ(Describe(message), Describe(peer.Received()));
    }
    EXPECT_EQ(0, CloseEditor());
}

} // namespace
} // namespace VQ::e2e
