// The program's MIDI channel on screen: a combo box of the sixteen channels, the UI side of the one
// device parameter that is neither a pad nor a knob.
#pragma once

#include "devicecontrol/generatedcode/engine/inc/RootModuleInterface.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"

namespace VQ {
class LComboBox;
} // namespace VQ

class LMidiChannelEditPanel : public VQ::LPanel, public VQ::IMidiChannel {
public:
    LMidiChannelEditPanel(const VQ::RCPtr<VQ::LControl>& parent, const String& name);
    ~LMidiChannelEditPanel() override;

    // Takes "midiChannelComboBox" (a runtime error without it) and listens to its selection.
    VQ::VQRESULT Initialize() override;
    // The panel's own handlers first, then the panel's, only while it is live.
    void Receive(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                 const VQ::RCPtr<VQ::LNotification>& notification) override;
    VQ::VQRESULT Unregister(const VQ::RCPtr<VQ::LNotificationDistributor>& distributor, const char16_t* id) override;

    // IMidiChannel: selects channel index byte 0, or shows none for a byte outside the sixteen; E_FAIL,
    // with nothing changed, unless the value is exactly 1 byte.
    int32_t SetParamValueLocal(const VQ::ParamDescriptor& descriptor, const VQ::Variant& value, bool local) override;

private:
    // The user chose a channel: its index goes to the main control; returns 1.
    VQ::VQRESULT OnControlChanged(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                                  const VQ::RCPtr<VQ::LNotification>& notification);

    VQ::LControlHandlers<LMidiChannelEditPanel, VQ::LPanel> m_handlers{this};
    VQ::RCPtr<VQ::LComboBox> m_midiChannelComboBox;
};
