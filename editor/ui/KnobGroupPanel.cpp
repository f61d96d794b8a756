/*
 * Collects the bank's knob panels by child name, in order, and hands them out by zero-based
 * position.
 */
#include "editor/ui/KnobGroupPanel.h"

#include "editor/ui/KnobEditPanel.h"
#include "vqframework/objectbase/Exception.h"

#include <string>

using namespace VQ;

LKnobGroupPanel::LKnobGroupPanel(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LKnobGroupPanel::~LKnobGroupPanel() = default;

VQRESULT LKnobGroupPanel::Initialize()
{
    const VQRESULT result = LPanel::Initialize();
    if (Failed(result))
        return result;
    m_handlers.Enable();
    // Cleared first, so a repeated Initialize does not append a second set after the first.
    m_knobs.Clear();
    bool complete = true;
    for (int32_t i = 0; i < KnobCount; ++i) {
        const String name(("knob" + std::to_string(i + 1)).c_str());
        // Child "knob1" fills index 0. A missing or wrong-kind child is still added as an empty
        // entry, so later knobs keep their positions.
        RCPtr<LKnobEditPanel> knob(dynamic_cast<LKnobEditPanel*>(FindChild(name).Get()));
        complete = complete && knob;
        (void)m_knobs.Add(knob);
    }
    // The bank numbers its knobs by position; a gap would shift every id after it.
    if (!complete)
        VQ_CHECK_RESULT(E_FAIL);
    return result;
}

RCPtr<IHardwareKnob> LKnobGroupPanel::GetKnob(int32_t index)
{
    // The index is checked against what Initialize stored, so before Initialize every index
    // returns empty.
    if (index < 0 || static_cast<uint32_t>(index) >= m_knobs.GetCount())
        return nullptr;
    return RCPtr<IHardwareKnob>(m_knobs.GetAt(static_cast<uint32_t>(index)).Get());
}
