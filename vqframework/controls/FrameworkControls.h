// The framework's control classes as skins name them ("Framework.Button" and the others), registered
// with a control factory in one call at start-up.
#pragma once

#include "vqframework/objectbase/Result.h"

namespace VQ {

class LControlFactory;

// Registers the create function of every framework control class, panels included; the first
// registration of a class stays, so an application registers its own classes first. 0, or the first
// failure.
VQRESULT RegisterFrameworkControls(LControlFactory& factory);

} // namespace VQ
