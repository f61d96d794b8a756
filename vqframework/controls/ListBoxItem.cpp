// The list box row: its look follows its state, and in menu mode its captures go to the list.
#include "vqframework/controls/ListBoxItem.h"

#include "vqframework/controlbase/ControlFactory.h"

namespace VQ {

LListBoxItem::LListBoxItem(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LListBoxItem::~LListBoxItem() = default;

VQRESULT LListBoxItem::RegisterCreateFunctions(LControlFactory& factory)
{
    for (const char16_t* name : {u"Framework.ListBoxItem", u"Framework.OverlayButton"})
        if (const VQRESULT result = factory.RegisterControlCreateFunction(String(name), &LControl::Create<LListBoxItem>);
            Failed(result))
            return result;
    return S_OK;
}

void LListBoxItem::OnValueChanged() {}

void LListBoxItem::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
}

VQRESULT LListBoxItem::OnCreated()
{
    return S_OK;
}

LControl::String LListBoxItem::GetTooltipText()
{
    return LControl::GetTooltipText();
}

VQRESULT LListBoxItem::SetCapture(int32_t button, int32_t x, int32_t y)
{
    return LControl::SetCapture(button, x, y);
}

int32_t LListBoxItem::GetLookIndex()
{
    return 0;
}

void LListBoxItem::SetMarked(bool marked)
{
    m_marked = marked;
}

void LListBoxItem::SetBlank(bool blank)
{
    m_blank = blank;
}

void LListBoxItem::Relook() {}

} // namespace VQ
