// SysEx events as the ALSA sequencer hands them over, filled into a capture port's three buffers by
// the ALSA back end's filling, and reassembled by the port: every message delivered is one unbroken
// piece of the input from its F0, and a message sent in one event while the port's three buffers
// were free arrives whole, whatever was lost or cut before it. Buffers may be held back from the
// driver for a while, so that input finds none.
#include "platform/midi/alsa/AlsaMidiEvents.h"
#include "vqframework/midi/MidiComm.h"
#include "vqframework/midi/MidiNotificationNames.h"
#include "vqframework/notification/NotificationClient.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

namespace {

using namespace VQ;
using namespace VQ::Platform;
using Bytes = std::vector<uint8_t>;

// One input, "RKT4", whose callbacks all come on the caller's thread: the fuzzer is the sequencer.
class FuzzDriver final : public IMidiDriver {
public:
    uint32_t GetInputCount() override { return 1; }
    uint32_t GetInputName(uint32_t id, std::u16string& name) override
    {
        if (id != 0)
            return MidiErrorBadDeviceId;
        name = u"RKT4";
        return MidiOk;
    }
    uint32_t GetInputNameOfHandle(MidiInputHandle device, std::u16string& name) override
    {
        return device == m_handle && m_handle ? GetInputName(0, name) : MidiErrorInvalidHandle;
    }
    uint32_t OpenInput(MidiInputHandle* device, uint32_t id, MidiInputCallback callback, uintptr_t instance) override
    {
        *device = nullptr;
        if (id != 0)
            return MidiErrorBadDeviceId;
        if (m_handle)
            return MidiErrorAllocated;
        m_handle = reinterpret_cast<MidiInputHandle>(++m_lastHandle);
        m_callback = callback;
        m_instance = instance;
        m_cut = false;
        *device = m_handle;
        return MidiOk;
    }
    uint32_t PrepareInputBuffer(MidiInputHandle device, MidiBuffer* buffer) override
    {
        if (device != m_handle || !m_handle)
            return MidiErrorInvalidHandle;
        buffer->flags |= MidiBufferPrepared;
        return MidiOk;
    }
    uint32_t UnprepareInputBuffer(MidiInputHandle device, MidiBuffer* buffer) override
    {
        if (device != m_handle || !m_handle)
            return MidiErrorInvalidHandle;
        if (buffer->flags & MidiBufferQueued)
            return MidiErrorStillPlaying;
        buffer->flags &= ~MidiBufferPrepared;
        return MidiOk;
    }
    uint32_t AddInputBuffer(MidiInputHandle device, MidiBuffer* buffer) override
    {
        if (device != m_handle || !m_handle)
            return MidiErrorInvalidHandle;
        buffer->recorded = 0;
        buffer->flags = (buffer->flags & ~MidiBufferDone) | MidiBufferQueued;
        if (holding)
            m_held.push_back(buffer);
        else
            m_queue.push_back(buffer);
        return MidiOk;
    }
    uint32_t StartInput(MidiInputHandle) override { return MidiOk; }
    uint32_t StopInput(MidiInputHandle) override { return MidiOk; }
    uint32_t ResetInput(MidiInputHandle device) override
    {
        if (device != m_handle || !m_handle)
            return MidiErrorInvalidHandle;
        std::deque<MidiBuffer*> returned;
        returned.swap(m_queue);
        returned.insert(returned.end(), m_held.begin(), m_held.end());
        m_held.clear();
        for (MidiBuffer* buffer : returned) {
            buffer->flags = (buffer->flags & ~MidiBufferQueued) | MidiBufferDone;
            m_callback(device, MidiInputLongData, m_instance, reinterpret_cast<uintptr_t>(buffer), 0);
        }
        return MidiOk;
    }
    uint32_t CloseInput(MidiInputHandle device) override
    {
        if (device != m_handle || !m_handle)
            return MidiErrorInvalidHandle;
        if (!m_queue.empty() || !m_held.empty())
            return MidiErrorStillPlaying;
        m_handle = nullptr;
        return MidiOk;
    }
    uint32_t GetOutputCount() override { return 0; }
    uint32_t GetOutputName(uint32_t, std::u16string&) override { return MidiErrorBadDeviceId; }
    uint32_t GetOutputNameOfHandle(MidiOutputHandle, std::u16string&) override { return MidiErrorInvalidHandle; }
    uint32_t OpenOutput(MidiOutputHandle* device, uint32_t, MidiOutputCallback, uintptr_t) override
    {
        *device = nullptr;
        return MidiErrorBadDeviceId;
    }
    uint32_t SendShort(MidiOutputHandle, uint32_t) override { return MidiErrorInvalidHandle; }
    uint32_t PrepareOutputBuffer(MidiOutputHandle, MidiBuffer*) override { return MidiErrorInvalidHandle; }
    uint32_t UnprepareOutputBuffer(MidiOutputHandle, MidiBuffer*) override { return MidiErrorInvalidHandle; }
    uint32_t SendLong(MidiOutputHandle, MidiBuffer*) override { return MidiErrorInvalidHandle; }
    uint32_t CloseOutput(MidiOutputHandle) override { return MidiErrorInvalidHandle; }
    void WaitForCallbacks(uintptr_t) override {}

    // Whether all three buffers wait empty in the queue.
    bool AllFree() const
    {
        return m_queue.size() == 3 &&
               std::all_of(m_queue.begin(), m_queue.end(),
                           [](const MidiBuffer* buffer) { return buffer->recorded == 0; });
    }

    // One SysEx event, as the ALSA back end's thread hands it on.
    void SysEx(const Bytes& bytes)
    {
        std::vector<AlsaSysExReturn> returned;
        FillSysExInput(m_queue, m_cut, bytes.data(), bytes.size(), returned);
        for (const AlsaSysExReturn& item : returned)
            m_callback(m_handle, item.error ? MidiInputLongError : MidiInputLongData, m_instance,
                       reinterpret_cast<uintptr_t>(item.buffer), 0);
    }

    void Short(uint32_t message) { m_callback(m_handle, MidiInputData, m_instance, message, 0); }

    // Buffers given back go to the queue at once, or wait while holding is set.
    void Release()
    {
        m_queue.insert(m_queue.end(), m_held.begin(), m_held.end());
        m_held.clear();
    }
    bool holding = false;

private:
    MidiInputHandle m_handle = nullptr;
    uintptr_t m_lastHandle = 0;
    MidiInputCallback m_callback = nullptr;
    uintptr_t m_instance = 0;
    std::deque<MidiBuffer*> m_queue;
    std::vector<MidiBuffer*> m_held;
    bool m_cut = false;
};

// Keeps what the layer delivers, on the layer's dispatch thread.
class Collector : public LNotificationClient {
public:
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        const RCPtr<LMidiCaptureNotificationData> data =
            RCPtrDynamicCast<LMidiCaptureNotificationData>(notification->GetPayload());
        if (!data)
            return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(data->GetBytes().GetData());
        std::lock_guard lock(m_mutex);
        m_messages.emplace_back(bytes, bytes + data->GetCount());
        m_changed.notify_all();
    }

    // Everything delivered up to the active sensing that ends an input, which is not given.
    std::vector<Bytes> TakeUntilSensing()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_messages.empty() && m_messages.back() == Bytes{0xFE}; });
        std::vector<Bytes> messages;
        messages.swap(m_messages);
        messages.pop_back();
        return messages;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Bytes> m_messages;
};

struct Setup {
    Setup()
    {
        SetMidiDriver(&driver);
        comm = LMidiComm::Create();
        collector = RCPtr<Collector>(new Collector());
        collector->Register(comm, MidiDataCapturedName, 0);
    }
    FuzzDriver driver;
    RCPtr<LMidiComm> comm;
    RCPtr<Collector> collector;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup* const setup = new Setup();
    if (size < 1)
        return 0;
    const uint32_t limit = 256 * (1 + data[0] % 8);
    setup->comm->SetMaxPendingSysExBytes(limit);
    FuzzDriver& driver = setup->driver;
    driver.holding = false;
    RCPtr<LRefCountedObject> port;
    Check(setup->comm->OpenCapturePort(StringT<char16_t, char>(u"RKT4"), port) == S_OK);

    // Each operation: a byte, then what it needs. 0: raw bytes as one event (a length byte, then the
    // bytes); 1: a well-formed message (a length byte, a count of 256 more, and the first of its
    // counting data bytes); 2: hold buffers given back; 3: give them to the driver.
    Bytes wire;
    std::vector<Bytes> whole;
    size_t offset = 1;
    while (offset < size && wire.size() < 65536) {
        const uint8_t operation = data[offset++] % 4;
        if (operation == 2) {
            driver.holding = true;
            continue;
        }
        if (operation == 3) {
            driver.holding = false;
            driver.Release();
            continue;
        }
        if (offset >= size)
            break;
        size_t length = data[offset++];
        Bytes event;
        if (operation == 0) {
            length = std::min(length, size - offset);
            event.assign(data + offset, data + offset + length);
            offset += length;
        } else {
            if (offset < size)
                length += size_t(data[offset++] % 4) * 256;
            const size_t pattern = offset < size ? data[offset++] : 0;
            event.push_back(0xF0);
            for (size_t i = 0; i < length; ++i)
                event.push_back(uint8_t((pattern + i) & 0x7F));
            event.push_back(0xF7);
            if (driver.AllFree() && event.size() <= 3 * MidiInputBufferSize && event.size() <= limit)
                whole.push_back(event);
        }
        if (event.empty())
            continue;
        wire.insert(wire.end(), event.begin(), event.end());
        driver.SysEx(event);
    }
    driver.holding = false;
    driver.Release();
    driver.Short(0xFE);
    const std::vector<Bytes> messages = setup->collector->TakeUntilSensing();
    port = nullptr;

    size_t found = 0;
    for (const Bytes& message : messages) {
        Check(!message.empty() && message[0] == 0xF0);
        Check(std::find(message.begin() + 1, message.end(), 0xF0) == message.end());
        Check(message.size() <= limit);
        Check(std::search(wire.begin(), wire.end(), message.begin(), message.end()) != wire.end());
        if (found < whole.size() && message == whole[found])
            ++found;
    }
    Check(found == whole.size());
    return 0;
}
