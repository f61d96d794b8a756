#include "MidiTestSupport.h"

#include "vqframework/midi/MidiNotificationNames.h"
#include "vqframework/threads/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using test::Bytes;
using test::BytesOf;
using test::CapturingClient;
using test::SysEx;
using test::Text;

class MidiCaptureTest : public test::MidiDriverFixture {
protected:
    void SetUp() override
    {
        input = driver.AddInput(u"RKT4");
        Listen();
        ASSERT_EQ(comm->OpenCapturePort(Text(u"RKT4"), port), S_OK);
    }

    uint32_t input = 0;
};

TEST_F(MidiCaptureTest, ReplyInOneBufferIsOneMessageWithoutTimeStamp)
{
    const Bytes reply = SysEx(66);
    driver.Feed(input, reply);
    ASSERT_TRUE(client->WaitFor(1));
    const RCPtr<LMidiCaptureNotificationData> message = client->Messages()[0];
    EXPECT_EQ(BytesOf(*message), reply);
    EXPECT_EQ(message->GetTimeStamp(), 0u);
    EXPECT_EQ(message->GetSourceId(), comm->GetPortId(port));
    EXPECT_EQ(std::string(message->GetPortName().ToUTF8().GetString()), "RKT4");
}

TEST_F(MidiCaptureTest, SysExOverThreeBuffersIsOneMessageAfterTheLast)
{
    const Bytes message = SysEx(600);
    driver.Feed(input, message);
    driver.Feed(input, {0xFE});
    // The active sensing after it arrives second: nothing came of the first two buffers alone.
    ASSERT_TRUE(client->WaitFor(2));
    const auto messages = client->Messages();
    EXPECT_EQ(BytesOf(*messages[0]), message);
    EXPECT_EQ(BytesOf(*messages[1]), Bytes{0xFE});
}

struct ShortCase {
    Bytes fed;
    Bytes captured;
};

class MidiShortCaptureTest : public MidiCaptureTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(MidiShortCaptureTest, KeepsTheBytesItsStatusGives)
{
    driver.Feed(input, GetParam().fed);
    ASSERT_TRUE(client->WaitFor(1));
    EXPECT_EQ(BytesOf(*client->Messages()[0]), GetParam().captured);
}

INSTANTIATE_TEST_SUITE_P(Messages, MidiShortCaptureTest,
                         ::testing::Values(ShortCase{{0x90, 0x3C, 0x64}, {0x90, 0x3C, 0x64}},
                                           ShortCase{{0xC0, 0x05}, {0xC0, 0x05}}, ShortCase{{0xFE}, {0xFE}},
                                           ShortCase{{0xE0, 0x00, 0x40}, {0xE0, 0x00, 0x40}},
                                           // System common messages keep their data.
                                           ShortCase{{0xF2, 0x10, 0x20}, {0xF2, 0x10, 0x20}},
                                           ShortCase{{0xF1, 0x31}, {0xF1, 0x31}}, ShortCase{{0xF3, 0x02}, {0xF3, 0x02}}));

TEST_F(MidiCaptureTest, SysExWithoutItsEndIsDroppedOnceItOutgrowsTheLimit)
{
    EXPECT_EQ(comm->GetMaxPendingSysExBytes(), 1u << 20);
    // A few buffers' worth stands for the megabyte a layer allows unless told otherwise.
    comm->SetMaxPendingSysExBytes(1000);
    Bytes runaway(comm->GetMaxPendingSysExBytes() + 1024, 0x11);
    runaway.front() = 0xF0;
    runaway.push_back(0xF7);
    driver.Feed(input, runaway);
    const Bytes reply = SysEx(66);
    driver.Feed(input, reply);
    // Neither the runaway message nor a piece of it comes through; the next reply does.
    ASSERT_TRUE(client->WaitFor(1));
    EXPECT_EQ(BytesOf(*client->Messages()[0]), reply);
}

// A buffer as a driver hands it back: as data or as a long error.
struct Returned {
    uint32_t event;
    Bytes bytes;
};

struct ReassemblyCase {
    const char* label;
    std::vector<Returned> buffers;
    std::vector<Bytes> messages;
};

void PrintTo(const ReassemblyCase& c, std::ostream* out) { *out << c.label; }

// count bytes of filler behind an optional lead byte and ahead of an optional end byte.
Bytes Piece(int lead, size_t count, int end = -1)
{
    Bytes bytes;
    if (lead >= 0)
        bytes.push_back(uint8_t(lead));
    bytes.insert(bytes.end(), count, 0x11);
    if (end >= 0)
        bytes.push_back(uint8_t(end));
    return bytes;
}

constexpr uint32_t Data = Platform::MidiInputLongData;
constexpr uint32_t Error = Platform::MidiInputLongError;

class MidiReassemblyTest : public MidiCaptureTest, public ::testing::WithParamInterface<ReassemblyCase> {};

// The buffers go straight to the layer's input routing, as a driver whose input lost bytes would return them.
TEST_P(MidiReassemblyTest, AMessageCutShortIsDroppedAndNeverGluedToTheNext)
{
    const Platform::MidiInputHandle handle = RCPtrDynamicCast<LMidiCapturePort>(port)->GetHandle();
    ASSERT_NE(handle, nullptr);
    for (const Returned& returned : GetParam().buffers) {
        Bytes bytes = returned.bytes;
        Platform::MidiBuffer buffer{bytes.data(), Platform::MidiInputBufferSize, uint32_t(bytes.size())};
        buffer.flags = Platform::MidiBufferPrepared | Platform::MidiBufferDone;
        comm->OnMidiInMessage(handle, returned.event, reinterpret_cast<uintptr_t>(&buffer), 0);
    }
    // Dispatched in order: once the active sensing is there, everything before it is.
    driver.Feed(input, {0xFE});
    const size_t expected = GetParam().messages.size();
    ASSERT_TRUE(client->WaitFor(expected + 1));
    std::vector<Bytes> messages;
    for (const auto& message : client->Messages())
        messages.push_back(BytesOf(*message));
    EXPECT_EQ(messages.back(), Bytes{0xFE});
    messages.pop_back();
    EXPECT_EQ(messages, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, MidiReassemblyTest,
    ::testing::Values(
        // A driver that lost the end of a 1000-byte message returns its first three buffers, then a request.
        ReassemblyCase{"NewStartDropsThePendingMessage",
                       {{Data, Piece(0xF0, 255)}, {Data, Piece(-1, 256)}, {Data, Piece(-1, 256)},
                        {Data, SysEx(9)}},
                       {SysEx(9)}},
        ReassemblyCase{"LongErrorDropsThePendingMessage",
                       {{Data, Piece(0xF0, 255)}, {Error, Piece(-1, 256)}, {Data, Piece(-1, 10, 0xF7)}},
                       {}},
        ReassemblyCase{"LongErrorAloneDropsItsBuffer", {{Error, Piece(0xF0, 20)}, {Data, SysEx(66)}}, {SysEx(66)}},
        ReassemblyCase{"ContinuationWithoutAStartIsDropped",
                       {{Data, Piece(-1, 256)}, {Data, Piece(-1, 5, 0xF7)}, {Data, SysEx(12)}},
                       {SysEx(12)}},
        // A status byte ends the buffer early: the message completes without its F7.
        ReassemblyCase{"MessageCutByAStatusByteIsDropped",
                       {{Data, Piece(0xF0, 255)}, {Data, Piece(-1, 40)}, {Data, SysEx(9)}},
                       {SysEx(9)}},
        ReassemblyCase{"StartInTheMiddleOfASkipBeginsAnew",
                       {{Data, Piece(-1, 256)}, {Data, Piece(0xF0, 10, 0xF7)}},
                       {Piece(0xF0, 10, 0xF7)}}),
    [](const ::testing::TestParamInfo<ReassemblyCase>& info) { return std::string(info.param.label); });

TEST_F(MidiCaptureTest, MessagesArriveInTheOrderReceived)
{
    driver.Feed(input, {0x90, 0x3C, 0x64});
    driver.Feed(input, SysEx(300));
    driver.Feed(input, {0x80, 0x3C, 0x00});
    ASSERT_TRUE(client->WaitFor(3));
    const auto messages = client->Messages();
    EXPECT_EQ(messages[0]->GetCount(), 3u);
    EXPECT_EQ(messages[1]->GetCount(), 300u);
    EXPECT_EQ(BytesOf(*messages[2]), (Bytes{0x80, 0x3C, 0x00}));
}

// Answers a fixed verdict and counts its calls; reports its destruction and the thread it came on.
class VerdictFilter : public LIMidiFilterByIncludePrefixList {
public:
    explicit VerdictFilter(bool verdict) : m_verdict(verdict) {}
    ~VerdictFilter() override
    {
        destroyedOn.store(std::this_thread::get_id());
        if (destroyed)
            destroyed->Set();
    }

    bool IsIncluded(const IArray<signed char>&) override
    {
        ++calls;
        return m_verdict;
    }

    std::atomic<int> calls{0};
    TrafficLight* destroyed = nullptr;
    static inline std::atomic<std::thread::id> destroyedOn;

private:
    const bool m_verdict;
};

class MidiDispatchTest : public ::testing::Test {
protected:
    ~MidiDispatchTest() override
    {
        for (const RCPtr<CapturingClient>& client : clients)
            client->UnregisterAll();
    }

    RCPtr<CapturingClient> Add(const std::string& name)
    {
        clients.push_back(MakeRC<CapturingClient>(name, &log));
        clients.back()->Register(comm, MidiDataCapturedName, 0);
        return clients.back();
    }

    RCPtr<LMidiCaptureNotificationData> Message(const Bytes& bytes)
    {
        RCPtr<LMidiCaptureNotificationData> data = LMidiCaptureNotificationData::Create(Text(u"RKT4"), 7);
        data->AppendBytes(bytes.data(), uint32_t(bytes.size()));
        return data;
    }

    RCPtr<LMidiComm> comm = LMidiComm::Create();
    std::vector<RCPtr<CapturingClient>> clients;
    std::vector<std::string> log;
};

TEST_F(MidiDispatchTest, WithoutClientsTheMessageIsDropped)
{
    EXPECT_EQ(comm->DispatchCaptured(Message({0xFE})), S_FALSE);
}

TEST_F(MidiDispatchTest, LastRegisteredClientReceivesFirst)
{
    Add("first");
    Add("second");
    Add("third");
    EXPECT_EQ(comm->DispatchCaptured(Message({0xFE})), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first"}));
}

TEST_F(MidiDispatchTest, RefusingFilterSkipsItsClientOnlyAndOneNotificationServesTheRest)
{
    auto first = Add("first");
    auto refused = Add("refused");
    auto accepted = Add("accepted");
    auto no = MakeRC<VerdictFilter>(false);
    auto yes = MakeRC<VerdictFilter>(true);
    comm->SetFilter(refused, no);
    comm->SetFilter(accepted, yes);
    EXPECT_EQ(comm->DispatchCaptured(Message({0x90, 0x3C, 0x64})), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"accepted", "first"}));
    EXPECT_EQ(no->calls.load(), 1);
    EXPECT_EQ(yes->calls.load(), 1);
    ASSERT_EQ(first->notifications.size(), 1u);
    ASSERT_EQ(accepted->notifications.size(), 1u);
    EXPECT_EQ(first->notifications[0], accepted->notifications[0]);
}

TEST_F(MidiDispatchTest, FilterIsReplacedAndRemoved)
{
    auto client = Add("client");
    auto no = MakeRC<VerdictFilter>(false);
    auto yes = MakeRC<VerdictFilter>(true);
    RCPtr<LIMidiFilterByIncludePrefixList> filter;

    EXPECT_EQ(comm->SetFilter(client, no), S_OK);
    comm->GetFilter(filter, client);
    EXPECT_EQ(filter.Get(), no.Get());
    comm->DispatchCaptured(Message({0xFE}));
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(comm->SetFilter(client, yes), S_OK);
    comm->DispatchCaptured(Message({0xFE}));
    EXPECT_EQ(log.size(), 1u);

    EXPECT_EQ(comm->SetFilter(client, no), S_OK);
    EXPECT_EQ(comm->SetFilter(client, nullptr), S_OK);
    comm->GetFilter(filter, client);
    EXPECT_FALSE(filter);
    comm->DispatchCaptured(Message({0xFE}));
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(MidiDispatchTest, EmptyMessageBypassesFilters)
{
    auto client = Add("client");
    comm->SetFilter(client, MakeRC<VerdictFilter>(false));
    EXPECT_EQ(comm->DispatchCaptured(Message({})), S_OK);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(MidiCaptureTest, LayerReleasedLastOnItsDispatchThreadEndsThere)
{
    TrafficLight released;
    TrafficLight destroyed;
    std::atomic<std::thread::id> dispatchThread;
    auto filter = MakeRC<VerdictFilter>(true);
    filter->destroyed = &destroyed;
    comm->SetFilter(client, filter);
    filter = nullptr;
    // The handler waits until every other reference is gone, then lets go of the registration: the
    // dispatch item's reference is the last.
    client->action = [&, comm = comm.Get(), self = client.Get()] {
        dispatchThread.store(std::this_thread::get_id());
        released.Wait(Infinite);
        self->Unregister(RCPtr<LNotificationDistributor>(comm), LNotification::InternID(MidiDataCapturedName));
    };
    driver.Feed(input, {0xFE});
    ASSERT_TRUE(client->WaitFor(1));
    port = nullptr;
    comm = nullptr;
    released.Set();
    ASSERT_EQ(destroyed.Wait(10000), WaitObject0);
    EXPECT_EQ(VerdictFilter::destroyedOn.load(), dispatchThread.load());
}

} // namespace
} // namespace VQ

namespace VQ::test {
namespace {

// The manager lets go of the layer before its ports, so the port's release ends the layer while the
// driver may be calling into it with input that keeps streaming. A race, so no certain catch: the
// sanitizers watch many rounds of it.
TEST_F(MidiDriverFixture, LayerEndingWithItsLastPortWaitsForACallbackUnderWay)
{
    const uint32_t input = driver.AddInput(u"RKT4");
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        while (!stop)
            driver.Feed(input, {0xFE, 0xFE, 0xFE, 0xFE});
    });
    for (int i = 0; i < 300; ++i) {
        RCPtr<LMidiComm> layer = LMidiComm::Create();
        RCPtr<LRefCountedObject> capture;
        ASSERT_EQ(layer->OpenCapturePort(Text(u"RKT4"), capture), S_OK);
        layer = nullptr;
        capture = nullptr;
    }
    stop = true;
    feeder.join();
}

} // namespace
} // namespace VQ::test
