// The framework's single-line text field: the text with its caret and selection, the editing that
// changes them, the looks that show them with the placeholder, the blinking caret, and its keys,
// mouse selection, clipboard edits, context menu and validation pass.
#pragma once

#include "vqframework/control/ScrollView.h"

#include <cstdint>
#include <string_view>

namespace VQ {

class LControlFactory;
class LTextValidationParams;

class LTextBox : public LScrollView {
public:
    LTextBox(const RCPtr<LControl>& parent, const String& name);
    ~LTextBox() override;

    // Registers the text box's create function for "Framework.TextBox"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Text and caret -------------------------------------------------------------------------------------

    // SetText(text, true).
    VQRESULT SetText(const String& text) override;
    // Applies the text; the caret goes to 0 when resetCaret is set. 0 when the text changed
    // ("NID_TEXTBOX_TEXT_CHANGE" sent), 1 when it was equal already (nothing happens).
    virtual VQRESULT SetText(const String& text, bool resetCaret);

    // 0 is no limit; a shorter limit cuts the text and puts the caret at its end.
    VQRESULT SetMaxLength(int32_t maxLength);
    int32_t GetMaxLength() const;
    int32_t GetTextLength() const;
    String GetPlaceholderText() const;
    // Characters typing may insert (inclusive) or may not (not inclusive); empty accepts every
    // printable character.
    void SetAllowedCharacters(const String& characters, bool inclusive);

    // E_INVALIDARG out of range; 1 when the caret stayed where it was, else 0.
    VQRESULT SetCaret(int32_t index, bool force);
    int32_t GetCaretPosition() const;

    // Selection --------------------------------------------------------------------------------------------

    void ClearSelection();
    // first -1 clears, (0, -1) selects all; otherwise both within the text, inclusive.
    void SelectRange(int32_t first, int32_t last);
    void SetSelection(int32_t start, int32_t length, int32_t anchor);
    void SelectTo(int32_t index);
    int32_t GetSelectionStart() const;
    int32_t GetSelectionLength() const;
    int32_t GetSelectionAnchor() const;

    // Editing ---------------------------------------------------------------------------------------------

    // 0 when inserted.
    VQRESULT InsertCharacter(char16_t character);
    // True when the text stayed the same.
    bool DeleteRange(int32_t start, int32_t count);
    void DeleteSelection();
    VQRESULT ReplaceSelection(const String& text);
    int32_t PreviousWordStart() const;
    int32_t NextWordStart() const;

    // Geometry and looks -------------------------------------------------------------------------------------

    RectT<float> GetCharacterRect(int32_t index);
    RectT<float> GetRangeRect(int32_t first, int32_t last);
    int32_t CharacterIndexAtPoint(const PointT<int32_t>& point);
    void UpdateLooks();

    // Validation ----------------------------------------------------------------------------------------------

    // "NID_TEXTBOX_VALIDATING", the replacement text applied when still valid (caret kept), then
    // "NID_TEXTBOX_VALIDATED"; the pass's parameters.
    RCPtr<LTextValidationParams> Validate();

    // Overrides of LControl and LScrollView --------------------------------------------------------------

    PointT<double> SetScrollOffset(const PointT<double>& offset) override;
    void CheckClientSize() override;
    bool IsFocusScope() const override;
    bool CanPerformEdit(int32_t code) override;
    VQRESULT PerformEdit(int32_t code) override;
    VQRESULT SetFocus(bool first) override;
    bool CanLoseFocus() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    void RegisterRootWindowHandlers() override;
    VQRESULT CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    VQRESULT GetMenuItemState(const RCPtr<LMenuDescriptor>& menu, int32_t index, const String& command,
                              LMenuItemInfo& info) override;
    VQRESULT OnKey(const RCPtr<LKeyParam>& param) override;
    void OnLeftDown(const RCPtr<LMouseButtonParam>& param) override;
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    void LeftClickAction(const RCPtr<LMouseButtonParam>& param) override;
    void OnIdle() override;
    int32_t GetIdleDueMs() override;
    VQRESULT RenderOverlay(const RCPtr<LRenderer>& renderer) override;
    VQRESULT Initialize() override;
    String GetTooltipText() override;

private:
    // Input: typed characters, of which a character beyond the first plane is one pair of units.
    VQRESULT OnCharacter(char16_t character);
    // Inserts at the caret within maxLength and puts the caret behind; E_FAIL when refused or unchanged.
    VQRESULT InsertTextAtCaret(std::u16string_view text);
    // Whether a surrogate pair starts at the index.
    bool IsPairAt(int32_t index) const;
    // The units one character before or after the index spans (2 for a pair, else 1).
    int32_t StepBack(int32_t index) const;
    int32_t StepForward(int32_t index) const;
    // The index moved off the middle of a pair to the pair's start.
    int32_t OutsidePair(int32_t index) const;
    // The first half of a pair, waiting for its second.
    char16_t m_pendingHighSurrogate = 0;

protected:
    String m_allowedCharacters;
    bool m_allowedCharactersInclusive = true;
    // Shown while the box is empty and unfocused; the "LABEL" entry.
    String m_placeholderText;
    // Positions count UTF-16 units; 0 <= caret <= length, a selection lies within the text.
    int32_t m_caretPosition = 0;
    int32_t m_selectionStart = 0;
    int32_t m_selectionLength = 0;
    int32_t m_selectionAnchor = 0;
    int32_t m_maxLength = 0;
    // Control coordinates; 1 pixel wide.
    RectT<float> m_caretRect{};
    bool m_inScrollUpdate = false;
    bool m_caretVisible = true;
    // Seconds, on the application's seconds clock.
    double m_nextBlinkTime = 0;

private:
    // Look 0's text block, which the geometry is measured in; null without one.
    RCPtr<LFontText> TextBlock() const;
    // Whether the look list has a look at the index (GetLook answers the shown look for any other).
    bool HasLook(int32_t index) const;
    // Look 0's text area in control coordinates; the whole box without a text block.
    RectT<float> TextArea() const;
    // The top-left corner of the first text line in control coordinates.
    PointT<float> FirstLineOrigin() const;
    RectT<float> MeasureText(int32_t start, int32_t count) const;
    RectT<float> MeasureString(const String& text) const;
    // Where the first line's character boundary before the index is drawn, from the line's left edge.
    float OffsetOfIndex(int32_t index) const;
    void UpdateCaretRect();
    // Shows the caret and restarts its visible phase.
    void ShowCaret();
    void InvalidateWholeBox();
};

} // namespace VQ
