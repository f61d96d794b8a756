// The text box's model (text, caret, selection, editing), its geometry from the measured text, its
// looks, the caret's blink and drawing. Input, focus and validation are in TextBoxInput.cpp.
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/TextBox.h"
#include "vqframework/controls/TextBoxText.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/graphics/MeasurementRenderer.h"
#include "vqframework/graphics/RGBAColor.h"
#include "vqframework/renderer/Renderer.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cmath>

namespace VQ {

// Named, so that the other sources of this folder in the same unity batch may use the same names.
namespace textbox {
namespace {

constexpr double CaretShownSeconds = 0.5;
constexpr double CaretHiddenSeconds = 0.3;

constexpr int32_t LookNormal = 0;
constexpr int32_t LookPlaceholderBase = 2;
constexpr int32_t LookFocusedOffset = 3;
constexpr int32_t LookDisabled = 6;
constexpr int32_t LookPlaceholder = 9;
constexpr int32_t LookSelection = 10;
constexpr int32_t LookSelectionHover = 11;

// The length of the first line: geometry follows the first line only, and an index beyond a line
// break measures as the end of that line.
int32_t FirstLineLength(const LControl::String& text)
{
    const char16_t* units = text.GetString();
    const int32_t length = text.GetLength();
    for (int32_t i = 0; i < length; ++i)
        if (units[i] == u'\n' || units[i] == u'\r')
            return i;
    return length;
}

RCPtr<LMeasurementRenderer> MeasurementRenderer()
{
    IApplicationServices* services = GetApplicationServices();
    return services ? services->GetMeasurementRenderer() : nullptr;
}

} // namespace
} // namespace textbox

LTextBox::LTextBox(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}

LTextBox::~LTextBox() = default;

VQRESULT LTextBox::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.TextBox"), &LControl::Create<LTextBox>);
}

// Text and caret -------------------------------------------------------------------------------------------

VQRESULT LTextBox::SetText(const String& text)
{
    return SetText(text, true);
}

VQRESULT LTextBox::SetText(const String& text, bool resetCaret)
{
    if (!LControl::SetText(text, true))
        return S_FALSE;
    // Held: the notification's receivers may drop the last other reference.
    const RCPtr<LControl> self(this);
    if (const RCPtr<LFontText> block = TextBlock()) {
        int32_t width = 0;
        int32_t height = 0;
        block->GetTextSize(width, height);
        SetClientExtent(width, height);
    }
    ClearSelection();
    // A shorter text must not leave the caret behind its end: insertions there would be refused until
    // the caret moved. Without a selection the anchor is the caret, or Shift+End would select from 0.
    const int32_t length = GetTextLength();
    // A kept caret between the halves of a pair goes behind the pair, where typing would insert.
    int32_t caret = resetCaret ? 0 : std::min(m_caretPosition, length);
    if (textbox::SplitsPair(m_text, caret))
        ++caret;
    if (resetCaret || caret != m_caretPosition)
        SetCaret(caret, true);
    else
        UpdateCaretRect();
    m_selectionAnchor = m_caretPosition;
    if (!m_placeholderText.IsEmpty() && HasLook(textbox::LookPlaceholder)) {
        GetLook(textbox::LookPlaceholder)->SetText(m_placeholderText);
        UpdateLooks();
    }
    Send(LNotification::Create(TextBoxTextChangeName, RCPtr<LRefCountedObject>(this)));
    return S_OK;
}

VQRESULT LTextBox::SetMaxLength(int32_t maxLength)
{
    m_maxLength = maxLength;
    if (maxLength > 0 && maxLength < GetTextLength()) {
        // Held: the shortened text's receivers may drop the last other reference.
        const RCPtr<LControl> self(this);
        int32_t keep = maxLength;
        if (textbox::SplitsPair(m_text, keep))
            --keep;
        SetText(m_text.Left(keep), false);
        SetCaret(GetTextLength(), true);
    }
    return S_OK;
}

int32_t LTextBox::GetMaxLength() const
{
    return m_maxLength;
}

int32_t LTextBox::GetTextLength() const
{
    return m_text.GetLength();
}

LControl::String LTextBox::GetPlaceholderText() const
{
    return m_placeholderText;
}

void LTextBox::SetAllowedCharacters(const String& characters, bool inclusive)
{
    m_allowedCharacters = characters;
    m_allowedCharactersInclusive = inclusive;
}

VQRESULT LTextBox::SetCaret(int32_t index, bool force)
{
    if (index < 0 || index > GetTextLength())
        return E_INVALIDARG;
    const bool unchanged = index == m_caretPosition;
    if (unchanged && !force) {
        if (m_selectionLength == 0)
            m_selectionAnchor = m_caretPosition;
        return S_FALSE;
    }
    m_caretPosition = index;
    if (m_selectionLength == 0)
        m_selectionAnchor = index;
    UpdateCaretRect();
    ShowCaret();
    return unchanged ? S_FALSE : S_OK;
}

int32_t LTextBox::GetCaretPosition() const
{
    return m_caretPosition;
}

// Selection ------------------------------------------------------------------------------------------------

void LTextBox::ClearSelection()
{
    const bool had = m_selectionLength != 0;
    m_selectionLength = 0;
    m_selectionAnchor = 0;
    if (had)
        UpdateLooks();
}

void LTextBox::SelectRange(int32_t first, int32_t last)
{
    if (first == -1) {
        ClearSelection();
        return;
    }
    const int32_t length = GetTextLength();
    int32_t start = 0;
    int32_t count = 0;
    if (first == 0 && last == -1) {
        count = length;
    } else {
        if (first < 0 || first >= length || last < 0 || last >= length)
            return;
        start = std::min(first, last);
        count = std::max(first, last) - start + 1;
    }
    const bool changed = start != m_selectionStart || count != m_selectionLength;
    m_selectionStart = start;
    m_selectionLength = count;
    m_selectionAnchor = start;
    if (changed)
        UpdateLooks();
}

void LTextBox::SetSelection(int32_t start, int32_t length, int32_t anchor)
{
    if (length > 0) {
        // Computed wide: a range past the largest index lies outside every text, which SelectRange ignores.
        const int64_t last = int64_t(start) + length - 1;
        SelectRange(start, int32_t(std::min<int64_t>(last, INT32_MAX)));
    } else if (length == 0 && (m_selectionLength != 0 || m_selectionStart != start)) {
        const bool had = m_selectionLength != 0;
        m_selectionStart = start;
        m_selectionLength = 0;
        if (had)
            UpdateLooks();
    }
    m_selectionAnchor = anchor;
}

void LTextBox::SelectTo(int32_t index)
{
    const int32_t length = GetTextLength();
    if (index < 0 || index > length)
        return;
    const int32_t anchor = std::clamp(m_selectionAnchor, 0, length);
    const int32_t start = std::min(anchor, index);
    const int32_t count = std::abs(index - anchor);
    if (start != m_selectionStart || count != m_selectionLength) {
        m_selectionStart = start;
        m_selectionLength = count;
        UpdateLooks();
    }
    m_selectionAnchor = anchor;
    SetCaret(index, false);
}

int32_t LTextBox::GetSelectionStart() const
{
    return m_selectionStart;
}

int32_t LTextBox::GetSelectionLength() const
{
    return m_selectionLength;
}

int32_t LTextBox::GetSelectionAnchor() const
{
    return m_selectionAnchor;
}

// Editing ------------------------------------------------------------------------------------------------

VQRESULT LTextBox::InsertCharacter(char16_t character)
{
    const RCPtr<LControl> self(this);
    String text = m_text;
    int32_t caret = std::clamp(m_caretPosition, 0, text.GetLength());
    if (m_selectionLength > 0) {
        int32_t start = m_selectionStart;
        int32_t count = m_selectionLength;
        textbox::WidenToPairs(text, start, count);
        text.Remove(start, count);
        caret = start;
        ClearSelection();
        SetCaret(caret, true);
    }
    if (textbox::SplitsPair(text, caret))
        ++caret;

    // A character beyond the Basic Multilingual Plane arrives as two units: the first goes in only
    // where both fit, the second only behind its first, so a pair is never split.
    const char16_t* units = text.GetString();
    const int32_t length = text.GetLength();
    bool fits = m_maxLength <= 0 || length < m_maxLength;
    if (textbox::IsHighSurrogate(character))
        fits = m_maxLength <= 0 || length + 2 <= m_maxLength;
    else if (textbox::IsLowSurrogate(character))
        fits = fits && caret > 0 && textbox::IsHighSurrogate(units[caret - 1]) && !textbox::SplitsPair(text, caret);
    if (fits)
        text.Insert(caret, &character, 1);

    SetText(text, false);
    if (!fits)
        return S_FALSE;
    // Also when the character replaced an equal selected one: the next one typed goes behind it.
    SetCaret(caret + 1, true);
    return S_OK;
}

bool LTextBox::DeleteRange(int32_t start, int32_t count)
{
    const int32_t length = GetTextLength();
    if (start < 0 || count <= 0 || start >= length || int64_t(start) + count > length)
        return true;
    const RCPtr<LControl> self(this);
    textbox::WidenToPairs(m_text, start, count);
    String text = m_text;
    text.Remove(start, count);
    if (SetText(text, false) != S_OK)
        return true;
    SetCaret(start, true);
    return false;
}

void LTextBox::DeleteSelection()
{
    if (m_selectionLength > 0)
        DeleteRange(m_selectionStart, m_selectionLength);
}

VQRESULT LTextBox::ReplaceSelection(const String& replacement)
{
    if (m_selectionLength <= 0)
        return E_FAIL;
    int32_t start = m_selectionStart;
    int32_t count = m_selectionLength;
    textbox::WidenToPairs(m_text, start, count);
    const int32_t inserted = replacement.GetLength();
    if (m_maxLength > 0 && int64_t(GetTextLength()) - count + inserted > m_maxLength)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    String text = m_text;
    text.Remove(start, count);
    text.Insert(start, replacement);
    const VQRESULT result = SetText(text, false);
    ClearSelection();
    SetCaret(start + inserted, true);
    return result;
}

int32_t LTextBox::PreviousWordStart() const
{
    const char16_t* units = m_text.GetString();
    int32_t index = std::min(m_caretPosition, GetTextLength());
    while (index > 0 && textbox::IsWhiteSpace(units[index - 1]))
        --index;
    while (index > 0 && !textbox::IsWhiteSpace(units[index - 1]))
        --index;
    return index;
}

int32_t LTextBox::NextWordStart() const
{
    const char16_t* units = m_text.GetString();
    const int32_t length = GetTextLength();
    int32_t index = std::clamp(m_caretPosition, 0, length);
    while (index < length && textbox::IsWhiteSpace(units[index]))
        ++index;
    while (index < length && !textbox::IsWhiteSpace(units[index]))
        ++index;
    while (index < length && textbox::IsWhiteSpace(units[index]))
        ++index;
    return index;
}

// Geometry and looks ---------------------------------------------------------------------------------------

RCPtr<LFontText> LTextBox::TextBlock() const
{
    if (!HasLook(textbox::LookNormal))
        return nullptr;
    return GetLook(textbox::LookNormal)->GetTextBlock();
}

bool LTextBox::HasLook(int32_t index) const
{
    return index >= 0 && uint32_t(index) < GetLookCount() && GetLook(index);
}

RectT<float> LTextBox::TextArea() const
{
    const RCPtr<LFontText> block = TextBlock();
    if (!block)
        return {0, 0, float(m_rect.width), float(m_rect.height)};
    const PointT<int32_t> origin = GetLook(textbox::LookNormal)->GetTextOrigin();
    return {float(origin.x), float(origin.y), float(block->GetWidth()), float(block->GetHeight())};
}

PointT<float> LTextBox::FirstLineOrigin() const
{
    const RectT<float> area = TextArea();
    const RCPtr<LFontText> block = TextBlock();
    if (!block || block->GetLineCount() <= 0)
        return {area.x, area.y};
    const RectT<float> line = block->GetLineRect(0);
    return {area.x + line.x, area.y + line.y};
}

RectT<float> LTextBox::MeasureText(int32_t start, int32_t count) const
{
    if (count < 0)
        return {};
    return MeasureString(m_text.Mid(start, count));
}

RectT<float> LTextBox::MeasureString(const String& text) const
{
    const RCPtr<LMeasurementRenderer> renderer = textbox::MeasurementRenderer();
    if (!renderer)
        return {};
    return renderer->MeasureString(text, ConstRCPtr<LFont>(m_font.Get()));
}

float LTextBox::OffsetOfIndex(int32_t index) const
{
    const int32_t length = textbox::FirstLineLength(m_text);
    index = std::clamp(index, 0, length);
    if (length == 0)
        return 0;
    // A measured text is wider than its characters by the padding the renderer draws them within, the
    // same for every text, so that the text before an index measures that much past the boundary there.
    // Two parts measured apart carry it twice (a lone character is measured against itself doubled);
    // half of it, to the whole pixel, is taken to lie before the characters.
    const float whole = MeasureText(0, length).width;
    const int32_t split = StepForward(0);
    const float padding = std::max(
        0.0f, split < length ? MeasureText(0, split).width + MeasureText(split, length - split).width - whole
                             : 2 * whole - MeasureString(m_text.Left(length) + m_text.Left(length)).width);
    const float lead = std::floor(padding / 2);
    if (index == 0)
        return lead;
    // The characters from the index on measure their width and the padding.
    const float after = index < length ? MeasureText(index, length - index).width : padding;
    return whole - after + lead;
}

void LTextBox::UpdateCaretRect()
{
    const PointT<float> line = FirstLineOrigin();
    const float height = m_font ? float(m_font->GetLineHeight()) : 0.0f;
    m_caretRect = {line.x + OffsetOfIndex(m_caretPosition) - 1.0f, line.y, 1.0f, height};
}

void LTextBox::ShowCaret()
{
    m_caretVisible = true;
    m_nextBlinkTime = GetApplicationTimeSeconds() + textbox::CaretShownSeconds;
    Invalidate({0, 0, m_rect.width, m_rect.height}, m_layout ? m_layout->ClipToParent : true);
}

RectT<float> LTextBox::GetCharacterRect(int32_t index)
{
    const int32_t length = GetTextLength();
    if (index < 0 || index > length)
        return {};
    const PointT<float> line = FirstLineOrigin();
    // A surrogate pair is one character and one cell.
    int32_t units = index < length ? 1 : 0;
    if (index + 1 < length && textbox::IsHighSurrogate(m_text.GetString()[index]))
        units = 2;
    const float left = OffsetOfIndex(index);
    const float width = OffsetOfIndex(index + units) - left;
    return {line.x + left, line.y, std::max(0.0f, width - 1.0f), MeasureText(index, units).height};
}

RectT<float> LTextBox::GetRangeRect(int32_t first, int32_t last)
{
    RectT<float> range;
    RectT<float>::Union(range, GetCharacterRect(first), GetCharacterRect(last));
    return range;
}

int32_t LTextBox::CharacterIndexAtPoint(const PointT<int32_t>& point)
{
    const RectT<float> area = TextArea();
    const float x = std::clamp(float(point.x), area.x, area.x + area.width) + float(m_scrollOffset.x);
    const float left = FirstLineOrigin().x;
    auto edge = [&](int32_t index) { return left + OffsetOfIndex(index); };

    // Texts with line breaks: every point maps onto the first line.
    const int32_t length = textbox::FirstLineLength(m_text);
    if (length == 0 || x < edge(0))
        return 0;
    if (x >= edge(length))
        return length;
    // The last cell whose left edge is at or before the point.
    int32_t low = 0;
    int32_t high = length - 1;
    while (low < high) {
        const int32_t middle = low + (high - low + 1) / 2;
        if (edge(middle) <= x)
            low = middle;
        else
            high = middle - 1;
    }
    int32_t end = low + 1;
    if (textbox::SplitsPair(m_text, end))
        ++end;
    if (textbox::SplitsPair(m_text, low))
        --low;
    return x < (edge(low) + edge(end)) / 2 ? low : end;
}

void LTextBox::UpdateLooks()
{
    ClearLookRegions();
    if (!IsEnabled(true)) {
        SelectLook(textbox::LookDisabled);
        InvalidateWholeBox();
        return;
    }
    const bool over = m_mouseOver || m_highlighted;
    const int32_t base = ((over || m_leftDrag) ? 1 : 0) + (m_hasFocus ? textbox::LookFocusedOffset : 0);
    const RectT<float> area = TextArea();

    if (!m_hasFocus && m_text.IsEmpty() && !m_placeholderText.IsEmpty() && HasLook(textbox::LookPlaceholder) &&
        HasLook(textbox::LookPlaceholderBase)) {
        const RCPtr<LFontText>& block = GetLook(textbox::LookPlaceholder)->GetTextBlock();
        const double width = block && block->GetLineCount() > 0 ? block->GetLineRect(0).width : 0.0;
        RectT<double> rect{std::round(double(area.x)), std::round(double(area.y)), width, double(area.height)};
        rect.RoundInPlace();
        RectRegion region;
        region.AddRect(rect);
        SetLookRegion(textbox::LookPlaceholder, region);
        SetLookRegionExcept(textbox::LookPlaceholderBase, textbox::LookPlaceholder);
        SelectLook(textbox::LookPlaceholderBase);
        SetLookOpacity(textbox::LookPlaceholder, 1.0f, false);
        return;
    }

    const int32_t selectionLook = over ? textbox::LookSelectionHover : textbox::LookSelection;
    if (m_hasFocus && m_selectionLength > 0 && HasLook(selectionLook) && HasLook(base)) {
        RectT<float> range = GetRangeRect(m_selectionStart, m_selectionStart + m_selectionLength - 1);
        range.x -= float(m_scrollOffset.x);
        range.y -= float(m_scrollOffset.y);
        RectT<float>::Intersect(range, range, area);
        RectT<double> rect{range.x, range.y, std::max(0.0f, range.width), std::max(0.0f, range.height)};
        rect.RoundInPlace();
        RectRegion region;
        region.AddRect(rect);
        SetLookRegion(selectionLook, region);
        SetLookRegionExcept(base, selectionLook);
        SelectLook(base);
        SetLookOpacity(selectionLook, 1.0f, false);
        return;
    }

    SelectLook(base);
    InvalidateWholeBox();
}

void LTextBox::InvalidateWholeBox()
{
    Invalidate({0, 0, m_rect.width, m_rect.height}, m_layout ? m_layout->ClipToParent : true);
}

// Overrides ------------------------------------------------------------------------------------------------

PointT<double> LTextBox::SetScrollOffset(const PointT<double>& offset)
{
    if (m_inScrollUpdate)
        return LScrollView::SetScrollOffset(offset);
    const RCPtr<LControl> self(this);
    const Platform::ScopedValue updating(m_inScrollUpdate, true);
    const PointT<double> applied = LScrollView::SetScrollOffset(offset);
    if (m_kinetic[0].active) {
        const RectT<double> range = GetScrollRange(self);
        if (applied.x <= range.x || applied.x >= range.x + range.width)
            StopKineticScroll(0);
    }
    if (m_leftDrag) {
        // The pointer in the box's coordinates: where the press was, moved by the drag so far.
        const PointT<int32_t> pointer{int32_t(std::lround(m_pressPoint.x + m_dragOffset.x - m_rect.x)),
                                      int32_t(std::lround(m_pressPoint.y + m_dragOffset.y - m_rect.y))};
        SelectTo(CharacterIndexAtPoint(pointer));
    } else {
        UpdateLooks();
    }
    return applied;
}

void LTextBox::CheckClientSize()
{
    LScrollView::CheckClientSize();
    // Centred or right-aligned text moves with the box's size: the caret and the regions follow it.
    UpdateCaretRect();
    UpdateLooks();
}

bool LTextBox::IsFocusScope() const
{
    return true;
}

void LTextBox::OnIdle()
{
    LScrollView::OnIdle();
    if (!m_hasFocus)
        return;
    // On the millisecond grid the loop wakes by: a sum of seconds that misses the blink time by a
    // rounding error would otherwise cost a wake-up of its own.
    if (GetIdleDueMs() > 0)
        return;
    const double now = GetApplicationTimeSeconds();
    m_caretVisible = !m_caretVisible;
    m_nextBlinkTime = now + (m_caretVisible ? textbox::CaretShownSeconds : textbox::CaretHiddenSeconds);
    InvalidateWholeBox();
}

int32_t LTextBox::GetIdleDueMs()
{
    if (!m_hasFocus)
        return -1;
    return int32_t(std::lround(std::max(0.0, m_nextBlinkTime - GetApplicationTimeSeconds()) * 1000.0));
}

VQRESULT LTextBox::RenderOverlay(const RCPtr<LRenderer>& renderer)
{
    if (!renderer || !m_hasFocus || !m_caretVisible)
        return S_OK;
    const float x = m_caretRect.x - float(m_scrollOffset.x);
    const float top = m_caretRect.y - float(m_scrollOffset.y);
    // The colour under the caret as it stands on screen: the background does not scroll. A caret at
    // the box's edge (x -1 at index 0) samples the box, not what lies outside it.
    const int32_t right = std::max(0, int32_t(std::ceil(m_rect.width)) - 1);
    const int32_t bottom = std::max(0, int32_t(std::ceil(m_rect.height)) - 1);
    uint32_t color = 0;
    GetColorAtPoint(color, {std::clamp(int32_t(std::floor(x)), 0, right), std::clamp(int32_t(std::floor(top)), 0, bottom)},
                    -1);
    const uint32_t sum = ((color >> 16) & 0xFF) + ((color >> 8) & 0xFF) + (color & 0xFF);
    RGBAColor caret;
    caret.SetARGB(sum <= 3 * 128 ? 0xFFFFFFFFu : 0xFF000000u);
    renderer->DrawLine({x, top}, {x, top + m_caretRect.height}, caret, 1.0f);
    return S_OK;
}

VQRESULT LTextBox::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const String text = m_text;
    const VQRESULT result = LScrollView::CreateFromDescriptor(descriptor);
    // The "LABEL" entry is the placeholder, not the text the base made of it.
    String label;
    if (m_stringTable && m_stringTable->GetString(u"LABEL", label)) {
        SetText(text);
        m_placeholderText = label;
        if (!label.IsEmpty() && HasLook(textbox::LookPlaceholder))
            GetLook(textbox::LookPlaceholder)->SetText(label);
        UpdateLooks();
    }
    return result;
}

VQRESULT LTextBox::Initialize()
{
    LScrollView::Initialize();
    m_looksFollowScroll = true;
    UpdateCaretRect();
    return S_OK;
}

LControl::String LTextBox::GetTooltipText()
{
    return IsTextClipped() ? m_text : LScrollView::GetTooltipText();
}

} // namespace VQ
