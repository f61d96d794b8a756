/*
 * Tests how LMidiComm names, opens, shares and sends through MIDI ports, with the fixture's
 * virtual driver standing in for the hardware. Each test adds input or output devices to `driver`,
 * opens ports by name through `comm`, and checks one of two things: what the driver recorded as
 * sent, or what the capturing client received after `Listen` and `driver.Feed`. Ports are
 * reference counted and shared between requests. A port stays open while any RCPtr holds it, and
 * the fixture drops `port` before it uninstalls the driver.
 */
#include "MidiTestSupport.h"

#include "vqframework/storage/Array.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using test::ArrivalTimeout;
using test::Bytes;
using test::BytesOf;
using test::NegativeWait;
using test::Text;

// Converts to UTF-8 so gtest can compare the names against std::string literals and print them
// when they differ.
std::vector<std::string> NamesUtf8(const LMidiComm::StringArray& names)
{
    std::vector<std::string> out;
    for (const LMidiComm::String& name : names)
        out.emplace_back(name.ToUTF8().GetString());
    return out;
}

// Each byte is cast to signed char, so 0xF0 is stored as -16 but keeps its bit pattern for the
// driver.
Array<signed char> Message(const Bytes& bytes)
{
    Array<signed char> message;
    for (uint8_t byte : bytes)
        message.Add(static_cast<signed char>(byte));
    return message;
}

// Reads back which capture or render ports the comm layer currently holds open, as UTF-8 lists.
class MidiPortsTest : public test::MidiDriverFixture {
protected:
    std::vector<std::string> OpenCaptureNames()
    {
        LMidiComm::StringArray names;
        comm->GetOpenCapturePortNames(names);
        return NamesUtf8(names);
    }
    std::vector<std::string> OpenRenderNames()
    {
        LMidiComm::StringArray names;
        comm->GetOpenRenderPortNames(names);
        return NamesUtf8(names);
    }
};

// Equal names get " (n)" suffixes and are listed together, so both RKT4 inputs come before Synth
// although Synth was added second; outputs are numbered on their own, and a single RKT4 output has
// no suffix.
TEST_F(MidiPortsTest, DeviceNamesAreListedInOrderWithEqualNamesNumbered)
{
    driver.AddInput(u"RKT4");
    driver.AddInput(u"Synth");
    driver.AddInput(u"RKT4");
    driver.AddOutput(u"RKT4");
    LMidiComm::StringArray names;
    EXPECT_EQ(comm->GetCapturePortNames(names), S_OK);
    EXPECT_EQ(NamesUtf8(names), (std::vector<std::string>{"RKT4 (1)", "RKT4 (2)", "Synth"}));
    EXPECT_EQ(comm->GetRenderPortNames(names), S_OK);
    EXPECT_EQ(NamesUtf8(names), (std::vector<std::string>{"RKT4"}));
}

// A bare name that fits two inputs is ambiguous and returns E_INVALIDARG, and the out pointer
// stays null.
TEST_F(MidiPortsTest, NameMatchingSeveralDevicesIsRefusedAndOpensNothing)
{
    driver.AddInput(u"RKT4");
    driver.AddInput(u"RKT4");
    EXPECT_EQ(comm->OpenCapturePort(Text(u"RKT4"), port), E_INVALIDARG);
    EXPECT_FALSE(port);
    EXPECT_TRUE(OpenCaptureNames().empty());
}

TEST_F(MidiPortsTest, NameMatchingNoDeviceFailsAndLeavesTheListsUnchanged)
{
    driver.AddInput(u"Synth");
    driver.AddOutput(u"Synth");
    // `held` keeps Synth open while the failed request below clears `port`, which is why Synth is
    // still listed afterwards.
    RCPtr<LRefCountedObject> held;
    ASSERT_EQ(comm->OpenCapturePort(Text(u"Synth"), held), S_OK);
    port = held;
    EXPECT_EQ(comm->OpenCapturePort(Text(u"RKT4"), port), E_FAIL);
    EXPECT_FALSE(port);
    EXPECT_EQ(comm->OpenRenderPort(Text(u"RKT4"), port), E_FAIL);
    EXPECT_EQ(OpenCaptureNames(), (std::vector<std::string>{"Synth"}));
    EXPECT_TRUE(OpenRenderNames().empty());
}

TEST_F(MidiPortsTest, NumberSuffixOpensThatDeviceAmongEqualNames)
{
    driver.AddOutput(u"Pad");
    driver.AddOutput(u"Pad");
    for (uint32_t number : {1u, 2u}) {
        SCOPED_TRACE(number);
        // Builds "Pad (1)" and then "Pad (2)"; adding to u'0' works only for single digits.
        const std::u16string name = u"Pad (" + std::u16string(1, char16_t(u'0' + number)) + u")";
        ASSERT_EQ(comm->OpenRenderPort(Text(name.c_str()), port), S_OK);
        // A program change (C0 05) is two bytes, and Send returns the number of bytes sent.
        ASSERT_EQ(comm->Send(port, Message({0xC0, 0x05})), 2);
        // Suffix n selects driver output n-1, and 2 - number is the other output: 1 when n is 1, 0
        // when n is 2.
        EXPECT_EQ(driver.TakeSent(number - 1).size(), 1u);
        EXPECT_TRUE(driver.TakeSent(2 - number).empty());
        // Releasing the port here closes it, so the next pass opens a fresh port.
        port = nullptr;
    }
}

TEST_F(MidiPortsTest, CaptureByNumberSuffixReceivesFromThatDevice)
{
    driver.AddInput(u"Pad");
    const uint32_t second = driver.AddInput(u"Pad");
    Listen();
    // The lower-case request still matches, so matching ignores case, and the message carries this
    // port's id as its source.
    ASSERT_EQ(comm->OpenCapturePort(Text(u"pad (2)"), port), S_OK);
    driver.Feed(second, {0x90, 0x3C, 0x64});
    ASSERT_TRUE(client->WaitFor(1));
    EXPECT_EQ(client->Messages()[0]->GetSourceId(), comm->GetPortId(port));
}

// "rkt4" equals the request apart from case, so it wins over "RKT4 Mk2" even though that device
// was added first and also contains the name.
TEST_F(MidiPortsTest, DeviceWhoseNameEqualsTheRequestIsOpenedBeforeOneThatContainsIt)
{
    driver.AddOutput(u"RKT4 Mk2");
    driver.AddOutput(u"rkt4");
    ASSERT_EQ(comm->OpenRenderPort(Text(u"RKT4"), port), S_OK);
    ASSERT_EQ(comm->Send(port, Message({0xFE})), 1);
    EXPECT_TRUE(driver.TakeSent(0).empty());
    EXPECT_EQ(driver.TakeSent(1), (std::vector<Bytes>{{0xFE}}));
    // The open list shows the device's own spelling, not the spelling of the request.
    EXPECT_EQ(OpenRenderNames(), (std::vector<std::string>{"rkt4"}));
}

TEST_F(MidiPortsTest, SecondCaptureRequestSharesThePortAndTheLastReleaseClosesIt)
{
    const uint32_t input = driver.AddInput(u"RKT4");
    Listen();
    RCPtr<LRefCountedObject> first;
    RCPtr<LRefCountedObject> second;
    ASSERT_EQ(comm->OpenCapturePort(Text(u"RKT4"), first), S_OK);
    ASSERT_EQ(comm->OpenCapturePort(Text(u"rkt4"), second), S_OK);
    // Two requests that differ only in case return the same port object.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(OpenCaptureNames(), (std::vector<std::string>{"RKT4"}));

    // Releasing one holder leaves the port open and still delivering, because `second` holds it.
    first = nullptr;
    EXPECT_EQ(OpenCaptureNames(), (std::vector<std::string>{"RKT4"}));
    driver.Feed(input, {0xFE});
    ASSERT_TRUE(client->WaitFor(1));

    // The last release closes the port and removes it from the open list.
    second = nullptr;
    EXPECT_TRUE(OpenCaptureNames().empty());
    // Closed once: the device can be opened anew, as a new port.
    ASSERT_EQ(comm->OpenCapturePort(Text(u"RKT4"), port), S_OK);
    driver.Feed(input, {0xF8});
    ASSERT_TRUE(client->WaitFor(2));
    EXPECT_EQ(test::BytesOf(*client->Messages()[1]), Bytes{0xF8});
}

// When a device vanishes and returns, a request for its name returns the same port object, now
// reopened on the new driver index `back`.
TEST_F(MidiPortsTest, PortOfAVanishedDeviceIsOpenedAgainByTheNextRequest)
{
    driver.AddInput(u"RKT4");
    Listen();
    ASSERT_EQ(comm->OpenCapturePort(Text(u"RKT4"), port), S_OK);
    driver.RemoveInput(0);
    const uint32_t back = driver.AddInput(u"RKT4");
    RCPtr<LRefCountedObject> again;
    ASSERT_EQ(comm->OpenCapturePort(Text(u"RKT4"), again), S_OK);
    EXPECT_EQ(again.Get(), port.Get());
    // Reopened and started again.
    driver.Feed(back, {0xC0, 0x05});
    ASSERT_TRUE(client->WaitFor(1));
    EXPECT_EQ(BytesOf(*client->Messages()[0]), (Bytes{0xC0, 0x05}));
}

TEST_F(MidiPortsTest, RenderPortOfADuplicatedOutputNameIsShared)
{
    driver.AddOutput(u"Out");
    driver.AddOutput(u"Out");
    RCPtr<LRefCountedObject> again;
    RCPtr<LRefCountedObject> other;
    // "Out (2)" and "out (2)" share one port and "Out (1)" gets its own; the open list follows the
    // opening order.
    ASSERT_EQ(comm->OpenRenderPort(Text(u"Out (2)"), port), S_OK);
    ASSERT_EQ(comm->OpenRenderPort(Text(u"out (2)"), again), S_OK);
    ASSERT_EQ(comm->OpenRenderPort(Text(u"Out (1)"), other), S_OK);
    EXPECT_EQ(again.Get(), port.Get());
    EXPECT_NE(other.Get(), port.Get());
    EXPECT_EQ(OpenRenderNames(), (std::vector<std::string>{"Out (2)", "Out (1)"}));
}

// A capture port, a null port, an empty array and a null buffer are all refused, and output 0
// receives nothing.
TEST_F(MidiPortsTest, SendRefusesWhatIsNoRenderPortAndEmptyMessages)
{
    driver.AddInput(u"RKT4");
    driver.AddOutput(u"RKT4");
    RCPtr<LRefCountedObject> capture;
    ASSERT_EQ(comm->OpenCapturePort(Text(u"RKT4"), capture), S_OK);
    ASSERT_EQ(comm->OpenRenderPort(Text(u"RKT4"), port), S_OK);
    EXPECT_EQ(comm->Send(capture, Message({0xC0, 0x05})), E_INVALIDARG);
    EXPECT_EQ(comm->Send(nullptr, Message({0xC0, 0x05})), E_INVALIDARG);
    EXPECT_EQ(comm->Send(port, Message({})), E_INVALIDARG);
    EXPECT_EQ(comm->Send(port, ConstRCPtr<LIBuffer>()), E_INVALIDARG);
    EXPECT_TRUE(driver.TakeSent(0).empty());
}

// Holds the message handed to Send, the result Send should return, and the bytes the driver should
// get.
struct SendCase {
    Bytes message;
    VQRESULT result;
    Bytes sent;
};

class MidiSendTest : public MidiPortsTest, public ::testing::WithParamInterface<SendCase> {};

// A short message's length comes from its status byte, so bytes past it are dropped: C0 05 00
// sends only C0 05 and returns 2. SysEx is sent whole, so all 6 bytes go out and Send returns 6.
TEST_P(MidiSendTest, ShortMessagesReportTheirStatusLengthAndSysExGoesWhole)
{
    const SendCase& c = GetParam();
    driver.AddOutput(u"RKT4");
    ASSERT_EQ(comm->OpenRenderPort(Text(u"RKT4"), port), S_OK);
    EXPECT_EQ(comm->Send(port, Message(c.message)), c.result);
    // Waits up to ArrivalTimeout for one message on output 0 before taking the recorded list.
    ASSERT_TRUE(driver.WaitForSent(0, 1, ArrivalTimeout));
    EXPECT_EQ(driver.TakeSent(0), std::vector<Bytes>{c.sent});
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MidiSendTest,
    ::testing::Values(SendCase{{0xC0, 0x05, 0x00}, 2, {0xC0, 0x05}}, SendCase{{0x90, 0x3C, 0x64}, 3, {0x90, 0x3C, 0x64}},
                      SendCase{{0xF2, 0x01, 0x02}, 3, {0xF2, 0x01, 0x02}}, SendCase{{0xFE}, 1, {0xFE}},
                      SendCase{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, 6, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}));

TEST_F(MidiPortsTest, SendOfACountedBufferGoesLikeAnArray)
{
    driver.AddOutput(u"RKT4");
    ASSERT_EQ(comm->OpenRenderPort(Text(u"RKT4"), port), S_OK);
    const Bytes sysEx{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    // A counted buffer of the message's length is filled by memcpy; Send must treat it like the
    // Array overload.
    ConstRCPtr<LIBuffer> buffer = LBufferT<1, 0, 8, char*>::Create(uint32_t(sysEx.size()), 0, false);
    std::memcpy(buffer->GetData(), sysEx.data(), sysEx.size());
    EXPECT_EQ(comm->Send(port, buffer), 6);
    EXPECT_EQ(driver.TakeSent(0), std::vector<Bytes>{sysEx});
}

TEST_F(MidiPortsTest, SendWaitsForThePreviousLongMessageToComplete)
{
    driver.AddOutput(u"RKT4");
    ASSERT_EQ(comm->OpenRenderPort(Text(u"RKT4"), port), S_OK);
    // While completions on output 0 are held, the first SysEx reaches the driver but does not
    // finish.
    driver.HoldCompletions(0, true);
    const Array<signed char> sysEx = Message({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7});
    auto first = std::async(std::launch::async, [&] { return comm->Send(port, sysEx); });
    ASSERT_TRUE(driver.WaitForSent(0, 1, ArrivalTimeout));
    auto second = std::async(std::launch::async, [&] { return comm->Send(port, Message({0xC0, 0x05})); });
    // The second Send must still be blocked after the short NegativeWait, because it waits for the
    // pending long message.
    EXPECT_EQ(second.wait_for(NegativeWait), std::future_status::timeout);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    // Letting completions through unblocks both sends, and the driver records them in call order.
    driver.HoldCompletions(0, false);
    EXPECT_EQ(first.get(), 6);
    EXPECT_EQ(second.get(), 2);
    EXPECT_EQ(driver.TakeSent(0), (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {0xC0, 0x05}}));
}

} // namespace
} // namespace VQ
