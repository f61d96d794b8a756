// The text box towards the user: keys, typed characters, mouse selection, the I-beam, focus, the
// clipboard edits with their context menu, and the validation pass an owner checks the text with.
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/TextBox.h"
#include "vqframework/controls/TextBoxText.h"

#include "vqframework/control/Clipboard.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/MenuDescriptor.h"
#include "vqframework/controlbase/StringTable.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace VQ {

namespace {

// Bits of the conditions word that OnConditionsChanged compares between its previous and current
// values; OnMouseMove reads the dragged bit to tell a drag from a plain move.
constexpr uint32_t TextInputFocusBit = 0x1;
constexpr uint32_t TextInputLeftDraggedBit = 0x80;
constexpr uint32_t TextInputEnabledChainBit = 0x400;
constexpr uint32_t TextInputOverBit = 0x1000;

// Whole key codes, key-down bit included.
constexpr uint32_t TextKeyLeft = 0x20250000;
// OnKey switches on the whole code, so each constant matches only its exact modifier combination:
// a shifted key never lands in the unshifted case.
constexpr uint32_t TextKeyRight = 0x20270000;
constexpr uint32_t TextKeyShiftLeft = 0x22250000;
constexpr uint32_t TextKeyShiftRight = 0x22270000;
constexpr uint32_t TextKeyCtrlLeft = 0x21250000;
constexpr uint32_t TextKeyCtrlRight = 0x21270000;
constexpr uint32_t TextKeyCtrlShiftLeft = 0x23250000;
constexpr uint32_t TextKeyCtrlShiftRight = 0x23270000;
constexpr uint32_t TextKeyHome = 0x20240000;
constexpr uint32_t TextKeyEnd = 0x20230000;
constexpr uint32_t TextKeyShiftHome = 0x22240000;
constexpr uint32_t TextKeyShiftEnd = 0x22230000;
constexpr uint32_t TextKeyBackspace = 0x20080000;
constexpr uint32_t TextKeyShiftDelete = 0x222e0000;
constexpr uint32_t TextKeyDelete = 0x202e0000;
constexpr uint32_t TextKeyCtrlDelete = 0x212e0000;
constexpr uint32_t TextKeyEnter = 0x200d0000;

// One context-menu entry: the string-table key of its label, the command string the menu sends,
// and the edit code that GetMenuItemState passes to the clipboard.
struct TextBoxEditItem {
    const char16_t* textId;
    const char16_t* command;
    int32_t code;
};

// The context menu's entries, in their order.
constexpr TextBoxEditItem TextBoxEditItems[] = {
    {u"EDIT_CUT", EditCutRequestName, LControl::EditCut},
    {u"EDIT_COPY", EditCopyRequestName, LControl::EditCopy},
    {u"EDIT_PASTE", EditPasteRequestName, LControl::EditPaste},
    {u"EDIT_DELETE", EditDeleteRequestName, LControl::EditDelete},
};

// Our own classification, whatever the C library's locale: controls, separators of lines and
// paragraphs, lone surrogates and non-characters are not printable.
bool IsTextBoxPrintable(char32_t c)
{
    // (c & 0xFFFE) == 0xFFFE catches the last two code points of every plane, e.g. 0x1FFFF &
    // 0xFFFE is 0xFFFE; the final test rejects anything past the Unicode range.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    if (c == 0x2028 || c == 0x2029)
        return false;
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
        return false;
    return c <= 0x10FFFF;
}

LControl::String TextBoxTextOf(std::u16string_view text)
{
    LControl::String result;
    result.Assign(text.data(), int32_t(text.size()));
    return result;
}

RCPtr<LClipboard> TextBoxClipboard()
{
    IApplicationServices* services = GetApplicationServices();
    return services ? services->GetClipboard() : nullptr;
}

// What a paste may insert into the one line a box holds: the clipboard's first line, without the
// halves of pairs that lost their partner (another program's text may hold them).
LControl::String PastableText(std::u16string_view clip)
{
    // Cuts at whichever line break comes first; a missing one gives npos, so the other wins, and
    // with neither, substr keeps the whole text. For "ab\r\ncd", '\r' is at 2 and '\n' at 3,
    // leaving "ab".
    const std::u16string_view line = clip.substr(0, std::min(clip.find(u'\n'), clip.find(u'\r')));
    std::u16string kept;
    kept.reserve(line.size());
    // A high unit is kept only together with the low unit right after it, and i skips past that
    // low unit; any other surrogate unit is dropped, so "x", lone high, "y" becomes "xy".
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t unit = line[i];
        if (textbox::IsHighSurrogate(unit)) {
            if (i + 1 < line.size() && textbox::IsLowSurrogate(line[i + 1])) {
                kept += unit;
                kept += line[++i];
            }
        } else if (!textbox::IsLowSurrogate(unit)) {
            kept += unit;
        }
    }
    return TextBoxTextOf(kept);
}

// The clipboard's text as a paste takes it; false when that leaves nothing.
bool TextBoxClipboardText(LControl::String& text)
{
    const RCPtr<LClipboard> clipboard = TextBoxClipboard();
    if (!clipboard)
        return false;
    // Anything on the clipboard other than a text object counts as no text, and the paste fails.
    const RCPtr<LRefCountedObject> content = clipboard->GetText();
    const auto* object = dynamic_cast<const LClipboard::TextObject*>(content.Get());
    if (!object)
        return false;
    text = PastableText(object->View());
    return !text.IsEmpty();
}

} // namespace

// Keys -------------------------------------------------------------------------------------------------

bool LTextBox::IsPairAt(int32_t index) const
{
    // True when index holds the high unit of a complete pair; out-of-range indexes, including -1,
    // give false.
    const std::u16string_view text = m_text.View();
    return index >= 0 && size_t(index) + 1 < text.size() && textbox::IsHighSurrogate(text[size_t(index)]) &&
           textbox::IsLowSurrogate(text[size_t(index) + 1]);
}

int32_t LTextBox::StepBack(int32_t index) const
{
    // Moves back over a whole pair: with "a" followed by a pair and the caret at 3, the pair
    // starts at 1, so the step is 2.
    return index >= 2 && IsPairAt(index - 2) ? 2 : 1;
}

int32_t LTextBox::StepForward(int32_t index) const
{
    return IsPairAt(index) ? 2 : 1;
}

int32_t LTextBox::OutsidePair(int32_t index) const
{
    // An index between the two halves of a pair moves back onto the high unit, so no mouse-placed
    // caret or selection end splits a pair.
    return index > 0 && IsPairAt(index - 1) ? index - 1 : index;
}

VQRESULT LTextBox::OnKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return S_FALSE;
    // Holds a reference for the call, since the edits below notify listeners that may drop the
    // last other reference to the box.
    const RCPtr<LControl> self(this);
    const KeyCode& key = param->key;
    const uint32_t code = key.GetCode();
    const uint32_t virtualKey = key.GetVirtualKey();
    // An event without a virtual key and without the key-down bit carries a typed character.
    if (virtualKey == 0 && !(code & KeyCode::KeyDownBit))
        return OnCharacter(key.GetCharacter());
    // Key releases are consumed without action.
    if (!(code & KeyCode::KeyDownBit))
        return S_OK;

    const int32_t length = GetTextLength();
    const int32_t caret = m_caretPosition;
    switch (code) {
    case TextKeyLeft:
        ClearSelection();
        if (caret > 0)
            SetCaret(caret - StepBack(caret), false);
        return S_OK;
    case TextKeyRight:
        ClearSelection();
        if (caret < length)
            SetCaret(caret + StepForward(caret), false);
        return S_OK;
    case TextKeyShiftLeft: {
        if (caret <= 0)
            return S_OK;
        const int32_t step = StepBack(caret);
        // With no selection a new one starts at the caret; with the caret past the anchor the
        // selection shrinks from its end; otherwise it grows leftward. Anchor 2, caret 5, start 2,
        // length 3: one step gives length 2 and caret 4.
        if (m_selectionLength == 0)
            SetSelection(caret - step, step, caret);
        else if (caret > m_selectionAnchor)
            SetSelection(m_selectionStart, m_selectionLength - step, m_selectionAnchor);
        else
            SetSelection(m_selectionStart - step, m_selectionLength + step, m_selectionAnchor);
        SetCaret(caret - step, false);
        return S_OK;
    }
    case TextKeyShiftRight: {
        if (caret >= length)
            return S_OK;
        const int32_t step = StepForward(caret);
        // The mirror of the left case: caret before the anchor shrinks the selection from its
        // start, otherwise it grows rightward.
        if (m_selectionLength == 0)
            SetSelection(caret, step, caret);
        else if (caret < m_selectionAnchor)
            SetSelection(m_selectionStart + step, m_selectionLength - step, m_selectionAnchor);
        else
            SetSelection(m_selectionStart, m_selectionLength + step, m_selectionAnchor);
        SetCaret(caret + step, false);
        return S_OK;
    }
    case TextKeyCtrlLeft:
        ClearSelection();
        SetCaret(PreviousWordStart(), false);
        return S_OK;
    case TextKeyCtrlRight:
        ClearSelection();
        SetCaret(NextWordStart(), false);
        return S_OK;
    case TextKeyCtrlShiftLeft:
        SelectTo(PreviousWordStart());
        return S_OK;
    case TextKeyCtrlShiftRight:
        SelectTo(NextWordStart());
        return S_OK;
    case TextKeyHome:
        ClearSelection();
        SetCaret(0, false);
        return S_OK;
    case TextKeyEnd:
        ClearSelection();
        SetCaret(length, false);
        return S_OK;
    case TextKeyShiftHome:
        if (caret != 0) {
            // The selection runs from 0 to the anchor, so its length equals the anchor.
            SetSelection(0, m_selectionAnchor, m_selectionAnchor);
            SetCaret(0, false);
        }
        return S_OK;
    case TextKeyShiftEnd:
        if (caret != length) {
            // Copied before SetSelection, which takes the anchor as an argument.
            const int32_t anchor = m_selectionAnchor;
            SetSelection(anchor, length - anchor, anchor);
            SetCaret(length, false);
        }
        return S_OK;
    case TextKeyBackspace:
    case TextKeyShiftDelete:
        if (m_selectionLength > 0)
            DeleteSelection();
        else if (caret > 0) {
            const int32_t step = StepBack(caret);
            DeleteRange(caret - step, step);
        }
        return S_OK;
    case TextKeyDelete:
        if (m_selectionLength > 0)
            DeleteSelection();
        else if (caret < length)
            DeleteRange(caret, StepForward(caret));
        return S_OK;
    case TextKeyCtrlDelete:
        if (m_selectionLength > 0)
            DeleteSelection();
        else if (caret < length)
            DeleteRange(caret, length - caret);
        return S_OK;
    case TextKeyEnter:
        // Validate can replace the text with the owner's proposal before the result is read.
        return Validate()->valid ? S_FALSE : S_OK;
    default:
        break;
    }
    // The typed character follows as a character code; with a command modifier it is no typing.
    if (virtualKey == 0x20 || (virtualKey >= 0x30 && virtualKey <= 0x39) || (virtualKey >= 0x41 && virtualKey <= 0x5A))
        return (code & (KeyCode::CtrlBit | KeyCode::AltBit | KeyCode::CmdBit)) ? S_FALSE : S_OK;
    // Every other key is left unhandled.
    return S_FALSE;
}

VQRESULT LTextBox::OnCharacter(char16_t character)
{
    // A character beyond the first plane comes as two units: the first waits for the second, and
    // a half that finds no partner is never inserted.
    const char16_t high = std::exchange(m_pendingHighSurrogate, char16_t(0));
    if (textbox::IsHighSurrogate(character)) {
        m_pendingHighSurrogate = character;
        return S_OK;
    }
    char16_t units[2] = {character, 0};
    size_t count = 1;
    char32_t codePoint = character;
    if (textbox::IsLowSurrogate(character)) {
        if (!high)
            return S_FALSE;
        units[0] = high;
        units[1] = character;
        count = 2;
        // Combines the halves into one code point: high 0xD800 with low 0xDC01 gives 0x10000 + 0 +
        // 1 = 0x10001.
        codePoint = 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(character) - 0xDC00);
    }
    if (character == u'\t' || !IsTextBoxPrintable(codePoint))
        return S_FALSE;
    const std::u16string_view typed(units, count);
    // The typed unit or pair is looked up as a substring; when found differs from the inclusive
    // flag, the character is swallowed with S_OK, so an inclusive list admits only its characters
    // and an exclusive one blocks them.
    if (!m_allowedCharacters.IsEmpty()) {
        const bool found = m_allowedCharacters.View().find(typed) != std::u16string_view::npos;
        if (found != m_allowedCharactersInclusive)
            return S_OK;
    }
    const RCPtr<LControl> self(this);
    // A single unit goes through InsertCharacter; a pair goes through the selection replacement or
    // InsertTextAtCaret so both units arrive in one edit.
    if (count == 1) {
        InsertCharacter(character);
        return S_OK;
    }
    if (m_selectionLength > 0) {
        ReplaceSelection(TextBoxTextOf(typed));
        return S_OK;
    }
    (void)InsertTextAtCaret(typed);
    return S_OK;
}

VQRESULT LTextBox::InsertTextAtCaret(std::u16string_view inserted)
{
    const std::u16string_view text = m_text.View();
    // Clamped so a caret beyond the text inserts at its end; IsPairAt(-1) is false, so a caret at
    // 0 stays put.
    int32_t caret = std::clamp(m_caretPosition, 0, int32_t(text.size()));
    // A caret placed between the halves of a pair inserts behind the pair.
    if (IsPairAt(caret - 1))
        ++caret;
    // A max length of 0 or below means no limit; lengths count UTF-16 units, so with a limit of 5
    // and 4 units present, a pair of 2 fails.
    if (m_maxLength > 0 && int64_t(text.size()) + int64_t(inserted.size()) > m_maxLength)
        return E_FAIL;
    std::u16string next(text.substr(0, size_t(caret)));
    next += inserted;
    next += text.substr(size_t(caret));
    // On failure the caret and text stay as they were.
    if (SetText(TextBoxTextOf(next), false) != S_OK)
        return E_FAIL;
    // The caret lands right after the inserted units.
    SetCaret(caret + int32_t(inserted.size()), true);
    return S_OK;
}

// Mouse ------------------------------------------------------------------------------------------------

void LTextBox::OnLeftDown(const RCPtr<LMouseButtonParam>& param)
{
    LScrollView::OnLeftDown(param);
    if (!param)
        return;
    const RCPtr<LControl> self(this);
    // The caret comes from the hit test, moved out of any pair it would split.
    const int32_t index = OutsidePair(CharacterIndexAtPoint(PointT<int32_t>{param->x, param->y}));
    // Shift-click extends the selection from the existing anchor instead of moving it.
    if (param->modifiers & KeyCode::ModifierShift) {
        SelectTo(index);
        return;
    }
    ClearSelection();
    SetCaret(index, false);
    // Recorded so later drags and shifted keys extend from this press point.
    m_selectionAnchor = index;
}

void LTextBox::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LScrollView::OnMouseMove(param);
    // Only a move with the left button dragged selects.
    if (!param || !(GetConditions() & TextInputLeftDraggedBit))
        return;
    const RectT<double> area = GetLookClientRect(0);
    PointT<int32_t> point{param->x, param->y};
    // A pointer outside the client area selects to the nearest edge; the max keeps the upper bound
    // at or above the lower one, so a zero-width area at x 10 clamps to 10.
    point.x = std::clamp(point.x, int32_t(area.x), std::max(int32_t(area.x), int32_t(area.x + area.width) - 1));
    point.y = std::clamp(point.y, int32_t(area.y), std::max(int32_t(area.y), int32_t(area.y + area.height) - 1));
    const RCPtr<LControl> self(this);
    SelectTo(OutsidePair(CharacterIndexAtPoint(point)));
}

void LTextBox::LeftClickAction(const RCPtr<LMouseButtonParam>& param)
{
    LScrollView::LeftClickAction(param);
    // Only a double click or a Ctrl-click selects a word.
    if (!param || !(param->doubleClick || (param->modifiers & KeyCode::ModifierCtrl)))
        return;
    const RCPtr<LControl> self(this);
    const std::u16string_view text = m_text.View();
    // OnLeftDown has already placed the caret at the pressed character.
    const int32_t pressed = m_caretPosition;
    ClearSelection();
    // A press on the left half of a word's first character leaves the caret before the word: the
    // word is the one under the pointer, not the one before the caret.
    if (size_t(pressed) < text.size() && !textbox::IsWhiteSpace(text[size_t(pressed)])) {
        int32_t start = pressed;
        // Scans outward to the white space on both sides; a pair is never white space, so it stays
        // inside the word.
        while (start > 0 && !textbox::IsWhiteSpace(text[size_t(start) - 1]))
            --start;
        int32_t end = pressed;
        while (size_t(end) < text.size() && !textbox::IsWhiteSpace(text[size_t(end)]))
            ++end;
        SetCaret(start, false);
        SelectTo(end);
        return;
    }
    // On white space or at the end of the text the word boundaries come from the word-stepping
    // helpers instead.
    SetCaret(PreviousWordStart(), false);
    int32_t end = NextWordStart();
    // Trailing white space after the word is dropped, so "ab  cd" selects "ab" without the spaces.
    while (end > m_caretPosition && textbox::IsWhiteSpace(text[size_t(end) - 1]))
        --end;
    SelectTo(end);
}

// Focus ------------------------------------------------------------------------------------------------

void LTextBox::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LScrollView::OnConditionsChanged(param);
    if (!param)
        return;
    const RCPtr<LControl> self(this);
    const uint32_t previous = param->previousConditions;
    const uint32_t current = param->currentConditions;
    // changed holds every flipped bit, turnedOn and turnedOff the ones that rose or fell.
    const uint32_t changed = previous ^ current;
    const uint32_t turnedOn = current & ~previous;
    const uint32_t turnedOff = previous & ~current;
    // The box's whole area in its own coordinates, redrawn on focus changes.
    const RectT<double> whole{0, 0, m_rect.width, m_rect.height};
    const RCPtr<LRootWindow> window = GetRootWindow();

    // Also when the pointer arrives with a press that moves the focus here, which comes without a
    // move before it.
    if (turnedOn & TextInputOverBit) {
        if (IApplicationServices* services = GetApplicationServices())
            SetCursor(services->GetCursorHandle(u"UI_CURSOR_IBEAM"));
    }
    // Gaining focus returns early after its own look update, skipping the checks below.
    if (turnedOn & TextInputFocusBit) {
        if (window)
            window->SetTextInputFocus(true, self, m_text);
        // Who arrives by Tab means to replace the value: what is typed first takes the place of the
        // whole text. A click places the caret itself.
        if (window && window->IsKeyboardFocusMove()) {
            SelectRange(0, -1);
            SetCaret(GetTextLength(), false);
        }
        UpdateLooks();
        // Shown at once: the blink starts with its visible phase, not after a hidden one.
        m_caretVisible = true;
        // The caret stays lit for half a second before its first blink.
        m_nextBlinkTime = GetApplicationTimeSeconds() + 0.5;
        Invalidate(whole, false);
        // Requested here and given back when focus leaves.
        RequestTimedIdle();
        return;
    }
    if (turnedOff & TextInputFocusBit) {
        if (window)
            window->SetTextInputFocus(false, self, m_text);
        // A high unit typed before focus left must not pair with the first unit typed after focus
        // returns.
        m_pendingHighSurrogate = 0;
        ReleaseTimedIdle();
        m_caretVisible = false;
        // The text scrolls back to its start while the box is unfocused.
        SetScrollOffset({0, 0});
        UpdateLooks();
        Invalidate(whole, false);
        return;
    }
    if (turnedOff & TextInputLeftDraggedBit) {
        // Axes 0 and 1 both stop once the drag ends.
        StopKineticScroll(0);
        StopKineticScroll(1);
    }
    if ((changed & (TextInputOverBit | TextInputEnabledChainBit)) || (turnedOff & TextInputLeftDraggedBit))
        UpdateLooks();
}

VQRESULT LTextBox::SetFocus(bool first)
{
    const RCPtr<LControl> self(this);
    // The result is ignored, so focus moves even from invalid text; Validate still lets the owner
    // rewrite it.
    if (HasFocus())
        (void)Validate();
    return LScrollView::SetFocus(first);
}

bool LTextBox::CanLoseFocus()
{
    const RCPtr<LControl> self(this);
    // Invalid text keeps the focus in the box.
    return Validate()->valid;
}

// Validation -------------------------------------------------------------------------------------------

RCPtr<LTextValidationParams> LTextBox::Validate()
{
    const RCPtr<LControl> self(this);
    // The params start with the current text; listeners may clear valid or change proposedText.
    const RCPtr<LTextValidationParams> params = LTextValidationParams::Create(m_text);
    Send(LNotification::Create(TextBoxValidatingName, params));
    // Only a valid result adopts the proposed text, and only then does the validated notification
    // go out, after the text is set.
    if (params->valid && !(params->proposedText == m_text))
        SetText(params->proposedText, false);
    if (params->valid)
        Send(LNotification::Create(TextBoxValidatedName, params));
    return params;
}

// Edits ------------------------------------------------------------------------------------------------

bool LTextBox::CanPerformEdit(int32_t code)
{
    if (code < 0)
        return false;
    // Codes up to EditCopy need a selection.
    if (code <= EditCopy)
        return m_selectionLength > 0;
    // The remaining codes need clipboard text a paste could use.
    String clip;
    if (!TextBoxClipboardText(clip))
        return false;
    // The length after the clipboard text replaces the selection: 8 units, 3 selected and 4 pasted
    // give 9, which fits a limit of 10.
    return m_maxLength <= 0 ||
           int64_t(GetTextLength()) - m_selectionLength + int64_t(clip.GetLength()) <= int64_t(m_maxLength);
}

VQRESULT LTextBox::PerformEdit(int32_t code)
{
    const RCPtr<LControl> self(this);
    switch (code) {
    case EditCopy:
    case EditCut: {
        if (m_selectionLength <= 0)
            return E_FAIL;
        const RCPtr<LClipboard> clipboard = TextBoxClipboard();
        // The same range a cut deletes: never half of a pair.
        int32_t start = m_selectionStart;
        int32_t count = m_selectionLength;
        // Widening can grow the range by one unit at each end, the same range DeleteSelection
        // removes.
        textbox::WidenToPairs(m_text, start, count);
        const std::u16string_view selected = m_text.View().substr(size_t(start), size_t(count));
        // A cut whose text never reached the clipboard keeps it in the box.
        if (!clipboard || Failed(clipboard->SetText(LClipboard::TextObject::Create(TextBoxTextOf(selected)))))
            return E_FAIL;
        if (code == EditCut)
            DeleteSelection();
        return S_OK;
    }
    case EditDelete:
        if (m_selectionLength <= 0)
            return E_FAIL;
        DeleteSelection();
        return S_OK;
    case EditPaste: {
        String clip;
        if (!TextBoxClipboardText(clip))
            return E_FAIL;
        // Replacing the selection bypasses InsertTextAtCaret and its length check.
        if (m_selectionLength > 0)
            return ReplaceSelection(clip) == S_OK ? S_OK : E_FAIL;
        // The length limit applies here; a paste that would pass it fails with the text unchanged.
        return InsertTextAtCaret(clip.View());
    }
    default:
        return E_FAIL;
    }
}

// Context menu -----------------------------------------------------------------------------------------

void LTextBox::RegisterRootWindowHandlers()
{
    LScrollView::RegisterRootWindowHandlers();
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    const RCPtr<LStringTable> table = factory ? factory->GetFrameworkStringTable() : nullptr;
    // Without a string table the box gets no context menu.
    if (!table)
        return;
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    for (const TextBoxEditItem& item : TextBoxEditItems) {
        String text;
        (void)table->GetString(item.textId, text);
        // Each entry is appended at the end, so the menu keeps the array's order.
        menu->InsertItem(menu->GetItemCount(), text, String(item.command), true, false);
    }
    SetContextMenu(menu);
}

VQRESULT LTextBox::GetMenuItemState(const RCPtr<LMenuDescriptor>& menu, int32_t index, const String& command,
                                    LMenuItemInfo& info)
{
    for (const TextBoxEditItem& item : TextBoxEditItems) {
        // Entries are matched by command string; enablement then comes from the clipboard's
        // CanPerformEdit for the entry's code.
        if (command.View() == std::u16string_view(item.command)) {
            const RCPtr<LClipboard> clipboard = TextBoxClipboard();
            info.enabled = clipboard && clipboard->CanPerformEdit(item.code);
            return S_OK;
        }
    }
    // Commands this box does not own fall to the scroll view.
    return LScrollView::GetMenuItemState(menu, index, command, info);
}

} // namespace VQ
