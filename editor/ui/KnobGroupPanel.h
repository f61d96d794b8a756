// The row of the controller's eight knob panels: the UI tree's knob bank, which numbers them.
#pragma once

#include "devicecontrol/generatedcode/engine/inc/RootModuleInterface.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"
#include "vqframework/storage/RCPtrArray.h"

class LKnobEditPanel;

class LKnobGroupPanel : public VQ::LPanel, public VQ::IKnobBank {
public:
    LKnobGroupPanel(const VQ::RCPtr<VQ::LControl>& parent, const String& name);
    ~LKnobGroupPanel() override;

    // Takes "knob1" to "knob8"; a failed result when any of them is missing or not a knob panel.
    VQ::VQRESULT Initialize() override;

    using VQ::IKnobBank::GetKnob;
    // The knob panel at that index; empty outside 0..7 or before Initialize.
    VQ::RCPtr<VQ::IHardwareKnob> GetKnob(int32_t index) override;

private:
    VQ::LControlHandlers<LKnobGroupPanel, VQ::LPanel> m_handlers{this};
    VQ::RCPtrArray<LKnobEditPanel> m_knobs;
};
