// A text or an image and nothing else: never takes the keyboard focus, and shows its whole text as
// the tooltip where its look cuts the text off.
#pragma once

#include "vqframework/control/Control.h"

namespace VQ {

class LControlFactory;

class LLabel : public LControl {
public:
    LLabel(const RCPtr<LControl>& parent, const String& name);
    ~LLabel() override;

    // Registers the label's create function for "Framework.Label"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Makes the label not focusable, whatever its descriptor says; 0.
    VQRESULT OnCreated() override;
    // The whole text when the shown look cuts it off, else the "TOOLTIP" text.
    String GetTooltipText() override;
};

} // namespace VQ
