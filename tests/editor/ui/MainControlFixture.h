// The main window's root control on the program's own skin, with a real engine and stand-in panels
// that record what they show and play the user's edits.
#pragma once

#include "tests/editor/ui/EditorWindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace VQ::Testing {

using test::Blob;
using test::Bytes;
using test::BytesOf;
using test::Utf8;

// Every value any panel showed, in the order shown.
struct Shown {
    std::string panel;
    int32_t id;
    Bytes bytes;
};
inline std::vector<Shown> g_shown;

// A leaf panel of Length bytes: shows what it is given, refuses other lengths as the real panels do,
// and plays the user's edits; with throws set it fails on every value of its length by throwing. With
// echoParts set it shows a value as the real panels do, one part after the other, handing the partial
// value back to the main control after each part.
template <class Interface, size_t Length> class TestLeafPanel : public LPanel, public Interface {
public:
    TestLeafPanel(const RCPtr<LControl>& parent, const LControlFactory::String& name) : LPanel(parent, name) {}

    int32_t SetParamValueLocal(const ParamDescriptor& descriptor, const Variant& value, bool) override
    {
        const Bytes bytes = BytesOf(value);
        if (bytes.size() != Length)
            return E_FAIL;
        if (throws)
            throw std::runtime_error("panel failed");
        g_shown.push_back({Utf8(GetName()), descriptor.id, bytes});
        if (!echoParts) {
            shown = bytes;
            return S_OK;
        }
        for (size_t part = 0; part < Length; ++part) {
            shown[part] = bytes[part];
            echoResults.push_back(Edit(shown));
        }
        return S_OK;
    }

    // What the panel sends when the user changes one of its controls.
    int32_t Edit(const Bytes& bytes)
    {
        const RCPtr<IRootModule> root = RCPtrDynamicCast<IRootModule>(GetTopLevelControl());
        return root ? root->SetParamValue(ParamDescriptor(this->GetFirstParamID()), Blob(bytes)) : E_FAIL;
    }

    Bytes shown = Bytes(Length, 0);
    bool echoParts = false;
    std::vector<int32_t> echoResults;
    bool throws = false;
};

using TestPad = TestLeafPanel<IPad, 4>;
using TestKnob = TestLeafPanel<IHardwareKnob, 3>;
using TestMidiChannel = TestLeafPanel<IMidiChannel, 1>;

inline LControlFactory::String IndexedName(const char16_t* stem, int32_t index)
{
    std::u16string name(stem);
    name += static_cast<char16_t>(u'1' + index);
    return LControlFactory::String(name.c_str());
}

class TestPadBank : public LPanel, public IPadBank {
public:
    TestPadBank(const RCPtr<LControl>& parent, const LControlFactory::String& name) : LPanel(parent, name) {}
    using IPadBank::GetPad;
    RCPtr<IPad> GetPad(int32_t index) override
    {
        if (index < 0 || index >= PadCount)
            return nullptr;
        return RCPtr<IPad>(dynamic_cast<IPad*>(FindChild(IndexedName(u"pad", index)).Get()));
    }
};

class TestKnobBank : public LPanel, public IKnobBank {
public:
    TestKnobBank(const RCPtr<LControl>& parent, const LControlFactory::String& name) : LPanel(parent, name) {}
    using IKnobBank::GetKnob;
    RCPtr<IHardwareKnob> GetKnob(int32_t index) override
    {
        if (index < 0 || index >= KnobCount)
            return nullptr;
        return RCPtr<IHardwareKnob>(dynamic_cast<IHardwareKnob*>(FindChild(IndexedName(u"knob", index)).Get()));
    }
};

// Keeps every state change and exit request posted to the application centre.
class CenterRecorder : public LNotificationClient {
public:
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        ids.push_back(Utf8(LControlFactory::String(notification->GetID())));
    }
    int32_t Count(const std::string& id) const { return static_cast<int32_t>(std::count(ids.begin(), ids.end(), id)); }

    std::vector<std::string> ids;
};

// The main window with the real main control and, unless a test says otherwise, device view; stand-in
// banks and panels record what reaches them.
class MainControlFixture : public ::testing::Test, public test::EngineWindow {
protected:
    explicit MainControlFixture(bool realDeviceView = true) : EngineWindow(Classes(realDeviceView))
    {
        g_shown.clear();
        for (const char16_t* id : {StateChange, u"NID_APP_EXIT_REQ"})
            (void)recorder->Register(harness.App().center, id, 0);
    }
    ~MainControlFixture() override { recorder->UnregisterAll(); }

    // The main window with the engine's first values shown, and a clean record.
    void Build()
    {
        EngineWindow::Build();
        Forget();
    }
    void Forget()
    {
        g_shown.clear();
        recorder->ids.clear();
        harness.App().messageBoxes.clear();
    }
    void PostChange(int32_t id, const Variant& value)
    {
        ASSERT_EQ(S_OK, harness.App().center->Post(StateChange, ParamChangePair::Create(ParamDescriptor(id), value)));
        harness.RunIdle();
    }

    RCPtr<CenterRecorder> recorder{new CenterRecorder()};

private:
    static test::EditorClasses Classes(bool realDeviceView)
    {
        test::EditorClasses classes;
        if (!realDeviceView)
            classes.deviceView = test::EditorClasses::Plain;
        classes.padBank = &LControl::Create<TestPadBank>;
        classes.knobBank = &LControl::Create<TestKnobBank>;
        classes.pad = &LControl::Create<TestPad>;
        classes.knob = &LControl::Create<TestKnob>;
        classes.midiChannel = &LControl::Create<TestMidiChannel>;
        return classes;
    }
};

} // namespace VQ::Testing
