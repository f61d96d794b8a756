// Stubs until the text box lands.
#include "vqframework/controls/TextBox.h"

#include "vqframework/controlbase/ControlFactory.h"

namespace VQ {

LTextBox::LTextBox(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}
LTextBox::~LTextBox() = default;
VQRESULT LTextBox::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.TextBox"), &LControl::Create<LTextBox>);
}
VQRESULT LTextBox::SetText(const String& text) { return SetText(text, true); }
VQRESULT LTextBox::SetText(const String& text, bool) { return LScrollView::SetText(text); }
VQRESULT LTextBox::SetMaxLength(int32_t maxLength)
{
    m_maxLength = maxLength;
    return S_OK;
}
int32_t LTextBox::GetMaxLength() const { return m_maxLength; }
int32_t LTextBox::GetTextLength() const { return int32_t(m_text.GetLength()); }
LControl::String LTextBox::GetPlaceholderText() const { return m_placeholderText; }
void LTextBox::SetAllowedCharacters(const String& characters, bool inclusive)
{
    m_allowedCharacters = characters;
    m_allowedCharactersInclusive = inclusive;
}
VQRESULT LTextBox::SetCaret(int32_t, bool) { return E_NOTIMPL; }
int32_t LTextBox::GetCaretPosition() const { return m_caretPosition; }
void LTextBox::ClearSelection() {}
void LTextBox::SelectRange(int32_t, int32_t) {}
void LTextBox::SetSelection(int32_t, int32_t, int32_t) {}
void LTextBox::SelectTo(int32_t) {}
int32_t LTextBox::GetSelectionStart() const { return m_selectionStart; }
int32_t LTextBox::GetSelectionLength() const { return m_selectionLength; }
int32_t LTextBox::GetSelectionAnchor() const { return m_selectionAnchor; }
VQRESULT LTextBox::InsertCharacter(char16_t) { return E_NOTIMPL; }
bool LTextBox::DeleteRange(int32_t, int32_t) { return true; }
void LTextBox::DeleteSelection() {}
VQRESULT LTextBox::ReplaceSelection(const String&) { return E_NOTIMPL; }
int32_t LTextBox::PreviousWordStart() const { return 0; }
int32_t LTextBox::NextWordStart() const { return 0; }
RectT<float> LTextBox::GetCharacterRect(int32_t) { return {}; }
RectT<float> LTextBox::GetRangeRect(int32_t, int32_t) { return {}; }
int32_t LTextBox::CharacterIndexAtPoint(const PointT<int32_t>&) { return 0; }
void LTextBox::UpdateLooks() {}
PointT<double> LTextBox::SetScrollOffset(const PointT<double>& offset) { return LScrollView::SetScrollOffset(offset); }
bool LTextBox::IsFocusScope() const { return true; }
void LTextBox::OnIdle() {}
VQRESULT LTextBox::RenderOverlay(const RCPtr<LRenderer>& renderer) { return LScrollView::RenderOverlay(renderer); }
VQRESULT LTextBox::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    return LScrollView::CreateFromDescriptor(descriptor);
}
VQRESULT LTextBox::Initialize() { return LScrollView::Initialize(); }
LControl::String LTextBox::GetTooltipText() { return LScrollView::GetTooltipText(); }

} // namespace VQ
