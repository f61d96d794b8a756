// A whole-number field: a text box showing the control's value and two buttons that step it, kept
// inside the control's value range.
#pragma once

#include "vqframework/control/Panel.h"

namespace VQ {

class LNumericUpDown : public LPanel {
public:
    LNumericUpDown(const RCPtr<LControl>& parent, const String& name);
    ~LNumericUpDown() override;
};

} // namespace VQ
