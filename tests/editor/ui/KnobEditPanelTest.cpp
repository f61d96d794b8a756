// The knob panels and their bank in the main window, with the program's own skin and texts and a real
// engine: the bank names its knobs from the label's text whatever that text holds, a value reported by
// the engine is shown without going back, a user's typing and arrow clicks send all three bytes of the
// one knob, and a skin without a required part stops the window naming that part.
#include "editor/ui/KnobEditPanel.h"
#include "editor/ui/KnobGroupPanel.h"

#include "tests/editor/ui/EditorWindowTestSupport.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/Label.h"
#include "vqframework/controls/NumericUpDown.h"
#include "vqframework/controls/TextBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace VQ::test {
namespace knobpanel {
namespace {

using Testing::UIHarness;

// The first knob's id; knob i (0 to 7) has FirstKnobId + i.
constexpr int32_t FirstKnobId = 9;

// Appends the single character u'0' plus number, so only 0 to 9 give a digit: Numbered(u"knob", 3)
// is u"knob3".
std::u16string Numbered(const char16_t* stem, int32_t number)
{
    return std::u16string(stem) + static_cast<char16_t>(u'0' + number);
}

// The label's text as a string table might give it, in place of the program's own "K%d".
std::u16string g_labelText;

// Overwrites the label after the real panel's Initialize. The bank, which names its knobs from the
// label's text, then sees g_labelText in place of the skin's own text.
class KnobWithLabelText : public LKnobEditPanel {
public:
    KnobWithLabelText(const RCPtr<LControl>& parent, const String& name) : LKnobEditPanel(parent, name) {}
    // The base result is returned unchanged, so a failing base Initialize still fails. If there is
    // no label, nothing is written.
    VQRESULT Initialize() override
    {
        const VQRESULT result = LKnobEditPanel::Initialize();
        if (const RCPtr<LControl>& label = FindChild(String(u"knobNameLabel")))
            (void)label->SetText(String(g_labelText.c_str()));
        return result;
    }
};

// Only the string constructor swaps in KnobWithLabelText. The text goes through the global because
// the factory makes the panel from parent and name alone. It is read during Build, so each window
// must be built before another window of this kind sets it again.
class KnobWindow : public EngineWindow {
public:
    KnobWindow() : EngineWindow(EditorClasses::KnobsAndChannel()) {}
    explicit KnobWindow(const std::u16string& labelText) : EngineWindow(EditorClasses::KnobsAndChannel(&LControl::Create<KnobWithLabelText>))
    {
        g_labelText = labelText;
    }

    // Knob number 1 to 8 of the bank.
    RCPtr<LKnobEditPanel> Knob(int32_t number) const
    {
        // The knobs are named knob1 to knob8, so number must be 1 to 8.
        return harness.Find<LKnobEditPanel>(Numbered(u"knob", number).c_str());
    }
    // Returns null if the knob is missing or if the named child is not an LNumericUpDown, since
    // the dynamic_cast then yields null.
    RCPtr<LNumericUpDown> Field(int32_t number, const char16_t* name) const
    {
        const RCPtr<LKnobEditPanel> knob = Knob(number);
        if (!knob)
            return nullptr;
        return RCPtr<LNumericUpDown>(dynamic_cast<LNumericUpDown*>(knob->FindChild(LControl::String(name)).Get()));
    }
    std::string LabelText(int32_t number) const
    {
        const RCPtr<LKnobEditPanel> knob = Knob(number);
        if (!knob || !knob->FindChild(LControl::String(u"knobNameLabel")))
            return "<none>";
        return Utf8(knob->FindChild(LControl::String(u"knobNameLabel"))->GetText());
    }
    // Maps the field's normalized value back into its own range, then truncates it to an integer
    // for comparison with byte values.
    static int32_t Shown(const RCPtr<LNumericUpDown>& field)
    {
        return static_cast<int32_t>(field->NormalizedToValue(field->GetValue()));
    }
};

TEST(KnobEditPanelTest, TheBankNumbersItsKnobsInOrderAndNamesThemK1ToK8)
{
    KnobWindow window;
    window.Build();
    for (int32_t number = 1; number <= 8; ++number) {
        SCOPED_TRACE(number);
        const RCPtr<LKnobEditPanel> knob = window.Knob(number);
        ASSERT_TRUE(knob);
        EXPECT_EQ("K" + std::to_string(number), window.LabelText(number));
        // Knob 3, for example, has id 9 + 3 - 1 = 11 and index 2.
        EXPECT_EQ(FirstKnobId + number - 1, knob->GetFirstParamID());
        EXPECT_EQ(number - 1, knob->GetIndex());
    }
}

TEST(KnobEditPanelTest, OnlyTheFirstPercentDOfTheLabelsTextBecomesTheKnobsNumber)
{
    // The text comes from a string table: no other '%' in it may be read as a conversion.
    const struct {
        const char16_t* text;
        const char* before;
        const char* after;
    } cases[] = {
        {u"%s%d%n", "%s", "%n"},
        {u"%n%d", "%n", ""},
        {u"%d%d", "", "%d"},
        {u"Knob %d of %s", "Knob ", " of %s"},
        {u"%x%p%d", "%x%p", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(LControl::String(c.text)));
        // A fresh window is needed for each case because the label text is only read while the
        // window is built.
        KnobWindow window(c.text);
        window.Build();
        for (int32_t number = 1; number <= 8; ++number)
            EXPECT_EQ(c.before + std::to_string(number) + c.after, window.LabelText(number));
    }
    // Without a "%d" the label keeps its text.
    KnobWindow window(u"KNOB %");
    window.Build();
    EXPECT_EQ("KNOB %", window.LabelText(5));
}

TEST(KnobEditPanelTest, AReportedValueIsShownInItsKnobOnlyAndNothingGoesBack)
{
    const struct {
        int32_t number;
        Bytes bytes;
        int32_t cc, low, high;
    } cases[] = {
        {1, {7, 0, 127}, 7, 0, 127},
        {3, {0, 127, 0}, 0, 127, 0},
        {8, {64, 100, 20}, 64, 100, 20},
        // Bytes above 127 read as negative numbers, which the fields show as 0.
        {2, {200, 128, 255}, 0, 0, 0},
    };
    KnobWindow window;
    window.Build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Every knob shows something else first, so that each field really changes.
        for (int32_t number = 1; number <= 8; ++number)
            window.EngineReports(FirstKnobId + number - 1, {33, 44, 55});
        window.EngineReports(FirstKnobId + c.number - 1, c.bytes);

        EXPECT_EQ(c.cc, KnobWindow::Shown(window.Field(c.number, u"ccNumericUpDown")));
        EXPECT_EQ(c.low, KnobWindow::Shown(window.Field(c.number, u"minNumericUpDown")));
        EXPECT_EQ(c.high, KnobWindow::Shown(window.Field(c.number, u"maxNumericUpDown")));
        EXPECT_EQ(std::to_string(c.high),
                  Utf8(window.Field(c.number, u"maxNumericUpDown")->GetTextBox()->GetText()));
        // This picks the next knob and wraps 8 round to 1: 3 gives 4, 8 gives 1.
        const int32_t other = c.number % 8 + 1;
        EXPECT_EQ(33, KnobWindow::Shown(window.Field(other, u"ccNumericUpDown")));
        // Queued notifications run before counting, so any echo sent while the fields were updated
        // would be counted here.
        window.harness.RunIdle();
        EXPECT_EQ(0, window.ValuesReachingTheEngine()) << "the partial values while showing are echoes";
        // The engine keeps the reported bytes as they are, for example {200, 128, 255}, even where
        // the fields show 0.
        EXPECT_EQ(c.bytes, window.EngineValue(FirstKnobId + c.number - 1));
    }
}

TEST(KnobEditPanelTest, TypingAndArrowClicksSendTheKnobsThreeBytesWithItsId)
{
    enum Action { Typed, Up, Down };
    const struct {
        const char16_t* field;
        Action action;
        const char16_t* text;
        Bytes sent;
        const char* fieldText;
    } cases[] = {
        // The low end may lie above the high end.
        {u"minNumericUpDown", Typed, u"100", {33, 100, 20}, "100"},
        {u"ccNumericUpDown", Typed, u"7", {7, 5, 20}, "7"},
        {u"maxNumericUpDown", Up, nullptr, {33, 5, 21}, "21"},
        {u"ccNumericUpDown", Down, nullptr, {32, 5, 20}, "32"},
        {u"minNumericUpDown", Down, nullptr, {33, 4, 20}, "4"},
        // Three characters at most; a number past the range comes back to its end.
        {u"maxNumericUpDown", Typed, u"1234", {33, 5, 123}, "123"},
        {u"ccNumericUpDown", Typed, u"999", {127, 5, 20}, "127"},
    };
    KnobWindow window;
    window.Build();
    constexpr int32_t Knob3 = FirstKnobId + 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(LControl::String(c.field)) + " " + std::to_string(int(c.action)));
        // Each case starts from {33, 5, 20}. The value that is sent then differs from it only in
        // the field that was edited.
        window.EngineReports(Knob3, {33, 5, 20});
        // EngineValues is indexed by id. Only knob 3's entry is expected to change; every other
        // knob must stay as it was.
        std::vector<Bytes> expected = window.EngineValues();
        expected[Knob3] = c.sent;
        const RCPtr<LNumericUpDown> field = window.Field(3, c.field);
        if (c.action == Typed)
            window.TypeInto(field, c.text);
        else
            window.ClickArrow(field, c.action == Up);
        EXPECT_EQ(expected, window.EngineValues());
        // One edit sends one three-byte value, not one value per field.
        EXPECT_EQ(1, window.ValuesReachingTheEngine());
        // The text box shows the clamped or truncated number, not what was typed.
        EXPECT_EQ(c.fieldText, Utf8(field->GetTextBox()->GetText()));
    }
}

TEST(KnobEditPanelTest, EveryShownNumberIsSentBackExactlyWhenAnotherFieldChanges)
{
    KnobWindow window;
    window.Build();
    const RCPtr<LNumericUpDown> high = window.Field(1, u"maxNumericUpDown");
    // This covers every byte 0 to 127. The up arrow moves the high end from 0 to 1, and cc and low
    // must come back equal to the number that was shown, proving each value survives the trip
    // through the fields.
    for (int32_t number = 0; number <= 127; ++number) {
        SCOPED_TRACE(number);
        const auto byte = static_cast<uint8_t>(number);
        window.EngineReports(FirstKnobId, {byte, byte, 0});
        window.ClickArrow(high, true);
        ASSERT_EQ((Bytes{byte, byte, 1}), window.EngineValue(FirstKnobId));
    }
}

TEST(KnobEditPanelTest, AValueOfAnotherLengthIsRefusedAndChangesNothing)
{
    KnobWindow window;
    window.Build();
    window.EngineReports(FirstKnobId + 4, {10, 20, 30});
    const RCPtr<LKnobEditPanel> knob = window.Knob(5);
    ASSERT_TRUE(knob);
    // No value, an empty blob, and blobs of two and four bytes are each refused.
    for (const Variant& value :
         {Variant(), Blob({}), Blob({1, 2}), Blob({1, 2, 3, 4})}) {
        // This calls the panel directly, without the main control, so only the panel's own length
        // check is tested.
        EXPECT_EQ(E_FAIL, knob->SetParamValueLocal(ParamDescriptor(FirstKnobId + 4), value, true));
        EXPECT_EQ(10, KnobWindow::Shown(window.Field(5, u"ccNumericUpDown")));
        EXPECT_EQ(20, KnobWindow::Shown(window.Field(5, u"minNumericUpDown")));
        EXPECT_EQ(30, KnobWindow::Shown(window.Field(5, u"maxNumericUpDown")));
    }
    // The refused values must leave nothing queued for the engine.
    window.harness.RunIdle();
    EXPECT_EQ(0, window.ValuesReachingTheEngine());
}

TEST(KnobEditPanelTest, AKnobWithoutOneOfItsFieldsStopsTheWindowNamingTheField)
{
    for (const char16_t* field : {u"ccNumericUpDown", u"minNumericUpDown", u"maxNumericUpDown"}) {
        const std::string name = Utf8(LControl::String(field));
        SCOPED_TRACE(name);
        KnobWindow window;
        // The path runs from the device view through the first knob bank to one field of knob3.
        window.RemoveFromSkin({u"viewDevice", u"knobBank1", u"knob3", field});
        try {
            window.Build();
            // ADD_FAILURE lets the loop go on to the other fields, where FAIL would end the test.
            ADD_FAILURE() << "built without " << name;
        } catch (const std::runtime_error& error) {
            // The line number is matched with [0-9]+, so the message does not depend on where the
            // check sits in the source.
            EXPECT_THAT(error.what(), ::testing::MatchesRegex("Runtime Error : Null Pointer : Can not find child " +
                                                              name +
                                                              " : LKnobEditPanel::Initialize : "
                                                              "editor/ui/KnobEditPanel\\.cpp : Line [0-9]+"));
        }
    }
}

TEST(KnobEditPanelTest, ABankOfSevenKnobsFailsItsInitialization)
{
    // Removing the first, the seventh or the last knob fails the same way, so the check does not
    // depend on which position is missing.
    for (const char16_t* knob : {u"knob1", u"knob7", u"knob8"}) {
        SCOPED_TRACE(Utf8(LControl::String(knob)));
        KnobWindow window;
        window.RemoveFromSkin({u"viewDevice", u"knobBank1", knob});
        try {
            window.Build();
            ADD_FAILURE() << "built with seven knobs";
        } catch (const FailedResultException& error) {
            // The failure is reported by LKnobGroupPanel::Initialize, not by one of the knob
            // panels.
            EXPECT_THAT(error.what(), ::testing::MatchesRegex("Failed Result : VQRESULT = 80004005 : "
                                                              "LKnobGroupPanel::Initialize : "
                                                              "editor/ui/KnobGroupPanel\\.cpp : Line [0-9]+"));
        }
    }
}

TEST(KnobEditPanelTest, AKnobWithoutItsNameLabelStillShowsAndSendsItsValue)
{
    KnobWindow window;
    // Only knob4's label is removed; its three fields stay.
    window.RemoveFromSkin({u"viewDevice", u"knobBank1", u"knob4", u"knobNameLabel"});
    window.Build();
    EXPECT_EQ("<none>", window.LabelText(4));
    // The missing label does not shift the names of the knobs after it.
    EXPECT_EQ("K5", window.LabelText(5));
    constexpr int32_t Knob4 = FirstKnobId + 3;
    window.EngineReports(Knob4, {1, 2, 3});
    EXPECT_EQ(1, KnobWindow::Shown(window.Field(4, u"ccNumericUpDown")));
    // The up arrow moves cc from 1 to 2. The knob sends {2, 2, 3}: the new cc together with the
    // low and high it shows.
    window.ClickArrow(window.Field(4, u"ccNumericUpDown"), true);
    EXPECT_EQ((Bytes{2, 2, 3}), window.EngineValue(Knob4));
}

} // namespace
} // namespace knobpanel
} // namespace VQ::test
