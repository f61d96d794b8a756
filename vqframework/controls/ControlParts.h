// How a control of the library finds its parts among its children and sizes them.
#pragma once

#include "vqframework/control/Control.h"

namespace VQ {

// The part of that name: the last child in insertion order whose name matches without regard to
// case, since skins spell part names in any case; none when absent.
RCPtr<LControl> FindPart(const LControl& parent, const LControl::String& name);

// A length in whole pixels: rounded half away from zero and saturated to the 32-bit range, NaN as 0,
// so that a fraction the caller could not compute hides a part instead of sizing it to garbage.
int32_t RoundToPixels(double length);

} // namespace VQ
