// How a control of the library finds its parts among its children.
#pragma once

#include "vqframework/control/Control.h"

namespace VQ {

// The part of that name: the last child in insertion order whose name matches without regard to
// case, since skins spell part names in any case; none when absent.
RCPtr<LControl> FindPart(const LControl& parent, const LControl::String& name);

} // namespace VQ
