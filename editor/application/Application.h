// The editor's application object: it finishes the framework's start with the editor's hot keys and
// control classes, and owns the editor's two services, the MIDI manager and the device engine, which
// the rest of the editor reaches through it.
#pragma once

#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"
#include "editor/midi/MidiManager.h"
#include "vqframework/application/ApplicationBase.h"

#include <cstdint>
#include <span>
#include <string>

class LApplication : public VQ::LApplicationBase<LApplication> {
public:
    using String = VQ::StringT<char16_t, char>;

    // A skin class name and the function that builds its controls.
    struct EditorControlClass {
        const char16_t* className;
        VQ::ControlCreateFunction create;
    };
    // The editor's control classes, registered by Initialize in this order.
    static std::span<const EditorControlClass> GetEditorControlClasses();

    static VQ::RCPtr<LApplication> Create(const VQ::RCPtr<VQ::LControlFactory>& controlFactory,
                                          const VQ::RCPtr<VQ::LStringTable>& frameworkStringTable,
                                          const String& commandLine);

    // The framework's start, then the "GHK_WIN." hot keys (E_INVALIDARG without an application
    // string table, and nothing more is made), the editor's control classes, the MIDI manager and the
    // engine. 0, or the first failure.
    VQ::VQRESULT Initialize() override;

    // The MIDI manager, which LMidiManager::GetInstance finds here; empty before Initialize.
    VQ::RCPtr<VQ::LRefCountedObject> GetMidiManager() override;
    // The engine, which LRootModuleEngine::GetInstance finds here; empty before Initialize.
    VQ::RCPtr<VQ::LRefCountedObject> GetRootModuleEngine() override;

protected:
    LApplication(const VQ::RCPtr<VQ::LControlFactory>& controlFactory,
                 const VQ::RCPtr<VQ::LStringTable>& frameworkStringTable, const std::string& commandLine);
    // The MIDI manager, then the engine (which stops its worker), while the services still answer.
    ~LApplication() override;

    VQ::RCPtr<VQ::LRootModuleEngine> engine;
    VQ::RCPtr<VQ::LMidiManager> midiManager;
};
