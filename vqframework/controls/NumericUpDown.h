// A whole-number field: a text box showing the control's value and two buttons that step it, kept
// inside the control's value range.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"

namespace VQ {

class LButton;
class LControlFactory;
class LTextBox;

class LNumericUpDown : public LPanel {
public:
    LNumericUpDown(const RCPtr<LControl>& parent, const String& name);
    ~LNumericUpDown() override;

    // Registers the numeric field's create function for "Framework.NumericUpDown"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Sets the value to the number the text starts with (0 when none), rounded to a whole number and
    // clamped to the range; 0.
    VQRESULT SetText(const String& text) override;
    // The text box shows the new value (caret 0) and runs its validation pass.
    void OnValueChanged() override;
    // LControl's checks; then the accepted characters and the text follow the new range while the
    // normalized value stays. 0, or LControl's failure with nothing changed.
    VQRESULT SetRange(double minimum, double maximum, int32_t taper) override;
    // Takes the "textBox", "buttonUp" and "buttonDown" parts; E_FAIL when one is missing or of
    // another class.
    VQRESULT Initialize() override;
    // The field takes the focus, its buttons do not.
    VQRESULT OnCreated() override;
    // Up and Down alone click the matching button; other keys go to the panel.
    VQRESULT KeyUnhandled(const RCPtr<LKeyParam>& param) override;
    // A notch up or down steps the value as the buttons do: users turn the wheel over a number
    // field and expect it to follow. Handled, so a scrolling parent does not move as well; 1 (not
    // handled) when the point (window client pixels) lies outside the field or it is disabled.
    VQRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    const RCPtr<LTextBox>& GetTextBox() const { return m_textBox; }
    const RCPtr<LButton>& GetButtonUp() const { return m_buttonUp; }
    const RCPtr<LButton>& GetButtonDown() const { return m_buttonDown; }
    double GetStep() const { return m_step; }

    // The value as the field shows it: no decimals, in the "C" locale.
    static String FormatValue(double value);

protected:
    VQRESULT OnTextBoxValidating(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    VQRESULT OnTextBoxValidated(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);
    VQRESULT OnButtonAutoRepeat(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);

    LControlHandlers<LNumericUpDown, LPanel> m_handlers{this};
    RCPtr<LTextBox> m_textBox;
    RCPtr<LButton> m_buttonUp;
    RCPtr<LButton> m_buttonDown;
    // Value units one press or repeat adds or takes away.
    double m_step = 1.0;

private:
    void UpdateAllowedCharacters();
    double GetCurrentValue() const;
};

} // namespace VQ
