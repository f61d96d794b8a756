/*
 * Exercises the numeric field control, which is built from a skin holding a text box and up and
 * down buttons, through a UI harness that builds controls, drives clicks, keys and the wheel,
 * moves a fake clock and logs notifications. The fixture builds the field with the range 0..127 at
 * 64. Values pass between the tests and the field through the normalized scale the field stores,
 * using ValueToNormalized and NormalizedToValue. The tests cover formatting, the validation pass
 * the field relays from its text box, SetText parsing, range changes, and stepping by buttons,
 * wheel, held buttons and arrow keys. They also cover typed and pasted input, and skins that lack
 * a part, where Initialize fails and the field changes nothing.
 */
#include "vqframework/controls/NumericUpDown.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/TextBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::ButtonLookList;
using Testing::SubControl;
using Testing::UIHarness;
using NumericLog = std::vector<std::string>;

// Key codes and modifier flags handed to the harness's key calls. The Shift flag goes with a held
// Shift key in the arrow-key test, and the Ctrl flag drives the paste shortcut.
constexpr uint32_t NumericVirtualKeyUp = 0x26;
constexpr uint32_t NumericVirtualKeyDown = 0x28;
constexpr uint32_t NumericVirtualKeyReturn = 0x0D;
constexpr uint32_t NumericModifierShift = 8;
constexpr uint32_t NumericModifierCtrl = 1;

// A field of the given parts; "other" is a button beside it that can take the focus.
std::string NumericSkin(bool withTextBox = true, bool withUp = true, bool withDown = true,
                        const char* textBoxClass = "Framework.TextBox")
{
    // Each part is optional so that the missing-part suite can drop one, and textBoxClass lets
    // that suite make the text box part from another class. The up button covers the top 15 pixels
    // and the down button the bottom 15 of the 30-pixel column to the right of the 80-pixel box.
    std::string parts;
    if (withTextBox)
        parts += SubControl("textBox", textBoxClass, 0, 0, 80, 30, ButtonLookList);
    if (withUp)
        parts += SubControl("buttonUp", "Framework.Button", 80, 0, 30, 15, ButtonLookList);
    if (withDown)
        parts += SubControl("buttonDown", "Framework.Button", 80, 15, 30, 15, ButtonLookList);
    // The field is 110 wide, which holds the 80-pixel box plus the 30-pixel button column. "other"
    // sits at x 200, outside the field, so clicks and wheel notches over it miss the field.
    return SubControl("num", "Framework.NumericUpDown", 10, 10, 110, 30, "Harness.Plain", parts) +
           SubControl("other", "Framework.Button", 200, 10, 100, 30, ButtonLookList);
}

// The skin is added first and the panel named "controls" is then built from it. Tests look parts
// up by name only after this.
void BuildNumericHarness(UIHarness& harness, const std::string& skin)
{
    Testing::AddControlsSkin(harness, skin);
    harness.Build(u"controls");
}

// Converts to UTF-8 so that gtest can compare the framework's strings with plain char literals and
// print them on failure.
std::string NumericUtf8(const LControl::String& text)
{
    return text.ToUTF8().GetString();
}

std::string NumericText(const RCPtr<LControl>& control)
{
    return NumericUtf8(control->GetText());
}

// Range 0..127 at 64, as the editor's panels set up their fields.
class NumericUpDownTest : public ::testing::Test {
protected:
    // If any part is missing, the constructor returns before setting the range. The null pointers
    // are then left for each test's ASSERT_TRUE to catch, and nothing is called on them here.
    NumericUpDownTest()
    {
        BuildNumericHarness(harness, NumericSkin());
        num = harness.Find<LNumericUpDown>(u"num");
        textBox = harness.Find<LTextBox>(u"textBox");
        buttonUp = harness.Find<LButton>(u"buttonUp");
        buttonDown = harness.Find<LButton>(u"buttonDown");
        if (!num || !textBox || !buttonUp || !buttonDown)
            return;
        EXPECT_EQ(S_OK, num->SetRange(0, 127, 0));
        SetCurrent(64);
    }

    // ValueToNormalized maps the plain value into the field's stored scale. The idle pass lets any
    // work the change queued run, and Take drops whatever the log gathered, so a case checks only
    // its own notifications.
    void SetCurrent(double value)
    {
        num->SetValue(num->ValueToNormalized(value));
        harness.RunIdle();
        log.Take();
    }

    // Reverses the mapping, so tests compare plain numbers such as 64 rather than normalized
    // fractions.
    double Current() const { return num->NormalizedToValue(num->GetValue()); }

    // The clock moves before the idle pass, so timers due by then fire within that pass. The hold
    // and key tests count their milliseconds on this order.
    void Idle(uint32_t milliseconds)
    {
        harness.AdvanceClock(milliseconds);
        harness.RunIdle();
    }

    // Everything the field and its text box announce.
    void ListenToAll()
    {
        // The text change is heard on the text box itself, while the validation and value
        // notifications are heard on the field, which re-sends the box's validation pass as its
        // own. Log entries carry the sender's name, as in "num:NID_VALUE_CHANGE".
        log.Listen(textBox, {u"NID_TEXTBOX_TEXT_CHANGE"});
        log.Listen(num, {u"NID_TEXTBOX_VALIDATING", u"NID_TEXTBOX_VALIDATED", u"NID_VALUE_CHANGE"});
    }

    // A validation pass of the text box as its owner sees it, with the text the user left in the box.
    RCPtr<LTextValidationParams> ValidateThroughHandler(const char16_t* text)
    {
        // Starts the box's validating notification directly, so the field's handler runs without
        // any focus or key input. The returned parameters show what the handler decided: the valid
        // flag, and the proposedText that the box would apply.
        const RCPtr<LTextValidationParams> params = LTextValidationParams::Create(LControl::String(text));
        textBox->Send(LNotification::Create(u"NID_TEXTBOX_VALIDATING", params));
        return params;
    }

    // The harness is declared first, so it is constructed before the control pointers and
    // destroyed after they are released.
    UIHarness harness;
    Testing::NotificationLog log;
    RCPtr<LNumericUpDown> num;
    RCPtr<LTextBox> textBox;
    RCPtr<LButton> buttonUp;
    RCPtr<LButton> buttonDown;
};

// After the build, the field holds its three parts and takes the buttons out of the focus order
// with auto-repeat on. The field itself stays focusable, uses a step of 1 and shows the value the
// constructor set.
TEST_F(NumericUpDownTest, TakesItsPartsAndMakesTheFieldFocusableAndItsButtonsRepeatingAndNotFocusable)
{
    ASSERT_TRUE(num && textBox && buttonUp && buttonDown);
    EXPECT_EQ(textBox, num->GetTextBox());
    EXPECT_EQ(buttonUp, num->GetButtonUp());
    EXPECT_EQ(buttonDown, num->GetButtonDown());
    EXPECT_FALSE(num->IsNotFocusable());
    EXPECT_TRUE(buttonUp->IsNotFocusable());
    EXPECT_TRUE(buttonDown->IsNotFocusable());
    EXPECT_TRUE(buttonUp->GetAutoRepeat());
    EXPECT_TRUE(buttonDown->GetAutoRepeat());
    EXPECT_EQ(1.0, num->GetStep());
    EXPECT_EQ("64", NumericText(textBox));
}

TEST(NumericUpDownFormat, FormatsWithoutDecimalsAndNeverShowsMinusZero)
{
    // The cases show that halves round upwards: 1.6 gives "2" and 99.5 gives "100", while -0.5
    // gives "0" rather than "-1". Every result that rounds to zero from below, such as -0.3 or
    // -0.0, prints without a sign, and large values print with no exponent.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"}, {64, "64"}, {-5, "-5"}, {1.4, "1"}, {1.6, "2"}, {-0.3, "0"}, {-0.5, "0"}, {-0.0, "0"},
                 {127.0, "127"}, {1e6, "1000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, NumericUtf8(LNumericUpDown::FormatValue(c.value))) << c.value;
}

TEST_F(NumericUpDownTest, ValidationTurnsTheTextIntoAValueWithinTheRange)
{
    ASSERT_TRUE(num);
    // Each case sets the value, runs one validation pass with the typed text, and checks three
    // things: the pass accepts, the text it proposes back to the box, and the resulting value. The
    // typed text survives only as a plain run of digits whose number equals the value, and only
    // when that value is not the minimum, the maximum or 0.
    const struct {
        double current;
        const char16_t* typed;
        const char* applied;
        double value;
    } cases[] = {
        {64, u"200", "127", 127},   // clamped to the maximum
        {64, u"-5", "0", 0},        // pasted: clamped to the minimum
        {64, u"", "64", 64},        // empty: the value again
        {64, u"-", "64", 64},       // no number forms
        {64, u".", "64", 64},
        {64, u"1.2.3", "64", 64},
        {64, u"6-4", "64", 64},
        {64, u"abc", "0", 0},       // starts with no number: 0
        {64, u"inf", "0", 0},       // no infinity, NaN or hexadecimal
        {64, u"nan", "0", 0},
        {64, u"0x20", "0", 0},
        {64, u"1e999", "127", 127}, // too large for a double: the maximum
        {64, u"1.5", "2", 2},       // pasted fractions are rounded: the value is what is shown
        {64, u"2.4", "2", 2},
        {64, u"99.5", "100", 100},
        {7, u"007", "007", 7},      // a whole number equal to the value stays as typed
        {12, u"12", "12", 12},
        {12, u"012", "012", 12},
        {12, u"12x", "12", 12},     // but not with text after the number
        {12, u"12.4", "12", 12},    // nor a fraction rounded to the value
        {12, u"12.0", "12", 12},    // nor any form typing cannot make
        {12, u"12.", "12", 12},
        {12, u"+12", "12", 12},
        {12, u"1.2e1", "12", 12},
        {10, u"1e1", "10", 10},
        {0, u"000", "0", 0},        // at the minimum, the maximum and 0 the text is rewritten
        {127, u"0127", "127", 127},
        {127, u"200", "127", 127},
    };
    // SCOPED_TRACE puts the typed text into any failure message, because every case shares one
    // block of expectations.
    for (const auto& c : cases) {
        SetCurrent(c.current);
        SCOPED_TRACE(NumericUtf8(LControl::String(c.typed)));
        const RCPtr<LTextValidationParams> params = ValidateThroughHandler(c.typed);
        EXPECT_TRUE(params->valid);
        EXPECT_EQ(c.applied, NumericUtf8(params->proposedText));
        EXPECT_EQ(c.value, Current());
    }
}

// An owner's handler registered on the field runs before the field's own checks, and setting valid
// to false there stops the field from clamping or applying anything. For the validated
// notification, the field relays the very parameter object the box sent; the test compares
// pointers to show it is not a copy.
TEST_F(NumericUpDownTest, ValidationRelaysTheTextBoxPassAndLetsItsOwnerVetoFirst)
{
    ASSERT_TRUE(num);
    log.Listen(num, {u"NID_TEXTBOX_VALIDATING", u"NID_TEXTBOX_VALIDATED", u"NID_VALUE_CHANGE"});
    const RCPtr<test::RecordingClient> veto(new test::RecordingClient("veto", nullptr));
    veto->action = [](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                      const RCPtr<LNotification>& notification) {
        dynamic_cast<LTextValidationParams*>(notification->GetPayload().Get())->valid = false;
    };
    // The veto is registered on the field rather than on the text box, since the owner only sees
    // the field. UnregisterAll afterwards keeps the veto out of the second half of the test.
    veto->Register(RCPtr<LNotificationDistributor>(num.Get()), u"NID_TEXTBOX_VALIDATING", 0);

    const RCPtr<LTextValidationParams> vetoed = ValidateThroughHandler(u"200");
    EXPECT_FALSE(vetoed->valid);
    EXPECT_EQ("200", NumericUtf8(vetoed->proposedText)) << "the field's own checks do not run";
    EXPECT_EQ(64, Current());
    EXPECT_EQ((NumericLog{"num:NID_TEXTBOX_VALIDATING"}), log.Take());
    veto->UnregisterAll();

    // The owner gets the text box's own parameters, so that what it changes is what the box applies.
    const RCPtr<test::RecordingClient> owner(new test::RecordingClient("owner", nullptr));
    // Captured by reference, so the handler can report the payload pointer it saw back to the test
    // body.
    const LRefCountedObject* relayed = nullptr;
    owner->action = [&relayed](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                               const RCPtr<LNotification>& notification) { relayed = notification->GetPayload().Get(); };
    owner->Register(RCPtr<LNotificationDistributor>(num.Get()), u"NID_TEXTBOX_VALIDATED", 0);
    const RCPtr<LTextValidationParams> validated = LTextValidationParams::Create(LControl::String(u"64"));
    textBox->Send(LNotification::Create(u"NID_TEXTBOX_VALIDATED", validated));
    EXPECT_EQ((NumericLog{"num:NID_TEXTBOX_VALIDATED"}), log.Take());
    EXPECT_EQ(static_cast<const LRefCountedObject*>(validated.Get()), relayed);
    owner->UnregisterAll();
}

TEST_F(NumericUpDownTest, SetTextReadsTheLeadingNumberRoundedAndClamped)
{
    ASSERT_TRUE(num);
    // SetText skips leading spaces, reads an optional sign, digits, a fraction and an exponent,
    // ignores what follows, then rounds and clamps the result. Text that starts with no number
    // gives 0. "5e" stops at the bare e and gives 5, and "1e999" overflows and clamps to 127. The
    // box then shows FormatValue of the result, not the text that was passed in.
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {{u"100", 100}, {u"200", 127}, {u"-3", 0}, {u"  42abc", 42}, {u"+9", 9}, {u"2.5", 3},
                 {u"abc", 0},   {u"inf", 0},   {u"nan", 0}, {u"1e2", 100},   {u"", 0},
                 {u"1e999", 127}, {u"0.001e-999", 0}, {u"5e", 5}, {u".9", 1}};
    for (const auto& c : cases) {
        SetCurrent(64);
        SCOPED_TRACE(NumericUtf8(LControl::String(c.text)));
        EXPECT_EQ(S_OK, num->SetText(LControl::String(c.text)));
        EXPECT_EQ(c.value, Current());
        EXPECT_EQ(NumericUtf8(LNumericUpDown::FormatValue(c.value)), NumericText(textBox));
    }
}

// Two ranges are refused with E_INVALIDARG and leave the text at 64. The accepted range keeps the
// normalized value, so the shown value scales with the range: 64 of 0..127 becomes 128 of 0..254,
// since 64 / 127 × 254 = 128. Only the text change is logged.
TEST_F(NumericUpDownTest, SetRangeKeepsTheNormalizedValueAndRefusesAnInvalidRange)
{
    ASSERT_TRUE(num);
    ListenToAll();
    const double normalized = num->GetValue();
    EXPECT_EQ(E_INVALIDARG, num->SetRange(0, 254, 2));
    EXPECT_EQ(E_INVALIDARG, num->SetRange(-1, 10, 1));
    EXPECT_EQ("64", NumericText(textBox));
    EXPECT_EQ(S_OK, num->SetRange(0, 254, 0));
    EXPECT_EQ(normalized, num->GetValue());
    EXPECT_EQ("128", NumericText(textBox));
    EXPECT_EQ((NumericLog{"textBox:NID_TEXTBOX_TEXT_CHANGE"}), log.Take()) << "no value change";
}

// Each click moves the value by the step of 1: 64 goes up to 65, then down twice to 63. At the
// minimum, the down click is clamped to the same value, so no change is announced.
TEST_F(NumericUpDownTest, ButtonsStepTheValueWithinTheRange)
{
    ASSERT_TRUE(num);
    harness.Click(UIHarness::CenterOf(buttonUp));
    EXPECT_EQ(65, Current());
    EXPECT_EQ("65", NumericText(textBox));
    harness.Click(UIHarness::CenterOf(buttonDown));
    harness.Click(UIHarness::CenterOf(buttonDown));
    EXPECT_EQ(63, Current());

    SetCurrent(0);
    log.Listen(num, {u"NID_VALUE_CHANGE"});
    harness.Click(UIHarness::CenterOf(buttonDown));
    EXPECT_EQ(0, Current());
    EXPECT_TRUE(log.Take().empty()) << "buttonDown at the minimum changes nothing";
    EXPECT_FALSE(buttonDown->HasFocus()) << "the buttons never take the focus";
}

// Direction 1 is an up notch and 0 a down notch, as the cases show: 64 goes to 65, then 66, then
// back to 65. OnMouseWheel returns 0 when the field handles the notch, and a direct call still
// steps the value, here from 65 to 66.
TEST_F(NumericUpDownTest, TheWheelOverTheFieldStepsTheValueWithinTheRange)
{
    ASSERT_TRUE(num);
    log.Listen(num, {u"NID_VALUE_CHANGE"});
    const PointT<int32_t> over = UIHarness::CenterOf(textBox);
    const struct {
        int32_t direction;
        double expected;
    } cases[] = {{1, 65}, {1, 66}, {0, 65}};
    for (const auto& c : cases) {
        harness.Wheel(over, c.direction);
        EXPECT_EQ(c.expected, Current()) << c.direction;
        EXPECT_EQ((NumericLog{"num:NID_VALUE_CHANGE"}), log.Take()) << "one change a notch, as a button step";
    }
    EXPECT_EQ("65", NumericText(textBox));
    EXPECT_EQ(0, num->OnMouseWheel(LMouseWheelParam::Create(over, 0, 1))) << "handled, so no parent scrolls";
    EXPECT_EQ(66, Current());
    log.Take();

    // At either end of the range a notch outwards changes nothing, and is still the field's.
    const struct {
        double value;
        int32_t direction;
    } ends[] = {{0, 0}, {127, 1}};
    // {0, 0} is a down notch at the minimum and {127, 1} an up notch at the maximum. Neither
    // changes the value, yet OnMouseWheel still returns 0, so the notch does not reach a parent.
    for (const auto& end : ends) {
        SetCurrent(end.value);
        harness.Wheel(over, end.direction);
        EXPECT_EQ(end.value, Current()) << "held at the end";
        EXPECT_TRUE(log.Take().empty()) << end.value;
        EXPECT_EQ(0, num->OnMouseWheel(LMouseWheelParam::Create(over, 0, end.direction))) << end.value;
    }
}

// A disabled field: its buttons step nothing, and neither does the wheel, which it passes on.
TEST_F(NumericUpDownTest, TheWheelLeavesADisabledFieldAlone)
{
    // Disabling takes effect before the clicks once the idle pass has run. OnMouseWheel then
    // returns 1, the not-handled result, so a parent may take the notch.
    ASSERT_TRUE(num);
    num->SetEnabled(false);
    harness.RunIdle();
    harness.Click(UIHarness::CenterOf(buttonUp));
    ASSERT_EQ(64, Current()) << "a disabled field's button steps nothing";
    harness.Wheel(UIHarness::CenterOf(textBox), 1);
    EXPECT_EQ(64, Current()) << "the wheel stepped a disabled field";
    EXPECT_EQ(1, num->OnMouseWheel(LMouseWheelParam::Create(UIHarness::CenterOf(textBox), 0, 1)));
}

// The wheel turned over another control reaches the focus control when that control does not take
// it; a field the pointer is not over must not change.
TEST_F(NumericUpDownTest, TheWheelElsewhereLeavesTheFocusedFieldAlone)
{
    // The focus is put in the field's text box first. The test then shows that focus alone does
    // not route a notch from over another control into the field, and that a direct call with the
    // pointer outside the field returns 1.
    ASSERT_TRUE(num);
    textBox->SetFocus(true);
    harness.RunIdle();
    ASSERT_TRUE(textBox->HasFocus());
    // Over the button beside the field, which takes no wheel.
    const PointT<int32_t> beside = UIHarness::CenterOf(harness.Find<LButton>(u"other"));
    harness.Wheel(beside, 1);
    EXPECT_EQ(64, Current()) << "the wheel over another control stepped the focused field";
    EXPECT_EQ(1, num->OnMouseWheel(LMouseWheelParam::Create(beside, 0, 1))) << "not handled";
}

// The value goes from 10 to 11 on the press. Nothing more happens by 299 ms, and the first repeat
// comes between 299 and 301 ms, giving 12. Each later 105 ms idle crosses one repeat, giving 13
// and then 14. After the release, a long idle adds nothing.
TEST_F(NumericUpDownTest, HoldingButtonUpStepsAtOnceThenAfterTheDelayThenEveryTenthOfASecond)
{
    ASSERT_TRUE(num);
    SetCurrent(10);
    harness.Press(UIHarness::CenterOf(buttonUp));
    EXPECT_EQ(11, Current()) << "at once";
    Idle(299);
    EXPECT_EQ(11, Current());
    Idle(2);
    EXPECT_EQ(12, Current()) << "0.3 s after the press";
    Idle(105);
    EXPECT_EQ(13, Current());
    Idle(105);
    EXPECT_EQ(14, Current());
    harness.Release(UIHarness::CenterOf(buttonUp));
    Idle(1000);
    EXPECT_EQ(14, Current());
    EXPECT_EQ("14", NumericText(textBox));
}

// An arrow key in the focused text box shows the button pressed and steps only when the button's
// look goes back to normal, between 149 and 151 ms later, and then only once. Down works the same
// way. With Shift held, Up steps nothing and the box keeps the focus.
TEST_F(NumericUpDownTest, UpAndDownKeysClickTheButtonsAndStepOnceAfterTheClickIsShown)
{
    ASSERT_TRUE(num);
    ASSERT_EQ(S_OK, textBox->SetFocus(true));
    ASSERT_TRUE(textBox->HasFocus());

    harness.KeyDown(NumericVirtualKeyUp);
    harness.KeyUp(NumericVirtualKeyUp);
    EXPECT_EQ(64, Current());
    EXPECT_EQ(LButton::LookPressed, buttonUp->GetVisibleLookIndex()) << "the button shows the click";
    Idle(149);
    EXPECT_EQ(64, Current());
    Idle(2);
    EXPECT_EQ(65, Current()) << "0.15 s later";
    EXPECT_EQ(LButton::LookNormal, buttonUp->GetVisibleLookIndex());
    Idle(1000);
    EXPECT_EQ(65, Current()) << "once";

    harness.Key(NumericVirtualKeyDown);
    Idle(151);
    EXPECT_EQ(64, Current());

    harness.KeyDown(UIHarness::VirtualKeyShift);
    harness.Key(NumericVirtualKeyUp, NumericModifierShift);
    harness.KeyUp(UIHarness::VirtualKeyShift);
    Idle(1000);
    EXPECT_EQ(64, Current()) << "Shift+Up does not step";
    EXPECT_TRUE(textBox->HasFocus());
}

// Typing, pasting and Enter through the text box, as the user edits a field.
class NumericUpDownInputTest : public NumericUpDownTest {
protected:
    // ASSERT_TRUE inside a helper returns only from the helper, so a failed focus is reported but
    // the test still goes on.
    void Focus()
    {
        textBox->SetFocus(true);
        ASSERT_TRUE(textBox->HasFocus());
    }
    // Pastes the text at the caret with Ctrl+V through the clipboard, as the user does: unfiltered.
    void Paste(const char16_t* text)
    {
        // The editing application's clipboard is filled first, then Ctrl+V is sent and an idle
        // pass runs. Pasted text bypasses the typing filter, so a pasted "-5" reaches the box as
        // it stands.
        ASSERT_EQ(S_OK, editing.clipboard->SetText(LClipboard::TextObject::Create(LControl::String(text))));
        harness.Key('V', NumericModifierCtrl);
        harness.RunIdle();
    }
    void Clear()
    {
        // Set directly on the text box rather than typed, so the next case starts from an empty
        // box whatever the last one left.
        textBox->SetText(LControl::String());
        harness.RunIdle();
    }
    void Enter()
    {
        harness.Key(NumericVirtualKeyReturn);
        harness.RunIdle();
    }

    // Built after the base class's harness, which it takes by reference, because base subobjects
    // are constructed before derived members.
    Testing::EditingApplication editing{harness};
};

TEST_F(NumericUpDownInputTest, EnterAppliesTypedAndPastedText)
{
    ASSERT_TRUE(num);
    Focus();
    const struct {
        double current;
        bool paste;
        const char16_t* text;
        const char* shown;
        double value;
    } cases[] = {
        {64, false, u"200", "127", 127}, {64, true, u"-5", "0", 0},     {64, false, u"", "64", 64},
        {7, false, u"007", "007", 7},    {64, true, u"1.5", "2", 2},    {12, true, u"12x", "12", 12},
        {64, false, u"-5", "5", 5},      {64, false, u"1a2", "12", 12},
    };
    for (const auto& c : cases) {
        SetCurrent(c.current);
        SCOPED_TRACE(NumericUtf8(LControl::String(c.text)));
        Clear();
        if (c.paste) {
            Paste(c.text);
            ASSERT_EQ(NumericUtf8(LControl::String(c.text)), NumericText(textBox)) << "pasted as it is";
        } else
            harness.Type(c.text);
        Enter();
        EXPECT_EQ(c.shown, NumericText(textBox));
        EXPECT_EQ(c.value, Current());
        EXPECT_TRUE(textBox->HasFocus());
    }
}

// The typing filter follows range changes. With -10..10, "-3" is kept and applied, and "-12"
// clamps to -10 on Enter. Back at 0..127, the minus is dropped again.
TEST_F(NumericUpDownInputTest, TheMinusSignIsAcceptedOnlyForANegativeMinimum)
{
    ASSERT_TRUE(num);
    Focus();
    Clear();
    harness.Type(u"-12");
    EXPECT_EQ("12", NumericText(textBox));

    ASSERT_EQ(S_OK, num->SetRange(-10, 10, 0));
    Clear();
    harness.Type(u"-3");
    EXPECT_EQ("-3", NumericText(textBox));
    Enter();
    EXPECT_EQ(-3, Current());
    Clear();
    harness.Type(u"-12");
    Enter();
    EXPECT_EQ(-10, Current());
    EXPECT_EQ("-10", NumericText(textBox));

    ASSERT_EQ(S_OK, num->SetRange(0, 127, 0));
    Clear();
    harness.Type(u"-7");
    EXPECT_EQ("7", NumericText(textBox));
}

TEST_F(NumericUpDownInputTest, EveryValueChangeRewritesTheTextAndValidatesItBeforeItIsAnnounced)
{
    ASSERT_TRUE(num);
    ListenToAll();
    // Every value change, whether from a button or from SetValue, rewrites the text first, then
    // runs a full validating and validated pass on the field, and announces the value last.
    const NumericLog change{"textBox:NID_TEXTBOX_TEXT_CHANGE", "num:NID_TEXTBOX_VALIDATING",
                            "num:NID_TEXTBOX_VALIDATED", "num:NID_VALUE_CHANGE"};

    // The focus elsewhere, so that no pass of the text box's own focus checks joins in.
    const RCPtr<LButton> other = harness.Find<LButton>(u"other");
    ASSERT_TRUE(other);
    // The focus goes to a control outside the field, so that the text box's own focus checks do
    // not add passes to the log.
    other->SetFocus(true);
    log.Take();
    harness.Click(UIHarness::CenterOf(buttonUp));
    EXPECT_EQ(change, log.Take());
    num->SetValue(num->ValueToNormalized(10));
    EXPECT_EQ(change, log.Take());
    // SetValue puts the caret at 0 when it rewrites the text.
    EXPECT_EQ(0, textBox->GetCaretPosition());

    // Typed and entered: the pass the user started frames the one of the change.
    Focus();
    Clear();
    harness.Type(u"200");
    log.Take();
    Enter();
    // The user's pass opens with its validating notification. The value change it causes then runs
    // its own full sequence inside it, and the user's validated notification closes it.
    NumericLog entered{"num:NID_TEXTBOX_VALIDATING"};
    entered.insert(entered.end(), change.begin(), change.end());
    entered.push_back("num:NID_TEXTBOX_VALIDATED");
    EXPECT_EQ(entered, log.Take());

    // A text equal to the value announces no change.
    Clear();
    harness.Type(u"127");
    log.Take();
    Enter();
    EXPECT_EQ((NumericLog{"num:NID_TEXTBOX_VALIDATING", "num:NID_TEXTBOX_VALIDATED"}), log.Take());
}

TEST_F(NumericUpDownInputTest, TypingWorksAgainAfterEnterShortenedTheText)
{
    ASSERT_TRUE(num);
    SetCurrent(0);
    Focus();
    // "-5" pasted after the "0": the caret ends past a text that Enter cuts down to "0".
    ASSERT_EQ(S_OK, textBox->SetCaret(1, true));
    ASSERT_EQ(S_OK, textBox->InsertCharacter(u'-'));
    ASSERT_EQ(S_OK, textBox->InsertCharacter(u'5'));
    ASSERT_EQ("0-5", NumericText(textBox));
    Enter();
    EXPECT_EQ("0", NumericText(textBox));
    harness.Type(u"7");
    EXPECT_EQ("07", NumericText(textBox));
    Enter();
    EXPECT_EQ(7, Current());
}

TEST_F(NumericUpDownInputTest, AVetoKeepsTheTextAndTheFocus)
{
    // A vetoed pass leaves the typed "99" and the value 64. The text box also keeps the focus when
    // another control asks for it, so the user can correct the text.
    ASSERT_TRUE(num);
    const RCPtr<test::RecordingClient> veto(new test::RecordingClient("veto", nullptr));
    veto->action = [](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                      const RCPtr<LNotification>& notification) {
        dynamic_cast<LTextValidationParams*>(notification->GetPayload().Get())->valid = false;
    };
    veto->Register(RCPtr<LNotificationDistributor>(num.Get()), u"NID_TEXTBOX_VALIDATING", 0);
    Focus();
    Clear();
    harness.Type(u"99");
    Enter();
    EXPECT_EQ("99", NumericText(textBox));
    EXPECT_EQ(64, Current());
    const RCPtr<LButton> other = harness.Find<LButton>(u"other");
    ASSERT_TRUE(other);
    other->SetFocus(true);
    EXPECT_TRUE(textBox->HasFocus());
    veto->UnregisterAll();
}

TEST(NumericUpDownParts, AreFoundWhateverTheCaseOfTheirNames)
{
    UIHarness harness;
    // The three names differ only in letter case from the fixture's names, and the field still
    // finds each of its parts.
    const std::string parts = SubControl("TextBox", "Framework.TextBox", 0, 0, 80, 30, ButtonLookList) +
                              SubControl("BUTTONUP", "Framework.Button", 80, 0, 30, 15, ButtonLookList) +
                              SubControl("buttondown", "Framework.Button", 80, 15, 30, 15, ButtonLookList);
    BuildNumericHarness(harness, SubControl("num", "Framework.NumericUpDown", 10, 10, 110, 30, "Harness.Plain", parts));
    const RCPtr<LNumericUpDown> num = harness.Find<LNumericUpDown>(u"num");
    ASSERT_TRUE(num);
    EXPECT_EQ(harness.Find(u"TextBox"), RCPtr<LControl>(num->GetTextBox().Get()));
    EXPECT_EQ(harness.Find(u"BUTTONUP"), RCPtr<LControl>(num->GetButtonUp().Get()));
    EXPECT_EQ(harness.Find(u"buttondown"), RCPtr<LControl>(num->GetButtonDown().Get()));
}

// name gives the test's suffix. The flags say which parts the skin has, and textBoxClass lets the
// text box part be made from the button class.
struct NumericMissingPartCase {
    const char* name;
    bool textBox, up, down;
    const char* textBoxClass;
};

class NumericUpDownMissingPartTest : public ::testing::TestWithParam<NumericMissingPartCase> {};

TEST_P(NumericUpDownMissingPartTest, InitializeFailsAndTheFieldStaysInert)
{
    // Initialize, called directly, fails with E_FAIL, and then all three part getters give null,
    // even for parts the skin has. After that, setting the range and value works, but clicks and
    // keys must leave the value at 64.
    const NumericMissingPartCase& c = GetParam();
    UIHarness harness;
    BuildNumericHarness(harness, NumericSkin(c.textBox, c.up, c.down, c.textBoxClass));
    const RCPtr<LNumericUpDown> num = harness.Find<LNumericUpDown>(u"num");
    ASSERT_TRUE(num);
    EXPECT_EQ(E_FAIL, num->Initialize());
    EXPECT_FALSE(num->GetTextBox());
    EXPECT_FALSE(num->GetButtonUp());
    EXPECT_FALSE(num->GetButtonDown());

    // Nothing of it runs on half a field, and nothing breaks.
    ASSERT_EQ(S_OK, num->SetRange(0, 127, 0));
    num->SetValue(num->ValueToNormalized(64));
    // Only the parts the skin has are clicked or focused. The clock moves 1000 ms, past both the
    // 150 ms key delay and the 300 ms hold delay, so any deferred step would have run.
    if (const RCPtr<LButton> up = harness.Find<LButton>(u"buttonUp")) {
        harness.Click(UIHarness::CenterOf(up));
        harness.AdvanceClock(1000);
        harness.RunIdle();
    }
    EXPECT_EQ(64, num->NormalizedToValue(num->GetValue()));
    if (const RCPtr<LTextBox> textBox = harness.Find<LTextBox>(u"textBox")) {
        textBox->SetFocus(true);
        EXPECT_TRUE(textBox->HasFocus());
        harness.Key(NumericVirtualKeyUp);
        harness.Key(NumericVirtualKeyReturn);
        harness.AdvanceClock(1000);
        harness.RunIdle();
        EXPECT_EQ(64, num->NormalizedToValue(num->GetValue()));
    }
}

// The fourth case keeps all three parts but makes the text box from the button class.
INSTANTIATE_TEST_SUITE_P(
    Parts, NumericUpDownMissingPartTest,
    ::testing::Values(NumericMissingPartCase{"NoTextBox", false, true, true, "Framework.TextBox"},
                      NumericMissingPartCase{"NoButtonUp", true, false, true, "Framework.TextBox"},
                      NumericMissingPartCase{"NoButtonDown", true, true, false, "Framework.TextBox"},
                      NumericMissingPartCase{"TextBoxNotATextBox", true, true, true, "Framework.Button"}),
    [](const ::testing::TestParamInfo<NumericMissingPartCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VQ
