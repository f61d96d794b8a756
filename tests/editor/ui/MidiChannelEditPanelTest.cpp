// The MIDI channel panel in the main window, with the program's own skin and texts and a real engine:
// its label and sixteen channels come from the string tables, a reported channel is selected without
// going back, the user's choice sends its index with id 0, and anything but one byte is refused.
#include "editor/ui/MidiChannelEditPanel.h"

#include "tests/editor/ui/EditorWindowTestSupport.h"
#include "vqframework/controls/ComboBox.h"
#include "vqframework/controls/ListBox.h"
#include "vqframework/controls/ListBoxItem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace VQ::test {
namespace channelpanel {
namespace {

using Testing::UIHarness;

constexpr int32_t ChannelId = 0;

class ChannelWindow : public EngineWindow {
public:
    ChannelWindow() : EngineWindow(EditorClasses::KnobsAndChannel()) {}
    RCPtr<LMidiChannelEditPanel> Panel() const { return harness.Find<LMidiChannelEditPanel>(u"midiChannel"); }
    RCPtr<LComboBox> Combo() const { return harness.Find<LComboBox>(u"midiChannelComboBox"); }
    std::string ComboText() const { return Utf8(Combo()->GetText()); }
};

TEST(MidiChannelEditPanelTest, TheLabelAndTheSixteenChannelsComeFromTheStringTables)
{
    ChannelWindow window;
    window.Build();
    const RCPtr<LControl> label = window.harness.Find(u"midiChannelLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ("MIDI CHANNEL", Utf8(label->GetText()));
    const RCPtr<LComboBox> combo = window.Combo();
    ASSERT_TRUE(combo && combo->GetListBox());
    ASSERT_EQ(16u, combo->GetListBox()->GetItemCount());
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ("Channel " + std::to_string(i + 1), Utf8(combo->GetListBox()->GetItemText(i)));
}

TEST(MidiChannelEditPanelTest, AReportedChannelIsSelectedAndNothingGoesBack)
{
    const struct {
        uint8_t byte;
        const char* text;
    } cases[] = {{9, "Channel 10"}, {0, "Channel 1"}, {15, "Channel 16"}, {1, "Channel 2"}};
    ChannelWindow window;
    window.Build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        window.EngineReports(ChannelId, {c.byte});
        EXPECT_EQ(c.byte, window.Combo()->GetSelectedIndex());
        EXPECT_EQ(c.text, window.ComboText());
        window.harness.RunIdle();
        EXPECT_EQ(0, window.ValuesReachingTheEngine());
        EXPECT_EQ(Bytes{c.byte}, window.EngineValue(ChannelId));
    }
}

// A channel the box has no item for must not leave the previous channel on screen: the program would
// hold another channel than the one shown.
TEST(MidiChannelEditPanelTest, AChannelOutsideTheSixteenShowsNoChannelAndSendsNothing)
{
    ChannelWindow window;
    window.Build();
    const RCPtr<LMidiChannelEditPanel> panel = window.Panel();
    ASSERT_TRUE(panel);
    for (const uint8_t byte : {uint8_t(16), uint8_t(127), uint8_t(128), uint8_t(200)}) {
        SCOPED_TRACE(int(byte));
        window.EngineReports(ChannelId, {9});
        ASSERT_EQ("Channel 10", window.ComboText());
        window.EngineReports(ChannelId, {byte});
        EXPECT_EQ("", window.ComboText());
        EXPECT_EQ(-1, window.Combo()->GetSelectedIndex());
        EXPECT_EQ(S_OK, panel->SetParamValueLocal(ParamDescriptor(ChannelId), Blob({byte}), true));
        window.harness.RunIdle();
        EXPECT_EQ(0, window.ValuesReachingTheEngine());
        EXPECT_EQ(Bytes{byte}, window.EngineValue(ChannelId));
    }
}

TEST(MidiChannelEditPanelTest, ChoosingAChannelSendsItsIndexWithTheChannelsId)
{
    ChannelWindow window;
    window.Build();
    window.EngineReports(ChannelId, {0});
    std::vector<Bytes> expected = window.EngineValues();
    const RCPtr<LComboBox> combo = window.Combo();
    ASSERT_TRUE(combo);

    // Opened with a click, the second row clicked.
    window.Choose(combo, 1);
    EXPECT_EQ("Channel 2", window.ComboText());
    expected[ChannelId] = {1};
    EXPECT_EQ(expected, window.EngineValues());
    EXPECT_EQ(1, window.ValuesReachingTheEngine());

    // The last channel, from the keyboard: Down opens, Down walks the list, Return chooses.
    window.EngineReports(ChannelId, {0});
    combo->SetFocus(true);
    for (int32_t i = 0; i < 16; ++i)
        window.harness.Key(UIHarness::VirtualKeyDown);
    window.harness.Key(UIHarness::VirtualKeyReturn);
    window.harness.RunIdle();
    EXPECT_EQ("Channel 16", window.ComboText());
    expected[ChannelId] = {15};
    EXPECT_EQ(expected, window.EngineValues());
    EXPECT_EQ(1, window.ValuesReachingTheEngine());
}

TEST(MidiChannelEditPanelTest, AValueOfAnotherLengthIsRefusedAndTheSelectionStays)
{
    ChannelWindow window;
    window.Build();
    window.EngineReports(ChannelId, {9});
    const RCPtr<LMidiChannelEditPanel> panel = window.Panel();
    ASSERT_TRUE(panel);
    for (const Variant& value :
         {Variant(), Blob({}), Blob({3, 3}), Blob({1, 2, 3, 4})}) {
        EXPECT_EQ(E_FAIL, panel->SetParamValueLocal(ParamDescriptor(ChannelId), value, true));
        EXPECT_EQ(9, window.Combo()->GetSelectedIndex());
        EXPECT_EQ("Channel 10", window.ComboText());
    }
    window.harness.RunIdle();
    EXPECT_EQ(0, window.ValuesReachingTheEngine());
}

TEST(MidiChannelEditPanelTest, APanelWithoutItsComboBoxStopsTheWindowNamingIt)
{
    ChannelWindow window;
    window.RemoveFromSkin({u"viewDevice", u"midiChannel", u"midiChannelComboBox"});
    try {
        window.Build();
        FAIL() << "built without the combo box";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::MatchesRegex("Runtime Error : Null Pointer : Can not find child "
                                                          "midiChannelComboBox : LMidiChannelEditPanel::Initialize : "
                                                          "editor/ui/MidiChannelEditPanel\\.cpp : Line [0-9]+"));
    }
}

} // namespace
} // namespace channelpanel
} // namespace VQ::test
