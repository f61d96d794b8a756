// Probes of the MIDI channel panel.
#include "editor/ui/MidiChannelEditPanel.h"

#include "tests/editor/ui/PanelEngineTestSupport.h"
#include "vqframework/controls/ComboBox.h"

#include <gtest/gtest.h>

#include <string>

namespace VQ::test {
namespace probechannelpanel {
namespace {

// A channel the combo box has no item for must not leave the previous channel on screen: the
// engine (and what is saved or sent) then holds another channel than the one shown.
TEST(ProbeChannelPanel, AChannelOutsideTheSixteenDoesNotKeepShowingThePreviousChannel)
{
    PanelEngineWindow window;
    window.Build();
    const RCPtr<LComboBox> combo = window.harness.Find<LComboBox>(u"midiChannelComboBox");
    ASSERT_TRUE(combo);
    for (const uint8_t byte : {uint8_t(16), uint8_t(127), uint8_t(200)}) {
        SCOPED_TRACE(int(byte));
        window.EngineReports(0, {9});
        ASSERT_EQ("Channel 10", PanelUtf8(combo->GetText()));
        window.EngineReports(0, {byte});
        EXPECT_EQ(PanelBytes{byte}, window.EngineValue(0));
        EXPECT_NE("Channel 10", PanelUtf8(combo->GetText()))
            << "the screen shows channel 10, the program holds " << int(byte);
    }
}

} // namespace
} // namespace probechannelpanel
} // namespace VQ::test
