// One pad of the controller on screen: its note, program-change number, CC number and CC mode,
// shown from the pad's 4-byte value and built back into it whenever the user changes one of them.
#pragma once

#include "devicecontrol/generatedcode/engine/inc/RootModuleInterface.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"

namespace VQ {
class LComboBox;
class LNumericUpDown;
} // namespace VQ

class LPadEditPanel : public VQ::LPanel, public VQ::IPad {
public:
    // Bytes of the pad's value: note, program change, CC number, CC mode (0 momentary, 1 toggle).
    static constexpr uint32_t ValueLength = 4;

    LPadEditPanel(const VQ::RCPtr<VQ::LControl>& parent, const String& name);
    ~LPadEditPanel() override;

    // Takes the mode box and the three numeric fields (the note field inside "noteMidiNoteSelector");
    // a missing one is a runtime error naming it, except that a panel without the note selector has
    // no note field. Each field gets the range 0 to 127 and 3 characters.
    VQ::VQRESULT Initialize() override;

    // IPad: shows a 4-byte value; E_FAIL for any other length, with nothing changed. A mode the box has
    // no item for shows no item.
    int32_t SetParamValueLocal(const VQ::ParamDescriptor& descriptor, const VQ::Variant& value, bool local) override;

    void Receive(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                 const VQ::RCPtr<VQ::LNotification>& notification) override;
    VQ::VQRESULT Unregister(const VQ::RCPtr<VQ::LNotificationDistributor>& distributor, const char16_t* id) override;
    VQ::VQRESULT ReleaseCyclicReferences() override;

private:
    // Any of the four controls changed: the pad's whole value goes to the main control; 1.
    VQ::VQRESULT OnControlChanged(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                                  const VQ::RCPtr<VQ::LNotification>& notification);

    VQ::LControlHandlers<LPadEditPanel, VQ::LPanel> m_handlers{this};
    VQ::RCPtr<VQ::LComboBox> m_ccTypeComboBox;
    VQ::RCPtr<VQ::LNumericUpDown> m_ccNumericUpDown;
    VQ::RCPtr<VQ::LNumericUpDown> m_noteNumericUpDown;
    VQ::RCPtr<VQ::LNumericUpDown> m_programChangeNumericUpDown;
    // The value as it came: a byte goes back so while no control shows it (a mode the box has no
    // item for, a note without the note selector).
    uint8_t m_shownBytes[ValueLength] = {};
};
