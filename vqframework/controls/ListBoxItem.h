// One row of a list box: draws the text, selection, marked and blank state the list binds to it,
// with its mouse conditions, and can hand a mouse capture to the list in menu mode.
#pragma once

#include "vqframework/control/Control.h"

namespace VQ {

class LControlFactory;

class LListBoxItem : public LControl {
public:
    // Look indices of the state table: s + 3 when marked + 7 when selected.
    static constexpr int32_t LookMarkedOffset = 3;
    static constexpr int32_t LookSelectedOffset = 7;
    static constexpr int32_t LookDisabled = 6;
    static constexpr int32_t LookBlank = 13;

    LListBoxItem(const RCPtr<LControl>& parent, const String& name);
    ~LListBoxItem() override;

    // Registers "Framework.ListBoxItem" and "Framework.OverlayButton" (the same class); 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Overrides of LControl -----------------------------------------------------------------------------

    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    // Rows never take the keyboard focus: the list does.
    VQRESULT OnCreated() override;
    // The whole text when the look cuts it off, else the tooltip the control would show anyway.
    String GetTooltipText() override;
    // With forwardCapture the list takes the capture instead, the point moved into its coordinates.
    VQRESULT SetCapture(int32_t button, int32_t x, int32_t y) override;

    // Added virtual operations ----------------------------------------------------------------------------

    // The look for the current state: 13 blank; 13 or 6 disabled; else normal/hover/pressed + marked
    // and selected offsets.
    virtual int32_t GetLookIndex();

    void SetMarked(bool marked);
    // Blanking clears the text; unblanking leaves it to the list to bind the text again.
    void SetBlank(bool blank);
    void SetForwardCapture(bool forward) { m_forwardCapture = forward; }

    bool IsMarked() const { return m_marked; }
    bool IsBlank() const { return m_blank; }
    bool GetForwardCapture() const { return m_forwardCapture; }

protected:
    // Selects the state's look and redraws the row.
    void Relook();

    bool m_marked = false;
    bool m_forwardCapture = false;
    bool m_blank = false;
};

} // namespace VQ
