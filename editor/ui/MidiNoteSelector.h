// The note field of a pad: a numeric field for the MIDI note number with two labels that name the
// note and its octave. The names come from the labels' string tables, so another language needs no code.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"

namespace VQ {
class LLabel;
class LNumericUpDown;
class LStringTable;
} // namespace VQ

class LMidiNoteSelector : public VQ::LPanel {
public:
    LMidiNoteSelector(const VQ::RCPtr<VQ::LControl>& parent, const String& name);
    ~LMidiNoteSelector() override;

    // Takes "noteNameLabel", "octaveNameLabel" and "numericUpDown" (a runtime error for a missing
    // one), gives the field and the selector the range 0 to 127 and shows the names of the value.
    VQ::VQRESULT Initialize() override;
    // The field takes the value first; the selector keeps whatever value the field took.
    double SetValue(double normalized) override;

    // Sets the label to the text of the table's entry at that index, entries in the order of their ids.
    // The label's result; the table's result when the index is beyond the table, the label then kept.
    virtual VQ::VQRESULT SetLabelFromTable(const VQ::RCPtr<VQ::LLabel>& label, const VQ::RCPtr<VQ::LStringTable>& table,
                                           uint32_t index);
    // Names the note and the octave of the selector's value.
    void UpdateLabels();

    void Receive(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                 const VQ::RCPtr<VQ::LNotification>& notification) override;
    VQ::VQRESULT Unregister(const VQ::RCPtr<VQ::LNotificationDistributor>& distributor, const char16_t* id) override;
    VQ::VQRESULT ReleaseCyclicReferences() override;

    const VQ::RCPtr<VQ::LNumericUpDown>& GetNumericUpDown() const { return m_numericUpDown; }

private:
    // The field's "NID_VALUE_CHANGE": the selector follows the field and names its value; 1.
    VQ::VQRESULT OnNoteValueChange(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                                   const VQ::RCPtr<VQ::LNotification>& notification);

    VQ::LControlHandlers<LMidiNoteSelector, VQ::LPanel> m_handlers{this};
    VQ::RCPtr<VQ::LLabel> m_noteNameLabel;
    VQ::RCPtr<VQ::LLabel> m_octaveNameLabel;
    VQ::RCPtr<VQ::LNumericUpDown> m_numericUpDown;
};
