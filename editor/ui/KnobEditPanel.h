// One knob of the controller on screen: the CC number it sends and the low and high ends of its
// range, shown and edited as the UI side of that knob's parameter.
#pragma once

#include "devicecontrol/generatedcode/engine/inc/RootModuleInterface.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"

namespace VQ {
class LNumericUpDown;
} // namespace VQ

class LKnobEditPanel : public VQ::LPanel, public VQ::IHardwareKnob {
public:
    // The knob's value: CC number, low end, high end.
    static constexpr uint32_t ValueLength = 3;

    LKnobEditPanel(const VQ::RCPtr<VQ::LControl>& parent, const String& name);
    ~LKnobEditPanel() override;

    // Takes the three numeric fields (a runtime error naming the first one missing), listens to them
    // and limits each to 0..127 and three characters.
    VQ::VQRESULT Initialize() override;
    // The panel's own handlers first, then the panel's, only while it is live.
    void Receive(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                 const VQ::RCPtr<VQ::LNotification>& notification) override;
    VQ::VQRESULT Unregister(const VQ::RCPtr<VQ::LNotificationDistributor>& distributor, const char16_t* id) override;

    // IHardwareKnob -------------------------------------------------------------------------------------

    // Names the knob after its position ("K%d" becomes "K1" for index 0) and keeps the numbering.
    void SetFirstParamID(VQ::LParameterizedModule* parent, int32_t firstParamId, int32_t index) override;
    // Shows 3 bytes; E_FAIL, with nothing changed, for any other length.
    int32_t SetParamValueLocal(const VQ::ParamDescriptor& descriptor, const VQ::Variant& value, bool local) override;

    // The label's text with its first "%d" replaced by the number; any other '%' stays as it is.
    static String NameFromTemplate(const String& text, int32_t number);

private:
    // Any field changed: the whole value goes to the main control; returns 1.
    VQ::VQRESULT OnControlChanged(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                                  const VQ::RCPtr<VQ::LNotification>& notification);

    VQ::LControlHandlers<LKnobEditPanel, VQ::LPanel> m_handlers{this};
    VQ::RCPtr<VQ::LNumericUpDown> m_ccNumericUpDown;
    VQ::RCPtr<VQ::LNumericUpDown> m_minNumericUpDown;
    VQ::RCPtr<VQ::LNumericUpDown> m_maxNumericUpDown;
};
