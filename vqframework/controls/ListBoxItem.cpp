// The list box row: its look follows its state, and in menu mode its captures go to the list.
#include "vqframework/controls/ListBoxItem.h"

#include "vqframework/controlbase/ControlFactory.h"

#include <cmath>

namespace VQ {

LListBoxItem::LListBoxItem(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LListBoxItem::~LListBoxItem() = default;

VQRESULT LListBoxItem::RegisterCreateFunctions(LControlFactory& factory)
{
    // Both names create the same class; the first registration that fails ends the loop and its
    // code is returned, so the second name stays unregistered.
    for (const char16_t* name : {u"Framework.ListBoxItem", u"Framework.OverlayButton"})
        if (const VQRESULT result = factory.RegisterControlCreateFunction(String(name), &LControl::Create<LListBoxItem>);
            Failed(result))
            return result;
    return S_OK;
}

void LListBoxItem::OnValueChanged()
{
    // The base records the new value first, so the look chosen next reads it through GetValue.
    LControl::OnValueChanged();
    Relook();
}

void LListBoxItem::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    Relook();
}

VQRESULT LListBoxItem::OnCreated()
{
    const VQRESULT result = LControl::OnCreated();
    // Set after the base has created the control, and set even when that failed; the base's result
    // is still the one returned.
    SetNotFocusable(true);
    return result;
}

LControl::String LListBoxItem::GetTooltipText()
{
    return IsTextClipped() ? m_text : LControl::GetTooltipText();
}

VQRESULT LListBoxItem::SetCapture(int32_t button, int32_t x, int32_t y)
{
    // In menu mode the list takes the capture so that dragging across rows stays with the list.
    // Example: a row placed at (0, 28.4) capturing at y 5 gives the list y 5 + round(28.4) = 33.
    if (m_forwardCapture && m_parent) {
        const RCPtr<LControl> parent(m_parent);
        const PointT<double> position = GetPositionInParent();
        return parent->SetCapture(button, x + int32_t(std::round(position.x)), y + int32_t(std::round(position.y)));
    }
    return LControl::SetCapture(button, x, y);
}

int32_t LListBoxItem::GetLookIndex()
{
    if (m_blank)
        return LookBlank;
    // The same 0.5 threshold the list's records use for selection.
    const bool selected = GetValue() >= 0.5;
    // A disabled row shows the blank look when selected, else the disabled look.
    if (!IsEnabled(true))
        return selected ? LookBlank : LookDisabled;
    const uint32_t conditions = GetConditions();
    const bool hover = (conditions & 0x1000) != 0;
    const bool captured = (conditions & 0x8) != 0;
    const bool dragging = (conditions & 0x80) != 0;
    int32_t state = 0;
    // Captured while dragging is pressed (2) over the row and hover (1) off it; hover without a
    // capture is 1; anything else is 0.
    if (captured && dragging)
        state = hover ? 2 : 1;
    else if (hover && !captured)
        state = 1;
    // Example: hovered, marked and selected gives 1 + 3 + 7 = 11; the largest sum, 2 + 3 + 7 = 12,
    // stays below LookBlank.
    return state + (m_marked ? LookMarkedOffset : 0) + (selected ? LookSelectedOffset : 0);
}

void LListBoxItem::SetMarked(bool marked)
{
    // An unchanged flag neither reselects the look nor redraws.
    if (m_marked == marked)
        return;
    m_marked = marked;
    Relook();
}

void LListBoxItem::SetBlank(bool blank)
{
    if (m_blank == blank)
        return;
    m_blank = blank;
    if (blank)
        SetText(String());
    Relook();
}

void LListBoxItem::Relook()
{
    SelectLook(GetLookIndex());
    // The whole row is redrawn; without a layout the redraw is clipped to the parent.
    Invalidate({0, 0, m_rect.width, m_rect.height}, m_layout ? m_layout->ClipToParent : true);
}

} // namespace VQ
