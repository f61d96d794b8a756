// The control dump of the editor's window on the program's own skin: every value the pad, knob and
// channel panels show can be read back from it.
#include "tests/editor/ui/EditorWindowTestSupport.h"
#include "tests/support/ControlDump.h"
#include "tests/support/TemporaryFolder.h"

#include "editor/ui/KnobEditPanel.h"
#include "editor/ui/KnobGroupPanel.h"
#include "editor/ui/MidiChannelEditPanel.h"
#include "editor/ui/MidiNoteSelector.h"
#include "editor/ui/PadEditPanel.h"
#include "editor/ui/PadGroupPanel.h"
#include "vqframework/control/ControlDump.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace VQ::test {
namespace {

// Starts from the class set EditorClasses::KnobsAndChannel returns and adds factories for the pad
// bank, the pads and the note selector, so the one built window carries every panel whose texts
// the test below reads back.
EditorClasses EveryPanel()
{
    EditorClasses classes = EditorClasses::KnobsAndChannel();
    classes.padBank = &LControl::Create<LPadGroupPanel>;
    classes.pad = &LControl::Create<LPadEditPanel>;
    classes.noteSelector = &LControl::Create<LMidiNoteSelector>;
    return classes;
}

class MainWindowDumpTest : public testing::Test {
protected:
    // Members are initialized before the constructor body runs, so `file` already holds the
    // temporary path when ControlDump is pointed at it; the destructor clears the setting when the
    // fixture ends.
    MainWindowDumpTest() { ControlDump::SetFileForTesting(file); }
    ~MainWindowDumpTest() override { ControlDump::SetFileForTesting(std::string()); }

    // Paints one 1200 by 550 rectangle at the origin, lets ControlDump write what was painted,
    // then reads the file back as a map from control path to shown text.
    std::map<std::string, std::string> PaintAndRead()
    {
        RectRegion all;
        all.AddRect(0, 0, 1200, 550);
        window.harness.RootWindow()->Paint(all);
        // As the OS window does once the frame is presented.
        ControlDump::AfterPaint(*window.harness.RootWindow());
        return ReadControlDump(file);
    }

    // The texts of the lines whose path ends with the suffix and passes through the panel.
    static std::vector<std::string> TextsOf(const std::map<std::string, std::string>& dump, const std::string& panel,
                                            const std::string& suffix)
    {
        // A path counts only if the panel name sits between two slashes, so "pad1" matches
        // ".../pad1/..." but not ".../pad12/...", and only if it ends with the suffix; the size
        // check keeps the subtraction from wrapping when the path is shorter. The map yields paths
        // in sorted order, so the texts come back in that order.
        std::vector<std::string> texts;
        for (const auto& [path, text] : dump)
            if (path.find("/" + panel + "/") != std::string::npos && path.size() >= suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
                texts.push_back(text);
        return texts;
    }

    // Declaration order is needed: `file` is built from `folder.Path()` and so must follow
    // `folder`.
    TemporaryFolder folder;
    const std::string file = folder.Path() + "/dump.txt";
    EngineWindow window{EveryPanel()};
};

TEST_F(MainWindowDumpTest, ShowsEveryValueOfAPadAKnobAndTheChannel)
{
    window.Build();
    // Pad 1 gets note 61, program 5, CC 7 and mode 1; id 9 feeds knob1 its three bytes; id 0 sets
    // channel byte 9. Pad 2 is never reported, so its row checks the mode text a pad shows by
    // default.
    window.EngineReports(1, {61, 5, 7, 1});
    window.EngineReports(9, {20, 3, 99});
    window.EngineReports(0, {9});
    std::map<std::string, std::string> dump = PaintAndRead();

    const struct {
        const char* panel;
        const char* suffix;
        std::vector<std::string> texts;
    } cases[] = {
        {"pad1", "/noteMidiNoteSelector/numericUpDown/textBox", {"61"}},
        {"pad1", "/noteMidiNoteSelector/noteNameLabel", {"C#"}},
        {"pad1", "/noteMidiNoteSelector/octaveNameLabel", {"4"}},
        {"pad1", "/programChangeNumericUpDown/textBox", {"5"}},
        {"pad1", "/ccNumericUpDown/textBox", {"7"}},
        {"pad1", "/ccTypeComboBox", {"Toggle"}},
        {"pad2", "/ccTypeComboBox", {"Momentary"}},
        {"knob1", "/ccNumericUpDown/textBox", {"20"}},
        {"knob1", "/minNumericUpDown/textBox", {"3"}},
        {"knob1", "/maxNumericUpDown/textBox", {"99"}},
        {"midiChannel", "/midiChannelComboBox", {"Channel 10"}},
    };
    // Each case expects exactly one matching line, so a value that is missing or appears twice in
    // the dump fails. The trace names the panel and suffix of the failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.panel) + c.suffix);
        EXPECT_EQ(c.texts, TextsOf(dump, c.panel, c.suffix));
    }

    // A change the engine reports reaches the file at the next paint.
    window.EngineReports(1, {60, 5, 7, 0});
    // A fresh paint rewrites the file. Note 60 now reads "60", and mode byte 0 reads "Momentary".
    dump = PaintAndRead();
    EXPECT_EQ(std::vector<std::string>{"60"}, TextsOf(dump, "pad1", "/noteMidiNoteSelector/numericUpDown/textBox"));
    EXPECT_EQ(std::vector<std::string>{"Momentary"}, TextsOf(dump, "pad1", "/ccTypeComboBox"));
}

} // namespace
} // namespace VQ::test
