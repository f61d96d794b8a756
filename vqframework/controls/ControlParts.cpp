/*
 * Helpers that controls use to look up a named child part and to turn a fractional length into
 * whole pixels.
 */
#include "vqframework/controls/ControlParts.h"

#include <algorithm>
#include <cmath>

namespace VQ {

RCPtr<LControl> FindPart(const LControl& parent, const LControl::String& name)
{
    const LControl::String wanted = name.ToLower();
    const LControl::ChildControlList& children = parent.GetChildren();
    // Counts down from the last index, so the first match found is the latest inserted; the i-- >
    // 0 test also ends after index 0 and does nothing for an empty list.
    for (uint32_t i = children.GetCount(); i-- > 0;) {
        const RCPtr<LControl>& child = children.GetAt(i, LControl::ChildControlList::OrderInsertion);
        if (child->GetName().ToLower() == wanted)
            return child;
    }
    return RCPtr<LControl>();
}

int32_t RoundToPixels(double length)
{
    if (std::isnan(length))
        return 0;
    return int32_t(std::clamp(std::round(length), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace VQ
