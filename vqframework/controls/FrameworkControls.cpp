#include "vqframework/controls/FrameworkControls.h"

#include "vqframework/control/Panel.h"
#include "vqframework/controls/ToolTip.h"

namespace VQ {

VQRESULT RegisterFrameworkControls(LControlFactory& factory)
{
    // In the order the classes' skin names were first given out.
    for (VQRESULT (*registerClasses)(LControlFactory&) : {&LPanel::RegisterCreateFunctions, &LToolTip::RegisterCreateFunctions}) {
        if (const VQRESULT result = registerClasses(factory); Failed(result))
            return result;
    }
    return S_OK;
}

} // namespace VQ
