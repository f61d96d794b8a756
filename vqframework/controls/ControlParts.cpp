#include "vqframework/controls/ControlParts.h"

namespace VQ {

RCPtr<LControl> FindPart(const LControl& parent, const LControl::String& name)
{
    const LControl::String wanted = name.ToLower();
    const LControl::ChildControlList& children = parent.GetChildren();
    for (uint32_t i = children.GetCount(); i-- > 0;) {
        const RCPtr<LControl>& child = children.GetAt(i, LControl::ChildControlList::OrderInsertion);
        if (child->GetName().ToLower() == wanted)
            return child;
    }
    return RCPtr<LControl>();
}

} // namespace VQ
