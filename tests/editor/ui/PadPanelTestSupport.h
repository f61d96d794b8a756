// What the pad panel's and the note selector's tests share: the editor's main window from the
// program's own skin and texts with the real pad bank, pads and note selectors, a real engine behind
// it, and the user's ways of editing a pad (typing into a field, its arrows, choosing a mode).
#pragma once

#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"
#include "editor/ui/DeviceView.h"
#include "editor/ui/MainControl.h"
#include "editor/ui/MidiNoteSelector.h"
#include "editor/ui/PadEditPanel.h"
#include "editor/ui/PadGroupPanel.h"
#include "tests/harness/UIHarness.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controlbase/ControlDescriptor.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ComboBox.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/FrameworkControls.h"
#include "vqframework/controls/ListBox.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/controls/NumericUpDown.h"
#include "vqframework/controls/TextBox.h"
#include "vqframework/notification/NotificationClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace VQ::test {

using Testing::UIHarness;
using PadBytes = std::vector<uint8_t>;

inline Variant PadValue(const PadBytes& bytes)
{
    Variant value;
    value.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return value;
}

inline std::string PadUtf8(const LControl::String& text)
{
    return text.ToUTF8().GetString();
}

// Counts the engine's change notifications: one for each value the engine stored.
class EngineChangeCounter : public LNotificationClient {
public:
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override { ++count; }
    int32_t count = 0;
};

class PadWindow {
public:
    static constexpr uint32_t KeyReturn = 0x0D;

    struct Options {
        // The note selector's class is the real one; else a plain panel holds the note field.
        bool realNoteSelector = true;
    };

    PadWindow() : PadWindow(Options{}) {}
    explicit PadWindow(const Options& options) : harness(LControlFactory::String(u"::"), 0x0409)
    {
        EXPECT_EQ(S_OK, RegisterFrameworkControls(harness.Factory()));
        harness.RegisterControlClass(u"PresetEditor.MainControl", &LControl::Create<LMainControl>);
        harness.RegisterControlClass(u"PresetEditor.MainControl.DeviceView", &LControl::Create<LDeviceView>);
        harness.RegisterControlClass(u"PresetEditor.PadBank", &LControl::Create<LPadGroupPanel>);
        harness.RegisterControlClass(u"PresetEditor.Pad", &LControl::Create<LPadEditPanel>);
        harness.RegisterControlClass(u"PresetEditor.MidiNoteSelector", options.realNoteSelector
                                                                           ? &LControl::Create<LMidiNoteSelector>
                                                                           : &LControl::Create<LPanel>);
        for (const char16_t* other : {u"PresetEditor.KnobBank", u"PresetEditor.Knob", u"PresetEditor.MidiChannel",
                                      u"PresetEditor.MainControl.DeviceView.ControllerBody",
                                      u"PresetEditor.ProgramBankPanel"})
            harness.RegisterControlClass(other, &LControl::Create<LPanel>);
        engine = LRootModuleEngine::Create();
        harness.App().engine = engine;
        EXPECT_EQ(S_OK, engine->Initialize(0));
        counter = RCPtr<EngineChangeCounter>(new EngineChangeCounter());
        (void)counter->Register(harness.App().center, u"NID_PARAM_MODULE_STATE_CHANGE", 0);
    }
    ~PadWindow()
    {
        counter->UnregisterAll();
        harness.App().engine = nullptr;
        engine = nullptr;
    }

    // The skin's descriptor at the end of the path from the main control down, taken out of the skin
    // when takeOut is set; none, and a failure, when a step is missing. Before the window is built.
    RCPtr<LControlDescriptor> FindInSkin(std::initializer_list<const char16_t*> path, bool takeOut = false)
    {
        RCPtr<LControlDescriptor> descriptor = harness.Factory().GetControlDescriptor(LControl::String(u"mainControl"));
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
            EXPECT_TRUE(next) << "no " << PadUtf8(LControl::String(name)) << " in the skin";
            descriptor = next;
        }
        return descriptor;
    }
    // Takes a control out of the skin before it is built.
    void RemoveFromSkin(std::initializer_list<const char16_t*> path) { (void)FindInSkin(path, true); }

    // The main window with the engine's first values shown.
    void Build()
    {
        ASSERT_TRUE(harness.Build(u"mainControl"));
        harness.RunIdle();
        counter->count = 0;
    }

    // The pad "pad<number>" and its parts.
    RCPtr<LPadEditPanel> Pad(int32_t number) const
    {
        const std::u16string name = u"pad" + std::u16string(1, static_cast<char16_t>(u'0' + number));
        return harness.Find<LPadEditPanel>(name.c_str());
    }
    static RCPtr<LControl> Part(const RCPtr<LControl>& owner, const char16_t* name)
    {
        return owner ? FindPart(*owner, LControl::String(name)) : nullptr;
    }
    template <class T> static RCPtr<T> Part(const RCPtr<LControl>& owner, const char16_t* name)
    {
        return RCPtr<T>(dynamic_cast<T*>(Part(owner, name).Get()));
    }
    RCPtr<LMidiNoteSelector> NoteSelector(int32_t pad) const
    {
        return Part<LMidiNoteSelector>(RCPtr<LControl>(Pad(pad).Get()), u"noteMidiNoteSelector");
    }
    // "noteNumericUpDown" stands for the field inside the note selector.
    RCPtr<LNumericUpDown> Field(int32_t pad, const char16_t* name) const
    {
        const RCPtr<LControl> panel(Pad(pad).Get());
        if (std::u16string_view(name) == u"noteNumericUpDown")
            return Part<LNumericUpDown>(Part(panel, u"noteMidiNoteSelector"), u"numericUpDown");
        return Part<LNumericUpDown>(panel, name);
    }
    RCPtr<LComboBox> ModeBox(int32_t pad) const { return Part<LComboBox>(RCPtr<LControl>(Pad(pad).Get()), u"ccTypeComboBox"); }

    // What a pad shows: the three fields' texts and the mode's text.
    std::vector<std::string> Shown(int32_t pad) const
    {
        std::vector<std::string> shown;
        for (const char16_t* name : {u"noteNumericUpDown", u"programChangeNumericUpDown", u"ccNumericUpDown"}) {
            const RCPtr<LNumericUpDown> field = Field(pad, name);
            shown.push_back(field && field->GetTextBox() ? PadUtf8(field->GetTextBox()->GetText()) : "?");
        }
        const RCPtr<LComboBox> mode = ModeBox(pad);
        shown.push_back(mode ? PadUtf8(mode->GetText()) : "?");
        return shown;
    }
    // The note selector's note and octave names.
    std::vector<std::string> NoteNames(int32_t pad) const
    {
        const RCPtr<LControl> selector(NoteSelector(pad).Get());
        std::vector<std::string> names;
        for (const char16_t* name : {u"noteNameLabel", u"octaveNameLabel"}) {
            const RCPtr<LControl> label = Part(selector, name);
            names.push_back(label ? PadUtf8(label->GetText()) : "?");
        }
        return names;
    }

    // The engine's value of a parameter, and one the engine reports as the device would.
    PadBytes EngineValue(int32_t id)
    {
        Array<ParamValue> values;
        EXPECT_EQ(S_OK, engine->GetParamValues(ParamRange{id, 1}, values, -1));
        if (values.GetCount() != 1)
            return {};
        uint32_t size = 0;
        const auto* data = static_cast<const uint8_t*>(values.GetAt(0).value.GetData(&size));
        return data ? PadBytes(data, data + size) : PadBytes();
    }
    void ReportFromEngine(int32_t id, const PadBytes& bytes)
    {
        ASSERT_GE(engine->SetParamValue(ParamDescriptor(id), PadValue(bytes)), 0);
        harness.RunIdle();
        counter->count = 0;
    }

    // The user's edits ---------------------------------------------------------------------------------

    // Clicks into the field's text box, deletes what it shows, types the text and presses Return.
    void TypeInto(const RCPtr<LNumericUpDown>& field, std::u16string_view text, bool enter = true)
    {
        ASSERT_TRUE(field && field->GetTextBox());
        harness.Click(UIHarness::CenterOf(RCPtr<LControl>(field->GetTextBox().Get())));
        ASSERT_TRUE(field->GetTextBox()->HasFocus());
        harness.Key(UIHarness::VirtualKeyEnd);
        for (int32_t i = 0; i < 4; ++i)
            harness.Key(UIHarness::VirtualKeyBack);
        harness.Type(text);
        if (enter)
            harness.Key(KeyReturn);
        harness.RunIdle();
    }
    // One click on the field's up or down arrow.
    void ClickArrow(const RCPtr<LNumericUpDown>& field, bool up)
    {
        ASSERT_TRUE(field);
        harness.Click(UIHarness::CenterOf(RCPtr<LControl>((up ? field->GetButtonUp() : field->GetButtonDown()).Get())));
        harness.RunIdle();
    }
    // Opens the box's list with a click and clicks the item.
    void Choose(const RCPtr<LComboBox>& box, uint32_t item)
    {
        ASSERT_TRUE(box && box->GetListBox());
        harness.Click(UIHarness::CenterOf(RCPtr<LControl>(box.Get())));
        ASSERT_TRUE(box->IsDroppedDown());
        const PointT<int32_t> row = UIHarness::CenterOf(RCPtr<LControl>(box->GetListBox()->GetItemControl(item).Get()));
        harness.Move(row);
        harness.Click(row);
        harness.RunIdle();
    }

    Testing::UIHarness harness;
    RCPtr<LRootModuleEngine> engine;
    RCPtr<EngineChangeCounter> counter;
};

} // namespace VQ::test
