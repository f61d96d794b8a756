/*
 * Tests the text box control against skins built in memory, with one fresh harness per test. The
 * skin gives every look a text area 5 pixels in from the sides and 3 from the top and bottom. Each
 * test changes a box only through its public methods, then reads back its text, caret, selection,
 * geometry, look indices and clip regions. The caret is observed through a recorder that keeps the
 * lines one overlay pass draws, so an empty result means the caret is hidden. The widths in the
 * comments assume the harness renderer's metrics of 10 pixels per character; one test changes
 * these and then restores them.
 */
#include "vqframework/controls/TextBox.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/graphics/RGBAColor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace TextBoxTestDetail {
namespace {

using Testing::SubControl;
using Testing::UIHarness;
using String = LControl::String;

// Backgrounds the caret is drawn over, with whether the caret must be white there (mean of red,
// green and blue at most 128). Each gets a look list of 14 looks of that colour.
const struct {
    // Both skin names ("TextBoxTest." plus this) and control names ("bg" plus this) are formed
    // from it.
    const char* name;
    // Worked means of red, green and blue: orange is (255 + 128 + 0) / 3 = 127.7, so white;
    // green384 is 384 / 3 = 128, still white; green385 is 128.3, so black; grey128 and grey129 lie
    // on either side of the same line.
    uint32_t argb;
    bool white;
} CaretBackgrounds[] = {
    {"dark", 0xFF333333, true},   {"light", 0xFFEEEEEE, false}, {"grey128", 0xFF808080, true},
    {"grey129", 0xFF818181, false}, {"orange", 0xFFFF8000, true}, {"green384", 0xFF00FF81, true},
    {"green385", 0xFF00FF82, false},
};

// Every look's text area lies 5 pixels inside the box horizontally and 3 vertically, so geometry
// that forgets the text area's corner shows.
std::string TextBoxLooks()
{
    // Four XML fragments grow together, one entry per background, and are spliced into their
    // sections at the end.
    std::string colorizers, parts, looks, lists;
    for (const auto& background : CaretBackgrounds) {
        const std::string name = std::string("TextBoxTest.") + background.name;
        char color[16];
        // "0x%08X" always gives ten characters here (for example 0xFF333333), so the 16-byte
        // buffer holds them with the terminator.
        std::snprintf(color, sizeof color, "0x%08X", background.argb);
        // The colorizer, part, look and look list all share one name, so each list can only pick
        // up looks of its own colour.
        colorizers += R"(<Colorizer Name=")" + name + R"(" ColorType="SolidFill" Color=")" + color + R"(" />)";
        parts += R"(<Part Name=")" + name + R"(" Width="8" Height="8" ResizeType="Tile" ColorizerName=")" + name +
                 R"(" ColorizerAlphaMod="1" />)";
        // The client part has zero offsets and so fills the whole box. For a 200 x 24 box the text
        // area runs from x 5 to 195 and from y 3 to 21.
        looks += R"(<Look Name=")" + name + R"("><ClientPart Name=")" + name +
                 R"(" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0" />
                 <TextProperties TextLeftRel="0" TextLeftAbs="5" TextRightRel="1" TextRightAbs="-5" TextHAlign="0"
                   TextTopRel="0" TextTopAbs="3" TextBottomRel="1" TextBottomAbs="-3" TextVAlign="0"
                   TextForegroundPart="Harness.Back" /></Look>)";
        // All 14 entries name the same look, so every index the box picks paints the same
        // background. The tests tell looks apart by their index and clip region, not by how they
        // look.
        lists += R"(<LookList Name=")" + name + R"(" NumLooks="14">)";
        for (int index = 0; index < 14; ++index)
            lists += R"(<Look Name=")" + name + R"(" Index=")" + std::to_string(index) + R"(" />)";
        lists += "</LookList>";
    }
    // The section order is colorizers, parts, looks, lists, so every name a section uses is
    // already defined by an earlier section.
    return R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><Colorizers>)" + colorizers +
           "</Colorizers><Parts>" + parts + "</Parts><Looks>" + looks + "</Looks><LookLists>" + lists +
           "</LookLists></Varquen_Skin_Definitions>";
}

// The table's ID joins the panel and the control name, so only the "labelled" box finds its LABEL
// entry; the tests expect that entry to become its placeholder.
constexpr char TextBoxStrings[] = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />
    <StringTable ID="Harness.Panel|labelled">
      <String ID="LABEL"><Locale LCID="0x0009">Name</Locale></String>
    </StringTable></Varquen_StringTable_Definitions>)";

// A harness holding "box" and "labelled" (200 x 24, placeholder "Name"), "narrow" (60 x 24) and
// one box per caret background ("bg" + its name).
struct TextBoxBench {
    // The skin is parsed and the default font set before Build, because the controls name these
    // looks and measure with that font when they are built.
    TextBoxBench()
    {
        const std::string skin = TextBoxLooks();
        // EXPECT rather than ASSERT, since a googletest fatal assertion cannot be used in a
        // constructor; a parse failure still prints the parser's error text.
        EXPECT_EQ(S_OK, harness.Factory().ParseXML(skin.data(), int32_t(skin.size())))
            << harness.Factory().GetParseErrorText().ToUTF8().GetString();
        // The harness has no default font, and the caret's height is the font's line height.
        harness.App().defaultFont = LFont::GetFont(String(u"Arial"), 9.0f, 0);
        // sizeof minus 1 drops the terminating null of the character array from the parsed span.
        harness.Factory().ParseStringTables(std::span<const char>(TextBoxStrings, sizeof TextBoxStrings - 1), {},
                                            0x0409);
        // The three boxes are stacked 30 pixels apart at x 10. "other" is a plain control that
        // exists only to take the focus away.
        std::string children = SubControl("box", "Framework.TextBox", 10, 10, 200, 24, "TextBoxTest.dark") +
                               SubControl("labelled", "Framework.TextBox", 10, 40, 200, 24, "TextBoxTest.dark") +
                               SubControl("narrow", "Framework.TextBox", 10, 70, 60, 24, "TextBoxTest.dark") +
                               SubControl("other", "Harness.Control", 10, 100, 60, 24, "Harness.Plain");
        // The background boxes form a second column at x 300, 30 pixels apart, starting at y 10;
        // seven entries end at y 190.
        int y = 10;
        for (const auto& background : CaretBackgrounds) {
            children += SubControl(std::string("bg") + background.name, "Framework.TextBox", 300, y, 100, 24,
                                   std::string("TextBoxTest.") + background.name);
            y += 30;
        }
        // Controls are added to the skin before Build, and the Find calls only run once Build has
        // created them.
        Testing::AddControlsSkin(harness, children);
        harness.Build(u"controls");
        box = harness.Find<LTextBox>(u"box");
        labelled = harness.Find<LTextBox>(u"labelled");
        narrow = harness.Find<LTextBox>(u"narrow");
        other = harness.Find(u"other");
    }

    // Moves the keyboard focus to the control that is no text box.
    void Unfocus() { EXPECT_FALSE(Failed(other->SetFocus(true))); }

    // Members are destroyed in reverse order, so the control pointers below are released before
    // the harness that owns their window.
    UIHarness harness;
    RCPtr<LTextBox> box;
    RCPtr<LTextBox> labelled;
    RCPtr<LTextBox> narrow;
    RCPtr<LControl> other;
};

// Records the caret lines a box draws; everything else as the draw recorder does.
class CaretLineRecorder : public test::DrawRecorder {
public:
    // One recorded DrawLine call. The colour is kept as ARGB so tests can compare it with integer
    // literals.
    struct Line {
        PointT<float> from;
        PointT<float> to;
        uint32_t argb;
        float width;
    };
    // Only line drawing is captured; every other call goes to the base recorder unchanged.
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color, float width) override
    {
        lines.push_back({from, to, color.ToARGB(), width});
    }
    std::vector<Line> lines;
};

// The caret lines one overlay pass of the box draws.
std::vector<CaretLineRecorder::Line> CaretLines(const RCPtr<LTextBox>& box)
{
    // A new recorder for every call, so the returned lines come from this single pass and nothing
    // else.
    RCPtr<CaretLineRecorder> recorder(new CaretLineRecorder());
    // Only the box's overlay is rendered, not a window paint. Zero lines means the caret is not
    // shown at that moment.
    box->RenderOverlay(RCPtr<LRenderer>(recorder.Get()));
    return recorder->lines;
}

// UTF-8 std::string lets EXPECT_EQ compare texts and print them readably when they differ.
std::string U8(const String& text)
{
    return text.ToUTF8().GetString();
}

// googletest constructs the fixture again for each test, so every test starts from a fresh bench.
// The reference is declared after bench and is therefore bound only after bench is built.
class TextBoxTest : public ::testing::Test {
protected:
    TextBoxBench bench;
    RCPtr<LTextBox>& box = bench.box;
};

// Steps: "abc" changes the text (S_OK), "abc" again does not (S_FALSE), "ABC" differs only in case
// and still changes it, and "" empties the box once and then reports no change. That gives three
// changes and so three notifications.
TEST_F(TextBoxTest, SetTextAppliesAnExactlyDifferentTextOnceAndNamesTheBox)
{
    ASSERT_TRUE(box);
    Testing::NotificationLog log;
    // Only the text-change notification is logged; log.Take returns the entries recorded since the
    // last call, so each step counts its own.
    const RCPtr<test::RecordingClient> listener = log.Listen(RCPtr<LControl>(box.Get()), {u"NID_TEXTBOX_TEXT_CHANGE"});
    std::vector<const LRefCountedObject*> payloads;
    // Every notification's payload pointer is kept, so the test can show that each one carries the
    // box itself.
    listener->action = [&payloads](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                   const RCPtr<LNotification>& notification) {
        payloads.push_back(notification->GetPayload().Get());
    };
    const struct {
        const char16_t* text;
        VQRESULT result;
    } steps[] = {{u"abc", S_OK}, {u"abc", S_FALSE}, {u"ABC", S_OK}, {u"", S_OK}, {u"", S_FALSE}};
    for (const auto& step : steps) {
        SCOPED_TRACE(U8(String(step.text)));
        EXPECT_EQ(step.result, box->SetText(String(step.text)));
        EXPECT_EQ(U8(String(step.text)), U8(box->GetText()));
        EXPECT_EQ(step.result == S_OK ? 1u : 0u, log.Take().size());
    }
    // Three payloads, one per S_OK step, each the box.
    EXPECT_EQ(std::vector<const LRefCountedObject*>(3, static_cast<LRefCountedObject*>(box.Get())), payloads);
}

// Traces: "0-5" with the caret at 3 becomes "0" of length 1, so the caret is clamped to 1, or goes
// to 0 when reset is asked. "12345" becomes "54321" of the same length and keeps the caret at 2.
// Emptying the text moves the caret from 4 to 0.
TEST_F(TextBoxTest, TheCaretResetsOnlyWhenAskedAndNeverStaysBehindTheText)
{
    // The stale caret of a validation that shortens the text: typing must go on at the new end.
    const struct {
        const char16_t* before;
        int32_t caret;
        const char16_t* after;
        bool reset;
        int32_t caretAfter;
    } cases[] = {
        {u"0-5", 3, u"0", false, 1},  {u"0-5", 3, u"0", true, 0},    {u"12345", 2, u"54321", false, 2},
        {u"12345", 2, u"abc", true, 0}, {u"12", 2, u"12", false, 2}, {u"1234", 4, u"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(String(c.before)) + " -> " + U8(String(c.after)));
        box->SetText(String(c.before));
        ASSERT_EQ(S_OK, box->SetCaret(c.caret, false));
        // Selecting everything first proves that a new text drops the selection, and that the
        // anchor ends up within the new length.
        box->SelectRange(0, -1);
        box->SetText(String(c.after), c.reset);
        EXPECT_EQ(c.caretAfter, box->GetCaretPosition());
        EXPECT_LE(box->GetSelectionAnchor(), box->GetTextLength());
        // An unchanged text (the "12" case) is skipped, since no new text was applied to drop the
        // selection.
        if (String(c.before) != String(c.after)) {
            EXPECT_EQ(0, box->GetSelectionLength()) << "a new text drops the selection";
            // Typing after the change shows where input really goes: "0" with the caret clamped to
            // 1 becomes "07" with the caret at 2.
            EXPECT_EQ(S_OK, box->InsertCharacter(u'7'));
            EXPECT_EQ(c.caretAfter + 1, box->GetCaretPosition());
        }
    }
    // A limit shorter than the text cuts it and puts the caret at the new end.
    box->SetText(String(u"12345"));
    // The caret is put early, at 1, to show that the cut still puts it at the new end, 3.
    box->SetCaret(1, false);
    EXPECT_EQ(S_OK, box->SetMaxLength(3));
    EXPECT_EQ("123", U8(box->GetText()));
    EXPECT_EQ(3, box->GetCaretPosition());
}

// For "abc" the valid indices are 0 to 3. -1 and 4 are refused even when forced. Asking for the
// current index gives S_FALSE with or without force, so force does not make an unchanged caret
// count as a change.
TEST_F(TextBoxTest, SetCaretRefusesIndicesOutsideTheTextAndTellsAnUnchangedOne)
{
    box->SetText(String(u"abc"));
    const struct {
        int32_t index;
        bool force;
        VQRESULT result;
        int32_t caret;
    } steps[] = {{-1, false, E_INVALIDARG, 0}, {4, true, E_INVALIDARG, 0}, {0, false, S_FALSE, 0},
                 {0, true, S_FALSE, 0},        {3, false, S_OK, 3},        {3, false, S_FALSE, 3},
                 {1, false, S_OK, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.index);
        EXPECT_EQ(step.result, box->SetCaret(step.index, step.force));
        EXPECT_EQ(step.caret, box->GetCaretPosition());
        EXPECT_EQ(step.caret, box->GetSelectionAnchor()) << "without a selection the anchor follows the caret";
    }
}

// Meaning of a, b and c: Range uses first and last; Set uses start, length and anchor; To uses the
// index. The remaining four fields are the expected state afterwards.
TEST_F(TextBoxTest, SelectionRequestsFollowTheirRulesAndIgnoreIndicesOutsideTheText)
{
    enum Op { Range, Set, To };
    const struct {
        Op op;
        int32_t a, b, c;
        int32_t start, length, anchor, caret;
    } steps[] = {
        {Range, 3, 1, 0, 1, 3, 1, 0},   // reversed order, anchor at the start
        {Range, 0, 6, 0, 1, 3, 1, 0},   // last beyond the text: ignored
        {Range, 0, -1, 0, 0, 6, 0, 0},  // everything
        {Range, -1, 0, 0, 0, 0, 0, 0},  // cleared, anchor zeroed
        {Set, 2, 3, 5, 2, 3, 5, 0},     // anchor as given
        {Set, 4, 0, 4, 4, 0, 4, 0},     // empty at its start
        {To, 1, 0, 0, 1, 3, 4, 1},      // from the anchor back to 1, caret there
        {To, 6, 0, 0, 4, 2, 4, 6},      // across the anchor to the end
        {To, 7, 0, 0, 4, 2, 4, 6},      // beyond the text: ignored
    };
    // Traces on "abcdef" (indices 0 to 5): Range 3,1 selects 1 to 3 inclusive, length 3. Last
    // index 6 lies outside the text and leaves the previous selection. SelectTo 1 works from the
    // anchor 4 that the Set step left, giving 1 to 3. SelectTo 6 gives 4 to 5 with the caret at 6.
    box->SetText(String(u"abcdef"));
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& step = steps[i];
        SCOPED_TRACE(i);
        if (step.op == Range)
            box->SelectRange(step.a, step.b);
        else if (step.op == Set)
            box->SetSelection(step.a, step.b, step.c);
        else
            box->SelectTo(step.a);
        EXPECT_EQ(step.length, box->GetSelectionLength());
        // An empty selection's start is checked only after Set, which fixes it explicitly (4 with
        // length 0).
        if (step.length > 0 || step.op == Set) {
            EXPECT_EQ(step.start, box->GetSelectionStart());
        }
        EXPECT_EQ(step.anchor, box->GetSelectionAnchor());
        EXPECT_EQ(step.caret, box->GetCaretPosition());
    }
}

// A length reaching past the largest index names characters no text has: the request is ignored like
// any other outside the text (the sanitizers report an overflow otherwise), and the anchor is taken.
TEST_F(TextBoxTest, SetSelectionIgnoresARangeRunningPastTheLargestIndex)
{
    // The ignored cases expect the 1 to 3 selection made just before the call. 6+1 starts past the
    // last index 5, so it is ignored too; 0+6 and 5+1 end exactly at the text's end and are
    // accepted.
    const struct {
        int32_t start, length;
        int32_t selectedStart, selectedLength;
    } cases[] = {
        {2, INT32_MAX, 1, 3}, {INT32_MAX, 1, 1, 3}, {INT32_MAX, INT32_MAX, 1, 3},
        {6, 1, 1, 3},         {0, 6, 0, 6},         {5, 1, 5, 1},
    };
    box->SetText(String(u"abcdef"));
    // Each case first resets to a known selection and anchor, so an ignored request shows as that
    // selection surviving.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length));
        box->SelectRange(1, 3);
        box->SetSelection(c.start, c.length, 4);
        EXPECT_EQ(c.selectedStart, box->GetSelectionStart());
        EXPECT_EQ(c.selectedLength, box->GetSelectionLength());
        EXPECT_EQ(4, box->GetSelectionAnchor());
    }
}

// Traces: selecting "2" in "123" and typing "2" then "3" gives "123" and then "1233" with the
// caret at 3. Pasting "45" over the selected "2" would make 4 units: refused with E_FAIL under
// limit 3, "1453" with the caret after the paste under limit 4.
TEST_F(TextBoxTest, EditsKeepWithinTheLimitAndPlaceTheCaret)
{
    enum Op { Insert, Replace, Delete, DeleteSelected };
    const struct {
        const char* name;
        int32_t maxLength;
        const char16_t* text;
        int32_t caret, selectionStart, selectionLength;
        Op op;
        const char16_t* argument;  // Insert: the units typed one after the other; Replace: the text
        int32_t start, count;      // Delete
        // Delete and DeleteSelected leave this at 0 or the DeleteRange flag; Insert and Replace
        // compare VQRESULT codes through it.
        int32_t result;            // of the last call; DeleteRange: 1 when the text stayed
        const char16_t* expected;
        int32_t caretAfter;
    } cases[] = {
        {"typed below the limit", 3, u"12", 2, 0, 0, Insert, u"3", 0, 0, S_OK, u"123", 3},
        {"typed at the limit is dropped", 3, u"123", 1, 0, 0, Insert, u"9", 0, 0, S_FALSE, u"123", 1},
        {"typed over the selected middle", 3, u"123", 2, 1, 1, Insert, u"9", 0, 0, S_OK, u"193", 2},
        {"typed over an equal selected character", 4, u"123", 0, 1, 1, Insert, u"23", 0, 0, S_OK, u"1233", 3},
        {"typed into the middle without limit", 0, u"ac", 1, 0, 0, Insert, u"b", 0, 0, S_OK, u"abc", 2},
        {"paste over the middle refused at 3", 3, u"123", 2, 1, 1, Replace, u"45", 0, 0, E_FAIL, u"123", 2},
        {"paste over the middle at 4", 4, u"123", 2, 1, 1, Replace, u"45", 0, 0, S_OK, u"1453", 3},
        {"paste without a selection", 0, u"123", 1, 0, 0, Replace, u"45", 0, 0, E_FAIL, u"123", 1},
        {"paste of the same text", 0, u"123", 2, 1, 1, Replace, u"2", 0, 0, S_FALSE, u"123", 2},
        {"delete inside", 0, u"123", 3, 0, 0, Delete, nullptr, 1, 1, 0, u"13", 1},
        {"delete at the end", 0, u"123", 1, 0, 0, Delete, nullptr, 3, 1, 1, u"123", 1},
        {"delete past the end", 0, u"123", 1, 0, 0, Delete, nullptr, 2, 2, 1, u"123", 1},
        {"delete the selection", 0, u"12345", 5, 1, 3, DeleteSelected, nullptr, 0, 0, 0, u"15", 1},
        // Characters beyond the Basic Multilingual Plane: two units, never split.
        {"a pair typed", 4, u"12", 2, 0, 0, Insert, u"\U0001F600", 0, 0, S_OK, u"12\U0001F600", 4},
        {"a pair without room for both", 3, u"12", 2, 0, 0, Insert, u"\U0001F600", 0, 0, S_FALSE, u"12", 2},
        {"a second half alone", 0, u"12", 2, 0, 0, Insert, u"\xDE00", 0, 0, S_FALSE, u"12", 2},
        {"typed between the halves", 0, u"a\U0001F600", 2, 0, 0, Insert, u"b", 0, 0, S_OK, u"a\U0001F600b", 4},
        {"delete the second half", 0, u"a\U0001F600b", 3, 0, 0, Delete, nullptr, 2, 1, 0, u"ab", 1},
        {"delete the first half", 0, u"a\U0001F600b", 2, 0, 0, Delete, nullptr, 1, 1, 0, u"ab", 1},
        {"a selection ending inside a pair", 0, u"a\U0001F600b", 0, 0, 2, DeleteSelected, nullptr, 0, 0, 0, u"b", 0},
        {"limit cuts before a pair", 0, u"a\U0001F600b", 0, 0, 0, Insert, nullptr, 0, 0, 0, u"a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A limit of 0 means no limit here, so the previous case's limit cannot cut this case's
        // starting text.
        box->SetMaxLength(0);
        box->SetText(String(c.text));
        // SetCaret returns S_FALSE for an unchanged index, so only an outright failure stops the
        // case.
        ASSERT_FALSE(Failed(box->SetCaret(c.caret, true)));
        if (c.selectionLength > 0)
            box->SetSelection(c.selectionStart, c.selectionLength, c.selectionStart);
        int32_t result = 0;
        if (!c.argument && c.op == Insert) {
            // The limit case: SetMaxLength itself cuts.
            box->SetMaxLength(2);
        } else {
            box->SetMaxLength(c.maxLength);
            switch (c.op) {
            case Insert:
                // Units are typed one at a time, so a pair arrives as two calls and result keeps
                // only the last one. Under limit 3 the pair's first half alone would fit, yet the
                // text stays "12".
                for (const char16_t* unit = c.argument; *unit; ++unit)
                    result = box->InsertCharacter(*unit);
                break;
            case Replace:
                result = box->ReplaceSelection(String(c.argument));
                break;
            case Delete:
                // The bool is turned into 1 or 0 to share the result column.
                result = box->DeleteRange(c.start, c.count) ? 1 : 0;
                break;
            case DeleteSelected:
                box->DeleteSelection();
                break;
            }
            EXPECT_EQ(c.result, result);
        }
        EXPECT_EQ(U8(String(c.expected)), U8(box->GetText()));
        EXPECT_EQ(c.caretAfter, box->GetCaretPosition());
        if (c.op == Replace && c.result == S_OK) {
            EXPECT_EQ(0, box->GetSelectionLength());
        }
    }
}

// Traces on "12 34": from 1 the previous start is 0 and the next is 3; from 3 the next is the end,
// 5; from 4 the previous is 3. Tab, no-break, ideographic and thin spaces all count as white
// space. In "a😀 b" the next start is 4, after both halves and the space. An empty text gives 0
// both ways.
TEST_F(TextBoxTest, WordBoundariesSkipWhiteSpaceOfEveryKind)
{
    const struct {
        const char16_t* text;
        int32_t caret, previous, next;
    } cases[] = {
        {u"12 34", 0, 0, 3},          {u"12 34", 1, 0, 3},   {u"12 34", 3, 0, 5},   {u"12 34", 4, 3, 5},
        {u"12 34", 5, 3, 5},          {u"  ab  cd", 0, 0, 6}, {u"  ab  cd", 6, 2, 8}, {u"ab\tcd", 0, 0, 3},
        {u"ab\u00A0cd", 0, 0, 3},     {u"ab\u3000cd", 5, 3, 5}, {u"ab\u2009cd", 0, 0, 3}, {u"   ", 2, 0, 3},
        {u"a\U0001F600 b", 0, 0, 4},  {u"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(String(c.text)) + " at " + std::to_string(c.caret));
        box->SetText(String(c.text));
        box->SetCaret(c.caret, false);
        EXPECT_EQ(c.previous, box->PreviousWordStart());
        EXPECT_EQ(c.next, box->NextWordStart());
    }
}

// The caret for index i is drawn at x 5 + 10i - 1, so index 2 gives 24, and runs from y 3 to 18. A
// character's rect is 9 wide, not 10, so a range 0..2 is 29 wide and the end index 3 has width 0.
// Indices 4 and -1 give an empty rect.
TEST_F(TextBoxTest, GeometryComesFromTheMeasuredTextInTheTextArea)
{
    // The text area starts at (5, 3); 10 pixels a character, characters 12 and lines 15 high.
    box->SetText(String(u"abc"));
    // The focus is moved away first, so the first loop sees an unfocused box whatever focus Build
    // left.
    bench.Unfocus();
    for (int32_t caret = 0; caret <= 3; ++caret) {
        box->SetCaret(caret, false);
        const std::vector<CaretLineRecorder::Line> none = CaretLines(box);
        EXPECT_TRUE(none.empty()) << "no caret without the focus";
    }
    ASSERT_FALSE(Failed(box->SetFocus(true)));
    ASSERT_TRUE(box->HasFocus());
    for (int32_t caret = 0; caret <= 3; ++caret) {
        SCOPED_TRACE(caret);
        box->SetCaret(caret, false);
        const std::vector<CaretLineRecorder::Line> lines = CaretLines(box);
        ASSERT_EQ(1u, lines.size());
        const float x = 5.0f + 10.0f * float(caret) - 1.0f;
        EXPECT_EQ(x, lines[0].from.x);
        EXPECT_EQ(x, lines[0].to.x);
        EXPECT_EQ(3.0f, lines[0].from.y);
        EXPECT_EQ(18.0f, lines[0].to.y);
        EXPECT_EQ(1.0f, lines[0].width);
    }

    const struct {
        int32_t first, last;
        RectT<float> rect;
    } rects[] = {{0, 0, {5, 3, 9, 12}}, {1, 1, {15, 3, 9, 12}}, {0, 2, {5, 3, 29, 12}}, {2, 1, {15, 3, 19, 12}},
                 {3, 3, {35, 3, 0, 12}}, {4, 4, {}},            {-1, -1, {}}};
    for (const auto& r : rects) {
        SCOPED_TRACE(std::to_string(r.first) + ".." + std::to_string(r.last));
        if (r.first == r.last)
            EXPECT_EQ(r.rect, box->GetCharacterRect(r.first));
        else
            EXPECT_EQ(r.rect, box->GetRangeRect(r.first, r.last));
    }

    // Cells: a at 5..15, b at 15..25, c at 25..35; the left half of a cell gives its index.
    const struct {
        PointT<int32_t> point;
        int32_t index;
    } hits[] = {{{0, 10}, 0},  {{9, 10}, 0},  {{10, 10}, 1}, {{19, 0}, 1},  {{20, 23}, 2},
                {{29, 10}, 2}, {{30, 10}, 3}, {{34, 50}, 3}, {{199, 10}, 3}, {{-40, -40}, 0}};
    for (const auto& hit : hits) {
        SCOPED_TRACE(std::to_string(hit.point.x) + "," + std::to_string(hit.point.y));
        EXPECT_EQ(hit.index, box->CharacterIndexAtPoint(hit.point));
    }
}

TEST_F(TextBoxTest, GeometryFollowsTheFirstLineAndTheScrollOffset)
{
    // A second line: its positions measure as the first line's end, and every point maps onto the
    // first line.
    box->SetText(String(u"ab\ncde"));
    ASSERT_FALSE(Failed(box->SetFocus(true)));
    box->SetCaret(5, false);
    std::vector<CaretLineRecorder::Line> lines = CaretLines(box);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(24.0f, lines[0].from.x);
    EXPECT_EQ(3.0f, lines[0].from.y);
    EXPECT_EQ(1, box->CharacterIndexAtPoint({18, 20}));
    EXPECT_EQ(2, box->CharacterIndexAtPoint({21, 20}));
    EXPECT_EQ(2, box->CharacterIndexAtPoint({100, 20}));

    // A new text that keeps the caret's index moves the caret with the new text's width (wider
    // characters stand in for a proportional font's).
    box->SetText(String(u"1111"));
    box->SetCaret(2, false);
    // Doubling the advance makes "8888" measure wider than "1111". The caret kept at 2 must then
    // be drawn at 5 + 40 - 1 = 44.
    bench.harness.Renderer().metrics->advance = 20;
    box->SetText(String(u"8888"), false);
    lines = CaretLines(box);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(5.0f + 40.0f - 1.0f, lines[0].from.x);
    // Restored, so the narrow-box checks below measure 10 pixels a character again.
    bench.harness.Renderer().metrics->advance = 10;

    // The narrow box's text area is 50 pixels wide; a text of 100 pixels scrolls within it.
    const RCPtr<LTextBox>& narrow = bench.narrow;
    narrow->SetText(String(u"abcdefghij"));
    ASSERT_FALSE(Failed(narrow->SetFocus(true)));
    // SetScrollOffset returns the offset it applied. 30 lies within the text's 100 pixels less the
    // 50 of the area.
    const PointT<double> offset = narrow->SetScrollOffset({30, 0});
    ASSERT_EQ(30.0, offset.x);
    // 9 + 30 = 39 lies in the left half of d (35..45).
    EXPECT_EQ(3, narrow->CharacterIndexAtPoint({9, 10}));
    // 11 + 30 = 41 is in d's right half, so it gives the boundary after d. The caret at 4 is drawn
    // at 5 + 40 - 1 - 30 = 14.
    EXPECT_EQ(4, narrow->CharacterIndexAtPoint({11, 10}));
    narrow->SetCaret(4, false);
    lines = CaretLines(narrow);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(5.0f + 40.0f - 1.0f - 30.0f, lines[0].from.x) << "drawn where the scrolled text shows it";
}

// The look indices these cases expect: 0 normal, 1 hovered, 3 focused, 4 focused and hovered, 6
// disabled whether hovered or not. An empty labelled box shows base 2 with overlay 9 unless it is
// focused. A focused selection adds overlay 10, or 11 when hovered.
TEST_F(TextBoxTest, TheLookFollowsStateWithPlaceholderAndSelectionRegions)
{
    const struct {
        const char* name;
        bool labelled;
        const char16_t* text;
        bool focus, hover, disabled;
        int32_t selectionFirst, selectionLast;  // -1: none
        int32_t base, overlay;                  // overlay -1: none
        // Placeholder region: the text area's corner (5, 3), 40 wide for the four characters of
        // "Name" and 18 high like the area. Selection 1..3: the range rect from x 15, 29 wide.
        RectT<int32_t> region;                  // the overlay's
    } cases[] = {
        {"normal", false, u"abc", false, false, false, -1, -1, 0, -1, {}},
        {"hover", false, u"abc", false, true, false, -1, -1, 1, -1, {}},
        {"focused", false, u"abc", true, false, false, -1, -1, 3, -1, {}},
        {"focused and hovered", false, u"abc", true, true, false, -1, -1, 4, -1, {}},
        {"disabled", false, u"abc", false, false, true, -1, -1, 6, -1, {}},
        {"disabled and hovered", false, u"abc", false, true, true, -1, -1, 6, -1, {}},
        {"placeholder", true, u"", false, false, false, -1, -1, 2, 9, {5, 3, 40, 18}},
        {"placeholder hovered", true, u"", false, true, false, -1, -1, 2, 9, {5, 3, 40, 18}},
        {"placeholder with a text", true, u"x", false, false, false, -1, -1, 0, -1, {}},
        {"placeholder focused", true, u"", true, false, false, -1, -1, 3, -1, {}},
        {"no placeholder, empty", false, u"", false, false, false, -1, -1, 0, -1, {}},
        {"selection", false, u"abcdef", true, false, false, 1, 3, 3, 10, {15, 3, 29, 12}},
        {"selection hovered", false, u"abcdef", true, true, false, 3, 1, 4, 11, {15, 3, 29, 12}},
        {"selection unfocused", false, u"abcdef", false, false, false, 1, 3, 0, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bench per case, so the focus, hover or disabled state of one case cannot carry
        // into the next.
        TextBoxBench local;
        const RCPtr<LTextBox>& target = c.labelled ? local.labelled : local.box;
        ASSERT_TRUE(target);
        target->SetText(String(c.text));
        if (c.focus)
            ASSERT_FALSE(Failed(target->SetFocus(true)));
        else
            local.Unfocus();
        if (c.hover)
            local.harness.Move(UIHarness::CenterOf(RCPtr<LControl>(target.Get())));
        if (c.disabled)
            target->SetEnabled(false);
        if (c.selectionFirst >= 0)
            target->SelectRange(c.selectionFirst, c.selectionLast);
        // Looks are refreshed explicitly before they are read, so every state change above has
        // been applied.
        target->UpdateLooks();

        EXPECT_EQ(c.base, target->GetVisibleLookIndex());
        // Exactly the base look and the overlay are fully opaque; all other looks stay at 0.
        for (int32_t i = 0; i < 14; ++i)
            EXPECT_EQ(i == c.base || i == c.overlay ? 1.0f : 0.0f, target->GetLookOpacity(i)) << "look " << i;
        if (c.overlay < 0) {
            for (int32_t i = 0; i < 14; ++i)
                EXPECT_EQ(0u, target->GetLook(i)->GetClipRegion().GetCount()) << "look " << i;
            continue;
        }
        RectT<int32_t> region;
        ASSERT_TRUE(target->GetLook(c.overlay)->GetClipRegion().GetSingleRect(region));
        EXPECT_EQ(c.region, region);
        // The base look draws the rest of the box, not under the overlay.
        const RectRegion& rest = target->GetLook(c.base)->GetClipRegion();
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(rest.GetBounds(left, top, right, bottom));
        // The base look's clip still spans the whole 200 x 24 box but leaves out the overlay's
        // rect, so the two never paint the same pixels.
        EXPECT_EQ((RectT<int32_t>{0, 0, 200, 24}), (RectT<int32_t>{left, top, right - left, bottom - top}));
        EXPECT_FALSE(rest.Intersects(region.x, region.y, region.x + region.width, region.y + region.height));
    }
}

// The string-table entry sets the placeholder and leaves the text empty; a box without an entry
// has an empty placeholder.
TEST_F(TextBoxTest, TheLabelEntryIsThePlaceholderNotTheText)
{
    const RCPtr<LTextBox>& labelled = bench.labelled;
    ASSERT_TRUE(labelled);
    EXPECT_EQ("", U8(labelled->GetText()));
    EXPECT_EQ("Name", U8(labelled->GetPlaceholderText()));
    EXPECT_EQ("", U8(box->GetPlaceholderText()));
    // Look 9 keeps showing the placeholder whatever text the box takes.
    labelled->SetText(String(u"Bob"));
    // Look 9 keeps the placeholder while look 0 follows the text.
    EXPECT_EQ("Name", U8(labelled->GetLook(9)->GetTextBlock()->GetText()));
    EXPECT_EQ("Bob", U8(labelled->GetLook(0)->GetTextBlock()->GetText()));
}

// A text scrolled within the narrow box (text area 50 wide from x 5): the selection's region is the
// selected text where it shows, cut at the text area's edges.
TEST_F(TextBoxTest, TheSelectionRegionOfAScrolledTextStaysInsideTheTextArea)
{
    // Traces with the text shifted 30 left: 0..9 spans -25..75 and is cut to the area's 5..55,
    // giving 50 wide. 5..9 starts at 5 + 50 - 30 = 25 and is cut at 55, giving 30. 0..1 spans
    // -25..-6 and lies wholly left of the area.
    const RCPtr<LTextBox>& narrow = bench.narrow;
    narrow->SetText(String(u"abcdefghij"));
    ASSERT_FALSE(Failed(narrow->SetFocus(true)));
    ASSERT_EQ(30.0, narrow->SetScrollOffset({30, 0}).x);
    const struct {
        int32_t first, last;
        RectT<int32_t> region;
    } cases[] = {{0, 9, {5, 3, 50, 12}}, {5, 9, {25, 3, 30, 12}}, {0, 1, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        narrow->SelectRange(c.first, c.last);
        RectT<int32_t> region;
        const RectRegion& clip = narrow->GetLook(10)->GetClipRegion();
        if (c.region.width == 0) {
            EXPECT_FALSE(clip.GetSingleRect(region) && region.width > 0) << "scrolled out of sight";
            continue;
        }
        ASSERT_TRUE(clip.GetSingleRect(region));
        EXPECT_EQ(c.region, region);
    }
}

// Times run up 0, 490, 510, 790, 830, 1320, 1340, then a move at 1350, 1840, 1860. The caret turns
// back on at 830, and the next off is expected only after 1320, so a phase counts from the idle
// pass that began it. A move shows the caret at once and restarts the on phase.
TEST_F(TextBoxTest, TheCaretBlinksHalfASecondOnAndThreeTenthsOffAndShowsOnEveryMove)
{
    box->SetText(String(u"abc"));
    ASSERT_FALSE(Failed(box->SetFocus(true)));
    // A first idle pass lets the focus change settle before the clock steps start.
    bench.harness.RunIdle();
    box->SetCaret(1, false);
    // Each step: milliseconds to advance, a caret move first or not, then whether the caret shows.
    const struct {
        uint32_t advance;
        bool move;
        bool shown;
    } steps[] = {
        {0, false, true},   {490, false, true}, {20, false, false}, {280, false, false}, {40, false, true},
        {490, false, true}, {20, false, false}, {10, true, true},   {490, false, true},  {20, false, false},
    };
    int32_t caret = 1;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        bench.harness.AdvanceClock(steps[i].advance);
        if (steps[i].move)
            box->SetCaret(caret = 3 - caret, false);
        bench.harness.RunIdle();
        EXPECT_EQ(steps[i].shown ? 1u : 0u, CaretLines(box).size());
    }
}

// The loop runs 3000 ms and calls back on each wake-up. Only changes of visibility are logged,
// with the elapsed time, so the expected list is 500 on, then 300 off, repeated.
TEST_F(TextBoxTest, TheLoopWakesAFocusedBoxOnlyForItsBlinks)
{
    box->SetText(String(u"abc"));
    ASSERT_FALSE(Failed(box->SetFocus(true)));
    std::vector<std::pair<uint32_t, bool>> toggles;
    bool shown = true;
    const int32_t wakeUps = bench.harness.RunLoopFor(3000, [&](uint32_t elapsed) {
        const bool now = !CaretLines(box).empty();
        if (now != shown)
            toggles.emplace_back(elapsed, now);
        shown = now;
    });
    // Seven toggles occur, and 18 leaves room for some other wake-ups while still ruling out a
    // timer that fires far more often.
    EXPECT_LE(wakeUps, 18);
    const std::vector<std::pair<uint32_t, bool>> expected{{500, false}, {800, true},  {1300, false}, {1600, true},
                                                          {2100, false}, {2400, true}, {2900, false}};
    EXPECT_EQ(expected, toggles);

    bench.Unfocus();
    // Without the focus the loop must not wake at all within a second.
    EXPECT_EQ(0, bench.harness.RunLoopFor(1000)) << "nothing blinks without the focus";
}

TEST_F(TextBoxTest, TheCaretIsWhiteOnADarkBackgroundAndBlackOnALightOne)
{
    for (const auto& background : CaretBackgrounds) {
        SCOPED_TRACE(background.name);
        // The control name is "bg" plus the background's name, widened to UTF-16 through String.
        const std::u16string name = u"bg" + std::u16string(String(background.name).GetString());
        const RCPtr<LTextBox> target = bench.harness.Find<LTextBox>(name.c_str());
        ASSERT_TRUE(target);
        target->SetText(String(u"ab"));
        ASSERT_FALSE(Failed(target->SetFocus(true)));
        target->SetCaret(1, false);
        const std::vector<CaretLineRecorder::Line> lines = CaretLines(target);
        ASSERT_EQ(1u, lines.size());
        // The caret is drawn on a one-pixel line of either pure white or pure black.
        EXPECT_EQ(background.white ? 0xFFFFFFFFu : 0xFF000000u, lines[0].argb);
    }
}

// The tooltip is empty while the text fits: "abcd" measures 40 of the area's 50 pixels. Ten
// characters measure 100, and the full text is shown.
TEST_F(TextBoxTest, ItIsAFocusScopeAndShowsAClippedTextAsItsTooltip)
{
    EXPECT_TRUE(box->IsFocusScope());

    const RCPtr<LTextBox>& narrow = bench.narrow;
    narrow->SetText(String(u"abcd"));
    EXPECT_EQ("", U8(narrow->GetTooltipText())) << "40 pixels fit the 50 of the text area";
    narrow->SetText(String(u"abcdefghij"));
    EXPECT_EQ("abcdefghij", U8(narrow->GetTooltipText()));
}

TEST_F(TextBoxTest, PaintsThePlaceholderOnlyWhileEmptyAndTheSelectionOnlyWithTheFocus)
{
    // How often each text is drawn in a paint of the whole window.
    auto paint = [this] {
        // Recorded calls are cleared first, so the counts cover just this paint.
        bench.harness.Renderer().calls.clear();
        RectRegion all;
        // 1200 x 550 covers every control of the bench, including the column of background boxes
        // at x 300.
        all.AddRect(0, 0, 1200, 550);
        bench.harness.RootWindow()->Paint(all);
        std::map<std::string, int> texts;
        for (const auto& call : bench.harness.Renderer().calls)
            if (call.what == "string")
                ++texts[call.text];
        return texts;
    };
    box->SetText(String(u"abcdef"));
    ASSERT_FALSE(Failed(box->SetFocus(true)));
    box->SelectRange(1, 3);
    std::map<std::string, int> texts = paint();
    EXPECT_EQ(1, texts["Name"]) << "the empty box's placeholder, once";
    // The base look draws the text around the selection, the selection look inside it.
    EXPECT_GE(texts["abcdef"], 2);

    bench.Unfocus();
    // Looks are refreshed after the focus leaves, so the paint uses the unfocused looks.
    box->UpdateLooks();
    // Giving the labelled box a text must remove its placeholder from the paint.
    bench.labelled->SetText(String(u"Bob"));
    texts = paint();
    EXPECT_EQ(1, texts["abcdef"]) << "no highlight without the focus";
    EXPECT_EQ(3, box->GetSelectionLength()) << "the selection itself stays";
    EXPECT_EQ(0, texts["Name"]);
    EXPECT_EQ(1, texts["Bob"]);
}

// A skin of one dark 14-look list whose looks have the given text area, and a box of it
// (10, 10, 200 x 24) on its own harness.
std::string OneLookListSkin(const std::string& name, const std::string& textProperties)
{
    // Fourteen list entries all point at the single look named by name.
    std::string list;
    for (int i = 0; i < 14; ++i)
        list += R"(<Look Name=")" + name + R"(" Index=")" + std::to_string(i) + R"(" />)";
    // One dark solid colorizer, one tiled part and one look, all sharing name. The caller's text
    // properties are spliced in as raw attributes.
    return R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><Colorizers><Colorizer Name=")" + name +
           R"(" ColorType="SolidFill" Color="0xFF202020" /></Colorizers><Parts><Part Name=")" + name +
           R"(" Width="8" Height="8" ResizeType="Tile" ColorizerName=")" + name +
           R"(" ColorizerAlphaMod="1" /></Parts><Looks><Look Name=")" + name + R"("><ClientPart Name=")" + name +
           R"(" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0" /><TextProperties )" + textProperties +
           R"( TextForegroundPart="Harness.Back" /></Look></Looks><LookLists><LookList Name=")" + name +
           R"(" NumLooks="14">)" + list + "</LookList></LookLists></Varquen_Skin_Definitions>";
}

// The box is always named "edge", so each call needs a harness of its own. The font is set before
// Build, as in the bench.
RCPtr<LTextBox> BoxWithTextArea(UIHarness& harness, const std::string& name, const std::string& textProperties)
{
    const std::string skin = OneLookListSkin(name, textProperties);
    EXPECT_EQ(S_OK, harness.Factory().ParseXML(skin.data(), int32_t(skin.size())));
    harness.App().defaultFont = LFont::GetFont(String(u"Arial"), 9.0f, 0);
    Testing::AddControlsSkin(harness, SubControl("edge", "Framework.TextBox", 10, 10, 200, 24, name));
    harness.Build(u"controls");
    return harness.Find<LTextBox>(u"edge");
}

// Text at the box's left edge puts the caret at index 0 on x = -1: its colour still comes from the
// dark background under it.
TEST(TextBoxEdgeTest, TheCaretAtTheLeftEdgeOfADarkBoxIsWhite)
{
    // TextLeftAbs of 0 puts index 0 at the box's edge, so its caret line lies at x -1, just
    // outside the box.
    UIHarness harness;
    const RCPtr<LTextBox> edge = BoxWithTextArea(harness, "Edge.dark",
        R"(TextLeftRel="0" TextLeftAbs="0" TextRightRel="1" TextRightAbs="0" TextHAlign="0" TextTopRel="0" TextTopAbs="3" TextBottomRel="1" TextBottomAbs="-3" TextVAlign="0")");
    ASSERT_TRUE(edge);
    edge->SetText(String(u"ab"));
    ASSERT_FALSE(Failed(edge->SetFocus(true)));
    // Index 1 comes first as a comparison point inside the box, then the edge index 0.
    for (int32_t caret : {1, 0}) {
        SCOPED_TRACE(caret);
        edge->SetCaret(caret, false);
        const std::vector<CaretLineRecorder::Line> lines = CaretLines(edge);
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(0xFFFFFFFFu, lines[0].argb);
    }
}

// An owner that lets the box go when its text changes leaves SetMaxLength working on a box it still
// holds (the sanitizers report a use after release otherwise).
TEST(TextBoxAloneTest, SetMaxLengthSurvivesAListenerThatDropsTheBox)
{
    UIHarness harness;
    // A box without a parent, so the test's pointer is the one it can release.
    RCPtr<LTextBox> lone(new LTextBox(RCPtr<LControl>(), String(u"lone")));
    lone->SetText(String(u"12345"));
    RCPtr<test::RecordingClient> listener(new test::RecordingClient("lone", nullptr));
    listener->Register(RCPtr<LNotificationDistributor>(lone.Get()), u"NID_TEXTBOX_TEXT_CHANGE", 0);
    // The raw pointer keeps the call going, since the listener empties lone during SetMaxLength.
    LTextBox* raw = lone.Get();
    listener->action = [&lone](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                               const RCPtr<LNotification>&) {
        // The listener unregisters itself and then drops the test's reference, all from inside the
        // notification.
        self.UnregisterAll();
        lone.Release();
    };
    EXPECT_EQ(S_OK, raw->SetMaxLength(3));
    // lone is empty, which shows the listener ran during the cut.
    EXPECT_FALSE(lone);
}

// Centred text moves when the box grows: the caret and the selection's region move with it.
TEST(TextBoxEdgeTest, TheCaretAndTheSelectionFollowCentredTextWhenTheBoxGrows)
{
    UIHarness harness;
    const RCPtr<LTextBox> mid = BoxWithTextArea(harness, "Mid.dark",
        R"(TextLeftRel="0" TextLeftAbs="5" TextRightRel="1" TextRightAbs="-5" TextHAlign="0.5" TextTopRel="0" TextTopAbs="3" TextBottomRel="1" TextBottomAbs="-3" TextVAlign="0")");
    ASSERT_TRUE(mid);
    ASSERT_FALSE(Failed(mid->SetFocus(true)));
    mid->SetText(String(u"ab"));
    mid->SelectRange(0, 1);
    // Returns the left edge of the selection overlay's clip rect.
    auto selectionLeft = [&mid] {
        RectT<int32_t> region;
        EXPECT_TRUE(mid->GetLook(10)->GetClipRegion().GetSingleRect(region));
        return region.x;
    };
    // The text area is 190 wide, "ab" 20: 85 to the left of the text.
    ASSERT_EQ(5.0f + 85.0f - 1.0f, CaretLines(mid).at(0).from.x);
    ASSERT_EQ(5 + 85, selectionLeft());
    // Only x (10) and width (300) are given; the box widens from 200 to 300.
    LayoutPositionSpec x;
    x.abs = 10;
    LayoutSizeSpec width;
    width.abs = 300;
    mid->SetPlacement(0, x, width);
    ASSERT_EQ(300.0, mid->GetRect().width);
    // The area is now 290 wide: (290 - 20) / 2 = 135 to the left of "ab", and both the caret and
    // the region move there.
    EXPECT_EQ(5.0f + 135.0f - 1.0f, CaretLines(mid).at(0).from.x) << "after the box grew";
    EXPECT_EQ(5 + 135, selectionLeft()) << "after the box grew";
}

// A renderer that draws its characters inside a margin measures every text that much wider, and the
// text before an index that much past the boundary there: a click lands on the boundary nearest to it
// and the caret is drawn on that boundary, whatever the alignment, also for a text wider than the box.
TEST(TextBoxEdgeTest, AClickLandsOnTheNearestBoundaryOfTheDrawnCharactersInEveryAlignment)
{
    // 25 characters measure 250 pixels plus padding, which is wider than the 190-pixel area.
    const std::u16string wide(25, u'8');
    const struct {
        const char* name;
        const char* alignment;
        float align;
        std::u16string text;
    } cases[] = {
        {"left", "0", 0.0f, u"123"},
        {"centre", "0.5", 0.5f, u"123"},
        {"right", "1", 1.0f, u"123"},
        {"one character, right", "1", 1.0f, u"7"},
        {"wider than the box, left", "0", 0.0f, wide},
        {"wider than the box, centre", "0.5", 0.5f, wide},
        {"wider than the box, right", "1", 1.0f, wide},
    };
    constexpr float Padding = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIHarness harness;
        const RCPtr<LTextBox> box = BoxWithTextArea(harness, std::string("Aligned.") + c.alignment,
            std::string(R"(TextLeftRel="0" TextLeftAbs="5" TextRightRel="1" TextRightAbs="-5" TextHAlign=")") +
                c.alignment + R"(" TextTopRel="0" TextTopAbs="3" TextBottomRel="1" TextBottomAbs="-3" TextVAlign="0")");
        ASSERT_TRUE(box);
        // The padding is set before SetText, so the text is measured with it.
        harness.Renderer().metrics->padding = Padding;
        box->SetText(String(c.text.c_str()));
        ASSERT_FALSE(Failed(box->SetFocus(true)));
        // The text area is 5 to 195; the characters are drawn 10 apart, half the padding into the
        // measured line.
        const int32_t length = int32_t(c.text.size());
        // line is where the measured line starts inside the area. For "123" centred it is (190 -
        // 36) * 0.5 = 77, putting boundary 0 at 5 + 77 + 3 = 85. For the wide text right-aligned
        // it is (190 - 256) * 1 = -66, and boundary 0 falls at -58.
        const float line = (190.0f - (10.0f * float(length) + Padding)) * c.align;
        for (int32_t index = 0; index <= length; ++index) {
            SCOPED_TRACE(index);
            const float boundary = 5.0f + line + Padding / 2 + 10.0f * float(index);
            // 4 pixels either side is less than half the 10-pixel cell, so the boundary itself is
            // the nearest one. Points outside the area (5..195) are skipped.
            for (const float x : {boundary - 4.0f, boundary + 4.0f}) {
                if (x >= 5.0f && x <= 195.0f)
                    EXPECT_EQ(index, box->CharacterIndexAtPoint({int32_t(x), 10})) << "at x " << x;
            }
            // Forced, so each index is set and drawn afresh; the line is expected 1 pixel left of
            // the boundary.
            box->SetCaret(index, true);
            const std::vector<CaretLineRecorder::Line> lines = CaretLines(box);
            ASSERT_EQ(1u, lines.size());
            EXPECT_EQ(boundary - 1.0f, lines[0].from.x);
        }
    }
}

} // namespace
} // namespace TextBoxTestDetail
} // namespace VQ
