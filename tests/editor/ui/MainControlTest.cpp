// The main window's root control on the program's own skin, with a real engine and stand-in panels:
// each id reaches exactly one panel, lists apply in order, a panel's echoes while a value is shown
// never reach the engine, a user's edit does, and a failed remote-device query ends the program.
#include "editor/ui/DeviceView.h"
#include "editor/ui/MainControl.h"

#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"
#include "tests/harness/UIHarness.h"
#include "vqframework/control/Panel.h"
#include "vqframework/controls/FrameworkControls.h"
#include "vqframework/notification/NotificationClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace VQ {
namespace {

using String = LControlFactory::String;
using Testing::UIHarness;
using Bytes = std::vector<uint8_t>;

Variant BytesValue(const Bytes& bytes)
{
    Variant value;
    value.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return value;
}

Bytes BytesIn(const Variant& value)
{
    if (value.GetType() != Variant::TypeBytes)
        return {};
    uint32_t size = 0;
    const auto* data = static_cast<const uint8_t*>(value.GetData(&size));
    return Bytes(data, data + size);
}

std::string Utf8(const String& text)
{
    return text.ToUTF8().GetString();
}

// Every value any panel showed, in the order shown.
struct Shown {
    std::string panel;
    int32_t id;
    Bytes bytes;
};
std::vector<Shown> g_shown;

// A leaf panel of Length bytes: shows what it is given, refuses other lengths as the real panels do,
// and plays the user's edits. With echoParts set it shows a value as the real panels do, one part after
// the other, handing the partial value back to the main control after each part.
template <class Interface, size_t Length> class TestLeafPanel : public LPanel, public Interface {
public:
    TestLeafPanel(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

    int32_t SetParamValueLocal(const ParamDescriptor& descriptor, const Variant& value, bool) override
    {
        const Bytes bytes = BytesIn(value);
        if (bytes.size() != Length)
            return E_FAIL;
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
        return root ? root->SetParamValue(ParamDescriptor(this->GetFirstParamID()), BytesValue(bytes)) : E_FAIL;
    }

    Bytes shown = Bytes(Length, 0);
    bool echoParts = false;
    std::vector<int32_t> echoResults;
};

using TestPad = TestLeafPanel<IPad, 4>;
using TestKnob = TestLeafPanel<IHardwareKnob, 3>;
using TestMidiChannel = TestLeafPanel<IMidiChannel, 1>;

String IndexedName(const char16_t* stem, int32_t index)
{
    std::u16string name(stem);
    name += static_cast<char16_t>(u'1' + index);
    return String(name.c_str());
}

class TestPadBank : public LPanel, public IPadBank {
public:
    TestPadBank(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}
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
    TestKnobBank(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}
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
        ids.push_back(Utf8(String(notification->GetID())));
    }
    int32_t Count(const std::string& id) const { return static_cast<int32_t>(std::count(ids.begin(), ids.end(), id)); }

    std::vector<std::string> ids;
};

constexpr char16_t StateChange[] = u"NID_PARAM_MODULE_STATE_CHANGE";

class MainControlTest : public ::testing::Test {
protected:
    explicit MainControlTest(bool realDeviceView = true) : harness(String(u"::"), 0x0409)
    {
        g_shown.clear();
        EXPECT_EQ(S_OK, RegisterFrameworkControls(harness.Factory()));
        harness.RegisterControlClass(u"PresetEditor.MainControl", &LControl::Create<LMainControl>);
        harness.RegisterControlClass(u"PresetEditor.MainControl.DeviceView",
                                     realDeviceView ? &LControl::Create<LDeviceView> : &LControl::Create<LPanel>);
        harness.RegisterControlClass(u"PresetEditor.PadBank", &LControl::Create<TestPadBank>);
        harness.RegisterControlClass(u"PresetEditor.KnobBank", &LControl::Create<TestKnobBank>);
        harness.RegisterControlClass(u"PresetEditor.Pad", &LControl::Create<TestPad>);
        harness.RegisterControlClass(u"PresetEditor.Knob", &LControl::Create<TestKnob>);
        harness.RegisterControlClass(u"PresetEditor.MidiChannel", &LControl::Create<TestMidiChannel>);
        for (const char16_t* other : {u"PresetEditor.MainControl.DeviceView.ControllerBody",
                                      u"PresetEditor.ProgramBankPanel", u"PresetEditor.MidiNoteSelector"})
            harness.RegisterControlClass(other, &LControl::Create<LPanel>);
        engine = LRootModuleEngine::Create();
        harness.App().engine = engine;
        EXPECT_EQ(S_OK, engine->Initialize(0));
        recorder = RCPtr<CenterRecorder>(new CenterRecorder());
        for (const char16_t* id : {StateChange, u"NID_APP_EXIT_REQ"})
            (void)recorder->Register(harness.App().center, id, 0);
    }
    ~MainControlTest() override
    {
        recorder->UnregisterAll();
        harness.App().engine = nullptr;
        engine = nullptr;
    }

    // The main window with the engine's first values shown, and a clean record.
    void Build()
    {
        main = RCPtrDynamicCast<LMainControl>(harness.Build(u"mainControl"));
        ASSERT_TRUE(main);
        harness.RunIdle();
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
    Bytes EngineValue(int32_t id)
    {
        Array<ParamValue> values;
        EXPECT_EQ(S_OK, engine->GetParamValues(ParamRange{id, 1}, values, -1));
        return values.GetCount() == 1 ? BytesIn(values.GetAt(0).value) : Bytes();
    }

    UIHarness harness;
    RCPtr<LRootModuleEngine> engine;
    RCPtr<CenterRecorder> recorder;
    RCPtr<LMainControl> main;
};

TEST_F(MainControlTest, EachIdReachesExactlyTheOnePanelThatShowsIt)
{
    Build();
    struct Case {
        int32_t id;
        std::string panel;
        size_t length;
    };
    std::vector<Case> cases = {{0, "midiChannel", 1}};
    for (int32_t i = 0; i < 8; ++i) {
        cases.push_back({1 + i, "pad" + std::to_string(i + 1), 4});
        cases.push_back({9 + i, "knob" + std::to_string(i + 1), 3});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Forget();
        const Bytes bytes(c.length, static_cast<uint8_t>(c.id + 1));
        PostChange(c.id, BytesValue(bytes));
        ASSERT_EQ(1u, g_shown.size());
        EXPECT_EQ(c.panel, g_shown[0].panel);
        EXPECT_EQ(c.id, g_shown[0].id);
        EXPECT_EQ(bytes, g_shown[0].bytes);
        EXPECT_EQ(1, recorder->Count("NID_PARAM_MODULE_STATE_CHANGE")) << "nothing went back to the engine";
    }
}

TEST_F(MainControlTest, AListOfChangesIsShownInItsOrder)
{
    Build();
    const ParamValue values[] = {
        ParamValue(12, Variant(), BytesValue({20, 0, 127})),
        ParamValue(3, Variant(), BytesValue({40, 1, 7, 1})),
        ParamValue(0, Variant(), BytesValue({9})),
    };
    RCPtr<ParamValuesWrapper> list = ParamValuesWrapper::Create();
    ASSERT_GE(list->Set(values, 3), 0);
    ASSERT_EQ(S_OK, harness.App().center->Post(StateChange, list));
    harness.RunIdle();

    ASSERT_EQ(3u, g_shown.size());
    EXPECT_EQ("knob4", g_shown[0].panel);
    EXPECT_EQ("pad3", g_shown[1].panel);
    EXPECT_EQ((Bytes{40, 1, 7, 1}), g_shown[1].bytes);
    EXPECT_EQ("midiChannel", g_shown[2].panel);
}

TEST_F(MainControlTest, ChangesWithoutAPanelOrValueShowNothingAndAskNothing)
{
    Build();
    const struct {
        int32_t id;
        Bytes bytes;
    } Cases[] = {
        {17, {1, 2, 3, 4}}, {-5, {1, 2, 3, 4}}, {-1, {1, 2, 3}}, {5, {}}, {-8, {1}},
        // Only an empty value asks for the remote devices.
        {-2, {1}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.id);
        Forget();
        PostChange(c.id, c.bytes.empty() ? Variant() : BytesValue(c.bytes));
        EXPECT_TRUE(g_shown.empty());
        EXPECT_TRUE(harness.App().messageBoxes.empty());
        EXPECT_EQ(0, recorder->Count("NID_APP_EXIT_REQ"));
    }
    // Anything else as payload is not a change.
    Forget();
    ASSERT_EQ(S_OK, harness.App().center->Post(StateChange, LHolder<int32_t>::Create(3)));
    harness.RunIdle();
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(MainControlTest, AFailedRemoteDeviceQueryTellsTheUserOnceAndAsksTheProgramToEnd)
{
    Build();
    // Without the device library the engine cannot list remote devices.
    PostChange(-2, Variant());
    harness.RunIdle();

    ASSERT_EQ(1u, harness.App().messageBoxes.size());
    const auto& box = harness.App().messageBoxes[0];
    EXPECT_EQ("Controller Error", box.caption);
    EXPECT_EQ("The list of connected controllers could not be read. RKT4 Editor will now close.", box.text);
    EXPECT_EQ(16u, box.style);
    EXPECT_EQ(1, recorder->Count("NID_APP_EXIT_REQ"));
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(MainControlTest, PartialValuesAPanelHandsBackWhileShowingAValueNeverReachTheEngine)
{
    Build();
    const RCPtr<TestPad> pad = harness.Find<TestPad>(u"pad2");
    ASSERT_TRUE(pad);
    pad->echoParts = true;
    const Bytes before = EngineValue(2);
    ASSERT_EQ(4u, before.size());
    const Bytes incoming = {static_cast<uint8_t>(before[0] ^ 1), static_cast<uint8_t>(before[1] ^ 1),
                            static_cast<uint8_t>(before[2] ^ 1), static_cast<uint8_t>(before[3] ^ 1)};

    PostChange(2, BytesValue(incoming));
    harness.RunIdle();

    EXPECT_EQ(incoming, pad->shown);
    EXPECT_EQ(4u, pad->echoResults.size());
    EXPECT_EQ(before, EngineValue(2)) << "no partial value was stored";
    EXPECT_EQ(1, recorder->Count("NID_PARAM_MODULE_STATE_CHANGE")) << "only the change that was shown";

    // Once the value is shown, the same panel's edit goes through.
    pad->echoParts = false;
    EXPECT_GE(pad->Edit(incoming), 0);
    EXPECT_EQ(incoming, EngineValue(2));
}

TEST_F(MainControlTest, AUsersEditOfAPadReachesTheEngineWithAllOfItsBytes)
{
    Build();
    const RCPtr<TestPad> pad = harness.Find<TestPad>(u"pad1");
    ASSERT_TRUE(pad);
    ASSERT_GE(engine->SetParamValue(ParamDescriptor(1), BytesValue({36, 5, 20, 1})), 0);
    harness.RunIdle();
    ASSERT_EQ((Bytes{36, 5, 20, 1}), pad->shown) << "the engine's value is on screen";
    Forget();

    Bytes edited = pad->shown;
    edited[0] = 37;
    EXPECT_GE(pad->Edit(edited), 0);

    EXPECT_EQ((Bytes{37, 5, 20, 1}), EngineValue(1));
    for (int32_t id = 0; id < LRootModuleEngine::ParamCount; ++id) {
        if (id != 1) {
            EXPECT_NE((Bytes{37, 5, 20, 1}), EngineValue(id)) << id;
        }
    }
    // The engine reports the stored edit, which comes back to the same panel only.
    harness.RunIdle();
    ASSERT_EQ(1u, g_shown.size());
    EXPECT_EQ("pad1", g_shown[0].panel);
}

TEST_F(MainControlTest, TheDeviceViewIsTheRootsDeviceAndTheRectangleStaysAsItIs)
{
    Build();
    EXPECT_EQ(static_cast<IDevice*>(harness.Find<LDeviceView>(u"viewDevice").Get()), main->GetDevice().Get());
    EXPECT_FALSE(main->GetDeviceCommunication());
    RectT<double> rect{10, 20, 300, 400};
    EXPECT_EQ(0, main->AdjustWindowRect(rect));
    EXPECT_EQ(10, rect.x);
    EXPECT_EQ(400, rect.height);
}

class MainControlWithoutDeviceViewTest : public MainControlTest {
protected:
    MainControlWithoutDeviceViewTest() : MainControlTest(false) {}
};

TEST_F(MainControlWithoutDeviceViewTest, AViewDeviceOfAnotherClassFailsInitializeNamingIt)
{
    try {
        (void)harness.Build(u"mainControl");
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::MatchesRegex("Runtime Error : Null Pointer : LMainControl couldn't find "
                                                          "viewDevice : VQ::LMainControl::Initialize : "
                                                          "editor/ui/MainControl\\.cpp : Line [0-9]+"));
    }
}

} // namespace
} // namespace VQ
