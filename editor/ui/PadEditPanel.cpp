#include "editor/ui/PadEditPanel.h"

#include "editor/ui/MainControl.h"
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/controls/ComboBox.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/NumericUpDown.h"
#include "vqframework/controls/TextBox.h"
#include "vqframework/objectbase/Exception.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

using namespace VQ;

namespace {

constexpr double HighestPadByte = 127.0;
// "127" is the longest number a byte of the pad shows.
constexpr int32_t PadFieldCharacters = 3;

// The field's value in its range, truncated toward zero; without the field, the byte as it came.
uint8_t PadFieldByte(const RCPtr<LNumericUpDown>& field, uint8_t shown)
{
    return field ? static_cast<uint8_t>(static_cast<int32_t>(field->NormalizedToValue(field->GetValue()))) : shown;
}

// The byte as the device sends it, a signed number; the field's range keeps what it cannot show out.
void ShowPadByte(const RCPtr<LNumericUpDown>& field, uint8_t byte)
{
    if (field)
        (void)field->SetValue(field->ValueToNormalized(static_cast<double>(static_cast<int8_t>(byte))));
}

} // namespace

LPadEditPanel::LPadEditPanel(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LPadEditPanel::~LPadEditPanel() = default;

VQRESULT LPadEditPanel::Initialize()
{
    const VQRESULT result = LPanel::Initialize();
    if (Failed(result))
        return result;
    m_handlers.Enable();

    m_ccTypeComboBox = RCPtr<LComboBox>(dynamic_cast<LComboBox*>(FindPart(*this, String(u"ccTypeComboBox")).Get()));
    if (!m_ccTypeComboBox)
        VQ_THROW_DETAIL(std::runtime_error, "Null Pointer : Can not find child ccTypeComboBox");
    VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LPadEditPanel::OnControlChanged,
                                                RCPtr<LNotificationDistributor>(m_ccTypeComboBox.Get()),
                                                SelectionChangeName, 0));

    // A skin may leave the note selector out: the panel then has no note field. A selector without
    // its field is a broken skin.
    const RCPtr<LControl> noteSelector = FindPart(*this, String(u"noteMidiNoteSelector"));

    struct NumericField {
        const LControl* owner;
        const char16_t* name;
        const char* reportedName;
        RCPtr<LNumericUpDown>& field;
    };
    const NumericField fields[] = {
        {noteSelector.Get(), u"numericUpDown", "noteNumericUpDown", m_noteNumericUpDown},
        {this, u"ccNumericUpDown", "ccNumericUpDown", m_ccNumericUpDown},
        {this, u"programChangeNumericUpDown", "programChangeNumericUpDown", m_programChangeNumericUpDown},
    };
    for (const NumericField& entry : fields) {
        if (!entry.owner)
            continue;
        entry.field = RCPtr<LNumericUpDown>(dynamic_cast<LNumericUpDown*>(FindPart(*entry.owner, String(entry.name)).Get()));
        if (!entry.field)
            VQ_THROW_DETAIL(std::runtime_error, std::string("Null Pointer : Can not find child ") + entry.reportedName);
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LPadEditPanel::OnControlChanged,
                                                    RCPtr<LNotificationDistributor>(entry.field.Get()),
                                                    ValueChangeName, 0));
        (void)entry.field->SetRange(0.0, HighestPadByte, 0);
        const RCPtr<LTextBox> textBox(dynamic_cast<LTextBox*>(FindPart(*entry.field, String(u"textBox")).Get()));
        if (textBox)
            (void)textBox->SetMaxLength(PadFieldCharacters);
    }
    return result;
}

int32_t LPadEditPanel::SetParamValueLocal(const ParamDescriptor&, const Variant& value, bool)
{
    uint32_t size = 0;
    const auto* data = static_cast<const uint8_t*>(value.GetData(&size));
    if (!data || size != ValueLength)
        return E_FAIL;
    // Copied: each control set below runs handlers before the next byte is read.
    const uint8_t bytes[ValueLength] = {data[0], data[1], data[2], data[3]};
    std::copy(std::begin(bytes), std::end(bytes), std::begin(m_shownBytes));
    const RCPtr<LControl> self(this);
    ShowPadByte(m_noteNumericUpDown, bytes[0]);
    ShowPadByte(m_programChangeNumericUpDown, bytes[1]);
    ShowPadByte(m_ccNumericUpDown, bytes[2]);
    if (m_ccTypeComboBox && m_ccTypeComboBox->SetSelectedIndex(static_cast<int8_t>(bytes[3])) < 0) {
        // A mode the box has no item for shows none; the byte itself stays for the next edit.
        (void)m_ccTypeComboBox->SetSelectedIndex(-1);
        (void)m_ccTypeComboBox->SetText(String());
    }
    return S_OK;
}

VQRESULT LPadEditPanel::OnControlChanged(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LMainControl> mainControl = RCPtrDynamicCast<LMainControl>(GetTopLevelControl());
    if (!mainControl)
        return 1;
    // The user's chosen item is the mode; with none chosen the byte last shown goes out as it came.
    const int32_t chosenMode = m_ccTypeComboBox ? m_ccTypeComboBox->GetSelectedIndex() : -1;
    const uint8_t bytes[ValueLength] = {
        PadFieldByte(m_noteNumericUpDown, m_shownBytes[0]),
        PadFieldByte(m_programChangeNumericUpDown, m_shownBytes[1]),
        PadFieldByte(m_ccNumericUpDown, m_shownBytes[2]),
        chosenMode >= 0 ? static_cast<uint8_t>(chosenMode) : m_shownBytes[3],
    };
    Variant value;
    (void)value.SetBuffer(bytes, ValueLength);
    (void)mainControl->SetParamValue(ParamDescriptor(GetFirstParamID()), value);
    return 1;
}

void LPadEditPanel::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LPadEditPanel::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

VQRESULT LPadEditPanel::ReleaseCyclicReferences()
{
    // The controls are also descendants; holding them here would keep the tree alive past its release.
    m_ccTypeComboBox.Release();
    m_ccNumericUpDown.Release();
    m_noteNumericUpDown.Release();
    m_programChangeNumericUpDown.Release();
    return LPanel::ReleaseCyclicReferences();
}
