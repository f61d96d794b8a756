#include "editor/ui/PresetCommands.h"

#include "editor/midi/MidiManager.h"
#include "editor/preset/ApplicationMessage.h"
#include "vqframework/services/ApplicationServices.h"

using namespace VQ;

namespace {

// The commands' boxes have an OK button and no icon.
constexpr uint32_t CommandBoxStyle = 0;

struct CommandTexts {
    const char16_t* failedCaption;
    const char16_t* failedText;
    const char16_t* succeededCaption;
    const char16_t* succeededText;
};

constexpr CommandTexts GetTexts{u"LABEL_GET_PRESET_FAILED_MSGBOX_CAPTION",
                                u"LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT",
                                u"LABEL_GET_PRESET_SUCEESS_MSGBOX_CAPTION", u"LABEL_GET_PRESET_SUCEESS_MSGBOX_TEXT"};
constexpr CommandTexts SendTexts{u"LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION",
                                 u"LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT",
                                 u"LABEL_SEND_PRESET_SUCEESS_MSGBOX_CAPTION", u"LABEL_SEND_PRESET_SUCEESS_MSGBOX_TEXT"};

// Every negative result is a failure: a transfer that did not happen must not read as done.
void ShowOutcome(const CommandTexts& texts, int32_t result)
{
    const bool failed = result < 0;
    (void)ShowApplicationMessage(failed ? texts.failedCaption : texts.succeededCaption,
                                 failed ? texts.failedText : texts.succeededText, CommandBoxStyle);
}

// A program number the protocol cannot carry goes to the manager as one that it refuses.
uint8_t ProgramByte(int32_t program)
{
    return program >= 0 && program <= 0xFF ? static_cast<uint8_t>(program) : 0xFF;
}

} // namespace

StringT<char16_t, char> GetLocalizedString(const char16_t* id)
{
    IApplicationServices* services = GetApplicationServices();
    return services ? services->GetLocalizedString(id) : StringT<char16_t, char>();
}

int32_t GetPreset(int32_t program)
{
    // Without a manager nothing can reach the controller: the same as unopenable ports.
    const RCPtr<LMidiManager> manager = LMidiManager::GetInstance();
    const int32_t result = manager ? manager->GetPresetFromMidiDevice(ProgramByte(program)) : -1;
    ShowOutcome(GetTexts, result);
    return result;
}

int32_t SendPreset(int32_t program)
{
    const RCPtr<LMidiManager> manager = LMidiManager::GetInstance();
    const int32_t result = manager ? manager->SendPresetToDevice(ProgramByte(program)) : -1;
    ShowOutcome(SendTexts, result);
    return result;
}
