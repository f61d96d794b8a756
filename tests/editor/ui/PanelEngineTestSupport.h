// What the tests of the editor's value panels share: the main window built from the program's own skin
// and texts with the real main control, device view, knob and channel panels and engine, plain panels
// for the editor's other classes, and the engine's side of every exchange.
#pragma once

#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"
#include "editor/ui/DeviceView.h"
#include "editor/ui/KnobEditPanel.h"
#include "editor/ui/KnobGroupPanel.h"
#include "editor/ui/MainControl.h"
#include "editor/ui/MidiChannelEditPanel.h"
#include "tests/harness/UIHarness.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controlbase/ControlDescriptor.h"
#include "vqframework/controls/FrameworkControls.h"
#include "vqframework/notification/NotificationClient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace VQ::test {

using PanelBytes = std::vector<uint8_t>;

inline Variant PanelBytesValue(const PanelBytes& bytes)
{
    Variant value;
    value.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return value;
}

inline std::string PanelUtf8(const LControl::String& text)
{
    return text.ToUTF8().GetString();
}

// Counts the engine's change reports, each a value that reached the engine.
class PanelStateChangeCounter : public LNotificationClient {
public:
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override { ++count; }
    int32_t count = 0;
};

class PanelEngineWindow {
public:
    static constexpr char16_t StateChange[] = u"NID_PARAM_MODULE_STATE_CHANGE";

    // knobClass: what the skin's knob panels are made as.
    explicit PanelEngineWindow(ControlCreateFunction knobClass = &LControl::Create<LKnobEditPanel>)
        : harness(LControl::String(u"::"), 0x0409)
    {
        harness.RegisterControlClass(u"PresetEditor.MainControl", &LControl::Create<LMainControl>);
        harness.RegisterControlClass(u"PresetEditor.MainControl.DeviceView", &LControl::Create<LDeviceView>);
        harness.RegisterControlClass(u"PresetEditor.KnobBank", &LControl::Create<LKnobGroupPanel>);
        harness.RegisterControlClass(u"PresetEditor.Knob", knobClass);
        harness.RegisterControlClass(u"PresetEditor.MidiChannel", &LControl::Create<LMidiChannelEditPanel>);
        for (const char16_t* other : {u"PresetEditor.PadBank", u"PresetEditor.Pad", u"PresetEditor.MidiNoteSelector",
                                      u"PresetEditor.MainControl.DeviceView.ControllerBody",
                                      u"PresetEditor.ProgramBankPanel"})
            harness.RegisterControlClass(other, &LControl::Create<LPanel>);
        EXPECT_EQ(S_OK, RegisterFrameworkControls(harness.Factory()));
        engine = LRootModuleEngine::Create();
        harness.App().engine = engine;
        EXPECT_EQ(S_OK, engine->Initialize(0));
        (void)counter->Register(harness.App().center, StateChange, 0);
    }
    ~PanelEngineWindow()
    {
        counter->UnregisterAll();
        harness.App().engine = nullptr;
    }
    PanelEngineWindow(const PanelEngineWindow&) = delete;
    PanelEngineWindow& operator=(const PanelEngineWindow&) = delete;

    // The main window with the engine's first values shown.
    void Build()
    {
        main = RCPtrDynamicCast<LMainControl>(harness.Build(u"mainControl"));
        ASSERT_TRUE(main);
        harness.RunIdle();
        counter->count = 0;
    }

    // Takes the last control of the path, from below the main control, out of the skin.
    void RemoveFromSkin(std::initializer_list<const char16_t*> path)
    {
        RCPtr<LControlDescriptor> descriptor = harness.Factory().GetControlDescriptor(LControl::String(u"mainControl"));
        size_t step = 0;
        for (const char16_t* name : path) {
            ASSERT_TRUE(descriptor);
            RCPtrArray<LControlDescriptor>& children = descriptor->GetChildren();
            RCPtr<LControlDescriptor> next;
            for (uint32_t i = 0; i < children.GetCount() && !next; ++i) {
                if (children.GetAt(i)->GetName() == LControl::String(name)) {
                    next = children.GetAt(i);
                    if (++step == path.size())
                        children.Remove(i, 1);
                }
            }
            ASSERT_TRUE(next) << "no " << PanelUtf8(LControl::String(name)) << " in the skin";
            descriptor = next;
        }
    }

    // The engine reports a value, as after a transfer or a file load, and the window shows it; the
    // count of reports starts again from that one.
    void EngineReports(int32_t id, const PanelBytes& bytes)
    {
        ASSERT_GE(engine->SetParamValue(ParamDescriptor(id), PanelBytesValue(bytes)), 0);
        harness.RunIdle();
        ASSERT_EQ(EngineValue(id), bytes);
        counter->count = 0;
    }

    PanelBytes EngineValue(int32_t id)
    {
        Array<ParamValue> values;
        EXPECT_EQ(S_OK, engine->GetParamValues(ParamRange{id, 1}, values, -1));
        if (values.GetCount() != 1 || values.GetAt(0).value.GetType() != Variant::TypeBytes)
            return {};
        uint32_t size = 0;
        const auto* data = static_cast<const uint8_t*>(values.GetAt(0).value.GetData(&size));
        return PanelBytes(data, data + size);
    }

    // Every value of the engine, to see that an edit touched one id only.
    std::vector<PanelBytes> EngineValues()
    {
        std::vector<PanelBytes> values;
        for (int32_t id = 0; id < LRootModuleEngine::ParamCount; ++id)
            values.push_back(EngineValue(id));
        return values;
    }

    // Values that reached the engine since the last report shown.
    int32_t ValuesReachingTheEngine() const { return counter->count; }

    Testing::UIHarness harness;
    RCPtr<LRootModuleEngine> engine;
    RCPtr<LMainControl> main;

private:
    RCPtr<PanelStateChangeCounter> counter{new PanelStateChangeCounter()};
};

} // namespace VQ::test
