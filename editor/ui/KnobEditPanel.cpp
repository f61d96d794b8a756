/*
 * Shows and edits one knob's three-byte value as three numeric fields, between the engine and the
 * screen. Initialize finds the fields and subscribes to their changes. SetParamValueLocal writes
 * an engine value into the fields. OnControlChanged reads all three fields back and sends them
 * together to the top-level LMainControl. Both directions use the same byte order: CC number, low
 * end, high end.
 */
#include "editor/ui/KnobEditPanel.h"

#include "editor/ui/MainControl.h"
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/controls/Label.h"
#include "vqframework/controls/NumericUpDown.h"
#include "vqframework/controls/TextBox.h"
#include "vqframework/objectbase/Exception.h"

#include <stdexcept>
#include <string>

using namespace VQ;

namespace {

// This is the top of each field's range, and KnobFieldCharacters is the width of its widest value,
// 127.
constexpr double KnobFieldMaximum = 127.0;
constexpr int32_t KnobFieldCharacters = 3;

} // namespace

LKnobEditPanel::LKnobEditPanel(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LKnobEditPanel::~LKnobEditPanel() = default;

VQRESULT LKnobEditPanel::Initialize()
{
    const VQRESULT result = LPanel::Initialize();
    if (Failed(result))
        return result;
    m_handlers.Enable();

    // Pairs each child's name with the member it fills, so all three fields get the same setup. If
    // a later field is missing, the runtime error leaves the fields before it already stored and
    // listening.
    const struct {
        const char16_t* name;
        RCPtr<LNumericUpDown>* field;
    } fields[] = {
        {u"ccNumericUpDown", &m_ccNumericUpDown},
        {u"minNumericUpDown", &m_minNumericUpDown},
        {u"maxNumericUpDown", &m_maxNumericUpDown},
    };
    for (const auto& entry : fields) {
        const String name(entry.name);
        RCPtr<LNumericUpDown> field(dynamic_cast<LNumericUpDown*>(FindChild(name).Get()));
        if (!field)
            VQ_THROW_DETAIL(std::runtime_error,
                            std::string("Null Pointer : Can not find child ") + name.ToUTF8().GetString());
        VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LKnobEditPanel::OnControlChanged,
                                                    RCPtr<LNotificationDistributor>(field.Get()), ValueChangeName, 0));
        (void)field->SetRange(0.0, KnobFieldMaximum, 0);
        // The inner text box is optional: without it the field still works, but typing is not
        // limited to three characters.
        if (const RCPtr<LTextBox> box{dynamic_cast<LTextBox*>(field->FindChild(String(u"textBox")).Get())})
            (void)box->SetMaxLength(KnobFieldCharacters);
        *entry.field = field;
    }
    return result;
}

void LKnobEditPanel::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LKnobEditPanel::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

LKnobEditPanel::String LKnobEditPanel::NameFromTemplate(const String& text, int32_t number)
{
    // The text comes from a string table: it is never handed to a formatter, so a stray conversion in
    // it cannot read arguments that are not there.
    const int32_t at = text.Find(u"%d");
    // Without a "%d" the text is kept, so a label already renamed by an earlier call stays as it
    // is.
    if (at < 0)
        return text;
    // For "Knob %d" and 4 this gives "Knob " + "4" + "", that is "Knob 4"; the +2 skips the two
    // characters of "%d".
    return text.Left(at) + String::Format(u"%d", number) + text.Mid(at + 2);
}

void LKnobEditPanel::SetFirstParamID(LParameterizedModule* parent, int32_t firstParamId, int32_t index)
{
    // A skin without the name label still gets a working knob, only an unnamed one.
    if (const RCPtr<LLabel> label{dynamic_cast<LLabel*>(FindChild(String(u"knobNameLabel")).Get())})
        (void)label->SetText(NameFromTemplate(label->GetText(), index + 1));
    // The label shows index + 1 so the first knob reads 1, while the base class receives the
    // zero-based index unchanged.
    IHardwareKnob::SetFirstParamID(parent, firstParamId, index);
}

int32_t LKnobEditPanel::SetParamValueLocal(const ParamDescriptor&, const Variant& value, bool)
{
    uint32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(value.GetData(&size));
    // Bytes up to index 2 are read below, so anything but exactly ValueLength bytes is refused
    // before any field is touched.
    if (!bytes || size != ValueLength)
        return E_FAIL;
    // Each setting announces a partial value, which the main control drops as the echo of this one.
    const struct {
        const RCPtr<LNumericUpDown>& field;
        uint8_t byte;
    } settings[] = {{m_minNumericUpDown, bytes[1]}, {m_ccNumericUpDown, bytes[0]}, {m_maxNumericUpDown, bytes[2]}};
    for (const auto& setting : settings) {
        // A field that Initialize never filled is skipped rather than dereferenced.
        if (setting.field)
            (void)setting.field->SetValue(setting.field->ValueToNormalized(static_cast<int8_t>(setting.byte)));
    }
    return S_OK;
}

VQRESULT LKnobEditPanel::OnControlChanged(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // Only a panel whose top-level control is the LMainControl can send; under any other root the
    // change stays in the fields.
    const RCPtr<LMainControl> main{dynamic_cast<LMainControl*>(GetTopLevelControl().Get())};
    if (!main)
        return 1;
    // Zero-filled, so a missing field sends 0 in its slot.
    uint8_t bytes[ValueLength] = {};
    const RCPtr<LNumericUpDown>* fields[] = {&m_ccNumericUpDown, &m_minNumericUpDown, &m_maxNumericUpDown};
    for (uint32_t i = 0; i < ValueLength; ++i) {
        // Each shown value is converted through int32 to one byte; the 0..127 range set in
        // Initialize keeps it within a byte.
        if (const RCPtr<LNumericUpDown>& field = *fields[i])
            bytes[i] = static_cast<uint8_t>(static_cast<int32_t>(field->NormalizedToValue(field->GetValue())));
    }
    // The whole three-byte value goes out under the knob's first parameter id, never one field
    // alone.
    Variant value;
    value.SetBuffer(bytes, ValueLength);
    (void)main->SetParamValue(ParamDescriptor(GetFirstParamID()), value);
    return 1;
}
