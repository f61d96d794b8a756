// The main window's root control on the program's own skin, with a real engine and stand-in panels:
// each id reaches exactly one panel, lists apply in order (skipping entries without a numeric id and
// values a panel throws on), a panel's echoes while a value is shown never reach the engine, a user's
// edit does, and a failed remote-device query ends the program, telling the user once.
#include "tests/editor/ui/MainControlFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace VQ::Testing {
namespace {

using MainControlTest = MainControlFixture;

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
        // Every panel hands its partial values back, as the real ones do: none may reach the engine.
        const std::u16string name(c.panel.begin(), c.panel.end());
        if (const RCPtr<TestPad> pad = harness.Find<TestPad>(name.c_str()))
            pad->echoParts = true;
        else if (const RCPtr<TestKnob> knob = harness.Find<TestKnob>(name.c_str()))
            knob->echoParts = true;
        else if (const RCPtr<TestMidiChannel> channel = harness.Find<TestMidiChannel>(name.c_str()))
            channel->echoParts = true;
        else
            FAIL() << "no panel " << c.panel;
        Forget();
        const Bytes bytes(c.length, static_cast<uint8_t>(c.id + 1));
        PostChange(c.id, Blob(bytes));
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
        ParamValue(12, Variant(), Blob({20, 0, 127})),
        ParamValue(3, Variant(), Blob({40, 1, 7, 1})),
        ParamValue(0, Variant(), Blob({9})),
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

// A list entry whose id is not a number carries no parameter: nothing may show it.
TEST_F(MainControlTest, AListEntryWithoutANumericIdIsNotShown)
{
    Build();
    const Variant value = Blob({9});
    const Variant key;
    const Variant noId;
    Variant textId;
    ASSERT_GE(textId.SetString("abc"), 0);
    const Variant fourBytes = Blob({40, 1, 7, 1});
    const Variant threeBytes = Blob({20, 0, 127});
    const Variant knobId(12);
    RCPtr<ParamValuesWrapper> list = ParamValuesWrapper::Create();
    ASSERT_GE(list->BuildList([&](Variant::ListWriter& writer) {
        writer.AddList({&value, &noId, &key});
        writer.AddList({&fourBytes, &textId, &key});
        writer.AddList({&threeBytes, &knobId, &key});
    }),
              0);
    ASSERT_EQ(S_OK, harness.App().center->Post(StateChange, list));
    harness.RunIdle();

    ASSERT_EQ(1u, g_shown.size()) << "only the entry with an id";
    EXPECT_EQ("knob4", g_shown[0].panel);
}

// A panel that fails on its value costs that value only: the rest of the list is shown and the
// handler still answers.
TEST_F(MainControlTest, APanelThatThrowsDoesNotLoseTheRestOfTheList)
{
    Build();
    const RCPtr<TestPad> pad = harness.Find<TestPad>(u"pad3");
    ASSERT_TRUE(pad);
    pad->throws = true;
    const ParamValue values[] = {
        ParamValue(3, Variant(), Blob({40, 1, 7, 1})),
        ParamValue(12, Variant(), Blob({20, 0, 127})),
        ParamValue(0, Variant(), Blob({9})),
    };
    RCPtr<ParamValuesWrapper> list = ParamValuesWrapper::Create();
    ASSERT_GE(list->Set(values, 3), 0);
    ASSERT_EQ(S_OK, harness.App().center->Post(StateChange, list));
    EXPECT_NO_THROW(harness.RunIdle());

    ASSERT_EQ(2u, g_shown.size());
    EXPECT_EQ("knob4", g_shown[0].panel);
    EXPECT_EQ("midiChannel", g_shown[1].panel);

    // Alone, too, the value is dropped and the next change still shows.
    Forget();
    EXPECT_NO_THROW(PostChange(3, Blob({40, 1, 7, 1})));
    PostChange(0, Blob({9}));
    ASSERT_EQ(1u, g_shown.size());
    EXPECT_EQ("midiChannel", g_shown[0].panel);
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
        PostChange(c.id, c.bytes.empty() ? Variant() : Blob(c.bytes));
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

// The program is on its way out after the first failed query: a request queued behind it, or one
// coming later, must not tell the user again.
TEST_F(MainControlTest, TwoFailedRemoteDeviceQueriesShowOneBox)
{
    Build();
    for (int32_t i = 0; i < 2; ++i)
        ASSERT_EQ(S_OK, harness.App().center->Post(StateChange, ParamChangePair::Create(ParamDescriptor(-2), Variant())));
    harness.RunIdle();
    PostChange(-2, Variant());

    EXPECT_EQ(1u, harness.App().messageBoxes.size());
    EXPECT_EQ(1, recorder->Count("NID_APP_EXIT_REQ"));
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

    PostChange(2, Blob(incoming));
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
    ASSERT_GE(engine->SetParamValue(ParamDescriptor(1), Blob({36, 5, 20, 1})), 0);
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

class MainControlWithoutDeviceViewTest : public MainControlFixture {
protected:
    MainControlWithoutDeviceViewTest() : MainControlFixture(false) {}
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
} // namespace VQ::Testing
