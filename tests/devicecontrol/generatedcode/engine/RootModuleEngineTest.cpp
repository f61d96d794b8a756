// The engine without a device library beside the program: the model runs from its cache alone.
#include "tests/devicecontrol/generatedcode/engine/EngineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace VQ::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The fixture adds nothing of its own; each test uses the engine, listener and application members
// it takes from EngineFixtureBase, and calls MakeEngine or Create itself.
class RootModuleEngineTest : public ::testing::Test, public EngineFixtureBase {};

// Expected default bytes of the parameter at offset index from the first id. Offset 0 is the
// channel, one byte. Offsets 1 to 8 are pads of four bytes; offset 2 gives {37, 1, 1, 0}. Offsets
// 9 to 16 are knobs of three bytes; offset 9 gives {0, 0, 127} and offset 16 gives {7, 0, 127}.
Bytes DefaultOf(int32_t index)
{
    // The cast is exact only for the offsets 0 to 16 that the tests pass.
    const auto i = static_cast<uint8_t>(index);
    if (index == 0)
        return {0};
    if (index <= 8)
        return {static_cast<uint8_t>(36 + i - 1), static_cast<uint8_t>(i - 1), static_cast<uint8_t>(i - 1), 0};
    return {static_cast<uint8_t>(i - 9), 0, 127};
}

TEST_F(RootModuleEngineTest, InitializePostsTheSeventeenDefaultsThenConnected)
{
    MakeEngine();
    // Initialize posts both notifications, the value list first and then the connection state,
    // before MakeEngine returns.
    const std::vector<Posted> posted = listener->Drain(application.center);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].id, "NID_PARAM_MODULE_STATE_CHANGE");
    const auto list = RCPtrDynamicCast<ParamValuesWrapper>(posted[0].payload);
    ASSERT_TRUE(list);
    ParamValues::Reader reader(*list);
    Variant value, key;
    int32_t id = 0;
    // With the first id at 0, each entry's id equals its offset, and no entry carries a key.
    for (int32_t index = 0; index < LRootModuleEngine::ParamCount; ++index) {
        ASSERT_EQ(reader.Next(value, id, key), 0) << index;
        EXPECT_EQ(id, index);
        EXPECT_EQ(key.GetType(), Variant::TypeEmpty);
        EXPECT_EQ(BytesOf(value), DefaultOf(index)) << "parameter " << index;
    }
    // Once all seventeen values are read, Next returns -4 instead of 0.
    EXPECT_EQ(reader.Next(value, id, key), -4);

    EXPECT_EQ(posted[1].id, "NID_DEVICE_CONNECTION_STATE_CHANGE");
    EXPECT_EQ(StateOf(posted[1]), LRootModuleEngine::Connected);
}

TEST_F(RootModuleEngineTest, WritesAreRefusedUntilInitialized)
{
    // Create alone does not initialize the engine.
    engine = LRootModuleEngine::Create();
    EXPECT_EQ(engine->SetParamValue(ParamDescriptor(2), Blob({40, 1, 1, 0})), E_FAIL);
    EXPECT_EQ(engine->EnableDevicePolling(true), E_FAIL);
    EXPECT_TRUE(listener->Drain(application.center).empty());
}

TEST_F(RootModuleEngineTest, EachRealChangePostsOnePair)
{
    MakeEngine();
    listener->Drain(application.center);

    // Differs from pad 2's default {37, 1, 1, 0}, so this write is a real change.
    const Variant pad2 = Blob({40, 1, 1, 0});
    EXPECT_EQ(engine->SetParamValue(ParamDescriptor(2), pad2), S_OK);
    std::vector<Posted> posted = listener->Drain(application.center);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, "NID_PARAM_MODULE_STATE_CHANGE");
    const auto pair = RCPtrDynamicCast<ParamChangePair>(posted[0].payload);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->key.id, 2);
    EXPECT_EQ(pair->value, pad2);
    // The pair's text form is just its id.
    EXPECT_TRUE(pair->ToString() == u"2");

    // Writing the stored value again still succeeds, but nothing is posted.
    EXPECT_EQ(engine->SetParamValue(ParamDescriptor(2), pad2), S_OK);
    EXPECT_TRUE(listener->Drain(application.center).empty()) << "an unchanged value is not posted again";

    Array<ParamValue> values;
    // ParamRange is the first id and then the count, so this reads id 2 alone.
    ASSERT_EQ(engine->GetParamValues(ParamRange{2, 1}, values, -1), S_OK);
    EXPECT_EQ(values.GetAt(0).value, pad2);
}

TEST_F(RootModuleEngineTest, OfflineWritesOutsideTheModelAreRefused)
{
    MakeEngine();
    listener->Drain(application.center);
    // With the first id at 0 the model covers ids 0 to 16, so 17 lies past it and the engine
    // answers -1.
    EXPECT_EQ(engine->SetParamValue(ParamDescriptor(17), Blob({1})), -1);
    EXPECT_TRUE(listener->Drain(application.center).empty());
}

TEST_F(RootModuleEngineTest, ValuesTheModelCannotHoldAreRefusedAndNothingIsStored)
{
    // With the first id at 5 the channel is id 5, the pads are 6 to 13 and the knobs are 14 to 21.
    MakeEngine(5);
    listener->Drain(application.center);
    ParamDescriptor keyed(5 + 2);
    keyed.key = Variant(int32_t(1));
    Variant text;
    text.SetString("abc");
    struct Case {
        const char* what;
        ParamDescriptor descriptor;
        Variant value;
    };
    const Case cases[] = {
        {"a channel of two bytes", ParamDescriptor(5), Blob({1, 2})},
        {"a channel of no bytes", ParamDescriptor(5), Blob({})},
        {"a channel as a number", ParamDescriptor(5), Variant(int32_t(3))},
        {"an empty channel", ParamDescriptor(5), Variant()},
        {"a pad of three bytes", ParamDescriptor(5 + 1), Blob({40, 1, 1})},
        {"a pad of five bytes", ParamDescriptor(5 + 8), Blob({40, 1, 1, 0, 0})},
        {"a pad under a key", keyed, Blob({40, 1, 1, 0})},
        {"a knob of four bytes", ParamDescriptor(5 + 16), Blob({1, 0, 127, 0})},
        {"a knob as text", ParamDescriptor(5 + 9), text},
    };
    // The program bytes are taken before any case, so that a partly stored bad value would show.
    const Bytes before = EngineProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case goes in twice: once as a direct call, which returns the error, and once as a
        // posted request, which must post and store nothing.
        EXPECT_EQ(engine->SetParamValue(c.descriptor, c.value), E_INVALIDARG);
        ASSERT_EQ(application.center->Post(u"NID_PARAM_MODULE_CHANGE_REQ", ParamChangePair::Create(c.descriptor, c.value)),
                  S_OK);
        EXPECT_TRUE(listener->Drain(application.center).empty());
        EXPECT_EQ(EngineProgram(), before);
    }
    // Bytes of the model's length still go in, and ids outside the model are still the root's to answer.
    EXPECT_EQ(engine->SetParamValue(ParamDescriptor(5), Blob({2})), S_OK);
    // Id 22 is one past the last knob.
    EXPECT_EQ(engine->SetParamValue(ParamDescriptor(5 + 17), Blob({1, 2})), -1);
    // Of the two writes above, only the channel write posts a pair.
    EXPECT_EQ(listener->Drain(application.center).size(), 1u);
}

TEST_F(RootModuleEngineTest, GetParamValuesFillsFromTheStartIndex)
{
    MakeEngine(5);
    Array<ParamValue> values;
    // The three preset elements do not survive: a start index of -1 makes the result exactly the
    // range's count.
    values.SetCount(3);
    ASSERT_EQ(engine->GetParamValues(ParamRange{5, 17}, values, -1), S_OK);
    ASSERT_EQ(values.GetCount(), 17u);
    for (uint32_t k = 0; k < 17; ++k) {
        EXPECT_EQ(values.GetAt(k).id, static_cast<int32_t>(5 + k));
        EXPECT_EQ(BytesOf(values.GetAt(k).value), DefaultOf(static_cast<int32_t>(k)));
    }

    Array<ParamValue> grown;
    // A start index of 5 places the 17 values at elements 5 to 21, so the array grows to 22.
    ASSERT_EQ(engine->GetParamValues(ParamRange{5, 17}, grown, 5), S_OK);
    ASSERT_EQ(grown.GetCount(), 22u);
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(grown.GetAt(k).id, -1) << "untouched elements keep their defaults";
        EXPECT_EQ(grown.GetAt(k).value.GetType(), Variant::TypeEmpty);
    }
    EXPECT_EQ(grown.GetAt(5).id, 5);
    EXPECT_EQ(grown.GetAt(21).id, 21);

    // Ids without a module leave their value empty and do not fail the whole read.
    Array<ParamValue> outside;
    ASSERT_EQ(engine->GetParamValues(ParamRange{20, 2}, outside, -1), S_OK);
    ASSERT_EQ(outside.GetCount(), 2u);
    EXPECT_EQ(outside.GetAt(0).id, 20);

    // A negative count is refused.
    EXPECT_EQ(engine->GetParamValues(ParamRange{5, -1}, outside, 0), E_INVALIDARG);
    // A start index of INT32_MAX is refused; with two values the last element's index would pass
    // the largest int32.
    EXPECT_EQ(engine->GetParamValues(ParamRange{5, 2}, outside, INT32_MAX), E_INVALIDARG);
    // The two refused reads kept the two elements from the read above.
    EXPECT_EQ(outside.GetCount(), 2u) << "a refused read leaves the array as it was";
}

TEST_F(RootModuleEngineTest, WithoutTheLibraryPollingStaysOffForGood)
{
    MakeEngine();
    // Without the library, discovery fails.
    EXPECT_EQ(engine->EnableDevicePolling(true), E_FAIL);
    EXPECT_EQ(engine->EnableDevicePolling(true), E_FAIL) << "the first discovery's result is kept";
    // Turning polling off still succeeds.
    EXPECT_EQ(engine->EnableDevicePolling(false), S_OK);
    Array<Variant> devices;
    // Listing devices fails the same way and adds nothing to the array.
    EXPECT_EQ(engine->GetRemoteDevices(devices), E_FAIL);
    EXPECT_EQ(devices.GetCount(), 0u);
}

TEST_F(RootModuleEngineTest, ChangeRequestsPostedToTheApplicationAreWritten)
{
    MakeEngine();
    listener->Drain(application.center);
    // A three-byte value for id 9, the first knob when the first id is 0.
    const Variant knob1 = Blob({20, 10, 100});
    ASSERT_EQ(application.center->Post(u"NID_PARAM_MODULE_CHANGE_REQ", ParamChangePair::Create(ParamDescriptor(9), knob1)),
              S_OK);
    // A request without a pair is ignored.
    ASSERT_EQ(application.center->Post(u"NID_PARAM_MODULE_CHANGE_REQ", nullptr), S_OK);
    // Only the request with a pair led to a post.
    const std::vector<Posted> posted = listener->Drain(application.center);
    ASSERT_EQ(posted.size(), 1u);
    const auto pair = RCPtrDynamicCast<ParamChangePair>(posted[0].payload);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->key.id, 9);
    EXPECT_EQ(pair->value, knob1);
}

TEST_F(RootModuleEngineTest, InitializingTwiceBuildsNothingMore)
{
    MakeEngine();
    // S_FALSE marks the repeated call. The registration count stays 1, and the drain finds only
    // the first call's two posts.
    EXPECT_EQ(engine->Initialize(0), S_FALSE);
    EXPECT_EQ(engine->GetRegistrationCount(), 1);
    EXPECT_EQ(listener->Drain(application.center).size(), 2u);
}

TEST_F(RootModuleEngineTest, FirstIdsNearTheTopWrapAsTheModelsIdsDo)
{
    // Offset 3 lands on INT32_MAX. Offset 16 is INT32_MAX - 3 + 16, which wraps to INT32_MIN + 12.
    MakeEngine(INT32_MAX - 3);
    const std::vector<Posted> posted = listener->Drain(application.center);
    ASSERT_EQ(posted.size(), 2u);
    const auto list = RCPtrDynamicCast<ParamValuesWrapper>(posted[0].payload);
    ASSERT_TRUE(list);
    Variant value, key;
    int32_t id = 0;
    ASSERT_EQ(list->GetAt(3, value, id, key), 0);
    EXPECT_EQ(id, INT32_MAX);
    EXPECT_EQ(BytesOf(value), DefaultOf(3));
    // Past the top the ids are negative, which the model reads as special parameters.
    ASSERT_EQ(list->GetAt(16, value, id, key), 0);
    EXPECT_EQ(id, INT32_MIN + 12);
}

TEST_F(RootModuleEngineTest, GetInstanceReadsTheApplicationsEngine)
{
    // Before any engine is made, the application has none to return.
    EXPECT_FALSE(LRootModuleEngine::GetInstance());
    MakeEngine();
    EXPECT_EQ(LRootModuleEngine::GetInstance().Get(), engine.Get());
    // MakeEngine without an argument starts the ids at 0.
    EXPECT_EQ(engine->GetFirstParamID(), 0);
}

TEST_F(RootModuleEngineTest, InitializeThrowsWhenItCannotRegister)
{
    // With no application services the engine has nowhere to register. Initialize throws, and the
    // message names the function and its source file.
    SetApplicationServices(nullptr);
    engine = LRootModuleEngine::Create();
    try {
        engine->Initialize(0);
        FAIL() << "no exception";
    } catch (const Exception<FailedResultException>& error) {
        EXPECT_THAT(error.what(), ::testing::MatchesRegex("Failed Result : VQRESULT = 80070057 : "
                                                          "VQ::LRootModuleEngine::Initialize : "
                                                          ".*RootModuleEngine\\.cpp : Line [0-9]+"));
    }
    // The services are set back so that later tests and teardown find them.
    SetApplicationServices(&application);
}

TEST_F(RootModuleEngineTest, ReleasingTheEngineUnregistersIt)
{
    MakeEngine();
    // The pointer is kept only to ask the center about it after release; it is never dereferenced.
    const LNotificationClient* client = engine.Get();
    ASSERT_TRUE(application.center->HasClient(client));
    // The application holds the engine too, so both references are dropped before the check.
    application.engine = nullptr;
    engine = nullptr;
    EXPECT_FALSE(application.center->HasClient(client));
}

} // namespace
} // namespace VQ::test
