// The label: not focusable, and its whole text as the tooltip where the look cuts it off.
#include "vqframework/controls/Label.h"

#include "vqframework/controlbase/ControlFactory.h"

namespace VQ {

LLabel::LLabel(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LLabel::~LLabel() = default;

VQRESULT LLabel::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.Label"), &LControl::Create<LLabel>);
}

VQRESULT LLabel::OnCreated()
{
    SetNotFocusable(true);
    return S_OK;
}

LControl::String LLabel::GetTooltipText()
{
    return IsTextClipped() ? m_text : LControl::GetTooltipText();
}

} // namespace VQ
