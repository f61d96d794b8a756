/*
 * Ties a panel's value to a child numeric field holding a MIDI note number, and names the note and
 * octave in two child labels. Initialize takes the children, sets both ranges to 0 to 127, copies
 * the field's value into the panel, then subscribes to the field's changes. Values set on the
 * panel pass through the field first. Field changes return through OnNoteValueChange, which
 * relabels from each label's own string table.
 */
#include "editor/ui/MidiNoteSelector.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/StringTable.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/Label.h"
#include "vqframework/controls/NumericUpDown.h"
#include "vqframework/objectbase/Exception.h"

#include <stdexcept>
#include <string>

using namespace VQ;

namespace {

// MIDI note numbers run from 0 to 127; the field and the panel both get this upper bound.
constexpr double HighestNote = 127.0;
constexpr uint32_t NotesPerOctave = 12;

// Null when the part is missing or is not a T, which Initialize turns into a runtime error.
template <class T> RCPtr<T> SelectorPart(const LControl& selector, const char16_t* name)
{
    return RCPtr<T>(dynamic_cast<T*>(FindPart(selector, LControl::String(name)).Get()));
}

} // namespace

LMidiNoteSelector::LMidiNoteSelector(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LMidiNoteSelector::~LMidiNoteSelector() = default;

VQRESULT LMidiNoteSelector::Initialize()
{
    const VQRESULT result = LPanel::Initialize();
    if (Failed(result))
        return result;
    m_handlers.Enable();

    m_noteNameLabel = SelectorPart<LLabel>(*this, u"noteNameLabel");
    m_octaveNameLabel = SelectorPart<LLabel>(*this, u"octaveNameLabel");
    m_numericUpDown = SelectorPart<LNumericUpDown>(*this, u"numericUpDown");
    // A skin without one of the three is broken: reported, not used blindly.
    const char* missing = !m_noteNameLabel ? "noteNameLabel"
                        : !m_octaveNameLabel ? "octaveNameLabel"
                        : !m_numericUpDown ? "numericUpDown"
                                           : nullptr;
    if (missing)
        VQ_THROW_DETAIL(std::runtime_error, std::string("Null Pointer : Can not find child ") + missing);

    (void)m_numericUpDown->SetRange(0.0, HighestNote, 0);
    (void)LPanel::SetRange(0.0, HighestNote, 0);
    // The selector's value is the field's, whatever either was given before the range.
    (void)LPanel::SetValue(m_numericUpDown->GetValue());
    // Names the starting value here, since OnNoteValueChange is registered only on the next line.
    UpdateLabels();
    VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LMidiNoteSelector::OnNoteValueChange,
                                                RCPtr<LNotificationDistributor>(m_numericUpDown.Get()),
                                                ValueChangeName, 0));
    return result;
}

double LMidiNoteSelector::SetValue(double normalized)
{
    // A value given by the skin arrives before the parts are taken.
    if (!m_numericUpDown)
        return LPanel::SetValue(normalized);
    // Holds a reference to this until the panel's value is set, through whatever the field's
    // SetValue sets off.
    const RCPtr<LControl> self(this);
    return LPanel::SetValue(m_numericUpDown->SetValue(normalized));
}

VQRESULT LMidiNoteSelector::SetLabelFromTable(const RCPtr<LLabel>& label, const RCPtr<LStringTable>& table,
                                              uint32_t index)
{
    if (!label || !table)
        return E_FAIL;
    LStringTable::Entries entries;
    const VQRESULT result = table->GetStrings(entries);
    // Example: a 10-entry octave table asked for index 10 returns GetStrings' success result,
    // while the label keeps its old text.
    if (Failed(result) || index >= entries.size())
        return result;
    return label->SetText(entries[index].second);
}

void LMidiNoteSelector::UpdateLabels()
{
    const double value = NormalizedToValue(GetValue());
    // Zero, negatives and NaN all give note 0; otherwise the cast truncates, so 60.7 becomes note
    // 60.
    const uint32_t note = value > 0 ? static_cast<uint32_t>(value) : 0;
    // Example: note 61 picks note entry 1 and octave entry 5; note 127 picks entries 7 and 10.
    if (m_noteNameLabel)
        (void)SetLabelFromTable(m_noteNameLabel, m_noteNameLabel->GetStringTable(), note % NotesPerOctave);
    if (m_octaveNameLabel)
        (void)SetLabelFromTable(m_octaveNameLabel, m_octaveNameLabel->GetStringTable(), note / NotesPerOctave);
}

VQRESULT LMidiNoteSelector::OnNoteValueChange(const RCPtr<LNotificationDistributor>&,
                                              const RCPtr<LNotification>& notification)
{
    // Only a value-change payload counts; anything else, or a call before the field is taken,
    // returns 1 and changes nothing.
    if (!notification || !dynamic_cast<LValueParam*>(notification->GetPayload().Get()) || !m_numericUpDown)
        return 1;
    const RCPtr<LControl> self(this);
    // Converts through the field's range to a note, then through the panel's range back to a
    // normalized value, so both agree.
    const double note = m_numericUpDown->NormalizedToValue(m_numericUpDown->GetValue());
    (void)LPanel::SetValue(ValueToNormalized(note));
    UpdateLabels();
    return 1;
}

void LMidiNoteSelector::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LMidiNoteSelector::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

VQRESULT LMidiNoteSelector::ReleaseCyclicReferences()
{
    // The parts are also children; holding them here would keep the tree alive past its release.
    m_noteNameLabel.Release();
    m_octaveNameLabel.Release();
    m_numericUpDown.Release();
    return LPanel::ReleaseCyclicReferences();
}
