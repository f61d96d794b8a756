// The same port-layer scenarios against each back end: the in-process devices always, the ALSA
// sequencer where the machine has one, with a client of the test's own as the device.
#include "MidiTestSupport.h"

#include "platform/midi/alsa/AlsaMidiDriver.h"
#include "platform/midi/alsa/AlsaMidiEvents.h"
#include "tests/platform/midi/AlsaPeerClient.h"
#include "vqframework/midi/MidiNotificationNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace VQ::test {
namespace {

// Widens each char to one char16_t code unit with no UTF-8 decoding, so it gives the right text
// only for 7-bit ASCII input.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A virtual input and output named "RKT4".
class VirtualBench {
public:
    static constexpr const char* Name = "Virtual";
    static std::string SkipReason() { return {}; }

    // m_driver is declared before m_input, so the driver is already constructed when AddInput runs
    // in the initializer list; swapping the two declarations would call into an unconstructed
    // driver.
    VirtualBench() : m_input(m_driver.AddInput(u"RKT4")) { m_driver.AddOutput(u"RKT4"); }

    bool Ready() const { return true; }
    Platform::IMidiDriver& Driver() { return m_driver; }
    // The device's own name, and a shorter text, in other letter case, that only it contains.
    std::u16string FullName() const { return u"RKT4"; }
    std::u16string PartName() const { return u"rkt"; }
    uint32_t InputId() { return m_input; }
    // Bytes the device sends at once: a short message, or SysEx in one piece.
    bool Feed(const Bytes& bytes)
    {
        m_driver.Feed(m_input, bytes);
        return true;
    }

private:
    Platform::VirtualMidiDriver m_driver;
    const uint32_t m_input;
};

// A sequencer client of the test's own, readable and writable, and a driver client beside it.
class AlsaBench {
public:
    static constexpr const char* Name = "Alsa";
    static std::string SkipReason()
    {
        return Platform::test::HaveSequencer() ? std::string()
                                               : "no ALSA sequencer on this machine: /dev/snd/seq is missing";
    }

    // The process id in the base name keeps clients from test runs on the same machine apart;
    // m_base is declared first, so it is set before m_peer's initializer reads it.
    AlsaBench()
        : m_base("VQ bench " + std::to_string(getpid()))
        , m_peer(m_base + " Pad")
        , m_driver("default", "RKT4 Editor test")
    {
    }

    bool Ready() const { return m_peer.Ready(); }
    Platform::IMidiDriver& Driver() { return m_driver; }
    std::u16string FullName() const { return Utf16(m_peer.name); }
    // Lowercases the base, so the result matches the peer's full name only when case is ignored;
    // for example, pid 4321 gives "vq bench 4321" inside "VQ bench 4321 Pad".
    std::u16string PartName() const
    {
        std::string lower = m_base;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return Utf16(lower);
    }
    // Finds the driver input whose name equals the peer's full name; when no input matches it
    // returns the count, an out-of-range id that the driver test's ASSERT_LT rejects.
    uint32_t InputId()
    {
        const uint32_t count = m_driver.GetInputCount();
        for (uint32_t id = 0; id < count; ++id) {
            std::u16string name;
            if (m_driver.GetInputName(id, name) == Platform::MidiOk && name == FullName())
                return id;
        }
        return count;
    }
    bool Feed(const Bytes& bytes)
    {
        snd_seq_event_t event;
        // A message starting with F0 goes out whole as one variable-length SysEx event; the
        // const_cast is there because the ALSA setter takes a non-const pointer.
        if (!bytes.empty() && bytes[0] == 0xF0) {
            snd_seq_ev_clear(&event);
            snd_seq_ev_set_sysex(&event, bytes.size(), const_cast<uint8_t*>(bytes.data()));
        } else {
            // Packs up to three bytes with the status in the low byte and ignores any after the
            // third; for example, {0x90, 0x3C, 0x64} becomes 0x00643C90, and a conversion failure
            // makes Feed return false.
            uint32_t message = 0;
            for (size_t i = 0; i < bytes.size() && i < 3; ++i)
                message |= uint32_t(bytes[i]) << (8 * i);
            if (!Platform::ShortMessageToAlsaEvent(message, event))
                return false;
        }
        return m_peer.Send(event);
    }

private:
    const std::string m_base;
    Platform::test::PeerClient m_peer;
    Platform::AlsaMidiDriver m_driver;
};

template <class Bench> class MidiBackEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = Bench::SkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        // The bench is built only after the skip check, so a missing sequencer never leads to
        // opening ALSA clients.
        bench = std::make_unique<Bench>();
        ASSERT_TRUE(bench->Ready());
        // The driver is installed before the layer is created, and TearDown removes it only after
        // the layer is released.
        Platform::SetMidiDriver(&bench->Driver());
        comm = LMidiComm::Create();
        client = MakeRC<CapturingClient>();
        ASSERT_NE(client->Register(comm, MidiDataCapturedName, 0), nullptr);
    }

    void TearDown() override
    {
        // Ports and clients go before the layer, the layer before the driver.
        first = nullptr;
        second = nullptr;
        // client is still null when SetUp skipped or failed before creating it.
        if (client)
            client->UnregisterAll();
        client = nullptr;
        comm = nullptr;
        Platform::SetMidiDriver(nullptr);
        bench.reset();
    }

    // Turns every captured notification into its bytes, in the order the client recorded them.
    std::vector<Bytes> Received()
    {
        std::vector<Bytes> received;
        for (const RCPtr<LMidiCaptureNotificationData>& message : client->Messages())
            received.push_back(BytesOf(*message));
        return received;
    }

    std::unique_ptr<Bench> bench;
    RCPtr<LMidiComm> comm;
    RCPtr<CapturingClient> client;
    RCPtr<LRefCountedObject> first;
    RCPtr<LRefCountedObject> second;
};

struct BackEndNames {
    // Names each typed instantiation after its bench, so test names read Virtual or Alsa rather
    // than an index.
    template <class Bench> static std::string GetName(int) { return Bench::Name; }
};

using BackEnds = ::testing::Types<VirtualBench, AlsaBench>;
TYPED_TEST_SUITE(MidiBackEndTest, BackEnds, BackEndNames);

TYPED_TEST(MidiBackEndTest, CaptureRequestsThatChooseOneDeviceShareItsPortAndHearEachMessageOnce)
{
    ASSERT_EQ(this->comm->OpenCapturePort(Text(this->bench->PartName().c_str()), this->first), S_OK);
    ASSERT_EQ(this->comm->OpenCapturePort(Text(this->bench->FullName().c_str()), this->second), S_OK);
    // The partial and the full name pick the same device, so the second request gets the very port
    // object the first one opened.
    EXPECT_EQ(this->first.Get(), this->second.Get());

    ASSERT_TRUE(this->bench->Feed({0x90, 0x3C, 0x64}));
    ASSERT_TRUE(this->bench->Feed({0xFE}));
    // Waiting for the active sensing is enough, because it was fed last and messages are delivered
    // in order; the exact list then shows the shared port delivered the note-on only once.
    ASSERT_TRUE(this->client->WaitForBytes({0xFE}));
    EXPECT_EQ(this->Received(), (std::vector<Bytes>{{0x90, 0x3C, 0x64}, {0xFE}}));
}

TYPED_TEST(MidiBackEndTest, RenderRequestsThatChooseOneDeviceShareItsPort)
{
    ASSERT_EQ(this->comm->OpenRenderPort(Text(this->bench->PartName().c_str()), this->first), S_OK);
    ASSERT_EQ(this->comm->OpenRenderPort(Text(this->bench->FullName().c_str()), this->second), S_OK);
    EXPECT_EQ(this->first.Get(), this->second.Get());
    LMidiComm::StringArray names;
    // Two requests leave only one open render port.
    EXPECT_EQ(this->comm->GetOpenRenderPortNames(names), 1);
}

TYPED_TEST(MidiBackEndTest, DriverRefusesASecondOpenOfOneInputUntilTheFirstCloses)
{
    Platform::IMidiDriver& driver = this->bench->Driver();
    const uint32_t id = this->bench->InputId();
    ASSERT_LT(id, driver.GetInputCount());
    Platform::MidiInputHandle handle = nullptr;
    Platform::MidiInputHandle again = nullptr;
    ASSERT_EQ(driver.OpenInput(&handle, id, nullptr, 0), Platform::MidiOk);
    // The refused open must leave its out handle null.
    EXPECT_EQ(driver.OpenInput(&again, id, nullptr, 0), Platform::MidiErrorAllocated);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(driver.CloseInput(handle), Platform::MidiOk);
    ASSERT_EQ(driver.OpenInput(&again, id, nullptr, 0), Platform::MidiOk);
    EXPECT_EQ(driver.CloseInput(again), Platform::MidiOk);
}

// Three buffers hold 768 bytes: a back end may lose the rest of a longer message sent in one piece,
// but never what comes after it.
TYPED_TEST(MidiBackEndTest, AMessageAfterALongSysExArrivesWhole)
{
    ASSERT_EQ(this->comm->OpenCapturePort(Text(this->bench->FullName().c_str()), this->first), S_OK);
    const Bytes longMessage = SysEx(1000);
    const Bytes request = SysEx(9);
    ASSERT_TRUE(this->bench->Feed(longMessage));
    ASSERT_TRUE(this->bench->Feed(request));
    ASSERT_TRUE(this->bench->Feed({0xFE}));
    ASSERT_TRUE(this->client->WaitForBytes({0xFE}));
    const std::vector<Bytes> received = this->Received();
    ASSERT_GE(received.size(), 2u);
    // The request must be second to last, just before the active sensing, and each earlier entry
    // must be the whole 1000-byte message; a lost long message may leave no entry at all, but a
    // fragment fails the loop. The i + 2 bound avoids unsigned underflow.
    EXPECT_EQ(received[received.size() - 2], request);
    for (size_t i = 0; i + 2 < received.size(); ++i)
        EXPECT_EQ(received[i], longMessage) << "message " << i;
}

} // namespace
} // namespace VQ::test
