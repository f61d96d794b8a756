// The numeric field: its text read as a number on validation, written from the value on every change,
// and stepped by its buttons and the arrow keys.
#include "vqframework/controls/NumericUpDown.h"

#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/TextBox.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace VQ {

namespace {

constexpr uint32_t NumericKeyUp = 0x20260000;
constexpr uint32_t NumericKeyDown = 0x20280000;

bool IsNumericSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsNumericDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The decimal number the text starts with, read as the C library's text-to-double conversion reads it
// in the "C" locale: leading white space, a sign, digits with one point, an exponent. Infinities, NaN
// and hexadecimal forms are no number here, as they would give the field a value it cannot show. The
// number of UTF-16 units read, 0 when the text does not start with a number (value then 0).
size_t ParseNumericPrefix(std::u16string_view text, double& value)
{
    value = 0;
    size_t pos = 0;
    while (pos < text.size() && IsNumericSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        negative = text[pos++] == u'-';

    // The digits, point and exponent, narrowed; anything else ends the number.
    std::string narrow;
    size_t end = pos;
    size_t integerDigits = 0;
    size_t fractionZeros = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    bool significant = false;
    for (; end < text.size(); ++end) {
        const char16_t c = text[end];
        if (IsNumericDigit(c)) {
            seenDigit = true;
            significant = significant || c != u'0';
            if (!seenPoint && significant)
                ++integerDigits;
            else if (seenPoint && !significant)
                ++fractionZeros;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
        narrow += char(c);
    }
    if (!seenDigit)
        return 0;
    int32_t exponent = 0;
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        size_t e = end + 1;
        bool negativeExponent = false;
        if (e < text.size() && (text[e] == u'+' || text[e] == u'-'))
            negativeExponent = text[e++] == u'-';
        if (e < text.size() && IsNumericDigit(text[e])) {
            narrow += 'e';
            if (negativeExponent)
                narrow += '-';
            for (; e < text.size() && IsNumericDigit(text[e]); ++e) {
                narrow += char(text[e]);
                exponent = std::min(exponent * 10 + int32_t(text[e] - u'0'), 100000);
            }
            if (negativeExponent)
                exponent = -exponent;
            end = e;
        }
    }

    double magnitude = 0;
    const auto [ptr, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), magnitude,
                                              std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large becomes the largest finite number, which the range then clamps; too small is 0.
        const int64_t scale = integerDigits > 0 ? int64_t(integerDigits) : -int64_t(fractionZeros);
        magnitude = scale + exponent > 0 ? std::numeric_limits<double>::max() : 0.0;
    } else if (error != std::errc() || ptr != narrow.data() + narrow.size()) {
        return 0;
    }
    value = negative ? -magnitude : magnitude;
    return end;
}

// Forms the validation takes for no number at all, whatever a conversion would make of them.
bool IsNumericNonNumberForm(std::u16string_view text)
{
    return text.empty() || text == u"-" || text == u"." || text.find(u'-', 1) != std::u16string_view::npos ||
           std::count(text.begin(), text.end(), u'.') >= 2;
}

// Digits with an optional leading minus sign: all that typing into the field can produce.
bool IsTypedWholeNumber(std::u16string_view text)
{
    if (!text.empty() && text[0] == u'-')
        text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), IsNumericDigit);
}

} // namespace

LNumericUpDown::LNumericUpDown(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LNumericUpDown::~LNumericUpDown() = default;

VQRESULT LNumericUpDown::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.NumericUpDown"),
                                                 &LControl::Create<LNumericUpDown>);
}

LControl::String LNumericUpDown::FormatValue(double value)
{
    char buffer[std::numeric_limits<double>::max_exponent10 + 8];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 0);
    const std::string_view text(buffer, size_t(end - buffer));
    // No "-0" for a value that shows as zero: the conversion rounds ties to even, so -0.5 gives it too.
    if (error != std::errc() || text == "-0")
        return String(u"0");
    return String(text);
}

double LNumericUpDown::GetCurrentValue() const
{
    return NormalizedToValue(m_value);
}

VQRESULT LNumericUpDown::SetText(const String& text)
{
    double number = 0;
    (void)ParseNumericPrefix(text.View(), number);
    // A whole-number field stores whole numbers: what it shows is what it holds.
    SetValue(ValueToNormalized(std::round(number)));
    return S_OK;
}

void LNumericUpDown::OnValueChanged()
{
    LPanel::OnValueChanged();
    if (const RCPtr<LTextBox> textBox = m_textBox) {
        textBox->SetText(FormatValue(GetCurrentValue()));
        // A fractional value from outside (the application sets none) is rounded by this pass, which
        // sets the value again: "NID_VALUE_CHANGE" then comes twice, the rounded value's first.
        (void)textBox->CanLoseFocus();
    }
}

VQRESULT LNumericUpDown::SetRange(double minimum, double maximum, int32_t taper)
{
    const VQRESULT result = LPanel::SetRange(minimum, maximum, taper);
    if (result != S_OK)
        return result;
    UpdateAllowedCharacters();
    if (const RCPtr<LTextBox> textBox = m_textBox)
        textBox->SetText(FormatValue(GetCurrentValue()));
    return S_OK;
}

void LNumericUpDown::UpdateAllowedCharacters()
{
    if (!m_textBox)
        return;
    String characters(u"0123456789");
    if (std::min(m_rangeMin, m_rangeMax) < 0)
        characters += String(u"-");
    m_textBox->SetAllowedCharacters(characters, true);
}

VQRESULT LNumericUpDown::Initialize()
{
    m_handlers.Disable();
    m_textBox = nullptr;
    m_buttonUp = nullptr;
    m_buttonDown = nullptr;
    const VQRESULT result = LPanel::Initialize();
    if (result < 0)
        return result;

    RCPtr<LTextBox> textBox(dynamic_cast<LTextBox*>(FindPart(*this, String(u"textBox")).Get()));
    RCPtr<LButton> buttonUp(dynamic_cast<LButton*>(FindPart(*this, String(u"buttonUp")).Get()));
    RCPtr<LButton> buttonDown(dynamic_cast<LButton*>(FindPart(*this, String(u"buttonDown")).Get()));
    // The field is its three parts; without one of them it stays an inert panel.
    if (!textBox || !buttonUp || !buttonDown)
        return E_FAIL;
    m_textBox = textBox;
    m_buttonUp = buttonUp;
    m_buttonDown = buttonDown;
    m_buttonUp->SetAutoRepeat(true);
    m_buttonDown->SetAutoRepeat(true);
    UpdateAllowedCharacters();

    m_handlers.Enable();
    const RCPtr<LNotificationDistributor> box(m_textBox.Get());
    const RCPtr<LNotificationDistributor> up(m_buttonUp.Get());
    const RCPtr<LNotificationDistributor> down(m_buttonDown.Get());
    if (m_handlers->RegisterHandler(&LNumericUpDown::OnTextBoxValidating, box, TextBoxValidatingName, 0) < 0 ||
        m_handlers->RegisterHandler(&LNumericUpDown::OnTextBoxValidated, box, TextBoxValidatedName, 0) < 0 ||
        m_handlers->RegisterHandler(&LNumericUpDown::OnButtonAutoRepeat, up, ButtonAutoRepeatName, 0) < 0 ||
        m_handlers->RegisterHandler(&LNumericUpDown::OnButtonAutoRepeat, down, ButtonAutoRepeatName, 0) < 0)
        return E_FAIL;
    return result;
}

VQRESULT LNumericUpDown::OnCreated()
{
    const VQRESULT result = LPanel::OnCreated();
    SetNotFocusable(false);
    if (m_buttonUp)
        m_buttonUp->SetNotFocusable(true);
    if (m_buttonDown)
        m_buttonDown->SetNotFocusable(true);
    return result;
}

VQRESULT LNumericUpDown::KeyUnhandled(const RCPtr<LKeyParam>& param)
{
    if (param) {
        const uint32_t code = param->key.GetCode();
        const RCPtr<LButton>& button = code == NumericKeyUp ? m_buttonUp
                                     : code == NumericKeyDown ? m_buttonDown
                                                              : RCPtr<LButton>::Null;
        if (button) {
            (void)PostNotification(RCPtr<LNotificationReceiver>(button.Get()), SimulateClickName);
            return S_OK;
        }
    }
    return LPanel::KeyUnhandled(param);
}

void LNumericUpDown::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LNumericUpDown::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

VQRESULT LNumericUpDown::OnTextBoxValidating(const RCPtr<LNotificationDistributor>&,
                                             const RCPtr<LNotification>& notification)
{
    const RCPtr<LTextValidationParams> params(
        notification ? dynamic_cast<LTextValidationParams*>(notification->GetPayload().Get()) : nullptr);
    if (!params)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    // The owner takes part first and may refuse the text.
    Send(LNotification::Create(TextBoxValidatingName, params));
    if (!params->valid)
        return S_OK;

    const double current = GetCurrentValue();
    const std::u16string_view text = params->proposedText.View();
    double number = current;
    bool keepAsTyped = false;
    if (IsNumericNonNumberForm(text)) {
        params->proposedText = FormatValue(current);
    } else {
        double parsed = 0;
        (void)ParseNumericPrefix(text, parsed);
        // Rounded, so that the value stored is the one shown ("1.5" pasted is 2, not 1.5 shown as 2).
        number = std::round(parsed);
        // Only what typing can make stays as typed ("007"): digits after an optional minus sign. Other
        // forms of the same number ("12.0", "+12", "1e1") or text after it ("12x") are rewritten.
        keepAsTyped = IsTypedWholeNumber(text);
    }
    number = std::clamp(number, std::min(m_rangeMin, m_rangeMax), std::max(m_rangeMin, m_rangeMax));

    const double normalized = ValueToNormalized(number);
    if (number != current && normalized != m_value) {
        SetValue(normalized);
        params->proposedText = FormatValue(GetCurrentValue());
    } else if (!keepAsTyped || m_value <= 0 || m_value >= 1 || std::round(current) == 0) {
        params->proposedText = FormatValue(current);
    }
    return S_OK;
}

VQRESULT LNumericUpDown::OnTextBoxValidated(const RCPtr<LNotificationDistributor>&,
                                            const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    Send(LNotification::Create(TextBoxValidatedName, notification ? notification->GetPayload() : nullptr));
    return S_OK;
}

VQRESULT LNumericUpDown::OnMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return 1;
    // The window hands a wheel no control under the pointer took to the focus control: only a
    // notch over the field itself steps it.
    const PointT<int32_t> origin = GetPositionInWindow().Round();
    const PointT<int32_t> local{static_cast<int32_t>(int64_t{param->x} - origin.x),
                                static_cast<int32_t>(int64_t{param->y} - origin.y)};
    // A disabled field passes the wheel on, as it takes no other input either.
    if (!ContainsPoint(local) || !IsEnabled(true))
        return 1;
    const RCPtr<LControl> self(this);
    SetValue(ValueToNormalized(GetCurrentValue() + (param->direction == 1 ? m_step : -m_step)));
    return 0;
}

VQRESULT LNumericUpDown::OnButtonAutoRepeat(const RCPtr<LNotificationDistributor>& sender,
                                            const RCPtr<LNotification>&)
{
    double direction = 0;
    if (sender && sender.Get() == static_cast<LNotificationDistributor*>(m_buttonUp.Get()))
        direction = 1;
    else if (sender && sender.Get() == static_cast<LNotificationDistributor*>(m_buttonDown.Get()))
        direction = -1;
    if (direction == 0)
        return S_OK;
    const RCPtr<LControl> self(this);
    SetValue(ValueToNormalized(GetCurrentValue() + direction * m_step));
    return S_OK;
}

} // namespace VQ
