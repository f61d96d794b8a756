/*
 * Checks how DeviceControlClientInterface finds and loads the client library and forwards each
 * operation to it, with the FakeDeviceLibrary recording every entry-point call and setting the
 * answers. The client loads either the library beside the executable or the first complete one
 * from a list of paths. With a library loaded, every operation reaches it, and only the destructor
 * calls UVDI_ReleaseAll. A library that is missing, incomplete or at too long a path leaves the
 * client unloaded: then every operation answers -1 and the library is never called.
 */
#include "devicecontrol/communication/DeviceControlClientInterface.h"

#include "platform/library/SharedLibrary.h"
#include "tests/devicecontrol/fakeclient/FakeDeviceLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ::test {
namespace {

using Testing::FakeDeviceLibrary;
using Testing::FakeEntry;

// Does nothing; ConnectDevice only needs a callback address.
void IgnoreValues(void*, int32_t, const ParamValues*) {}

// Calls every operation once; returns how many answered something other than -1 (or true).
int CallEverything(DeviceControlClientInterface& client)
{
    const Variant device(1);
    const ParamDescriptor descriptor(2);
    const ParamRanges ranges;
    const ParamDescriptors descriptors;
    const ParamValues values;
    Variant value;
    DeviceInfoRecord record{};
    // There are thirteen calls here and IsDeviceConnected below, 14 in all; unloaded, each of the
    // thirteen answers -1.
    const int32_t results[] = {
        client.FindDevices(1, 2, 3),
        client.FindRemoteDevices(nullptr, 0, &value, 0),
        client.ConnectDevice(&device, &IgnoreValues, nullptr),
        client.RequestParamRanges(&device, &ranges),
        client.RequestParamValues(&device, &descriptors),
        client.RequestParamValues(&device, descriptor),
        client.GetParamRanges(&device, 1, 2),
        client.GetParamValues(&device, 1, 2),
        client.GetParamValue(&device, &descriptor, &value),
        client.SetParamValue(&device, &descriptor, &value),
        client.SetParamValues(&device, &values),
        client.DisconnectDevice(&device),
        client.GetDeviceInfo(&device, &record),
    };
    // IsDeviceConnected answers a bool, so it counts as answered when true, which holds exactly
    // when the library answers 0.
    int answered = client.IsDeviceConnected(0) ? 1 : 0;
    for (int32_t result : results)
        answered += result != -1 ? 1 : 0;
    return answered;
}

TEST(DeviceControlClientInterfaceTest, LoadsTheLibraryBesideTheExecutable)
{
    // The fake is made before the client and outlives it, so it can still record the destructor's
    // ReleaseAll.
    FakeDeviceLibrary library;
    {
        DeviceControlClientInterface client;
        ASSERT_TRUE(client.IsLoaded());
        EXPECT_EQ(CallEverything(client), 14);
        EXPECT_EQ(library.GetCallCount(FakeEntry::ReleaseAll), 0) << "only the destructor releases";
    }
    EXPECT_EQ(library.GetCallCount(FakeEntry::ReleaseAll), 1);
    // ReleaseAll is the last call the client makes, after all forwarded operations.
    EXPECT_EQ(library.GetCalls().back(), FakeEntry::ReleaseAll);
}

// Beside the executable, then in the installed tree's library folder: the first complete one is taken.
TEST(DeviceControlClientInterfaceTest, TakesTheFirstCompleteLibraryOfThePaths)
{
    // The folder is joined to file names without a separator, so it must end in one.
    const std::string folder = Platform::GetExecutableFolder();
    ASSERT_FALSE(folder.empty());
    const std::string complete = folder + DeviceControlClientApi::LibraryFileName;
    const struct {
        const char* what;
        std::vector<std::string> paths;
    } cases[] = {
        {"after a missing one", {folder + "libNoSuchClient.so", complete}},
        {"after an incomplete one", {folder + "libDeviceControlClientIncomplete.so", complete}},
        {"before an incomplete one", {complete, folder + "libDeviceControlClientIncomplete.so"}},
    };
    // A fresh fake for each case, so the ReleaseAll count starts from zero every time.
    for (const auto& c : cases) {
        FakeDeviceLibrary library;
        {
            DeviceControlClientInterface client(c.paths);
            ASSERT_TRUE(client.IsLoaded()) << c.what;
            EXPECT_EQ(CallEverything(client), 14) << c.what;
        }
        EXPECT_EQ(library.GetCallCount(FakeEntry::ReleaseAll), 1) << c.what;
    }
}

TEST(DeviceControlClientInterfaceTest, DeviceIsConnectedExactlyWhenTheLibraryAnswersZero)
{
    FakeDeviceLibrary library;
    DeviceControlClientInterface client;
    const struct {
        int32_t answer;
        bool connected;
    } cases[] = {{0, true}, {1, false}, {-1, false}, {-5, false}};
    for (const auto& c : cases) {
        library.SetResult(FakeEntry::IsDeviceConnected, c.answer);
        EXPECT_EQ(client.IsDeviceConnected(0), c.connected) << c.answer;
    }
}

TEST(DeviceControlClientInterfaceTest, RequestsASingleParameterAsAListOfOne)
{
    FakeDeviceLibrary library;
    DeviceControlClientInterface client;
    ParamDescriptor descriptor(9);
    descriptor.key = Variant(4);
    const Variant device(1);
    // An answer other than 0 or -1 shows the library's result is passed back unchanged.
    library.SetResult(FakeEntry::RequestParamValues, 6);

    EXPECT_EQ(client.RequestParamValues(&device, descriptor), 6);
    // The single-descriptor overload reaches the library as a list holding that one descriptor.
    const ParamDescriptors sent = library.GetLastRequestedDescriptors();
    ASSERT_EQ(sent.GetListCount(), 1u);
    int32_t id = 0;
    Variant key;
    ASSERT_EQ(sent.GetAt(0, id, key), 0);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(key, Variant(4));
}

TEST(DeviceControlClientInterfaceTest, TreatsAnIncompleteOrUnreachableLibraryAsNone)
{
    FakeDeviceLibrary library;
    const std::string folder = Platform::GetExecutableFolder();
    ASSERT_FALSE(folder.empty());
    // The same library at a path longer than the system allows.
    std::string tooLong = folder;
    // sizeof counts the name's terminating null, so the loop stops once size plus name length
    // exceeds the maximum; "./" keeps the path pointing at the same folder.
    while (tooLong.size() + sizeof DeviceControlClientApi::LibraryFileName <= Platform::GetMaxPathLength() + 1)
        tooLong += "./";
    tooLong += DeviceControlClientApi::LibraryFileName;
    ASSERT_GT(tooLong.size(), Platform::GetMaxPathLength());

    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        // It lacks UVDI_IsDeviceConnected and, if used, answers 0 where the fake answers -1.
        {"lacking an entry point", folder + "libDeviceControlClientIncomplete.so"},
        {"too long a path", tooLong},
        {"missing", folder + "libNoSuchClient.so"},
    };
    // One fake shared by all cases, so its call list stays empty only if no case reaches it.
    for (const auto& c : cases) {
        {
            DeviceControlClientInterface client({c.path});
            EXPECT_FALSE(client.IsLoaded()) << c.what;
            // 0 means all thirteen calls answered -1 and IsDeviceConnected was false.
            EXPECT_EQ(CallEverything(client), 0) << c.what;
        }
        EXPECT_TRUE(library.GetCalls().empty()) << c.what << ": not even UVDI_ReleaseAll";
    }
}

} // namespace
} // namespace VQ::test
