// What a control asks of the tooltip control it creates as a child from the skin's "toolTip"
// descriptor: to show the text set on it, and to go again.
#pragma once

#include "vqframework/objectbase/Result.h"

namespace VQ {

class IToolTipControl {
public:
    // Shows the text set with SetText near the pointer, at once or after a delay of idle ticks.
    virtual VQRESULT Show() = 0;
    // Hides the tooltip and has its parent close it at the next idle tick.
    virtual VQRESULT Hide() = 0;

protected:
    ~IToolTipControl() = default;
};

} // namespace VQ
