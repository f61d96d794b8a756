// The pad panels and their bank in the editor's main window, on the program's own skin and texts with
// a real engine: what the engine reports is shown without going back to it, each edit the user makes
// hands the pad's whole value to the engine, and a skin missing a part fails its build naming it.
#include "tests/editor/ui/PadPanelTestSupport.h"

#include "vqframework/objectbase/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace VQ::test {
namespace {

using Texts = std::vector<std::string>;

TEST(PadEditPanelTest, ShowsWhatTheEngineReportsAndSendsNothingBack)
{
    PadWindow window;
    window.Build();
    const struct {
        int32_t pad;
        Bytes value;
        Texts shown;
        Texts noteNames;
    } cases[] = {
        {1, {60, 5, 7, 1}, {"60", "5", "7", "Toggle"}, {"C", "4"}},
        {2, {37, 1, 1, 0}, {"37", "1", "1", "Momentary"}, {"C#", "2"}},
        {8, {127, 127, 127, 1}, {"127", "127", "127", "Toggle"}, {"G", "9"}},
        {5, {0, 0, 0, 0}, {"0", "0", "0", "Momentary"}, {"C", "-1"}},
        // Bytes above 127 are negative numbers to the panel, which its fields show as 0.
        {3, {200, 128, 255, 0}, {"0", "0", "0", "Momentary"}, {"C", "-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pad);
        // Another value first, so that every control has something to change.
        window.EngineReports(c.pad, {64, 64, 64, static_cast<uint8_t>(1 - c.value[3])});
        const int32_t id = c.pad;

        // The value is set on the engine directly, and RunIdle lets the report reach the panel.
        // The count of 1 is this set alone; a value echoed back by the panel would raise it.
        ASSERT_GE(window.engine->SetParamValue(ParamDescriptor(id), Blob(c.value)), 0);
        window.harness.RunIdle();

        EXPECT_EQ(c.shown, window.Shown(c.pad));
        EXPECT_EQ(c.noteNames, window.NoteNames(c.pad));
        EXPECT_EQ(c.value, window.EngineValue(id)) << "the engine keeps what it reported";
        EXPECT_EQ(1, window.ValuesReachingTheEngine()) << "only the reported change; nothing the panel showed came back";
    }
}

TEST(PadEditPanelTest, EachEditOfTheUserHandsThePadsWholeValueToTheEngine)
{
    const struct {
        const char* edit;
        std::function<void(PadWindow&)> act;
        Bytes expected;
    } cases[] = {
        {"mode Toggle chosen", [](PadWindow& w) { w.Choose(w.ModeBox(2), 1); }, {37, 1, 1, 1}},
        {"note typed", [](PadWindow& w) { w.TypeInto(w.Field(2, u"noteNumericUpDown"), u"100"); }, {100, 1, 1, 0}},
        {"program change typed", [](PadWindow& w) { w.TypeInto(w.Field(2, u"programChangeNumericUpDown"), u"42"); },
         {37, 42, 1, 0}},
        {"CC typed above the range", [](PadWindow& w) { w.TypeInto(w.Field(2, u"ccNumericUpDown"), u"300"); },
         {37, 1, 127, 0}},
        {"CC arrow up", [](PadWindow& w) { w.ClickArrow(w.Field(2, u"ccNumericUpDown"), true); }, {37, 1, 2, 0}},
        {"note arrow down", [](PadWindow& w) { w.ClickArrow(w.Field(2, u"noteNumericUpDown"), false); },
         {36, 1, 1, 0}},
    };
    // A fresh window for each case keeps values and counts from carrying over. Pad 2 starts at
    // {37, 1, 1, 0}. Item 1 is Toggle, so mode byte 1. Typing 300 into CC is held to 127. The
    // arrows move CC from 1 to 2 and the note from 37 to 36.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        PadWindow window;
        window.Build();
        window.EngineReports(2, {37, 1, 1, 0});
        // Pad 1's value is taken before the edit, to show that the edit touches only pad 2.
        const Bytes otherPad = window.EngineValue(1);

        c.act(window);

        EXPECT_EQ(c.expected, window.EngineValue(2));
        EXPECT_EQ(otherPad, window.EngineValue(1)) << "no other pad changed";
        EXPECT_EQ(1, window.ValuesReachingTheEngine()) << "one value per edit";
    }
}

// A mode byte the box has no item for: no item is shown, and the byte goes out again unchanged with
// the pad's next edit rather than the box's "no selection"; choosing an item replaces it.
TEST(PadEditPanelTest, AModeWithoutAnItemShowsNoneAndGoesBackAsItCame)
{
    // None of these mode bytes has an item, so the box shows "" with index -1. A note edit then
    // sends {61, 6, 7, mode} with the byte unchanged. Choosing item 0 sets the byte to 0, and a
    // later CC edit keeps that 0.
    for (const uint8_t mode : {uint8_t(2), uint8_t(127), uint8_t(200), uint8_t(255)}) {
        SCOPED_TRACE(int(mode));
        PadWindow window;
        window.Build();
        // From Toggle, so that a kept text would show.
        window.EngineReports(4, {50, 6, 7, 1});
        window.EngineReports(4, {50, 6, 7, mode});
        EXPECT_EQ((Texts{"50", "6", "7", ""}), window.Shown(4));
        EXPECT_EQ(-1, window.ModeBox(4)->GetSelectedIndex());

        window.TypeInto(window.Field(4, u"noteNumericUpDown"), u"61");
        EXPECT_EQ((Bytes{61, 6, 7, mode}), window.EngineValue(4));
        EXPECT_EQ(1, window.ValuesReachingTheEngine());

        window.Choose(window.ModeBox(4), 0);
        EXPECT_EQ((Texts{"61", "6", "7", "Momentary"}), window.Shown(4));
        EXPECT_EQ((Bytes{61, 6, 7, 0}), window.EngineValue(4));
        window.TypeInto(window.Field(4, u"ccNumericUpDown"), u"9");
        EXPECT_EQ((Bytes{61, 6, 9, 0}), window.EngineValue(4)) << "the chosen mode stays";
    }
}

TEST(PadEditPanelTest, EveryNumericFieldTakesThreeCharactersAtMost)
{
    PadWindow window;
    window.Build();
    for (const char16_t* name : {u"noteNumericUpDown", u"programChangeNumericUpDown", u"ccNumericUpDown"}) {
        SCOPED_TRACE(Utf8(LControl::String(name)));
        const RCPtr<LNumericUpDown> field = window.Field(4, name);
        // The text is typed without being committed, so the box is checked as it stands after four
        // key presses. Return then commits "123", which must become the field's value.
        window.TypeInto(field, u"1234", false);
        EXPECT_EQ("123", Utf8(field->GetTextBox()->GetText())) << "the fourth digit is refused";
        window.harness.Key(Testing::UIHarness::VirtualKeyReturn);
        window.harness.RunIdle();
        EXPECT_EQ(123, field->NormalizedToValue(field->GetValue()));
    }
}

TEST(PadEditPanelTest, AValueOfAnotherLengthIsRefusedAndChangesNothing)
{
    PadWindow window;
    window.Build();
    window.EngineReports(3, {40, 2, 9, 1});
    const RCPtr<LPadEditPanel> pad = window.Pad(3);
    ASSERT_TRUE(pad);
    // Lengths 3, 5 and 0, and then an empty Variant, are each refused with E_FAIL. The shown texts
    // stay as reported, and nothing is sent.
    for (const Bytes& bytes : {Bytes{1, 2, 3}, Bytes{1, 2, 3, 4, 5}, Bytes{}}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(E_FAIL, pad->SetParamValueLocal(ParamDescriptor(3), Blob(bytes), true));
        EXPECT_EQ((Texts{"40", "2", "9", "Toggle"}), window.Shown(3));
    }
    EXPECT_EQ(E_FAIL, pad->SetParamValueLocal(ParamDescriptor(3), Variant(), true));
    EXPECT_EQ(0, window.ValuesReachingTheEngine());
}

TEST(PadEditPanelTest, TheBankHandsOutItsEightPadsNumberedFromTheFirstPadId)
{
    PadWindow window;
    window.Build();
    const RCPtr<LPadGroupPanel> bank = window.harness.Find<LPadGroupPanel>(u"padBank1");
    ASSERT_TRUE(bank);
    // The pad at bank index i must be the same object as window pad i + 1, with first param id i +
    // 1 and index i. The comparison goes through IPad* so both pointers refer to the same
    // interface. Indices 8 and -1 return null.
    for (int32_t index = 0; index < IPadBank::PadCount; ++index) {
        SCOPED_TRACE(index);
        const RCPtr<IPad> pad = bank->GetPad(index);
        EXPECT_EQ(static_cast<IPad*>(window.Pad(index + 1).Get()), pad.Get());
        ASSERT_TRUE(pad);
        EXPECT_EQ(1 + index, pad->GetFirstParamID());
        EXPECT_EQ(index, pad->GetIndex());
    }
    EXPECT_FALSE(bank->GetPad(IPadBank::PadCount));
    EXPECT_FALSE(bank->GetPad(-1));
}

// The message of the exception a build of the window throws, or "" when it builds.
template <class X> std::string BuildFailure(PadWindow& window)
{
    // Only X is caught. Any other exception type leaves this helper and fails the test as an
    // unexpected throw.
    try {
        (void)window.harness.Build(u"mainControl");
    } catch (const X& error) {
        return error.what();
    }
    return "";
}

TEST(PadEditPanelTest, ASkinWithoutAPadPartFailsTheBuildNamingThePart)
{
    // The second case builds without the real selector and removes its inner "numericUpDown". Its
    // failure is expected from LPadEditPanel::Initialize and names "noteNumericUpDown", whereas
    // ASkinWithoutASelectorPartFailsTheBuildNamingThePart, with the real selector, expects
    // LMidiNoteSelector::Initialize to name "numericUpDown".
    const struct {
        std::initializer_list<const char16_t*> path;
        bool realNoteSelector;
        const char* detail;
    } cases[] = {
        {{u"viewDevice", u"padBank1", u"pad1", u"ccTypeComboBox"}, true, "ccTypeComboBox"},
        {{u"viewDevice", u"padBank1", u"pad2", u"noteMidiNoteSelector", u"numericUpDown"}, false,
         "noteNumericUpDown"},
        {{u"viewDevice", u"padBank1", u"pad8", u"ccNumericUpDown"}, true, "ccNumericUpDown"},
        {{u"viewDevice", u"padBank1", u"pad1", u"programChangeNumericUpDown"}, true, "programChangeNumericUpDown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        PadWindow window(PadWindow::Options{c.realNoteSelector});
        window.RemoveFromSkin(c.path);
        EXPECT_THAT(BuildFailure<std::runtime_error>(window),
                    ::testing::MatchesRegex(std::string("Runtime Error : Null Pointer : Can not find child ") + c.detail +
                                            " : LPadEditPanel::Initialize : editor/ui/PadEditPanel\\.cpp : Line [0-9]+"));
    }
}

// A skin may leave a pad's note selector out: that pad has no note field ("?"), shows the rest of its
// value, and its edits hand the note back as it came rather than as 0.
TEST(PadEditPanelTest, APadWithoutItsNoteSelectorShowsTheRestAndKeepsItsNote)
{
    // With pad4's selector gone, its note shows "?". Each edit hands back the reported note byte
    // unchanged, including 127 and 200, together with the edited byte.
    const struct {
        const char* edit;
        Bytes reported;
        Texts shown;
        std::function<void(PadWindow&)> act;
        Bytes expected;
    } cases[] = {
        {"CC typed", {50, 6, 7, 1}, {"?", "6", "7", "Toggle"},
         [](PadWindow& w) { w.TypeInto(w.Field(4, u"ccNumericUpDown"), u"9"); }, {50, 6, 9, 1}},
        {"mode Momentary chosen", {127, 6, 7, 1}, {"?", "6", "7", "Toggle"},
         [](PadWindow& w) { w.Choose(w.ModeBox(4), 0); }, {127, 6, 7, 0}},
        {"program change typed over a note above 127", {200, 6, 7, 0}, {"?", "6", "7", "Momentary"},
         [](PadWindow& w) { w.TypeInto(w.Field(4, u"programChangeNumericUpDown"), u"42"); }, {200, 42, 7, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        PadWindow window;
        window.RemoveFromSkin({u"viewDevice", u"padBank1", u"pad4", u"noteMidiNoteSelector"});
        ASSERT_NO_THROW(window.Build());
        // Only pad4 lost its selector, so pad3 still has a note field.
        EXPECT_TRUE(window.Field(3, u"noteNumericUpDown")) << "the other pads keep theirs";

        window.EngineReports(4, c.reported);
        EXPECT_EQ(c.shown, window.Shown(4));
        c.act(window);
        EXPECT_EQ(c.expected, window.EngineValue(4));
        EXPECT_EQ(1, window.ValuesReachingTheEngine());
    }
}

// A whole pad missing from the bank fails in LPadGroupPanel::Initialize with a
// FailedResultException carrying a result code. A part missing inside a pad instead throws a
// runtime_error naming that part.
TEST(PadEditPanelTest, ABankWithoutAllEightPadsFailsItsInitialize)
{
    for (const char16_t* missing : {u"pad7", u"pad1", u"pad8"}) {
        SCOPED_TRACE(Utf8(LControl::String(missing)));
        PadWindow window;
        window.RemoveFromSkin({u"viewDevice", u"padBank1", missing});
        EXPECT_THAT(BuildFailure<FailedResultException>(window),
                    ::testing::MatchesRegex("Failed Result : VQRESULT = 80004005 : LPadGroupPanel::Initialize : "
                                            "editor/ui/PadGroupPanel\\.cpp : Line [0-9]+"));
    }
}

} // namespace
} // namespace VQ::test
