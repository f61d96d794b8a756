// The main control with the stand-in device library beside the program: building it and rebuilding
// the live control from its descriptor both switch the engine's device polling on, and a remote-device
// query the library answers leaves the program running.
#include "tests/devicecontrol/fakeclient/FakeDeviceLibrary.h"
#include "tests/devicecontrol/generatedcode/engine/EngineTestClock.h"
#include "tests/editor/ui/MainControlFixture.h"

#include <gtest/gtest.h>

namespace VQ::Testing {
namespace {

// The worker's pause after a full refresh.
constexpr uint32_t PauseMs = 1500;

// Installed before the fixture makes its engine, and gone only after the engine is.
struct PollingLibrary {
    PollingLibrary() { EngineTestClock::Get().Install(); }
    ~PollingLibrary() { EngineTestClock::Get().Uninstall(); }

    FakeDeviceLibrary library;
};

class MainControlPollingTest : protected PollingLibrary, public MainControlFixture {
protected:
    ~MainControlPollingTest() override
    {
        // The worker may wait on the clock; with every sleep passing at once it stops as soon as the
        // fixture lets the engine go.
        EngineTestClock::Get().Release();
    }

    // How often the engine has asked the library for the remote devices when asked for them once.
    int32_t QueriesForOneListing()
    {
        // The worker, held by the clock, asks nothing meanwhile.
        EXPECT_TRUE(EngineTestClock::Get().WaitUntilHeld());
        const int32_t before = library.GetCallCount(FakeEntry::FindRemoteDevices);
        Array<Variant> devices;
        EXPECT_EQ(S_OK, engine->GetRemoteDevices(devices));
        return library.GetCallCount(FakeEntry::FindRemoteDevices) - before;
    }
};

TEST_F(MainControlPollingTest, BuildingAndRebuildingTheMainControlSwitchDevicePollingOn)
{
    library.SetRemoteDevices({Variant(7)});
    // A polling engine answers from the list it polled; otherwise it asks the library.
    Build();
    ASSERT_EQ(0, QueriesForOneListing()) << "Initialize switched polling on";

    ASSERT_EQ(S_OK, engine->EnableDevicePolling(false));
    EXPECT_EQ(1, QueriesForOneListing());
    // Let the worker out of the pause it is held in; with polling off it may end there.
    EngineTestClock::Get().Advance(PauseMs);

    ASSERT_EQ(S_OK, main->CreateFromDescriptor(main->GetControlDescriptor()));
    harness.RunIdle();
    EXPECT_EQ(0, QueriesForOneListing()) << "the rebuild switched polling on again";
}

TEST_F(MainControlPollingTest, ARemoteDeviceQueryThatSucceedsShowsNoBoxAndKeepsTheProgram)
{
    library.SetRemoteDevices({Variant(7)});
    Build();
    // The worker, held by the clock, asks nothing meanwhile.
    ASSERT_TRUE(EngineTestClock::Get().WaitUntilHeld());
    for (const bool polling : {true, false}) {
        SCOPED_TRACE(polling);
        ASSERT_EQ(S_OK, engine->EnableDevicePolling(polling));
        const int32_t before = library.GetCallCount(FakeEntry::FindRemoteDevices);
        PostChange(-2, Variant());

        // Without polling the engine asks the library itself.
        EXPECT_EQ(polling ? 0 : 1, library.GetCallCount(FakeEntry::FindRemoteDevices) - before);
        EXPECT_TRUE(harness.App().messageBoxes.empty());
        EXPECT_EQ(0, recorder->Count("NID_APP_EXIT_REQ"));
        EXPECT_TRUE(g_shown.empty());
    }
    EngineTestClock::Get().Advance(PauseMs);
}

} // namespace
} // namespace VQ::Testing
