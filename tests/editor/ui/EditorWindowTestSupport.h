// What the editor window's tests share: the main window built from the program's own skin with the
// editor's classes or plain panels in their place, a real engine in the fake application, the user's
// ways of editing a field, and the program's texts and a recording MIDI manager in the application.
#pragma once

#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"
#include "editor/midi/MidiManager.h"
#include "editor/ui/DeviceView.h"
#include "editor/ui/KnobEditPanel.h"
#include "editor/ui/KnobGroupPanel.h"
#include "editor/ui/MainControl.h"
#include "editor/ui/MidiChannelEditPanel.h"
#include "tests/devicecontrol/generatedcode/engine/ModelTestSupport.h"
#include "tests/harness/UIHarness.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controlbase/ControlDescriptor.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ComboBox.h"
#include "vqframework/controls/FrameworkControls.h"
#include "vqframework/controls/ListBox.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/controls/NumericUpDown.h"
#include "vqframework/controls/TextBox.h"
#include "vqframework/notification/NotificationClient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace VQ::test {

inline std::string Utf8(const LControl::String& text)
{
    return text.ToUTF8().GetString();
}

// The application table the harness's factory read from the program's resources, as the fake
// application's strings, so that the tests see the texts the program shows.
inline void UseProgramTexts(Testing::UIHarness& harness)
{
    const RCPtr<LStringTable> table = harness.Factory().GetApplicationStringTable();
    ASSERT_TRUE(table) << "the program's application string table did not load";
    for (const auto& [id, text] : table->GetMap())
        harness.App().strings[std::u16string(id.GetString())] = std::u16string(text.GetString());
}

class RecordingMidiManager : public LMidiManager {
public:
    static RCPtr<RecordingMidiManager> Create() { return RCPtr<RecordingMidiManager>(new RecordingMidiManager()); }

    int32_t GetPresetFromMidiDevice(uint8_t program) override
    {
        calls.push_back("get " + std::to_string(program));
        return getResult;
    }
    int32_t SendPresetToDevice(uint8_t program) override
    {
        calls.push_back("send " + std::to_string(program));
        return sendResult;
    }

    int32_t getResult = 0;
    int32_t sendResult = 66;
    // "get n" and "send n", in order.
    std::vector<std::string> calls;
};

// What each of the skin's editor classes is made as: the main control and the device view are the
// editor's own, everything else a plain panel, unless a test says otherwise. A class left empty is not
// registered at all.
struct EditorClasses {
    static constexpr ControlCreateFunction Plain = &LControl::Create<LPanel>;

    ControlCreateFunction mainControl = &LControl::Create<LMainControl>;
    ControlCreateFunction deviceView = &LControl::Create<LDeviceView>;
    ControlCreateFunction padBank = Plain;
    ControlCreateFunction pad = Plain;
    ControlCreateFunction noteSelector = Plain;
    ControlCreateFunction knobBank = Plain;
    ControlCreateFunction knob = Plain;
    ControlCreateFunction midiChannel = Plain;
    ControlCreateFunction controllerBody = Plain;
    ControlCreateFunction programBank = Plain;
    ControlCreateFunction dialogAbout = nullptr;

    // The editor's knob bank and channel panel, with knob as the skin's knob panels.
    static EditorClasses KnobsAndChannel(ControlCreateFunction knob = &LControl::Create<LKnobEditPanel>)
    {
        EditorClasses classes;
        classes.knobBank = &LControl::Create<LKnobGroupPanel>;
        classes.knob = knob;
        classes.midiChannel = &LControl::Create<LMidiChannelEditPanel>;
        return classes;
    }
};

// Registers the framework's controls and the editor's classes, with the program's own skin ("::",
// US English) in the harness's factory.
inline void RegisterEditorClasses(Testing::UIHarness& harness, const EditorClasses& classes)
{
    EXPECT_EQ(S_OK, RegisterFrameworkControls(harness.Factory()));
    const struct {
        const char16_t* name;
        ControlCreateFunction create;
    } registered[] = {
        {u"PresetEditor.MainControl", classes.mainControl},
        {u"PresetEditor.MainControl.DeviceView", classes.deviceView},
        {u"PresetEditor.PadBank", classes.padBank},
        {u"PresetEditor.Pad", classes.pad},
        {u"PresetEditor.MidiNoteSelector", classes.noteSelector},
        {u"PresetEditor.KnobBank", classes.knobBank},
        {u"PresetEditor.Knob", classes.knob},
        {u"PresetEditor.MidiChannel", classes.midiChannel},
        {u"PresetEditor.MainControl.DeviceView.ControllerBody", classes.controllerBody},
        {u"PresetEditor.ProgramBankPanel", classes.programBank},
        {u"PresetEditor.DialogAbout", classes.dialogAbout},
    };
    for (const auto& entry : registered) {
        if (entry.create)
            harness.RegisterControlClass(entry.name, entry.create);
    }
}

// The skin's descriptor at the end of the path from the top-level control down, taken out of the skin
// when takeOut is set; none, and a failure, when a step is missing. Before anything is built from it.
inline RCPtr<LControlDescriptor> FindInSkin(Testing::UIHarness& harness, const char16_t* topLevel,
                                            std::initializer_list<const char16_t*> path, bool takeOut = false)
{
    RCPtr<LControlDescriptor> descriptor = harness.Factory().GetControlDescriptor(LControl::String(topLevel));
    EXPECT_TRUE(descriptor) << "no " << Utf8(LControl::String(topLevel)) << " in the skin";
    size_t step = 0;
    for (const char16_t* name : path) {
        if (!descriptor)
            break;
        RCPtrArray<LControlDescriptor>& children = descriptor->GetChildren();
        RCPtr<LControlDescriptor> next;
        for (uint32_t i = 0; i < children.GetCount() && !next; ++i) {
            if (children.GetAt(i)->GetName() == LControl::String(name)) {
                next = children.GetAt(i);
                if (++step == path.size() && takeOut)
                    children.Remove(i, 1);
            }
        }
        EXPECT_TRUE(next) << "no " << Utf8(LControl::String(name)) << " in the skin";
        descriptor = next;
    }
    return descriptor;
}

// The user's edits ------------------------------------------------------------------------------------

// Clicks into the field's text box, deletes what it shows, types the text and, with enter, presses Return.
inline void TypeInto(Testing::UIHarness& harness, const RCPtr<LNumericUpDown>& field, std::u16string_view text,
                     bool enter = true)
{
    ASSERT_TRUE(field && field->GetTextBox());
    harness.Click(Testing::UIHarness::CenterOf(RCPtr<LControl>(field->GetTextBox().Get())));
    ASSERT_TRUE(field->GetTextBox()->HasFocus());
    harness.Key(Testing::UIHarness::VirtualKeyEnd);
    for (int32_t i = 0; i < 4; ++i)
        harness.Key(Testing::UIHarness::VirtualKeyBack);
    harness.Type(text);
    if (enter)
        harness.Key(Testing::UIHarness::VirtualKeyReturn);
    harness.RunIdle();
}

// One click on the field's up or down arrow.
inline void ClickArrow(Testing::UIHarness& harness, const RCPtr<LNumericUpDown>& field, bool up)
{
    ASSERT_TRUE(field);
    const RCPtr<LButton>& button = up ? field->GetButtonUp() : field->GetButtonDown();
    ASSERT_TRUE(button);
    harness.Click(Testing::UIHarness::CenterOf(RCPtr<LControl>(button.Get())));
    harness.RunIdle();
}

// Opens the box's list with a click and clicks the item.
inline void Choose(Testing::UIHarness& harness, const RCPtr<LComboBox>& box, uint32_t item)
{
    ASSERT_TRUE(box && box->GetListBox());
    harness.Click(Testing::UIHarness::CenterOf(RCPtr<LControl>(box.Get())));
    ASSERT_TRUE(box->IsDroppedDown());
    const PointT<int32_t> row =
        Testing::UIHarness::CenterOf(RCPtr<LControl>(box->GetListBox()->GetItemControl(item).Get()));
    harness.Move(row);
    harness.Click(row);
    harness.RunIdle();
}

// Counts the engine's change reports, each a value the engine stored.
class EngineChangeCounter : public LNotificationClient {
public:
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override { ++count; }
    int32_t count = 0;
};

// The main window from the program's own skin with a real engine in the fake application, and the
// engine's side of every exchange.
class EngineWindow {
public:
    static constexpr char16_t StateChange[] = u"NID_PARAM_MODULE_STATE_CHANGE";

    explicit EngineWindow(const EditorClasses& classes = {}) : harness(LControl::String(u"::"), 0x0409)
    {
        RegisterEditorClasses(harness, classes);
        engine = LRootModuleEngine::Create();
        harness.App().engine = engine;
        EXPECT_EQ(S_OK, engine->Initialize(0));
        (void)counter->Register(harness.App().center, StateChange, 0);
    }
    virtual ~EngineWindow()
    {
        counter->UnregisterAll();
        harness.App().engine = nullptr;
        engine = nullptr;
    }
    EngineWindow(const EngineWindow&) = delete;
    EngineWindow& operator=(const EngineWindow&) = delete;

    // The main window with the engine's first values shown; the count of values reaching the engine
    // starts from there.
    void Build()
    {
        main = RCPtrDynamicCast<LMainControl>(harness.Build(u"mainControl"));
        ASSERT_TRUE(main);
        harness.RunIdle();
        counter->count = 0;
    }

    // The descriptor at the end of the path below the main control, or takes it out of the skin.
    RCPtr<LControlDescriptor> FindInSkin(std::initializer_list<const char16_t*> path, bool takeOut = false)
    {
        return test::FindInSkin(harness, u"mainControl", path, takeOut);
    }
    void RemoveFromSkin(std::initializer_list<const char16_t*> path) { (void)FindInSkin(path, true); }

    // The engine reports a value, as after a transfer or a file load, and the window shows it; the
    // count of values reaching the engine starts again from that one.
    void EngineReports(int32_t id, const Bytes& bytes)
    {
        ASSERT_GE(engine->SetParamValue(ParamDescriptor(id), Blob(bytes)), 0);
        harness.RunIdle();
        ASSERT_EQ(EngineValue(id), bytes);
        counter->count = 0;
    }

    Bytes EngineValue(int32_t id)
    {
        Array<ParamValue> values;
        EXPECT_EQ(S_OK, engine->GetParamValues(ParamRange{id, 1}, values, -1));
        return values.GetCount() == 1 ? BytesOf(values.GetAt(0).value) : Bytes();
    }

    // Every value of the engine, to see that an edit touched one id only.
    std::vector<Bytes> EngineValues()
    {
        std::vector<Bytes> values;
        for (int32_t id = 0; id < LRootModuleEngine::ParamCount; ++id)
            values.push_back(EngineValue(id));
        return values;
    }

    // Values that reached the engine since the window was built or the engine last reported one.
    int32_t ValuesReachingTheEngine() const { return counter->count; }

    void TypeInto(const RCPtr<LNumericUpDown>& field, std::u16string_view text, bool enter = true)
    {
        test::TypeInto(harness, field, text, enter);
    }
    void ClickArrow(const RCPtr<LNumericUpDown>& field, bool up) { test::ClickArrow(harness, field, up); }
    void Choose(const RCPtr<LComboBox>& box, uint32_t item) { test::Choose(harness, box, item); }

    Testing::UIHarness harness;
    RCPtr<LRootModuleEngine> engine;
    RCPtr<LMainControl> main;

private:
    RCPtr<EngineChangeCounter> counter{new EngineChangeCounter()};
};

} // namespace VQ::test
