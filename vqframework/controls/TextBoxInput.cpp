// Stubs until the input lands: every operation falls back to the base.
#include "vqframework/controls/TextBox.h"

#include "vqframework/control/EventParams.h"

namespace VQ {

RCPtr<LTextValidationParams> LTextBox::Validate() { return LTextValidationParams::Create(m_text); }
bool LTextBox::CanPerformEdit(int32_t code) { return LScrollView::CanPerformEdit(code); }
VQRESULT LTextBox::PerformEdit(int32_t) { return E_FAIL; }
VQRESULT LTextBox::SetFocus(bool first) { return LScrollView::SetFocus(first); }
bool LTextBox::CanLoseFocus() { return LScrollView::CanLoseFocus(); }
void LTextBox::OnConditionsChanged(const RCPtr<LConditionsParam>& param) { LScrollView::OnConditionsChanged(param); }
void LTextBox::RegisterRootWindowHandlers() { LScrollView::RegisterRootWindowHandlers(); }
VQRESULT LTextBox::GetMenuItemState(const RCPtr<LMenuDescriptor>& menu, int32_t index, const String& command,
                                    LMenuItemInfo& info)
{
    return LScrollView::GetMenuItemState(menu, index, command, info);
}
VQRESULT LTextBox::OnKey(const RCPtr<LKeyParam>& param) { return LScrollView::OnKey(param); }
void LTextBox::OnLeftDown(const RCPtr<LMouseButtonParam>& param) { LScrollView::OnLeftDown(param); }
void LTextBox::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) { LScrollView::OnMouseMove(param); }
void LTextBox::LeftClickAction(const RCPtr<LMouseButtonParam>& param) { LScrollView::LeftClickAction(param); }

} // namespace VQ
