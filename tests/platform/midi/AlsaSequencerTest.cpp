/*
 * Tests AlsaMidiDriver against a real ALSA sequencer where one exists. Where the sequencer cannot
 * be opened, it checks that every query and open fails after a single stderr line. The exchange
 * test starts a PeerClient with one readable and writable port and finds it by name among the
 * driver's inputs and outputs. It then sends long and short messages each way and waits on
 * Recorder, which the driver's callbacks fill from another thread under its mutex. Calls follow
 * the order open, prepare and add buffers, start input, then stop, reset, unprepare and close.
 */
#include "platform/midi/MidiDriverBackEnds.h"
#include "platform/midi/alsa/AlsaMidiDriver.h"
#include "tests/platform/midi/AlsaPeerClient.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;
using test::HaveSequencer;
using test::PeerClient;

// A driver whose sequencer cannot be opened answers every query as empty, refuses every open, and
// says why once, in the one line.
void ExpectNoDevicesAndOneLine(IMidiDriver& driver, const std::string& line)
{
    // stderr is captured across every call, so the final check shows the reason was written once
    // rather than once per call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(driver.GetInputCount(), 0u);
    EXPECT_EQ(driver.GetOutputCount(), 0u);
    // A failed name query must leave the string untouched.
    std::u16string name = u"unchanged";
    EXPECT_NE(driver.GetInputName(0, name), MidiOk);
    EXPECT_NE(driver.GetOutputName(0, name), MidiOk);
    EXPECT_EQ(name, u"unchanged");
    // The handles start non-null so the test can see that failed opens set them to null.
    auto input = reinterpret_cast<MidiInputHandle>(uintptr_t{1});
    auto output = reinterpret_cast<MidiOutputHandle>(uintptr_t{1});
    EXPECT_EQ(driver.OpenInput(&input, 0, nullptr, 0), MidiErrorNoDriver);
    EXPECT_EQ(driver.OpenOutput(&output, 0, nullptr, 0), MidiErrorNoDriver);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

TEST(AlsaSequencerTest, SequencerThatCannotBeOpenedMeansNoDevicesAndNamesItOnce)
{
    AlsaMidiDriver driver("vq_no_such_sequencer", "RKT4 Editor test");
    // A sequencer name ALSA does not know fails with ENOENT, which is reported through
    // snd_strerror after the program's short name.
    ExpectNoDevicesAndOneLine(driver, std::string(program_invocation_short_name) +
                                          ": cannot open the ALSA sequencer \"vq_no_such_sequencer\": " +
                                          snd_strerror(-ENOENT) + "\n");
}

TEST(AlsaSequencerTest, MissingSequencerDeviceMeansNoDevicesAndNamesTheDeviceOnce)
{
    // The shared driver fails to open only where /dev/snd/seq is missing, so the test skips
    // everywhere else.
    if (HaveSequencer())
        GTEST_SKIP() << "this machine has an ALSA sequencer: /dev/snd/seq exists";
    // The shared driver names the device file and uses strerror, unlike the named-sequencer case
    // above.
    ExpectNoDevicesAndOneLine(GetAlsaMidiDriver(), std::string(program_invocation_short_name) +
                                                       ": cannot open the ALSA sequencer /dev/snd/seq: " +
                                                       std::strerror(ENOENT) + "\n");
}

// What the driver's callbacks reported, with copies of the buffers handed back.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> events;
    std::vector<uint8_t> longData;
    std::vector<uint32_t> shortMessages;
    int outputDone = 0;

    // Waits up to 10 s for the predicate under the lock. A false result means the wait timed out,
    // and callers ASSERT on it so a stalled driver fails the test instead of hanging it.
    template <class Predicate> bool WaitFor(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return predicate(*this); });
    }

    static void OnInput(MidiInputHandle, uint32_t event, uintptr_t instance, uintptr_t param1, uintptr_t)
    {
        // instance carries the Recorder address given when the port was opened.
        auto& self = *reinterpret_cast<Recorder*>(instance);
        std::lock_guard lock(self.mutex);
        self.events.push_back(event);
        if (event == MidiInputLongData) {
            const auto* buffer = reinterpret_cast<const MidiBuffer*>(param1);
            // Only the recorded bytes are appended, so long data spread over several buffers joins
            // back into one message.
            self.longData.insert(self.longData.end(), buffer->data, buffer->data + buffer->recorded);
        } else if (event == MidiInputData) {
            // For short data, param1 is the packed message itself.
            self.shortMessages.push_back(static_cast<uint32_t>(param1));
        }
        self.changed.notify_all();
    }

    static void OnOutput(MidiOutputHandle, uint32_t event, uintptr_t instance, uintptr_t, uintptr_t)
    {
        auto& self = *reinterpret_cast<Recorder*>(instance);
        std::lock_guard lock(self.mutex);
        self.events.push_back(event);
        if (event == MidiOutputDone)
            ++self.outputDone;
        self.changed.notify_all();
    }
};

// The id of the device listed under name, or the count when there is none.
template <class GetName> uint32_t FindDevice(uint32_t count, GetName getName, const std::string& name)
{
    // Widening each char works because the peer's name is plain ASCII text plus the process id.
    const std::u16string wanted(name.begin(), name.end());
    for (uint32_t id = 0; id < count; ++id) {
        std::u16string listed;
        if (getName(id, listed) == MidiOk && listed == wanted)
            return id;
    }
    // Returning count lets callers detect a missing device with ASSERT_LT.
    return count;
}

std::vector<uint8_t> SysEx(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i % 0x80);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

TEST(AlsaSequencerTest, ExchangesMessagesWithAnotherClient)
{
    if (!HaveSequencer())
        GTEST_SKIP() << "no ALSA sequencer on this machine: /dev/snd/seq is missing";
    PeerClient peer;
    ASSERT_TRUE(peer.Ready());
    AlsaMidiDriver driver("default", "RKT4 Editor test");

    const uint32_t inputId = FindDevice(
        driver.GetInputCount(), [&](uint32_t id, std::u16string& n) { return driver.GetInputName(id, n); }, peer.name);
    const uint32_t outputId = FindDevice(
        driver.GetOutputCount(), [&](uint32_t id, std::u16string& n) { return driver.GetOutputName(id, n); },
        peer.name);
    ASSERT_LT(inputId, driver.GetInputCount());
    ASSERT_LT(outputId, driver.GetOutputCount());

    Recorder recorder;
    MidiOutputHandle output = nullptr;
    ASSERT_EQ(driver.OpenOutput(&output, outputId, &Recorder::OnOutput, reinterpret_cast<uintptr_t>(&recorder)),
              MidiOk);
    MidiInputHandle input = nullptr;
    ASSERT_EQ(driver.OpenInput(&input, inputId, &Recorder::OnInput, reinterpret_cast<uintptr_t>(&recorder)), MidiOk);
    // An input and an output opened on the same port must still get distinct handles.
    EXPECT_NE(static_cast<void*>(input), static_cast<void*>(output));

    // Out: a long message larger than one sequencer event, then a short one.
    std::vector<uint8_t> sent = SysEx(600);
    // Length and recorded both equal the full size, so the whole message is sent.
    MidiBuffer outBuffer{sent.data(), static_cast<uint32_t>(sent.size()), static_cast<uint32_t>(sent.size())};
    ASSERT_EQ(driver.PrepareOutputBuffer(output, &outBuffer), MidiOk);
    ASSERT_EQ(driver.SendLong(output, &outBuffer), MidiOk);
    EXPECT_EQ(peer.ReceiveSysEx(), sent);
    // MidiOutputDone arrives through the callback; after it the buffer must be Done and no longer
    // Queued.
    ASSERT_TRUE(recorder.WaitFor([](Recorder& r) { return r.outputDone == 1; }));
    EXPECT_EQ(outBuffer.flags & (MidiBufferDone | MidiBufferQueued), MidiBufferDone);
    EXPECT_EQ(driver.UnprepareOutputBuffer(output, &outBuffer), MidiOk);
    // 0x7F3C90 is status 0x90 (channel 0) with note 0x3C and velocity 0x7F, which the peer must
    // receive as NOTEON.
    ASSERT_EQ(driver.SendShort(output, 0x7F3C90), MidiOk);
    snd_seq_event_t* note = peer.Next();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->type, SND_SEQ_EVENT_NOTEON);
    EXPECT_EQ(note->data.note.note, 0x3C);

    // In: a long message over three buffers, and a short one.
    std::array<std::array<uint8_t, MidiInputBufferSize>, 3> storage{};
    std::array<MidiBuffer, 3> buffers{};
    for (size_t i = 0; i < buffers.size(); ++i) {
        // Each buffer is prepared and added before StartInput, so the incoming SysEx finds all
        // three.
        buffers[i] = {storage[i].data(), MidiInputBufferSize};
        ASSERT_EQ(driver.PrepareInputBuffer(input, &buffers[i]), MidiOk);
        ASSERT_EQ(driver.AddInputBuffer(input, &buffers[i]), MidiOk);
    }
    ASSERT_EQ(driver.StartInput(input), MidiOk);
    const std::vector<uint8_t> received = SysEx(600);
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_sysex(&event, received.size(), const_cast<uint8_t*>(received.data()));
    ASSERT_TRUE(peer.Send(event));
    snd_seq_ev_clear(&event);
    // Channel 2, parameter 7, value 100 packs as 0xB2, 0x07 and 0x64, which is 0x6407B2.
    snd_seq_ev_set_controller(&event, 2, 7, 100);
    ASSERT_TRUE(peer.Send(event));
    ASSERT_TRUE(recorder.WaitFor([&](Recorder& r) { return r.longData.size() == received.size(); }));
    ASSERT_TRUE(recorder.WaitFor([&](Recorder& r) { return r.shortMessages.size() == 1; }));
    {
        std::lock_guard lock(recorder.mutex);
        EXPECT_EQ(recorder.longData, received);
        EXPECT_EQ(recorder.shortMessages[0], 0x6407B2u);
    }
    // The 600 bytes fill two whole buffers, leaving 600 - 2 * MidiInputBufferSize in the third.
    EXPECT_EQ(buffers[2].recorded, 600u - 2 * MidiInputBufferSize);

    std::u16string name;
    EXPECT_EQ(driver.GetInputNameOfHandle(input, name), MidiOk);
    EXPECT_EQ(name, std::u16string(peer.name.begin(), peer.name.end()));
    // After the peer's port is removed, name lookups through either handle fail while the handles
    // stay open.
    peer.RemovePort();
    EXPECT_NE(driver.GetInputNameOfHandle(input, name), MidiOk);
    EXPECT_NE(driver.GetOutputNameOfHandle(output, name), MidiOk);

    EXPECT_EQ(driver.StopInput(input), MidiOk);
    EXPECT_EQ(driver.ResetInput(input), MidiOk);
    for (MidiBuffer& buffer : buffers)
        EXPECT_EQ(driver.UnprepareInputBuffer(input, &buffer), MidiOk);
    EXPECT_EQ(driver.CloseInput(input), MidiOk);
    EXPECT_EQ(driver.CloseOutput(output), MidiOk);
    // Closing a handle that is already closed returns an error.
    EXPECT_EQ(driver.CloseInput(input), MidiErrorInvalidHandle);
    std::lock_guard lock(recorder.mutex);
    // The output was opened first and closed last, so its open and close events bracket everything
    // the callbacks recorded.
    EXPECT_EQ(recorder.events.front(), MidiOutputOpened);
    EXPECT_EQ(recorder.events.back(), MidiOutputClosed);
}

} // namespace
} // namespace VQ::Platform
