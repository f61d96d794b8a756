// The note selector inside a pad of the editor's main window, on the program's own skin and texts: its
// labels name the note and the octave of whatever the field holds, whether the engine reported the
// note or the user edited it, and a skin without one of its parts fails the build naming it.
#include "tests/editor/ui/PadPanelTestSupport.h"

#include "vqframework/controlbase/StringTable.h"
#include "vqframework/controls/Label.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace VQ::test {
namespace {

using Names = std::vector<std::string>;

// Each note is paired with its expected name and octave. The octave is note/12 - 1 and the name
// comes from note%12: 61 gives 5 - 1 = 4 and index 1, "C#"; 127 gives 10 - 1 = 9 and index 7, "G".
const struct NoteCase {
    uint8_t note;
    Names names;
} NoteCases[] = {
    {0, {"C", "-1"}},  {11, {"B", "-1"}}, {12, {"C", "0"}},  {60, {"C", "4"}},
    {61, {"C#", "4"}}, {71, {"B", "4"}},  {72, {"C", "5"}},  {127, {"G", "9"}},
};

// Pad 6 receives every note through an engine report. The labels must follow, and the selector's
// own value, mapped back through NormalizedToValue, must equal the note the pad put into the
// field.
TEST(MidiNoteSelectorTest, NamesTheNoteTheEngineReportsThoughThePadSetsTheInnerField)
{
    PadWindow window;
    window.Build();
    const RCPtr<LMidiNoteSelector> selector = window.NoteSelector(6);
    ASSERT_TRUE(selector);
    for (const NoteCase& c : NoteCases) {
        SCOPED_TRACE(int(c.note));
        // From another note, so that the labels have to change.
        window.EngineReports(6, {static_cast<uint8_t>(c.note == 30 ? 31 : 30), 0, 0, 0});
        window.EngineReports(6, {c.note, 0, 0, 0});
        EXPECT_EQ(c.names, window.NoteNames(6));
        EXPECT_EQ(c.note, selector->NormalizedToValue(selector->GetValue())) << "the selector's value is the field's";
    }
}

TEST(MidiNoteSelectorTest, NamesTheNoteTheUserTypesAndThePadSendsIt)
{
    PadWindow window;
    window.Build();
    // The other three bytes, 4, 5 and 1, are set first so that every typed note can be checked
    // against the pad's whole value. A typed note must leave them unchanged.
    window.EngineReports(1, {30, 4, 5, 1});
    for (const NoteCase& c : NoteCases) {
        SCOPED_TRACE(int(c.note));
        window.TypeInto(window.Field(1, u"noteNumericUpDown"), LControl::String(std::to_string(c.note)).View());
        EXPECT_EQ(c.names, window.NoteNames(1));
        EXPECT_EQ((Bytes{c.note, 4, 5, 1}), window.EngineValue(1));
    }
}

// Stepping 71 up to 72 moves both labels at once: 72/12 - 1 = 5 and 72%12 = 0 give "C" "5".
// Stepping back to 71 gives "B" "4", and each step reaches the engine as a full pad value.
TEST(MidiNoteSelectorTest, SteppingAcrossAnOctaveRenamesBothLabels)
{
    PadWindow window;
    window.Build();
    window.EngineReports(7, {71, 0, 0, 0});
    ASSERT_EQ((Names{"B", "4"}), window.NoteNames(7));
    const RCPtr<LNumericUpDown> field = window.Field(7, u"noteNumericUpDown");

    window.ClickArrow(field, true);
    EXPECT_EQ((Names{"C", "5"}), window.NoteNames(7));
    EXPECT_EQ((Bytes{72, 0, 0, 0}), window.EngineValue(7));

    window.ClickArrow(field, false);
    EXPECT_EQ((Names{"B", "4"}), window.NoteNames(7));
    EXPECT_EQ((Bytes{71, 0, 0, 0}), window.EngineValue(7));
}

TEST(MidiNoteSelectorTest, ASetValueGoesToTheFieldAndTheSelectorKeepsWhatTheFieldTook)
{
    PadWindow window;
    window.Build();
    const RCPtr<LMidiNoteSelector> selector = window.NoteSelector(3);
    ASSERT_TRUE(selector);
    const RCPtr<LNumericUpDown> field = window.Field(3, u"noteNumericUpDown");
    // The first value maps to note 61 and lies inside the range. 1.5 and -0.5 fall outside 0 to 1,
    // so the value SetValue returns must be whatever the field kept, and the selector must report
    // that same value afterwards.
    for (const double normalized : {selector->ValueToNormalized(61), 1.5, -0.5}) {
        SCOPED_TRACE(normalized);
        const double taken = selector->SetValue(normalized);
        // Idle work runs before the checks, so any change still queued has reached the field.
        window.harness.RunIdle();
        EXPECT_EQ(field->GetValue(), taken);
        EXPECT_EQ(field->GetValue(), selector->GetValue());
    }
    // The last value, below the range, is the lowest note.
    EXPECT_EQ((Names{"C", "-1"}), window.NoteNames(3));
}

// The main window whose first pad's note selector has an octave table of ten entries (-1 to 8), as a
// language that lacks the highest octave would have: the selector gets a class of its own, with the
// program's note names and the short octave table under that class.
class ShortOctaveWindow : public PadWindow {
public:
    // The selector descriptor in pad1 is swapped for one of a newly registered class. The new
    // descriptor carries the same children, skin, layout and create parameters, so only the
    // string-table lookup under the class name differs. Tables for that class are then parsed, and
    // only after that is the window built.
    ShortOctaveWindow()
    {
        const char16_t* const className = u"Test.ShortOctaveNoteSelector";
        harness.RegisterControlClass(className, &LControl::Create<LMidiNoteSelector>);
        const RCPtr<LControlDescriptor> pad = FindInSkin({u"viewDevice", u"padBank1", u"pad1"});
        // Without pad1 in the skin the constructor returns before Build, and the window stays
        // unbuilt.
        if (!pad)
            return;
        RCPtrArray<LControlDescriptor>& parts = pad->GetChildren();
        // The replacement is written back through the reference GetChildren returns, so the skin
        // tree itself changes. The old descriptor's children are added to the new one rather than
        // rebuilt.
        for (uint32_t i = 0; i < parts.GetCount(); ++i) {
            const RCPtr<LControlDescriptor> selector = parts.GetAt(i);
            if (selector->GetName() != LControl::String(u"noteMidiNoteSelector"))
                continue;
            RCPtr<LControlDescriptor> renamed =
                LControlDescriptor::Create(LControl::String(className), selector->GetName(), pad.Get());
            for (uint32_t k = 0; k < selector->GetChildren().GetCount(); ++k)
                (void)renamed->AddChild(selector->GetChildren().GetAt(k));
            (void)renamed->SetSkin(selector->GetSkin());
            (void)renamed->SetLayout(selector->GetLayout());
            (void)renamed->SetCreateParams(selector->GetCreateParams());
            parts.GetAt(i) = renamed;
        }

        LControlFactory& factory = harness.Factory();
        // Each string is wrapped in a Locale element carrying the factory's current language
        // number. ParseStringTables is given that same language, so the entries apply to the
        // window being built.
        const std::string locale = "<Locale LCID=\"" + std::to_string(factory.GetLanguage()) + "\">";
        std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tables>";
        const auto addTable = [&](const char* label, const LStringTable::Entries& entries) {
            document += std::string("<StringTable ID=\"Test.ShortOctaveNoteSelector|") + label + "\">";
            for (const auto& [id, text] : entries)
                document += "<String ID=\"" + Utf8(id) + "\">" + locale + Utf8(text) + "</Locale></String>";
            document += "</StringTable>";
        };
        const RCPtr<LStringTable> notes = factory.GetStringTable(LControl::String(u"PresetEditor.MidiNoteSelector|noteNameLabel"));
        EXPECT_TRUE(notes);
        LStringTable::Entries entries;
        if (notes)
            (void)notes->GetStrings(entries);
        // The note names are copied unchanged from the program's own selector table. Only the
        // octave table differs.
        addTable("noteNameLabel", entries);
        entries.clear();
        // Ids ITEM.00 to ITEM.09 get the texts "-1" to "8". Octave index 9 (octave 8) is the last
        // entry, and index 10 (octave 9) has no entry.
        for (int32_t i = 0; i < 10; ++i)
            entries.emplace_back(LControl::String(("ITEM.0" + std::to_string(i)).c_str()),
                                 LControl::String(std::to_string(i - 1).c_str()));
        addTable("octaveNameLabel", entries);
        document += "</Tables>";
        factory.ParseStringTables(std::span<const char>(document.data(), document.size()), {}, factory.GetLanguage());
        Build();
    }
};

TEST(MidiNoteSelectorTest, AnIndexBeyondTheTableLeavesTheLabel)
{
    PadWindow window;
    window.Build();
    const RCPtr<LMidiNoteSelector> selector = window.NoteSelector(1);
    ASSERT_TRUE(selector);
    const RCPtr<LLabel> octave = PadWindow::Part<LLabel>(RCPtr<LControl>(selector.Get()), u"octaveNameLabel");
    ASSERT_TRUE(octave);
    // An octave table of ten entries, as a language that lacks the highest octave would have.
    LStringTable::Map entries;
    for (int32_t i = 0; i < 10; ++i)
        entries[LControl::String(("ITEM.0" + std::to_string(i)).c_str())] = LControl::String(std::to_string(i - 1).c_str());
    const RCPtr<LStringTable> shortTable = LStringTable::Create(entries);
    // The label is preset to "4" so that a call which leaves it alone can be seen.
    ASSERT_EQ(S_OK, octave->SetText(LControl::String(u"4")));

    // Index 10 has no entry, yet the call reports S_OK and keeps "4". Index 9 writes "8". A null
    // table gives a failure code and leaves "8" as it was.
    EXPECT_EQ(S_OK, selector->SetLabelFromTable(octave, shortTable, 10));
    EXPECT_EQ("4", Utf8(octave->GetText()));
    EXPECT_GE(selector->SetLabelFromTable(octave, shortTable, 9), 0);
    EXPECT_EQ("8", Utf8(octave->GetText()));
    EXPECT_LT(selector->SetLabelFromTable(octave, nullptr, 0), 0);
    EXPECT_EQ("8", Utf8(octave->GetText()));

    // The same through the selector's own labels, whether the engine reports the note or the user types it.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "reported");
        ShortOctaveWindow shortWindow;
        // 119/12 - 1 = 8, which is index 9 (the last entry), and 119%12 = 11 gives "B". 120 needs
        // index 10, so the octave label keeps "8" while the name becomes "C". This holds whether
        // the note arrives from the engine or from the keyboard.
        shortWindow.EngineReports(1, {119, 0, 0, 0});
        ASSERT_EQ((Names{"B", "8"}), shortWindow.NoteNames(1));
        if (typed)
            shortWindow.TypeInto(shortWindow.Field(1, u"noteNumericUpDown"), u"120");
        else
            shortWindow.EngineReports(1, {120, 0, 0, 0});
        EXPECT_EQ((Names{"C", "8"}), shortWindow.NoteNames(1)) << "the octave beyond the table keeps the last name";
        EXPECT_EQ((Bytes{120, 0, 0, 0}), shortWindow.EngineValue(1));
    }
}

TEST(MidiNoteSelectorTest, ASkinWithoutASelectorPartFailsTheBuildNamingThePart)
{
    for (const char16_t* part : {u"noteNameLabel", u"octaveNameLabel", u"numericUpDown"}) {
        const std::string name = Utf8(LControl::String(part));
        SCOPED_TRACE(name);
        PadWindow window;
        // One part at a time is removed from pad5's selector. The name in the expected message is
        // the skin's own part name, taken from LMidiNoteSelector::Initialize.
        window.RemoveFromSkin({u"viewDevice", u"padBank1", u"pad5", u"noteMidiNoteSelector", part});
        try {
            (void)window.harness.Build(u"mainControl");
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the next part.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(),
                        ::testing::MatchesRegex("Runtime Error : Null Pointer : Can not find child " + name +
                                                " : LMidiNoteSelector::Initialize : editor/ui/MidiNoteSelector\\.cpp : "
                                                "Line [0-9]+"));
        }
    }
}

} // namespace
} // namespace VQ::test
