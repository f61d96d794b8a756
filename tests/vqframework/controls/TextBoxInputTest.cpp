// The text box's input on the headless harness: its key table, typed characters with the filter and
// pairs of UTF-16 units, mouse selection and the I-beam, focus and text input, the clipboard edits
// through their requests, hot keys and context menu, and the validation pass.
#include "tests/harness/StandInControls.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/clipboard/ClipboardBackEnds.h"
#include "vqframework/control/Clipboard.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/controlbase/MenuDescriptor.h"
#include "vqframework/controls/TextBox.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;

constexpr uintptr_t TbiIBeam = 0x1B3A;

// Turns box text into UTF-8 so that gtest can compare and print states as narrow strings. Text
// that is not ASCII shows up as its UTF-8 bytes, for example ä in the filter cases.
std::string TbiU8(const String& text)
{
    return text.ToUTF8().GetString();
}

// Supplies the Cut, Copy, Paste and Delete labels for the locale id that is also passed to
// ParseStringTables. The context-menu test reads these labels back from the menu items.
constexpr char TbiFrameworkStrings[] = R"(<Varquen_StringTable_Definitions><StringTable ID="Framework">
    <String ID="EDIT_CUT"><Locale LCID="0x0409">Cut</Locale></String>
    <String ID="EDIT_COPY"><Locale LCID="0x0409">Copy</Locale></String>
    <String ID="EDIT_PASTE"><Locale LCID="0x0409">Paste</Locale></String>
    <String ID="EDIT_DELETE"><Locale LCID="0x0409">Delete</Locale></String>
    </StringTable></Varquen_StringTable_Definitions>)";

// Each test gets a fresh fixture: a skin with two text boxes stacked 40 units apart and a harness
// control below them. That third control serves as a focus target that takes no text.
class TextBoxInputTest : public ::testing::Test {
protected:
    TextBoxInputTest()
    {
        Testing::RegisterStandInControls(harness);
        Testing::AddControlsSkin(harness,
                                 Testing::SubControl("box", "Framework.TextBox", 20, 20, 200, 20, Testing::ButtonLookList) +
                                     Testing::SubControl("box2", "Framework.TextBox", 20, 60, 200, 20,
                                                         Testing::ButtonLookList) +
                                     Testing::SubControl("other", "Harness.Control", 20, 100, 100, 30,
                                                         Testing::ButtonLookList));
        Testing::AddStandInControls(harness);
        // Subtracting one drops the raw literal's terminating null, so the parser receives only
        // the XML characters.
        harness.Factory().ParseStringTables({}, std::span<const char>(TbiFrameworkStrings, sizeof(TbiFrameworkStrings) - 1),
                                            0x0409);
        // The I-beam handle is mapped before Build, alongside the string table, so that everything
        // the boxes might look up is already in place when the skin is built.
        harness.App().cursors[u"UI_CURSOR_IBEAM"] = TbiIBeam;
        harness.Build(u"controls");
        box = harness.Find<LTextBox>(u"box");
        box2 = harness.Find<LTextBox>(u"box2");
        other = harness.Find(u"other");
        // Throwing from the constructor makes gtest fail the test before its body runs. Without
        // it, a skin that did not build would end in null dereferences instead of a clear message.
        if (!box || !box2 || !other)
            throw std::runtime_error("the text boxes' skin did not build");
    }
    // Sends a raw key word straight to box->OnKey, bypassing the harness's routing. The return is
    // the box's own answer: S_OK when it handled the key, S_FALSE when it leaves the key to the
    // routing.
    VQRESULT KeyWord(uint32_t code) { return box->OnKey(LKeyParam::Create(KeyCode(code), 1)); }
    // Sends a single UTF-16 unit to the box as a typed character. This is how the tests deliver
    // lone surrogate halves, which harness.Type cannot produce from a whole string.
    VQRESULT Character(char16_t c) { return box->OnKey(LKeyParam::Create(KeyCode::FromCharacter(c, 0), 1)); }

    // Text, caret and selection set as a test starts from them.
    void Start(const char16_t* text, int32_t caret, int32_t selectionStart = 0, int32_t selectionLength = 0,
               int32_t anchor = -1)
    {
        box->SetText(String(text));
        // The old selection is cleared before the caret moves, so that a case without a selection
        // never inherits one from the previous case.
        box->ClearSelection();
        // This is a fatal assertion inside a void helper, so on failure only Start returns and the
        // calling test goes on. The state checks that follow then report the mismatch.
        ASSERT_FALSE(Failed(box->SetCaret(caret, true)));
        if (selectionLength > 0)
            box->SetSelection(selectionStart, selectionLength, anchor < 0 ? caret : anchor);
    }

    std::string State() const
    {
        const int32_t length = box->GetSelectionLength();
        // Produces "text|caret|start+length" and reports the start as 0 when nothing is selected,
        // so a stale start never shows. For example, "hello world|6|1+5" is caret 6 with five
        // units selected from 1.
        return TbiU8(box->GetText()) + "|" + std::to_string(box->GetCaretPosition()) + "|" +
               std::to_string(length ? box->GetSelectionStart() : 0) + "+" + std::to_string(length);
    }

    // The window point over the left part of character index (or the text's end).
    PointT<int32_t> PointAt(int32_t index)
    {
        const RectT<float> cell = box->GetCharacterRect(index);
        const PointT<double> origin = box->GetPositionInWindow();
        // The character rect is relative to the box, so the box's window origin is added. The
        // extra 2 pixels put the point inside the character's left half, and y is the box's
        // vertical middle. Values are truncated to int.
        return {int32_t(origin.x + cell.x) + 2, int32_t(origin.y + box->GetRect().height / 2)};
    }

    // Another program takes the clipboard and leaves no text on it.
    static void ClearClipboard()
    {
        Platform::SetMemoryClipboardFromOtherProgram(std::nullopt);
        // After the memory clipboard is emptied, the update is announced as a change from another
        // program would be, so the app's clipboard object sees the empty state.
        Platform::OnClipboardUpdate();
    }

    std::string ClipboardText()
    {
        const RCPtr<LRefCountedObject> content = clipboard->GetText();
        const auto* text = dynamic_cast<const LClipboard::TextObject*>(content.Get());
        return text ? TbiU8(*text) : "<none>";
    }

    // Members are initialised in declaration order. So harness exists before editing, which is
    // built from it, and the clipboard reference binds to editing's member after editing is
    // constructed.
    UIHarness harness;
    Testing::EditingApplication editing{harness};
    const RCPtr<LClipboard>& clipboard = editing.clipboard;
    RCPtr<LTextBox> box;
    RCPtr<LTextBox> box2;
    RCPtr<LControl> other;
    Testing::NotificationLog log;
};

TEST_F(TextBoxInputTest, KeysActOnTheirExactKeyWords)
{
    // The box is focused once. Every case then resets the text, caret and selection through Start,
    // so the cases do not depend on each other.
    box->SetFocus(true);
    // Read against the case names, the top byte of each code changes with Ctrl, Shift, Alt and
    // Cmd, and it is zero for the release case. The letter, digit and space keys return S_OK but
    // change nothing, because the character itself arrives separately. Ctrl+Left from 8 and
    // Ctrl+Right from 1 both stop at 6, the start of "world". Ctrl+Delete from 5 removes " world",
    // and Ctrl+Delete with 0+2 selected removes "he".
    struct Case {
        const char* name;
        int32_t caret, selectionStart, selectionLength;
        uint32_t code;
        VQRESULT result;
        const char* state;
    } cases[] = {
        {"Left", 5, 0, 0, 0x20250000, S_OK, "hello world|4|0+0"},
        {"Left at 0", 0, 0, 0, 0x20250000, S_OK, "hello world|0|0+0"},
        {"Left over a selection", 4, 1, 3, 0x20250000, S_OK, "hello world|3|0+0"},
        {"Right", 5, 0, 0, 0x20270000, S_OK, "hello world|6|0+0"},
        {"Right at the end", 11, 0, 0, 0x20270000, S_OK, "hello world|11|0+0"},
        {"Ctrl+Left", 8, 0, 0, 0x21250000, S_OK, "hello world|6|0+0"},
        {"Ctrl+Right", 1, 0, 0, 0x21270000, S_OK, "hello world|6|0+0"},
        {"Ctrl+Shift+Left", 8, 0, 0, 0x23250000, S_OK, "hello world|6|6+2"},
        {"Ctrl+Shift+Right", 1, 0, 0, 0x23270000, S_OK, "hello world|6|1+5"},
        {"Home", 5, 2, 2, 0x20240000, S_OK, "hello world|0|0+0"},
        {"End", 5, 0, 0, 0x20230000, S_OK, "hello world|11|0+0"},
        {"Shift+Home", 5, 0, 0, 0x22240000, S_OK, "hello world|0|0+5"},
        {"Shift+End", 5, 0, 0, 0x22230000, S_OK, "hello world|11|5+6"},
        {"Backspace", 5, 0, 0, 0x20080000, S_OK, "hell world|4|0+0"},
        {"Backspace at 0", 0, 0, 0, 0x20080000, S_OK, "hello world|0|0+0"},
        {"Backspace over a selection", 11, 6, 5, 0x20080000, S_OK, "hello |6|0+0"},
        {"Shift+Delete is Backspace", 5, 0, 0, 0x222e0000, S_OK, "hell world|4|0+0"},
        {"Delete", 5, 0, 0, 0x202e0000, S_OK, "helloworld|5|0+0"},
        {"Delete at the end", 11, 0, 0, 0x202e0000, S_OK, "hello world|11|0+0"},
        {"Ctrl+Delete", 5, 0, 0, 0x212e0000, S_OK, "hello|5|0+0"},
        {"Ctrl+Delete over a selection", 1, 0, 2, 0x212e0000, S_OK, "llo world|0|0+0"},
        {"Up", 5, 0, 0, 0x20260000, S_FALSE, "hello world|5|0+0"},
        {"Shift+Up", 5, 0, 0, 0x22260000, S_FALSE, "hello world|5|0+0"},
        {"Ctrl+Up", 5, 0, 0, 0x21260000, S_FALSE, "hello world|5|0+0"},
        {"Ctrl+Shift+Up", 5, 0, 0, 0x23260000, S_FALSE, "hello world|5|0+0"},
        {"Down", 5, 0, 0, 0x20280000, S_FALSE, "hello world|5|0+0"},
        {"Shift+Down", 5, 0, 0, 0x22280000, S_FALSE, "hello world|5|0+0"},
        {"Ctrl+Down", 5, 0, 0, 0x21280000, S_FALSE, "hello world|5|0+0"},
        {"Ctrl+Shift+Down", 5, 0, 0, 0x23280000, S_FALSE, "hello world|5|0+0"},
        {"A is typing", 5, 0, 0, 0x20410000, S_OK, "hello world|5|0+0"},
        {"Space is typing", 5, 0, 0, 0x20200000, S_OK, "hello world|5|0+0"},
        {"9 is typing", 5, 0, 0, 0x20390000, S_OK, "hello world|5|0+0"},
        {"Ctrl+A is not bound", 5, 0, 0, 0x21410000, S_FALSE, "hello world|5|0+0"},
        {"Alt+A", 5, 0, 0, 0x24410000, S_FALSE, "hello world|5|0+0"},
        {"Cmd+5", 5, 0, 0, 0x28350000, S_FALSE, "hello world|5|0+0"},
        {"Alt+Left", 5, 0, 0, 0x24250000, S_FALSE, "hello world|5|0+0"},
        {"Shift+Alt+Home", 5, 0, 0, 0x26240000, S_FALSE, "hello world|5|0+0"},
        {"F1", 5, 0, 0, 0x20700000, S_FALSE, "hello world|5|0+0"},
        {"release of Delete", 5, 0, 0, 0x002e0000, S_OK, "hello world|5|0+0"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(c.name);
        Start(u"hello world", c.caret, c.selectionStart, c.selectionLength);
        EXPECT_EQ(c.result, KeyWord(c.code));
        EXPECT_EQ(c.state, State());
    }
}

// Each step keeps the anchor at 5. Three Shift+Lefts reach caret 2 (2+3), and Shift+Rights shrink
// the selection to empty at the anchor before growing it past to 5+1. Shift+Home from caret 6
// selects 0 up to the anchor, not up to the caret.
TEST_F(TextBoxInputTest, ShiftArrowsGrowAndShrinkTheSelectionFromTheAnchor)
{
    box->SetFocus(true);
    Start(u"abcdefg", 5);
    for (int i = 0; i < 3; ++i)
        KeyWord(0x22250000);
    EXPECT_EQ("abcdefg|2|2+3", State());
    KeyWord(0x22270000);
    EXPECT_EQ("abcdefg|3|3+2", State());
    KeyWord(0x22270000);
    KeyWord(0x22270000);
    EXPECT_EQ("abcdefg|5|0+0", State()) << "back at the anchor";
    KeyWord(0x22270000);
    EXPECT_EQ("abcdefg|6|5+1", State());
    // Shift+Home from there selects up to the anchor.
    KeyWord(0x22240000);
    EXPECT_EQ("abcdefg|0|0+5", State());
}

TEST_F(TextBoxInputTest, KeysTravelTheRoutingAndTypedCharactersAreFiltered)
{
    // Unlike the key table, this test goes through the harness: a click focuses the box and keys
    // travel the routing. Typing "ab c" leaves the caret at 4, and Left then Backspace removes the
    // space, giving "abc" with the caret at 2.
    harness.Click(harness.CenterOf(box));
    ASSERT_TRUE(box->HasFocus());
    box->SetText(String(u""));
    harness.Type(u"ab c");
    EXPECT_EQ("ab c|4|0+0", State());
    harness.Key(UIHarness::VirtualKeyLeft);
    harness.Key(UIHarness::VirtualKeyBack);
    EXPECT_EQ("abc|2|0+0", State());

    // With inclusive true only the listed characters pass, and with false the listed ones are
    // refused. A refused character still returns S_OK and leaves the text as it was. Tab, DEL,
    // U+0085, U+2028 and U+FFFF return S_FALSE. An empty list with inclusive true lets everything
    // through, as the ä and space cases show.
    struct Case {
        char16_t character;
        const char16_t* allowed;
        bool inclusive;
        VQRESULT result;
        const char* state;
    } cases[] = {
        {u'7', u"0123456789", true, S_OK, "127|3|0+0"},
        {u'x', u"0123456789", true, S_OK, "12|2|0+0"},
        {u'x', u"0123456789", false, S_OK, "12x|3|0+0"},
        {u'7', u"0123456789", false, S_OK, "12|2|0+0"},
        {u'\t', u"", true, S_FALSE, "12|2|0+0"},
        {u'\x7F', u"", true, S_FALSE, "12|2|0+0"},
        {u'\x85', u"", true, S_FALSE, "12|2|0+0"},
        {u'\u2028', u"", true, S_FALSE, "12|2|0+0"},
        {u'\uFFFF', u"", true, S_FALSE, "12|2|0+0"},
        {u'\u00E4', u"", true, S_OK, "12\xC3\xA4|3|0+0"},
        {u' ', u"", true, S_OK, "12 |3|0+0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.character));
        // The filter is set before Start, so each case also replaces the "abc" left by the typing
        // above with "12" and the caret at 2.
        box->SetAllowedCharacters(String(c.allowed), c.inclusive);
        Start(u"12", 2);
        EXPECT_EQ(c.result, Character(c.character));
        EXPECT_EQ(c.state, State());
    }
}

// A character beyond the first plane arrives as two units and is one character to every edit.
TEST_F(TextBoxInputTest, APairOfUnitsIsTypedMovedOverAndDeletedAsOneCharacter)
{
    box->SetFocus(true);
    box->SetText(String(u""));
    // The character beyond the first plane takes two units, so "a", the pair and "b" are four
    // units and the caret ends at 4. Two Lefts go from 4 to 3 and then straight to 1, which is the
    // step the message below checks.
    harness.Type(u"a\U0001F3B9b");
    ASSERT_EQ(u"a\U0001F3B9b", std::u16string(box->GetText().View()));
    EXPECT_EQ(4, box->GetCaretPosition());
    harness.Key(UIHarness::VirtualKeyLeft);
    harness.Key(UIHarness::VirtualKeyLeft);
    EXPECT_EQ(1, box->GetCaretPosition()) << "over the pair in one step";
    harness.Key(UIHarness::VirtualKeyRight, KeyCode::ModifierShift);
    EXPECT_EQ(1, box->GetSelectionStart());
    EXPECT_EQ(2, box->GetSelectionLength());
    harness.Key(UIHarness::VirtualKeyLeft, KeyCode::ModifierShift);
    EXPECT_EQ(0, box->GetSelectionLength());
    // With the caret at 1 and no selection, a forward Delete removes both units of the pair.
    harness.Key(UIHarness::VirtualKeyDelete);
    EXPECT_EQ(u"ab", std::u16string(box->GetText().View()));

    // Caret 3 sits just after the pair, so Backspace removes both of its units and lands at 1.
    Start(u"a\U0001F3B9b", 3);
    harness.Key(UIHarness::VirtualKeyBack);
    EXPECT_EQ(u"ab", std::u16string(box->GetText().View()));
    EXPECT_EQ(1, box->GetCaretPosition());

    // The limit counts units: the pair goes in only whole.
    box->SetMaxLength(3);
    harness.Type(u"\U0001F3B8");
    EXPECT_EQ(u"ab", std::u16string(box->GetText().View()));
    box->SetMaxLength(4);
    harness.Type(u"\U0001F3B8");
    EXPECT_EQ(u"a\U0001F3B8b", std::u16string(box->GetText().View()));
    EXPECT_EQ(3, box->GetCaretPosition());

    // A lone half is never inserted; a first half followed by a plain character gives way to it.
    box->SetMaxLength(0);
    Start(u"", 0);
    EXPECT_EQ(S_FALSE, Character(0xDC00));
    EXPECT_EQ(S_OK, Character(0xD83C));
    EXPECT_EQ(S_OK, Character(u'x'));
    EXPECT_EQ(u"x", std::u16string(box->GetText().View()));

    // Over a selection the pair replaces it.
    Start(u"123", 1, 1, 1);
    harness.Type(u"\U0001F3B9");
    EXPECT_EQ(u"1\U0001F3B93", std::u16string(box->GetText().View()));
    EXPECT_EQ(3, box->GetCaretPosition());
}

// A word is picked under the pointer, also on the left half of its first character.
TEST_F(TextBoxInputTest, ThePointerSetsTheCaretDragsASelectionAndPicksWords)
{
    box->SetText(String(u"12 34"));
    // The click focuses the box and puts the caret at 1. The shift-click at 4 then extends from
    // that anchor, giving 1+3.
    harness.Click(PointAt(1));
    ASSERT_TRUE(box->HasFocus());
    EXPECT_EQ("12 34|1|0+0", State());
    harness.Click(PointAt(4), UIHarness::Left, KeyCode::ModifierShift);
    EXPECT_EQ("12 34|4|1+3", State());

    // A drag pressed at 4 keeps its anchor there, so ending at 0 selects 0+4 with the caret at 0.
    harness.Press(PointAt(4));
    harness.Move(PointAt(2));
    harness.Move(PointAt(0));
    harness.Release(PointAt(0));
    EXPECT_EQ("12 34|0|0+4", State());

    // Index 3 is the left half of "3", the first character of the second word, and must still pick
    // "34" (3+2, caret 5). Indexes 0 and 1 pick "12" (0+2, caret 2). Each case first repeats a
    // real double click as click, double-click and release. Then a click at 0 clears the selection
    // before Ctrl+click picks the same word.
    struct Case {
        int32_t index;
        const char* state;
    } cases[] = {{4, "12 34|5|3+2"}, {1, "12 34|2|0+2"}, {3, "12 34|5|3+2"}, {0, "12 34|2|0+2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        harness.Click(PointAt(c.index));
        harness.DoubleClick(PointAt(c.index));
        harness.Release(PointAt(c.index));
        EXPECT_EQ(c.state, State());
        harness.Click(PointAt(0));
        harness.Click(PointAt(c.index), UIHarness::Left, KeyCode::ModifierCtrl);
        EXPECT_EQ(c.state, State()) << "Ctrl+click";
    }
}

// After a paste over a selection, or a new text that keeps the caret, the anchor is the caret.
TEST_F(TextBoxInputTest, ShiftEndAndHomeSelectFromTheCaretAfterAPasteOrAKeptCaret)
{
    box->SetFocus(true);
    // Caret 4 with 1+3 selects "ell". Pasting "XY" over it gives "hXYo" with the caret at 3, the
    // paste's end. Shift+End must then select 3+1 from there.
    Start(u"hello", 4, 1, 3);
    ASSERT_EQ(S_OK, clipboard->SetText(LClipboard::TextObject::Create(String(u"XY"))));
    ASSERT_EQ(S_OK, box->PerformEdit(LControl::EditPaste));
    ASSERT_EQ("hXYo|3|0+0", State());
    KeyWord(0x22230000);
    EXPECT_EQ("hXYo|4|3+1", State()) << "Shift+End after a paste";

    Start(u"200", 1);
    // The second argument false keeps caret 1 across the new text. Shift+End then selects 1+2, and
    // in the next case Shift+Home from 2 selects 0+2.
    box->SetText(String(u"127"), false);
    ASSERT_EQ("127|1|0+0", State());
    KeyWord(0x22230000);
    EXPECT_EQ("127|3|1+2", State()) << "Shift+End after a new text that kept the caret";
    Start(u"200", 2);
    box->SetText(String(u"127"), false);
    KeyWord(0x22240000);
    EXPECT_EQ("127|0|0+2", State()) << "Shift+Home after a new text that kept the caret";
}

// A new text that keeps the caret moves it behind a pair it would split, and a copy or cut of a
// selection that ends inside a pair takes the whole pair.
TEST_F(TextBoxInputTest, AKeptCaretAndTheClipboardNeverSplitAPair)
{
    box->SetFocus(true);
    Start(u"ab", 1);
    // The new text is one pair of two units, so a kept caret at 1 would sit between its halves. It
    // moves to 2, and Shift+Left then selects both units.
    box->SetText(String(u"\U0001F3B9"), false);
    EXPECT_EQ(2, box->GetCaretPosition());
    KeyWord(0x22250000);
    EXPECT_EQ(2, box->GetSelectionLength());
    ASSERT_EQ(S_OK, box->PerformEdit(LControl::EditCopy));
    // The clipboard receives the UTF-8 form of the whole character.
    EXPECT_EQ("\xF0\x9F\x8E\xB9", ClipboardText());

    for (const int32_t code : {LControl::EditCopy, LControl::EditCut}) {
        SCOPED_TRACE(code);
        // The selection 0+2 with anchor 0 covers "a" and only the first half of the pair. Copy and
        // cut must still take the whole pair, and cut leaves only "b".
        Start(u"a\U0001F3B9b", 0, 0, 2, 0);
        ASSERT_EQ(S_OK, box->PerformEdit(code));
        EXPECT_EQ("a\xF0\x9F\x8E\xB9", ClipboardText());
        // The literal is split in two because a \x escape consumes every following hex digit, and
        // "b" is a hex digit.
        EXPECT_EQ(code == LControl::EditCut ? "b" : "a\xF0\x9F\x8E\xB9" "b", TbiU8(box->GetText()));
    }
}

// The left button held down from the box shows look 1 (3 + 1 focused) wherever the pointer goes,
// also once another control took the focus, until the button is released.
TEST_F(TextBoxInputTest, ADragShowsTheHoverLookAlsoOutsideAndWithoutTheFocus)
{
    box->SetText(String(u"hello"));
    // Pressing over index 1 focuses the box, and the move carries the still-held button over the
    // other control.
    harness.Press(PointAt(1));
    harness.Move(harness.CenterOf(other));
    ASSERT_TRUE(box->HasFocus());
    EXPECT_EQ(4, box->GetVisibleLookIndex());
    // The focus moves by code in the middle of the drag. The box loses only the focused part of
    // its look and keeps look 1 until the release.
    ASSERT_FALSE(Failed(box2->SetFocus(true)));
    ASSERT_FALSE(box->HasFocus());
    EXPECT_EQ(1, box->GetVisibleLookIndex());
    harness.Release(harness.CenterOf(other));
    EXPECT_EQ(0, box->GetVisibleLookIndex());
}

TEST_F(TextBoxInputTest, ThePointerOverTheBoxShowsTheIBeam)
{
    // The cursor is checked on entering and on leaving the box. Leaving the box must replace the
    // I-beam again.
    harness.Move(harness.CenterOf(other));
    EXPECT_NE(TbiIBeam, harness.Window().cursor);
    harness.Move(harness.CenterOf(box));
    EXPECT_EQ(TbiIBeam, harness.Window().cursor);
    harness.Move(harness.CenterOf(other));
    EXPECT_NE(TbiIBeam, harness.Window().cursor);
}

TEST_F(TextBoxInputTest, FocusTurnsTextInputAndTheBlinkOnAndOff)
{
    // Records each text-input switch as "on " or "off " and clears the window's record, so each
    // check sees only the calls since the previous one.
    auto inputs = [this] {
        std::string text;
        for (const auto& call : harness.Window().textInputCalls)
            text += call.active ? "on " : "off ";
        harness.Window().textInputCalls.clear();
        return text;
    };
    box->SetText(String(u"hello world"));
    harness.Click(harness.CenterOf(other));
    // This discards whatever calls the first click produced. The second click on the same control
    // then shows that a control which takes no text switches nothing.
    inputs();
    harness.Click(harness.CenterOf(other));
    EXPECT_EQ("", inputs()) << "a control that takes no text";
    harness.Click(harness.CenterOf(box));
    EXPECT_EQ("on ", inputs());
    // One idle request while the box is focused, which the test name ties to the caret blink.
    EXPECT_EQ(1, box->GetIdleRequests());
    box->SelectRange(1, 3);
    // A selection and a scroll offset are set so the next focus change can show that the selection
    // survives while the scroll and the highlight are reset.
    box->SetScrollOffset({15, 0});
    EXPECT_EQ(4, box->GetVisibleLookIndex()) << "focused, pointer over";
    // Look 11 is the selection highlight; its clip region having entries means the highlight is
    // drawn.
    EXPECT_NE(0u, box->GetLook(11)->GetClipRegion().GetCount()) << "the selection's highlight";

    harness.Click(harness.CenterOf(box2));
    // The old box switches text input off before the new one switches it on.
    EXPECT_EQ("off on ", inputs()) << "from one box to the next";
    EXPECT_EQ(0, box->GetIdleRequests());
    EXPECT_EQ(3, box->GetSelectionLength()) << "the selection stays, only its highlight goes";
    EXPECT_EQ(0.0, box->GetScrollOffset().x);
    EXPECT_EQ(0, box->GetVisibleLookIndex());
    EXPECT_EQ(0u, box->GetLook(11)->GetClipRegion().GetCount());
    EXPECT_EQ(1, box2->GetIdleRequests());

    harness.Click(harness.CenterOf(other));
    // Going from box2 to a control that takes no text gives only "off".
    EXPECT_EQ("off ", inputs());
    EXPECT_EQ(0, box2->GetIdleRequests());
}

// Who arrives by Tab or Shift+Tab means to replace the value: the whole text is selected with the
// caret at its end, so that typing replaces it. A click places the caret where it lands, and a focus
// given by code leaves the caret and the selection as they are.
TEST_F(TextBoxInputTest, ArrivingByTabSelectsTheWholeTextAndAClickPlacesTheCaret)
{
    box->SetText(String(u"hello"));
    box2->SetText(String(u"42"));
    harness.Click(harness.CenterOf(other));
    ASSERT_TRUE(other->HasFocus());
    const struct {
        const char* step;
        uint32_t modifiers;
        RCPtr<LTextBox> arrives;
        const char* state;
    } steps[] = {
        {"Tab from the other control", 0, box, "hello|5|0+5"},
        {"Tab on", 0, box2, "42|2|0+2"},
        {"Shift+Tab back", KeyCode::ModifierShift, box, "hello|5|0+5"},
    };
    // Formats any box the way State formats box, so the steps can check whichever box the Tab
    // reaches.
    auto state = [](const RCPtr<LTextBox>& which) {
        const int32_t length = which->GetSelectionLength();
        return TbiU8(which->GetText()) + "|" + std::to_string(which->GetCaretPosition()) + "|" +
               std::to_string(length ? which->GetSelectionStart() : 0) + "+" + std::to_string(length);
    };
    // Each Tab selects the whole text with the caret at its end and the anchor at 0. For example,
    // "hello" gives 0+5 with the caret at 5.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        harness.Key(UIHarness::VirtualKeyTab, step.modifiers);
        ASSERT_TRUE(step.arrives->HasFocus());
        EXPECT_EQ(step.state, state(step.arrives));
        EXPECT_EQ(0, step.arrives->GetSelectionAnchor()) << "Shift+Left shrinks the selection from the end";
    }
    // The box is focused with everything selected after Shift+Tab, so "7" replaces the whole of
    // "hello".
    harness.Type(u"7");
    EXPECT_EQ("7|1|0+0", State()) << "the typed character replaces the text";

    box->SetText(String(u"hello"));
    harness.Click(harness.CenterOf(other));
    harness.Click(PointAt(2));
    EXPECT_EQ("hello|2|0+0", State()) << "a click selects nothing";
    harness.Click(harness.CenterOf(other));
    // The caret and selection of box2 are set while it is unfocused. The focus given by code right
    // after must leave them as they are.
    box2->ClearSelection();
    box2->SetCaret(1, true);
    ASSERT_FALSE(Failed(box2->SetFocus(true)));
    EXPECT_EQ("42|1|0+0", state(box2)) << "a focus given by code";
}

TEST_F(TextBoxInputTest, ValidationReplacesTheTextAndAVetoKeepsTheFocusAndTakesEnter)
{
    // Every Listen adds a client that writes "box:NAME" into the shared log. VALIDATING therefore
    // appears three times, VALIDATED twice and TEXT_CHANGE once per pass.
    log.Listen(box, {u"NID_TEXTBOX_VALIDATING", u"NID_TEXTBOX_VALIDATED", u"NID_TEXTBOX_TEXT_CHANGE"});
    const RCPtr<test::RecordingClient> owner = log.Listen(box, {u"NID_TEXTBOX_VALIDATING"});
    std::vector<const LRefCountedObject*> payloads;
    const RCPtr<test::RecordingClient> payloadLog = log.Listen(box, {u"NID_TEXTBOX_VALIDATING", u"NID_TEXTBOX_VALIDATED"});
    // Records the payload pointer of each VALIDATING and VALIDATED notice, to check that both
    // notices of a pass carry the same object.
    payloadLog->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                             const RCPtr<LNotification>& n) { payloads.push_back(n->GetPayload().Get()); };
    bool veto = false;
    // The owner either vetoes by clearing valid or rewrites a proposed "200" to "127". The ASSERT
    // inside the lambda returns only from the lambda.
    owner->action = [&](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) {
        auto* params = dynamic_cast<LTextValidationParams*>(n->GetPayload().Get());
        ASSERT_TRUE(params);
        if (veto)
            params->valid = false;
        else if (params->proposedText == String(u"200"))
            params->proposedText = String(u"127");
    };

    harness.Click(harness.CenterOf(box));
    box->SetText(String(u""));
    harness.Type(u"200");
    // Clears what the typing produced, so the checks see only the validation pass.
    log.Take();
    payloads.clear();
    const RCPtr<LTextValidationParams> pass = box->Validate();
    EXPECT_TRUE(pass->valid);
    EXPECT_EQ("127", TbiU8(box->GetText()));
    EXPECT_EQ("200", TbiU8(pass->oldText));
    // Both texts are 3 units long, so the kept caret stays at 3.
    EXPECT_EQ(3, box->GetCaretPosition()) << "the replacement keeps the caret";
    // The order shows that all VALIDATING listeners run first. The replacement text is then set,
    // firing TEXT_CHANGE, and VALIDATED follows.
    EXPECT_EQ((std::vector<std::string>{"box:NID_TEXTBOX_VALIDATING", "box:NID_TEXTBOX_VALIDATING",
                                        "box:NID_TEXTBOX_VALIDATING", "box:NID_TEXTBOX_TEXT_CHANGE",
                                        "box:NID_TEXTBOX_VALIDATED", "box:NID_TEXTBOX_VALIDATED"}),
              log.Take());
    ASSERT_EQ(2u, payloads.size());
    EXPECT_EQ(payloads[0], payloads[1]) << "one payload for the pass";

    // Enter: valid goes on through the routing, invalid is taken by the box.
    EXPECT_EQ(S_FALSE, KeyWord(0x200d0000));
    veto = true;
    EXPECT_EQ(S_OK, KeyWord(0x200d0000));
    log.Take();
    harness.Key(UIHarness::VirtualKeyReturn);
    EXPECT_EQ((std::vector<std::string>{"box:NID_TEXTBOX_VALIDATING", "box:NID_TEXTBOX_VALIDATING",
                                        "box:NID_TEXTBOX_VALIDATING"}),
              log.Take())
        << "no VALIDATED after a veto";

    // Under the veto the click on other does not move the focus. Once the veto is lifted, the same
    // click does.
    harness.Click(harness.CenterOf(other));
    EXPECT_TRUE(box->HasFocus()) << "the focus cannot leave an invalid box";
    EXPECT_FALSE(other->HasFocus());
    veto = false;
    harness.Click(harness.CenterOf(other));
    EXPECT_TRUE(other->HasFocus());
}

TEST_F(TextBoxInputTest, EditsGoThroughTheClipboard)
{
    box->SetFocus(true);
    // Each case starts from "123" with the caret at 2, selecting "2" when the length is 1, under a
    // digits-only filter and the given limit. Copy and delete without a selection fail with E_FAIL
    // and leave the clipboard as it was, and delete never writes the clipboard. A paste over the
    // selection with limit 3 needs 3 - 1 + 2 = 4 units and fails, while limit 4 fits. At the caret
    // with no selection, 3 + 2 = 5 units exceed 4. The "x-5" paste ignores the filter.
    struct Case {
        const char* name;
        int32_t code;
        int32_t selectionLength;
        int32_t maxLength;
        const char* clip;
        bool can;
        VQRESULT result;
        const char* state;
        const char* clipAfter;
    } cases[] = {
        {"copy", LControl::EditCopy, 1, 0, "x", true, S_OK, "123|2|1+1", "2"},
        {"copy without selection", LControl::EditCopy, 0, 0, "x", false, E_FAIL, "123|2|0+0", "x"},
        {"cut", LControl::EditCut, 1, 0, "x", true, S_OK, "13|1|0+0", "2"},
        {"cut without selection", LControl::EditCut, 0, 0, "x", false, E_FAIL, "123|2|0+0", "x"},
        {"delete", LControl::EditDelete, 1, 0, "x", true, S_OK, "13|1|0+0", "x"},
        {"delete without selection", LControl::EditDelete, 0, 0, "x", false, E_FAIL, "123|2|0+0", "x"},
        {"paste at the caret", LControl::EditPaste, 0, 0, "45", true, S_OK, "12453|4|0+0", "45"},
        {"paste over the selection", LControl::EditPaste, 1, 0, "45", true, S_OK, "1453|3|0+0", "45"},
        {"paste over the limit", LControl::EditPaste, 1, 3, "45", false, E_FAIL, "123|2|1+1", "45"},
        {"paste within the limit", LControl::EditPaste, 1, 4, "45", true, S_OK, "1453|3|0+0", "45"},
        {"paste at the caret over the limit", LControl::EditPaste, 0, 4, "45", false, E_FAIL, "123|2|0+0", "45"},
        {"paste unfiltered", LControl::EditPaste, 0, 0, "x-5", true, S_OK, "12x-53|5|0+0", "x-5"},
        {"paste without text", LControl::EditPaste, 0, 0, nullptr, false, E_FAIL, "123|2|0+0", "<none>"},
        {"an unknown code", 4, 1, 0, nullptr, false, E_FAIL, "123|2|1+1", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->SetAllowedCharacters(String(u"0123456789"), true);
        box->SetMaxLength(c.maxLength);
        Start(u"123", 2, 1, c.selectionLength);
        // A case with no clip text empties the clipboard, so a previous case's text cannot reach
        // its paste.
        if (c.clip) {
            ASSERT_EQ(S_OK, clipboard->SetText(LClipboard::TextObject::Create(String(c.clip))));
        } else {
            ClearClipboard();
        }
        // CanPerformEdit is checked for the named edit codes; the unknown code 4 is only sent to
        // PerformEdit.
        if (c.code <= LControl::EditPaste) {
            EXPECT_EQ(c.can, box->CanPerformEdit(c.code));
        }
        EXPECT_EQ(c.result, box->PerformEdit(c.code));
        EXPECT_EQ(c.state, State());
        EXPECT_EQ(c.clipAfter, ClipboardText());
    }
}

// The box holds one line: a paste takes the clipboard's text up to its first line break, without the
// halves of pairs that lost their partner, and still unfiltered. What is left decides whether the
// paste can be done.
TEST_F(TextBoxInputTest, APasteTakesTheFirstLineWithoutLoneHalvesOfPairs)
{
    box->SetFocus(true);
    // Each case pastes at caret 1 of "123" under a digits-only filter. A lone half is dropped, and
    // the line ends at either a line feed or a carriage return. A leading break leaves nothing, so
    // the paste cannot be done and fails with E_FAIL. A complete pair is kept, and with limit 4
    // the first line "4" fits because 3 + 1 = 4.
    const struct {
        const char* name;
        std::u16string clip;
        int32_t maxLength;
        bool can;
        VQRESULT result;
        std::u16string text;
    } cases[] = {
        {"a lone half and a line feed", {u'x', 0xD83D, u'\n', u'y'}, 0, true, S_OK, u"1x23"},
        {"a carriage return", u"ab\rcd", 0, true, S_OK, u"1ab23"},
        {"a line break first", u"\r\nab", 0, false, E_FAIL, u"123"},
        {"a lone second half", {u'a', 0xDC00, u'b'}, 0, true, S_OK, u"1ab23"},
        {"a lone first half at the end", {u'a', 0xD83D}, 0, true, S_OK, u"1a23"},
        {"a pair", {u'a', 0xD83D, 0xDE00}, 0, true, S_OK, {u'1', u'a', 0xD83D, 0xDE00, u'2', u'3'}},
        {"the first line within the limit", u"4\n5678", 4, true, S_OK, u"1423"},
        {"letters into a box for digits", u"x-5\n6", 0, true, S_OK, u"1x-523"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box->SetAllowedCharacters(String(u"0123456789"), true);
        box->SetMaxLength(c.maxLength);
        Start(u"123", 1);
        ASSERT_EQ(S_OK, clipboard->SetText(LClipboard::TextObject::Create(String(c.clip.c_str()))));
        EXPECT_EQ(c.can, box->CanPerformEdit(LControl::EditPaste));
        EXPECT_EQ(c.result, box->PerformEdit(LControl::EditPaste));
        // The Strings are compared directly so that the exact surrogate units are checked, and
        // UTF-8 is used only for the failure message.
        EXPECT_TRUE(box->GetText() == String(c.text.c_str())) << TbiU8(box->GetText());
    }
    // Over a selection as at the caret.
    box->SetMaxLength(0);
    // The selection 1+1 covers "2". "9" replaces it and the caret moves to 2.
    Start(u"123", 2, 1, 1);
    ASSERT_EQ(S_OK, clipboard->SetText(LClipboard::TextObject::Create(String(u"9\n8"))));
    EXPECT_EQ(S_OK, box->PerformEdit(LControl::EditPaste));
    EXPECT_EQ("193|2|0+0", State());
}

// The clipboard refuses the write: a cut keeps its text, since it reached no clipboard.
TEST_F(TextBoxInputTest, ACutTheClipboardRefusesKeepsTheText)
{
    box->SetFocus(true);
    Start(u"123", 2, 1, 1);
    // The clipboard is made to refuse writes, so the cut fails with E_FAIL and the text and
    // selection stay as they were.
    Platform::SetMemoryClipboardRefusing(true);
    EXPECT_EQ(E_FAIL, box->PerformEdit(LControl::EditCut));
    EXPECT_EQ("123|2|1+1", State());
}

TEST_F(TextBoxInputTest, HotKeysReachTheFocusedBox)
{
    // The click focuses the box. Start then selects "ell" (1+3) with the caret at 0, and each hot
    // key's check follows RunIdle.
    harness.Click(harness.CenterOf(box));
    Start(u"hello", 0, 1, 3);
    harness.Key('C', KeyCode::ModifierCtrl);
    harness.RunIdle();
    EXPECT_EQ("ell", ClipboardText());
    harness.Key('X', KeyCode::ModifierCtrl);
    harness.RunIdle();
    EXPECT_EQ("ho|1|0+0", State());
    // After the cut the caret is at 1. Right moves it to 2, where the paste inserts "ell", giving
    // caret 5.
    harness.Key(UIHarness::VirtualKeyRight);
    harness.Key('V', KeyCode::ModifierCtrl);
    harness.RunIdle();
    EXPECT_EQ("hoell|5|0+0", State());
    // Selecting 0+1 covers "h", which the Delete key removes.
    box->SelectRange(0, 1);
    harness.Key(UIHarness::VirtualKeyDelete);
    harness.RunIdle();
    EXPECT_EQ("ell|0|0+0", State());
    harness.Key('A', KeyCode::ModifierCtrl);
    EXPECT_EQ(0, box->GetSelectionLength()) << "Ctrl+A selects nothing";
}

TEST_F(TextBoxInputTest, TheContextMenuOffersTheFourEditsEnabledAsTheyCanBeDone)
{
    // The descriptor itself lists all four entries as enabled. Their real state for the current
    // selection and clipboard comes from GetMenuItemState below.
    const RCPtr<LMenuDescriptor>& menu = box->GetContextMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(4u, menu->GetItemCount());
    const char* labels[] = {"Cut", "Copy", "Paste", "Delete"};
    const char16_t* commands[] = {u"NID_EDIT_CUT_REQ", u"NID_EDIT_COPY_REQ", u"NID_EDIT_PASTE_REQ", u"NID_EDIT_DELETE_REQ"};
    for (uint32_t i = 0; i < 4; ++i) {
        LMenuItemInfo info;
        ASSERT_EQ(S_OK, menu->GetItemInfo(i, info));
        EXPECT_EQ(labels[i], TbiU8(info.label));
        EXPECT_TRUE(info.enabled);
        EXPECT_TRUE(menu->GetItem(i)->GetCommandId() == String(commands[i]));
    }

    harness.Click(harness.CenterOf(box));
    Start(u"123", 2, 1, 1);
    ClearClipboard();
    // With "2" selected and no text on the clipboard, Cut, Copy and Delete are enabled and Paste
    // is not.
    const bool expected[] = {true, true, false, true};
    for (uint32_t i = 0; i < 4; ++i) {
        LMenuItemInfo info;
        EXPECT_EQ(S_OK, box->GetMenuItemState(menu, int32_t(i), String(commands[i]), info));
        EXPECT_EQ(expected[i], info.enabled) << i;
    }
    // The preset true must survive, which shows that an unknown command returns S_FALSE without
    // touching the item info.
    LMenuItemInfo info;
    info.enabled = true;
    EXPECT_EQ(S_FALSE, box->GetMenuItemState(menu, 0, String(u"NID_OTHER"), info));
    EXPECT_TRUE(info.enabled);

    // A right click opens it; a chosen entry takes its hot key's road to the box.
    harness.Click(harness.CenterOf(box), UIHarness::Right);
    const RCPtr<Testing::StandInPopupMenu> popup = harness.Find<Testing::StandInPopupMenu>(u"contextMenu");
    ASSERT_TRUE(popup);
    EXPECT_EQ(1, popup->shows);
    ASSERT_EQ(4u, popup->GetMenu()->GetItemCount());
    // The selection is set again right before choosing, so that the cut acts on "2" whatever the
    // right click did to the selection.
    box->SelectRange(1, 1);
    ASSERT_EQ(S_OK, popup->Choose(String(u"NID_EDIT_CUT_REQ")));
    harness.RunIdle();
    EXPECT_EQ("13", TbiU8(box->GetText()));
    EXPECT_EQ("2", ClipboardText());
}

} // namespace
} // namespace VQ
