#include "vqframework/controls/FileDropper.h"

#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/ControlFactory.h"

#include <utility>

namespace VQ {

namespace file_dropper {

constexpr uint32_t LeftDownBit = 0x10;
// Both axes follow the pointer.
constexpr int32_t DragBothAxes = 3;

} // namespace file_dropper

LFileDropper::LFileDropper(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LFileDropper::~LFileDropper() = default;

VQRESULT LFileDropper::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.FileDropper"), &LControl::Create<LFileDropper>);
}

VQRESULT LFileDropper::OnCreated()
{
    SetNotFocusable(true);
    SetVisible(true);
    return S_OK;
}

void LFileDropper::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    if (!param)
        return;
    const uint32_t pressed = param->currentConditions & ~param->previousConditions;
    if (pressed & file_dropper::LeftDownBit) {
        SetDragMode(DragModeMoveDrop, file_dropper::DragBothAxes);
        SetDragThreshold(0);
        m_carried = false;
    }
}

void LFileDropper::OnDragStep(const RCPtr<LPointWithModifiersParam>& param)
{
    LControl::OnDragStep(param);
    // The offset is the pointer's movement since the press; coming back to the press point later
    // still counts as carried.
    if (m_dragOffset.x != 0 || m_dragOffset.y != 0)
        m_carried = true;
}

VQRESULT LFileDropper::DragDrop()
{
    // Held: leaving the parent may drop the last other reference.
    const RCPtr<LControl> self(this);
    const VQRESULT result = LControl::DragDrop();
    const bool carried = std::exchange(m_carried, false);
    if (const RCPtr<LControl> parent = GetParent(); parent && carried)
        (void)parent->RemoveChildLater(self);
    return result;
}

} // namespace VQ
