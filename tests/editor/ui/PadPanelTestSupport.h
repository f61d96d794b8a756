// What the pad panel's and the note selector's tests share: the editor's main window with the real pad
// bank, pads and note selectors and a real engine behind it, and where a pad's parts are found.
#pragma once

#include "editor/ui/MidiNoteSelector.h"
#include "editor/ui/PadEditPanel.h"
#include "editor/ui/PadGroupPanel.h"
#include "tests/editor/ui/EditorWindowTestSupport.h"
#include "vqframework/controls/ControlParts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VQ::test {

class PadWindow : public EngineWindow {
public:
    struct Options {
        // The note selector's class is the real one; else a plain panel holds the note field.
        bool realNoteSelector = true;
    };

    PadWindow() : PadWindow(Options{}) {}
    explicit PadWindow(const Options& options) : EngineWindow(Classes(options)) {}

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
            shown.push_back(field && field->GetTextBox() ? Utf8(field->GetTextBox()->GetText()) : "?");
        }
        const RCPtr<LComboBox> mode = ModeBox(pad);
        shown.push_back(mode ? Utf8(mode->GetText()) : "?");
        return shown;
    }
    // The note selector's note and octave names.
    std::vector<std::string> NoteNames(int32_t pad) const
    {
        const RCPtr<LControl> selector(NoteSelector(pad).Get());
        std::vector<std::string> names;
        for (const char16_t* name : {u"noteNameLabel", u"octaveNameLabel"}) {
            const RCPtr<LControl> label = Part(selector, name);
            names.push_back(label ? Utf8(label->GetText()) : "?");
        }
        return names;
    }

private:
    static EditorClasses Classes(const Options& options)
    {
        EditorClasses classes;
        classes.padBank = &LControl::Create<LPadGroupPanel>;
        classes.pad = &LControl::Create<LPadEditPanel>;
        if (options.realNoteSelector)
            classes.noteSelector = &LControl::Create<LMidiNoteSelector>;
        return classes;
    }
};

} // namespace VQ::test
