/*
 * Completes the framework's start for the editor and holds the editor's two services. After the
 * base initialisation it loads the hot-key map from the application string table, registers each
 * skin class with the control factory, and then creates the MIDI manager and the device engine.
 * The services are kept as typed members and handed out as plain ref-counted objects, which the
 * services' GetInstance lookups cast back.
 */
#include "editor/application/Application.h"

#include "editor/ui/AboutDlg.h"
#include "editor/ui/DeviceView.h"
#include "editor/ui/KnobEditPanel.h"
#include "editor/ui/KnobGroupPanel.h"
#include "editor/ui/MainControl.h"
#include "editor/ui/MidiChannelEditPanel.h"
#include "editor/ui/MidiNoteSelector.h"
#include "editor/ui/PadEditPanel.h"
#include "editor/ui/PadGroupPanel.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controls/Label.h"

#include <iterator>

using namespace VQ;

namespace {

// The editor's window, its dialog and its panels; the program bank is a plain panel whose buttons the
// device view wires, and the controller's body is its artwork.
const LApplication::EditorControlClass EditorControlClasses[] = {
    {u"PresetEditor.MainControl.DeviceView.ControllerBody", &LControl::Create<LLabel>},
    {u"PresetEditor.ProgramBankPanel", &LControl::Create<LPanel>},
    {u"PresetEditor.MainControl", &LControl::Create<VQ::LMainControl>},
    {u"PresetEditor.DialogAbout", &LControl::Create<LAboutDlg>},
    {u"PresetEditor.MainControl.DeviceView", &LControl::Create<LDeviceView>},
    {u"PresetEditor.KnobBank", &LControl::Create<LKnobGroupPanel>},
    {u"PresetEditor.Knob", &LControl::Create<LKnobEditPanel>},
    {u"PresetEditor.PadBank", &LControl::Create<LPadGroupPanel>},
    {u"PresetEditor.Pad", &LControl::Create<LPadEditPanel>},
    {u"PresetEditor.MidiChannel", &LControl::Create<LMidiChannelEditPanel>},
    {u"PresetEditor.MidiNoteSelector", &LControl::Create<LMidiNoteSelector>},
};

// Converts the UTF-16 command line to the UTF-8 string the base class constructor takes.
std::string ToUTF8(const LApplication::String& text)
{
    std::string utf8;
    text.ToUTF8(utf8);
    return utf8;
}

} // namespace

// The span points into the static array, so it stays valid for the program's whole run and nothing
// is copied.
std::span<const LApplication::EditorControlClass> LApplication::GetEditorControlClasses()
{
    return EditorControlClasses;
}

RCPtr<LApplication> LApplication::Create(const RCPtr<LControlFactory>& controlFactory,
                                         const RCPtr<LStringTable>& frameworkStringTable, const String& commandLine)
{
    return RCPtr<LApplication>(new LApplication(controlFactory, frameworkStringTable, ToUTF8(commandLine)));
}

LApplication::LApplication(const RCPtr<LControlFactory>& controlFactory, const RCPtr<LStringTable>& frameworkStringTable,
                           const std::string& commandLine)
    : LApplicationBase(controlFactory, frameworkStringTable, commandLine)
{
}

LApplication::~LApplication()
{
    // The manager goes first, since its capture handler looks the engine up through this object;
    // keeping the engine until last keeps that lookup answering while the manager is let go.
    midiManager.Release();
    engine.Release();
}

VQRESULT LApplication::Initialize()
{
    VQRESULT result = LApplicationBase::Initialize();
    if (Failed(result))
        return result;
    // A missing hot-key manager counts as a failure and ends the start before any control class or
    // service is made.
    const RCPtr<LGlobalHotKeyManager> hotKeys = GetHotKeyManager();
    result = hotKeys ? hotKeys->GetHotKeyMap().Load(GetApplicationStringTable().Get(), String(u"GHK_WIN"))
                     : E_FAIL;
    if (Failed(result))
        return result;
    // Registration results are ignored, so one class that fails does not stop the rest or the
    // services; without a factory no class is registered.
    if (LControlFactory* factory = GetControlFactory())
        for (const EditorControlClass& entry : EditorControlClasses)
            (void)factory->RegisterControlCreateFunction(String(entry.className), entry.create);
    midiManager = LMidiManager::Create();
    engine = LRootModuleEngine::Create();
    // Without the device library the engine works on alone.
    (void)engine->Initialize(0);
    // Still the hot-key map's result; the engine's start does not change it.
    return result;
}

// An upcast for the services interface; LMidiManager::GetInstance casts it back, so an empty
// member before Initialize comes back as an empty manager.
RCPtr<LRefCountedObject> LApplication::GetMidiManager()
{
    return RCPtr<LRefCountedObject>(midiManager.Get());
}

RCPtr<LRefCountedObject> LApplication::GetRootModuleEngine()
{
    return RCPtr<LRefCountedObject>(engine.Get());
}
