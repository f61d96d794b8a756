/*
 * Binds the one-byte MIDI channel parameter to a combo box. Initialize finds the box and
 * subscribes to its selection changes. SetParamValueLocal selects the channel an engine value
 * names. OnControlChanged sends the selected index back through the top-level LMainControl. In
 * both directions the combo box's index is the channel byte.
 */
#include "editor/ui/MidiChannelEditPanel.h"

#include "editor/ui/MainControl.h"
#include "vqframework/controls/ComboBox.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/objectbase/Exception.h"

#include <stdexcept>

using namespace VQ;

LMidiChannelEditPanel::LMidiChannelEditPanel(const RCPtr<LControl>& parent, const String& name)
    : LPanel(parent, name)
{
}

LMidiChannelEditPanel::~LMidiChannelEditPanel() = default;

VQRESULT LMidiChannelEditPanel::Initialize()
{
    const VQRESULT result = LPanel::Initialize();
    if (Failed(result))
        return result;
    m_handlers.Enable();
    // Both directions go through this box, so a skin without it fails here rather than leaving a
    // dead panel.
    m_midiChannelComboBox =
        RCPtr<LComboBox>(dynamic_cast<LComboBox*>(FindChild(String(u"midiChannelComboBox")).Get()));
    if (!m_midiChannelComboBox)
        VQ_THROW_DETAIL(std::runtime_error, "Null Pointer : Can not find child midiChannelComboBox");
    VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LMidiChannelEditPanel::OnControlChanged,
                                                RCPtr<LNotificationDistributor>(m_midiChannelComboBox.Get()),
                                                SelectionChangeName, 0));
    return result;
}

void LMidiChannelEditPanel::Receive(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LMidiChannelEditPanel::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

int32_t LMidiChannelEditPanel::SetParamValueLocal(const ParamDescriptor&, const Variant& value, bool)
{
    uint32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(value.GetData(&size));
    // Exactly one byte is read, and it is taken as signed below, so bytes 128 to 255 arrive as
    // negative indices.
    if (!bytes || size != 1)
        return E_FAIL;
    // The selection's notification hands the value back, which the main control drops as its echo.
    if (m_midiChannelComboBox && m_midiChannelComboBox->SetSelectedIndex(static_cast<int8_t>(bytes[0])) < 0) {
        // Outside the sixteen: no channel may look chosen while the program holds another.
        (void)m_midiChannelComboBox->SetSelectedIndex(-1);
        (void)m_midiChannelComboBox->SetText(String());
    }
    // Returns S_OK even when the byte fell outside the box and the selection was cleared; only a
    // wrong size fails.
    return S_OK;
}

VQRESULT LMidiChannelEditPanel::OnControlChanged(const RCPtr<LNotificationDistributor>&,
                                                 const RCPtr<LNotification>&)
{
    // Sending needs the top-level LMainControl; under any other root the choice is not forwarded.
    const RCPtr<LMainControl> main{dynamic_cast<LMainControl*>(GetTopLevelControl().Get())};
    if (!main || !m_midiChannelComboBox)
        return 1;
    // The index is masked to a byte, so no selection (-1) goes out as 255, while index 3 goes out
    // as 3.
    const uint8_t channel = static_cast<uint8_t>(m_midiChannelComboBox->GetSelectedIndex() & 0xFF);
    // Sent as a one-byte buffer under the panel's first parameter id, the form SetParamValueLocal
    // accepts.
    Variant value;
    value.SetBuffer(&channel, 1);
    (void)main->SetParamValue(ParamDescriptor(GetFirstParamID()), value);
    return 1;
}
