/*
 * Implements the MIDI driver interface on the ALSA sequencer. A private Impl keeps all state
 * behind one mutex: the sequencer, opened on first need; the device lists each count refreshes;
 * and the open inputs and outputs, keyed by handle numbers that count up. Each open makes a port
 * of the driver's own and subscribes it to or from the device. One background thread polls the
 * sequencer and an eventfd, routes incoming events by own port to input callbacks, and delivers
 * the done events of long messages SendLong queued. Callbacks run with the mutex released, and
 * WaitForCallbacks waits through m_runningInstance and m_idle; the public class only forwards to
 * Impl.
 */
#include "platform/midi/alsa/AlsaMidiDriver.h"

#include "platform/midi/MidiDriverBackEnds.h"
#include "platform/midi/alsa/AlsaMidiEvents.h"
#include "platform/midi/alsa/AlsaMidiNames.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace VQ::Platform {

namespace {

// The library prints its own errors on stderr unless told otherwise, several lines for one failed
// open; the driver names the cause itself, in one line.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sequencer the program runs on without MIDI, and a get can only ask to connect the
// controller: standard error says why, naming the device the system's sequencer is.
void ReportUnopenedSequencer(const std::string& name, int error)
{
    // For "default" or "hw" the message names the device file; any other name is quoted as given,
    // so a name of mySeq prints as "mySeq" in quotes.
    const std::string device = name == "default" || name == "hw" ? "/dev/snd/seq" : "\"" + name + "\"";
    std::fprintf(stderr, "%s: cannot open the ALSA sequencer %s: %s\n", program_invocation_short_name, device.c_str(),
                 snd_strerror(error));
    std::fflush(stderr);
}

// Installs the silent handler once per process, however many opens are tried; call_once also keeps
// two first opens on different threads from racing.
void SilenceAlsaErrors()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&IgnoreAlsaError); });
}

// Monotonic time, which clock changes do not move; input timestamps are differences of two
// readings. For 2 s and 5 ns it gives 2000000005.
int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Keeps each SysEx event within what the sequencer's pool takes without fragmenting much.
constexpr size_t SysExChunkSize = 256;

// The own input port takes writes and write subscriptions, since the device sends to it; the own
// output port below offers reads and read subscriptions, since the device receives from it.
constexpr unsigned OwnInputCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT;
constexpr unsigned OwnOutputCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_NO_EXPORT;
constexpr unsigned OwnPortType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;

using ClientInfo = std::unique_ptr<snd_seq_client_info_t, decltype(&snd_seq_client_info_free)>;
using PortInfo = std::unique_ptr<snd_seq_port_info_t, decltype(&snd_seq_port_info_free)>;

// The record comes with its free function as deleter; it holds null when allocation failed, which
// ReadPorts and PortExists check before use.
ClientInfo NewClientInfo()
{
    snd_seq_client_info_t* info = nullptr;
    snd_seq_client_info_malloc(&info);
    return {info, &snd_seq_client_info_free};
}

PortInfo NewPortInfo()
{
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_malloc(&info);
    return {info, &snd_seq_port_info_free};
}

// Lists every port of every client, this driver's own client included; Count hands
// MakeAlsaMidiDeviceLists the own client id along with the list.
std::vector<AlsaPortInfo> ReadPorts(snd_seq_t* seq)
{
    std::vector<AlsaPortInfo> ports;
    ClientInfo client = NewClientInfo();
    PortInfo port = NewPortInfo();
    if (!client || !port)
        return ports;
    // A client of -1 makes the next query return the lowest client number.
    snd_seq_client_info_set_client(client.get(), -1);
    while (snd_seq_query_next_client(seq, client.get()) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client.get());
        const std::string clientName = snd_seq_client_info_get_name(client.get());
        snd_seq_port_info_set_client(port.get(), clientId);
        // The port is set back to -1 for each client so its walk starts at that client's first
        // port.
        snd_seq_port_info_set_port(port.get(), -1);
        while (snd_seq_query_next_port(seq, port.get()) >= 0)
            ports.push_back({clientId, clientName, snd_seq_port_info_get_port(port.get()),
                             snd_seq_port_info_get_name(port.get()), snd_seq_port_info_get_capability(port.get())});
    }
    return ports;
}

// Whether the device's port still exists on the client it was found on.
bool PortExists(snd_seq_t* seq, const AlsaMidiDevice& device)
{
    // A client number now held by a client of another name counts as gone, as does a port that was
    // removed.
    ClientInfo client = NewClientInfo();
    PortInfo port = NewPortInfo();
    if (!client || !port)
        return false;
    return snd_seq_get_any_client_info(seq, device.client, client.get()) >= 0 &&
           device.clientName == snd_seq_client_info_get_name(client.get()) &&
           snd_seq_get_any_port_info(seq, device.client, device.port, port.get()) >= 0;
}

// Handles are counting numbers cast to pointers; this turns one back into its map key.
uintptr_t ToId(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// One open input, kept in m_inputs and touched only under m_mutex.
struct InputPort {
    AlsaMidiDevice device;
    // The driver's port that the device's port is subscribed to; Dispatch finds the input through
    // it in m_inputByPort.
    int ownPort = -1;
    MidiInputCallback callback = nullptr;
    uintptr_t instance = 0;
    // Dispatch drops every event that arrives while this is false.
    bool started = false;
    // Set when a stopped input starts; input timestamps count from here.
    int64_t startNs = 0;
    // Buffers added and not yet handed back, filled in the order they were added.
    std::deque<MidiBuffer*> queue;
    // SysEx bytes were dropped with no buffer to report them in; see FillSysExInput.
    bool cut = false;
};

// One open output; at most one long message of it is out at a time, held in inFlight.
struct OutputPort {
    AlsaMidiDevice device;
    int ownPort = -1;
    MidiOutputCallback callback = nullptr;
    uintptr_t instance = 0;
    // The long message sent whose done event has not been delivered yet.
    MidiBuffer* inFlight = nullptr;
};

} // namespace

// Holds the driver's whole state; m_mutex guards the maps, lists and flags, and m_sendMutex only
// orders writes to the sequencer.
class AlsaMidiDriver::Impl {
public:
    // Nothing is opened here: the sequencer and the thread start on the first call that needs
    // them.
    Impl(std::string sequencerName, std::string clientName)
        : m_sequencerName(std::move(sequencerName)), m_clientName(std::move(clientName))
    {
    }

    // A driver whose sequencer never opened has no thread to stop. The stop flag is set under the
    // lock, then the eventfd wakes poll; the thread is joined before the eventfd and the sequencer
    // are closed, since it uses both.
    ~Impl()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_seq)
                return;
            m_stopping = true;
        }
        Wake();
        m_thread.join();
        close(m_wake);
        snd_seq_close(m_seq);
    }

    // Reads the ports without the lock, then replaces both lists under it; device ids of Name and
    // the opens index the lists of the latest count. Returns 0 without a sequencer.
    uint32_t Count(bool inputs)
    {
        snd_seq_t* seq = Sequencer();
        if (!seq)
            return 0;
        AlsaMidiDeviceLists lists = MakeAlsaMidiDeviceLists(ReadPorts(seq), m_client);
        std::lock_guard lock(m_mutex);
        m_devices = std::move(lists);
        m_listed = true;
        return static_cast<uint32_t>(inputs ? m_devices.inputs.size() : m_devices.outputs.size());
    }

    // The id indexes the last list made; when no count has run, FindDevice makes one first.
    uint32_t Name(bool inputs, uint32_t id, std::u16string& name)
    {
        AlsaMidiDevice device;
        if (!FindDevice(inputs, id, device))
            return MidiErrorBadDeviceId;
        name = device.name;
        return MidiOk;
    }

    // The device is copied out under the lock so that the sequencer query in NameIfPresent runs
    // without it.
    uint32_t InputNameOfHandle(MidiInputHandle handle, std::u16string& name)
    {
        AlsaMidiDevice device;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_inputs.find(ToId(handle));
            if (it == m_inputs.end())
                return MidiErrorInvalidHandle;
            device = it->second.device;
        }
        return NameIfPresent(device, name);
    }

    uint32_t OutputNameOfHandle(MidiOutputHandle handle, std::u16string& name)
    {
        AlsaMidiDevice device;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_outputs.find(ToId(handle));
            if (it == m_outputs.end())
                return MidiErrorInvalidHandle;
            device = it->second.device;
        }
        return NameIfPresent(device, name);
    }

    // Subscribes first, then registers under the lock. When another open handle is on the same
    // client and port, the new own port is deleted and MidiErrorAllocated returned with *handle
    // left null. The opened callback comes last, on the calling thread, with no lock held.
    uint32_t OpenInput(MidiInputHandle* handle, uint32_t id, MidiInputCallback callback, uintptr_t instance)
    {
        if (!handle)
            return MidiErrorInvalidParameter;
        *handle = nullptr;
        InputPort input;
        input.callback = callback;
        input.instance = instance;
        // Connect runs outside m_mutex because Sequencer and FindDevice take it themselves.
        if (const uint32_t result = Connect(true, id, input.device, input.ownPort); result != MidiOk)
            return result;
        uintptr_t newId = 0;
        {
            std::lock_guard lock(m_mutex);
            // An input is opened by one user at a time: a second subscription would deliver everything twice.
            const bool taken = std::any_of(m_inputs.begin(), m_inputs.end(), [&](const auto& open) {
                return open.second.device.client == input.device.client && open.second.device.port == input.device.port;
            });
            if (!taken) {
                // Pre-increment makes the first handle 1, so 0 stays the mark of a refused open
                // tested below.
                newId = ++m_lastHandle;
                // Lets Dispatch route an event by its destination port to this handle.
                m_inputByPort[input.ownPort] = newId;
                m_inputs.emplace(newId, std::move(input));
            }
        }
        if (newId == 0) {
            snd_seq_delete_simple_port(m_seq, input.ownPort);
            return MidiErrorAllocated;
        }
        *handle = reinterpret_cast<MidiInputHandle>(newId);
        if (callback)
            callback(*handle, MidiInputOpened, instance, 0, 0);
        return MidiOk;
    }

    // The handle is checked under the lock; Prepare itself only needs a buffer with data.
    uint32_t PrepareInputBuffer(MidiInputHandle handle, MidiBuffer* buffer)
    {
        std::lock_guard lock(m_mutex);
        if (!m_inputs.count(ToId(handle)))
            return MidiErrorInvalidHandle;
        return Prepare(buffer);
    }

    uint32_t UnprepareInputBuffer(MidiInputHandle handle, MidiBuffer* buffer)
    {
        std::lock_guard lock(m_mutex);
        if (!m_inputs.count(ToId(handle)))
            return MidiErrorInvalidHandle;
        return Unprepare(buffer);
    }

    // Clears recorded and the done flag and marks the buffer queued; a buffer already queued is
    // refused with MidiErrorStillPlaying, so none is in the queue twice.
    uint32_t AddInputBuffer(MidiInputHandle handle, MidiBuffer* buffer)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_inputs.find(ToId(handle));
        if (it == m_inputs.end())
            return MidiErrorInvalidHandle;
        if (!buffer || !buffer->data || buffer->length == 0)
            return MidiErrorInvalidParameter;
        if (!(buffer->flags & MidiBufferPrepared))
            return MidiErrorUnprepared;
        if (buffer->flags & MidiBufferQueued)
            return MidiErrorStillPlaying;
        buffer->recorded = 0;
        buffer->flags = (buffer->flags & ~MidiBufferDone) | MidiBufferQueued;
        it->second.queue.push_back(buffer);
        return MidiOk;
    }

    // A start while already started keeps the first start time, so timestamps do not jump back to
    // zero.
    uint32_t StartInput(MidiInputHandle handle)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_inputs.find(ToId(handle));
        if (it == m_inputs.end())
            return MidiErrorInvalidHandle;
        if (!it->second.started) {
            it->second.started = true;
            it->second.startNs = MonotonicNanoseconds();
        }
        return MidiOk;
    }

    // The queue is kept; events arriving while stopped are dropped by Dispatch, not stored.
    uint32_t StopInput(MidiInputHandle handle)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_inputs.find(ToId(handle));
        if (it == m_inputs.end())
            return MidiErrorInvalidHandle;
        it->second.started = false;
        return MidiOk;
    }

    // Takes the whole queue and clears the cut mark under the lock, marks each buffer done and no
    // longer queued, then hands each back in queue order outside the lock. recorded keeps whatever
    // had been filled.
    uint32_t ResetInput(MidiInputHandle handle)
    {
        std::deque<MidiBuffer*> returned;
        MidiInputCallback callback = nullptr;
        uintptr_t instance = 0;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_inputs.find(ToId(handle));
            if (it == m_inputs.end())
                return MidiErrorInvalidHandle;
            it->second.started = false;
            returned.swap(it->second.queue);
            it->second.cut = false;
            for (MidiBuffer* buffer : returned)
                buffer->flags = (buffer->flags & ~MidiBufferQueued) | MidiBufferDone;
            callback = it->second.callback;
            instance = it->second.instance;
        }
        if (callback) {
            for (MidiBuffer* buffer : returned)
                callback(handle, MidiInputLongData, instance, reinterpret_cast<uintptr_t>(buffer), 0);
        }
        return MidiOk;
    }

    // Refused with MidiErrorStillPlaying while buffers are queued: the owner resets first. The
    // handle leaves both maps before its port is deleted, so Dispatch can no longer find it, and
    // the closed callback follows without the lock.
    uint32_t CloseInput(MidiInputHandle handle)
    {
        InputPort input;
        {
            std::unique_lock lock(m_mutex);
            const auto it = m_inputs.find(ToId(handle));
            if (it == m_inputs.end())
                return MidiErrorInvalidHandle;
            if (!it->second.queue.empty())
                return MidiErrorStillPlaying;
            input = std::move(it->second);
            m_inputs.erase(it);
            m_inputByPort.erase(input.ownPort);
        }
        // Deleting the own port also ends its subscription to the device.
        snd_seq_delete_simple_port(m_seq, input.ownPort);
        if (input.callback)
            input.callback(handle, MidiInputClosed, input.instance, 0, 0);
        return MidiOk;
    }

    // Unlike inputs, several handles may be open on one output device.
    uint32_t OpenOutput(MidiOutputHandle* handle, uint32_t id, MidiOutputCallback callback, uintptr_t instance)
    {
        if (!handle)
            return MidiErrorInvalidParameter;
        *handle = nullptr;
        OutputPort output;
        output.callback = callback;
        output.instance = instance;
        if (const uint32_t result = Connect(false, id, output.device, output.ownPort); result != MidiOk)
            return result;
        uintptr_t newId = 0;
        {
            std::lock_guard lock(m_mutex);
            newId = ++m_lastHandle;
            m_outputs.emplace(newId, std::move(output));
        }
        *handle = reinterpret_cast<MidiOutputHandle>(newId);
        if (callback)
            callback(*handle, MidiOutputOpened, instance, 0, 0);
        return MidiOk;
    }

    // The own port is read under the lock and the event written outside it; a message
    // ShortMessageToAlsaEvent cannot convert gives MidiErrorInvalidParameter.
    uint32_t SendShort(MidiOutputHandle handle, uint32_t message)
    {
        int ownPort = -1;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_outputs.find(ToId(handle));
            if (it == m_outputs.end())
                return MidiErrorInvalidHandle;
            ownPort = it->second.ownPort;
        }
        snd_seq_event_t event;
        if (!ShortMessageToAlsaEvent(message, event))
            return MidiErrorInvalidParameter;
        return Send(ownPort, event) ? MidiOk : MidiErrorFailed;
    }

    uint32_t PrepareOutputBuffer(MidiOutputHandle handle, MidiBuffer* buffer)
    {
        std::lock_guard lock(m_mutex);
        if (!m_outputs.count(ToId(handle)))
            return MidiErrorInvalidHandle;
        return Prepare(buffer);
    }

    uint32_t UnprepareOutputBuffer(MidiOutputHandle handle, MidiBuffer* buffer)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_outputs.find(ToId(handle));
        if (it == m_outputs.end())
            return MidiErrorInvalidHandle;
        // Unprepare refuses a queued buffer. When that buffer is the one in flight, its pending
        // done event is dropped and inFlight cleared, while the result stays
        // MidiErrorStillPlaying.
        const uint32_t result = Unprepare(buffer);
        // An owner that gave up waiting frees the buffer next: its done event must not touch it.
        if (result == MidiErrorStillPlaying && it->second.inFlight == buffer) {
            std::erase_if(m_sent, [&](const auto& sent) { return sent.second == buffer; });
            it->second.inFlight = nullptr;
        }
        return result;
    }

    // Marks the buffer queued and in flight under the lock, writes it outside the lock, then takes
    // the lock again to decide whether a done event follows.
    uint32_t SendLong(MidiOutputHandle handle, MidiBuffer* buffer)
    {
        int ownPort = -1;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_outputs.find(ToId(handle));
            if (it == m_outputs.end())
                return MidiErrorInvalidHandle;
            if (!buffer || !buffer->data || buffer->recorded == 0 || buffer->recorded > buffer->length)
                return MidiErrorInvalidParameter;
            if (!(buffer->flags & MidiBufferPrepared))
                return MidiErrorUnprepared;
            if (it->second.inFlight || (buffer->flags & MidiBufferQueued))
                return MidiErrorStillPlaying;
            buffer->flags = (buffer->flags & ~MidiBufferDone) | MidiBufferQueued;
            it->second.inFlight = buffer;
            ownPort = it->second.ownPort;
        }
        bool sent = true;
        // Chunks of SysExChunkSize: 600 bytes go as 256, 256 and 88. The loop ends at the first
        // failed write.
        for (uint32_t offset = 0; sent && offset < buffer->recorded; offset += SysExChunkSize) {
            const size_t size = std::min<size_t>(SysExChunkSize, buffer->recorded - offset);
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            snd_seq_ev_set_sysex(&event, size, buffer->data + offset);
            sent = Send(ownPort, event);
        }
        std::lock_guard lock(m_mutex);
        const auto it = m_outputs.find(ToId(handle));
        // The handle was closed, or UnprepareOutputBuffer gave up on this buffer, while writing:
        // no done event is queued and only the write's result is returned.
        if (it == m_outputs.end() || it->second.inFlight != buffer)
            return sent ? MidiOk : MidiErrorFailed;
        // A failed write clears the in-flight mark and the queued flag without a done event, so
        // the owner may send again.
        if (!sent) {
            it->second.inFlight = nullptr;
            buffer->flags &= ~MidiBufferQueued;
            return MidiErrorFailed;
        }
        // The thread delivers MidiOutputDone after the eventfd wakes it, not this call.
        m_sent.emplace_back(ToId(handle), buffer);
        Wake();
        return MidiOk;
    }

    // Unlike CloseInput, a long message in flight does not refuse the close.
    uint32_t CloseOutput(MidiOutputHandle handle)
    {
        OutputPort output;
        {
            std::unique_lock lock(m_mutex);
            const auto it = m_outputs.find(ToId(handle));
            if (it == m_outputs.end())
                return MidiErrorInvalidHandle;
            output = std::move(it->second);
            m_outputs.erase(it);
            // The message is out; only its done event, which must not come after the close, is dropped.
            if (output.inFlight)
                output.inFlight->flags = (output.inFlight->flags & ~MidiBufferQueued) | MidiBufferDone;
            // Done events still queued for this handle are dropped so none comes after the close.
            std::erase_if(m_sent, [&](const auto& sent) { return sent.first == ToId(handle); });
        }
        snd_seq_delete_simple_port(m_seq, output.ownPort);
        if (output.callback)
            output.callback(handle, MidiOutputClosed, output.instance, 0, 0);
        return MidiOk;
    }

    // Returns at once on the driver's thread, which would otherwise wait for itself; instance 0
    // never waits, since 0 means no callback is running.
    void WaitForCallbacks(uintptr_t instance)
    {
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() == m_threadId)
            return;
        m_idle.wait(lock, [&] { return instance == 0 || m_runningInstance != instance; });
    }

private:
    // The sequencer, opened on the first call that finds it closed; null while it cannot be opened.
    snd_seq_t* Sequencer()
    {
        // The lock is held through the whole open, so two first callers open one sequencer. Each
        // failing call returns null and the next call tries again.
        std::lock_guard lock(m_mutex);
        if (m_seq)
            return m_seq;
        SilenceAlsaErrors();
        snd_seq_t* seq = nullptr;
        // Blocking, so that a full output pool holds a sender back rather than failing it; the
        // thread reads only what poll reports.
        if (const int error = snd_seq_open(&seq, m_sequencerName.c_str(), SND_SEQ_OPEN_DUPLEX, 0); error < 0) {
            if (!m_openFailureReported) {
                m_openFailureReported = true;
                ReportUnopenedSequencer(m_sequencerName, error);
            }
            return nullptr;
        }
        // The eventfd wakes poll for queued done events and for the stop; non-blocking, so neither
        // Wake nor the thread's read can block on it.
        const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            snd_seq_close(seq);
            return nullptr;
        }
        snd_seq_set_client_name(seq, m_clientName.c_str());
        // The driver's own client id, given to MakeAlsaMidiDeviceLists with each list.
        m_client = snd_seq_client_id(seq);
        m_wake = wake;
        m_seq = seq;
        // m_seq and m_wake are set before the thread starts, so Run reads them without the lock.
        m_thread = std::thread([this] { Run(); });
        m_threadId = m_thread.get_id();
        return m_seq;
    }

    // Lists on first use. The lock is let go around Count, which takes m_mutex itself and would
    // deadlock on this non-recursive mutex.
    bool FindDevice(bool inputs, uint32_t id, AlsaMidiDevice& device)
    {
        if (!Sequencer())
            return false;
        std::unique_lock lock(m_mutex);
        if (!m_listed) {
            lock.unlock();
            Count(inputs);
            lock.lock();
        }
        const std::vector<AlsaMidiDevice>& list = inputs ? m_devices.inputs : m_devices.outputs;
        if (id >= list.size())
            return false;
        device = list[id];
        return true;
    }

    // Answers MidiErrorNoDriver once the device's port or client has gone.
    uint32_t NameIfPresent(const AlsaMidiDevice& device, std::u16string& name)
    {
        if (!PortExists(m_seq, device))
            return MidiErrorNoDriver;
        name = device.name;
        return MidiOk;
    }

    // Makes a port of the driver's own and subscribes it to (input) or from (output) the device.
    uint32_t Connect(bool input, uint32_t id, AlsaMidiDevice& device, int& ownPort)
    {
        // Failures map as: no sequencer or a refused subscription gives MidiErrorNoDriver, an
        // unknown id MidiErrorBadDeviceId, no own port MidiErrorNoMemory, and -EBUSY
        // MidiErrorAllocated.
        snd_seq_t* seq = Sequencer();
        if (!seq)
            return MidiErrorNoDriver;
        if (!FindDevice(input, id, device))
            return MidiErrorBadDeviceId;
        ownPort = snd_seq_create_simple_port(seq, input ? "Input" : "Output", input ? OwnInputCaps : OwnOutputCaps,
                                             OwnPortType);
        if (ownPort < 0)
            return MidiErrorNoMemory;
        // Input: the device's port sends to the own port; output: the own port sends to the
        // device's.
        const int result = input ? snd_seq_connect_from(seq, ownPort, device.client, device.port)
                                 : snd_seq_connect_to(seq, ownPort, device.client, device.port);
        if (result < 0) {
            // The own port is removed again so a refused open leaves nothing behind.
            snd_seq_delete_simple_port(seq, ownPort);
            return result == -EBUSY ? MidiErrorAllocated : MidiErrorNoDriver;
        }
        return MidiOk;
    }

    // Only marks the buffer; its length is checked where it is added or sent.
    static uint32_t Prepare(MidiBuffer* buffer)
    {
        if (!buffer || !buffer->data)
            return MidiErrorInvalidParameter;
        buffer->flags |= MidiBufferPrepared;
        return MidiOk;
    }

    static uint32_t Unprepare(MidiBuffer* buffer)
    {
        if (!buffer)
            return MidiErrorInvalidParameter;
        // A buffer waiting in a queue or in flight stays prepared.
        if (buffer->flags & MidiBufferQueued)
            return MidiErrorStillPlaying;
        buffer->flags &= ~MidiBufferPrepared;
        return MidiOk;
    }

    // Subscribers means every port subscribed to the own port, and direct means at once, bypassing
    // any queue. m_sendMutex is separate from m_mutex, so a write held back by a full pool never
    // blocks lookups or callbacks.
    bool Send(int ownPort, snd_seq_event_t& event)
    {
        snd_seq_ev_set_source(&event, ownPort);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        // Events with data go through a scratch buffer of the handle's.
        std::lock_guard lock(m_sendMutex);
        return snd_seq_event_output_direct(m_seq, &event) >= 0;
    }

    // Adds 1 to the eventfd counter; several wakes before the thread reads fold into one poll
    // wake.
    void Wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
    }

    // Polls the sequencer's descriptors and, last, the eventfd, with no timeout. A poll error
    // other than EINTR ends the thread. Each pass checks the stop flag first, then delivers done
    // events, then reads input.
    void Run()
    {
        const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
        std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
        snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(count), POLLIN);
        fds.back() = {m_wake, POLLIN, 0};
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds.back().revents & POLLIN) {
                uint64_t ignored = 0;
                // The read sets the counter back to zero, so the next poll waits for a new wake.
                [[maybe_unused]] const ssize_t read = ::read(m_wake, &ignored, sizeof ignored);
            }
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
            }
            DeliverSent();
            // The last descriptor is the eventfd and is skipped here.
            for (size_t i = 0; i + 1 < fds.size(); ++i) {
                // Only a readable handle: reads block, and a blocked read would never see the stop.
                if (fds[i].revents & POLLIN) {
                    ReadEvents();
                    break;
                }
            }
        }
    }

    // Reads one event, then goes on while the library still holds buffered events; a pending check
    // of 0 does not read from the device, so it never blocks.
    void ReadEvents()
    {
        do {
            snd_seq_event_t* event = nullptr;
            const int result = snd_seq_event_input(m_seq, &event);
            // An overrun (-ENOSPC) loses what the sequencer dropped; what follows is still good.
            if (result < 0 && result != -ENOSPC)
                return;
            if (event)
                Dispatch(*event);
        } while (snd_seq_event_input_pending(m_seq, 0) > 0);
    }

    // Events for ports no input owns, or for a stopped input, are dropped. The timestamp is whole
    // milliseconds since StartInput: 1.5 s later it is 1500.
    void Dispatch(const snd_seq_event_t& event)
    {
        std::unique_lock lock(m_mutex);
        const auto port = m_inputByPort.find(event.dest.port);
        if (port == m_inputByPort.end())
            return;
        const uintptr_t id = port->second;
        InputPort& input = m_inputs.at(id);
        if (!input.started)
            return;
        const uintptr_t time = static_cast<uintptr_t>((MonotonicNanoseconds() - input.startNs) / 1000000);
        const auto handle = reinterpret_cast<MidiInputHandle>(id);
        if (event.type == SND_SEQ_EVENT_SYSEX) {
            std::vector<AlsaSysExReturn> returned;
            // FillSysExInput writes the bytes into the queued buffers and returns those handed
            // back, each either complete or marked as cut.
            FillSysExInput(input.queue, input.cut, static_cast<const uint8_t*>(event.data.ext.ptr),
                           event.data.ext.len, returned);
            // Each returned buffer is delivered on its own; the lock is let go between deliveries,
            // and DeliverInput checks the handle again each time.
            for (const AlsaSysExReturn& item : returned)
                DeliverInput(lock, id, [&](MidiInputCallback callback, uintptr_t instance) {
                    callback(handle, item.error ? MidiInputLongError : MidiInputLongData, instance,
                             reinterpret_cast<uintptr_t>(item.buffer), time);
                });
        } else if (const std::optional<uint32_t> message = AlsaEventToShortMessage(event)) {
            DeliverInput(lock, id, [&](MidiInputCallback callback, uintptr_t instance) {
                callback(handle, MidiInputData, instance, *message, time);
            });
        }
    }

    // Calls back without the lock, unless the handle was closed meanwhile.
    template <class Call> void DeliverInput(std::unique_lock<std::mutex>& lock, uintptr_t id, Call call)
    {
        // The handle is looked up afresh because the lock may have been let go since the event was
        // routed.
        const auto it = m_inputs.find(id);
        if (it == m_inputs.end() || !it->second.callback)
            return;
        const MidiInputCallback callback = it->second.callback;
        const uintptr_t instance = it->second.instance;
        // Set before unlocking, so WaitForCallbacks on another thread waits until this callback
        // has returned; notify_all then wakes every waiter to check again.
        m_runningInstance = instance;
        lock.unlock();
        call(callback, instance);
        lock.lock();
        m_runningInstance = 0;
        m_idle.notify_all();
    }

    // Drains m_sent in order; entries of outputs closed meanwhile are skipped. inFlight is cleared
    // and the buffer marked done before its callback, so the callback can send the next long
    // message.
    void DeliverSent()
    {
        std::unique_lock lock(m_mutex);
        while (!m_sent.empty()) {
            const auto [id, buffer] = m_sent.front();
            m_sent.pop_front();
            const auto it = m_outputs.find(id);
            if (it == m_outputs.end())
                continue;
            it->second.inFlight = nullptr;
            buffer->flags = (buffer->flags & ~MidiBufferQueued) | MidiBufferDone;
            const MidiOutputCallback callback = it->second.callback;
            const uintptr_t instance = it->second.instance;
            if (!callback)
                continue;
            m_runningInstance = instance;
            lock.unlock();
            callback(reinterpret_cast<MidiOutputHandle>(id), MidiOutputDone, instance,
                     reinterpret_cast<uintptr_t>(buffer), 0);
            lock.lock();
            m_runningInstance = 0;
            m_idle.notify_all();
        }
    }

    const std::string m_sequencerName;
    const std::string m_clientName;

    // Guards every field below except m_sendMutex, the two names and the fields set once in
    // Sequencer.
    std::mutex m_mutex;
    // The instance value of the callback the thread is running, 0 when none; m_idle tells its end.
    uintptr_t m_runningInstance = 0;
    std::condition_variable m_idle;
    // Set once, under the lock, and then constant until destruction.
    snd_seq_t* m_seq = nullptr;
    // The driver's own client id, -1 until the sequencer opens.
    int m_client = -1;
    // The eventfd of Wake and Run, -1 until the sequencer opens.
    int m_wake = -1;
    std::thread m_thread;
    // Lets WaitForCallbacks tell the driver's thread from others.
    std::thread::id m_threadId;
    // Set only by the destructor; Run returns when it sees it after a wake.
    bool m_stopping = false;
    // Under the lock: the cause of a failed open is said once, however often the sequencer is asked for.
    bool m_openFailureReported = false;
    // The lists of the latest Count; m_listed tells whether one has run.
    AlsaMidiDeviceLists m_devices;
    bool m_listed = false;
    // Handles count up from here and are never given out twice.
    uintptr_t m_lastHandle = 0;
    std::map<uintptr_t, InputPort> m_inputs;
    // Own port number to input handle, for routing in Dispatch.
    std::map<int, uintptr_t> m_inputByPort;
    std::map<uintptr_t, OutputPort> m_outputs;
    // Long messages sent whose done event the thread has still to deliver.
    std::deque<std::pair<uintptr_t, MidiBuffer*>> m_sent;

    // Orders the writes of SendShort and SendLong from different threads.
    std::mutex m_sendMutex;
};

// The sequencer name goes to snd_seq_open; the client name is set on the client once the sequencer
// opens.
AlsaMidiDriver::AlsaMidiDriver(std::string sequencerName, std::string clientName)
    : m_impl(std::make_unique<Impl>(std::move(sequencerName), std::move(clientName)))
{
}

AlsaMidiDriver::~AlsaMidiDriver() = default;

// Each member forwards to Impl; the inputs flag picks the input or the output list.
uint32_t AlsaMidiDriver::GetInputCount() { return m_impl->Count(true); }

uint32_t AlsaMidiDriver::GetInputName(uint32_t id, std::u16string& name) { return m_impl->Name(true, id, name); }

uint32_t AlsaMidiDriver::GetInputNameOfHandle(MidiInputHandle device, std::u16string& name)
{
    return m_impl->InputNameOfHandle(device, name);
}

uint32_t AlsaMidiDriver::OpenInput(MidiInputHandle* device, uint32_t id, MidiInputCallback callback,
                                   uintptr_t instance)
{
    return m_impl->OpenInput(device, id, callback, instance);
}

uint32_t AlsaMidiDriver::PrepareInputBuffer(MidiInputHandle device, MidiBuffer* buffer)
{
    return m_impl->PrepareInputBuffer(device, buffer);
}

uint32_t AlsaMidiDriver::UnprepareInputBuffer(MidiInputHandle device, MidiBuffer* buffer)
{
    return m_impl->UnprepareInputBuffer(device, buffer);
}

uint32_t AlsaMidiDriver::AddInputBuffer(MidiInputHandle device, MidiBuffer* buffer)
{
    return m_impl->AddInputBuffer(device, buffer);
}

uint32_t AlsaMidiDriver::StartInput(MidiInputHandle device) { return m_impl->StartInput(device); }

uint32_t AlsaMidiDriver::StopInput(MidiInputHandle device) { return m_impl->StopInput(device); }

uint32_t AlsaMidiDriver::ResetInput(MidiInputHandle device) { return m_impl->ResetInput(device); }

uint32_t AlsaMidiDriver::CloseInput(MidiInputHandle device) { return m_impl->CloseInput(device); }

uint32_t AlsaMidiDriver::GetOutputCount() { return m_impl->Count(false); }

uint32_t AlsaMidiDriver::GetOutputName(uint32_t id, std::u16string& name) { return m_impl->Name(false, id, name); }

uint32_t AlsaMidiDriver::GetOutputNameOfHandle(MidiOutputHandle device, std::u16string& name)
{
    return m_impl->OutputNameOfHandle(device, name);
}

uint32_t AlsaMidiDriver::OpenOutput(MidiOutputHandle* device, uint32_t id, MidiOutputCallback callback,
                                    uintptr_t instance)
{
    return m_impl->OpenOutput(device, id, callback, instance);
}

uint32_t AlsaMidiDriver::SendShort(MidiOutputHandle device, uint32_t message)
{
    return m_impl->SendShort(device, message);
}

uint32_t AlsaMidiDriver::PrepareOutputBuffer(MidiOutputHandle device, MidiBuffer* buffer)
{
    return m_impl->PrepareOutputBuffer(device, buffer);
}

uint32_t AlsaMidiDriver::UnprepareOutputBuffer(MidiOutputHandle device, MidiBuffer* buffer)
{
    return m_impl->UnprepareOutputBuffer(device, buffer);
}

uint32_t AlsaMidiDriver::SendLong(MidiOutputHandle device, MidiBuffer* buffer)
{
    return m_impl->SendLong(device, buffer);
}

uint32_t AlsaMidiDriver::CloseOutput(MidiOutputHandle device) { return m_impl->CloseOutput(device); }

void AlsaMidiDriver::WaitForCallbacks(uintptr_t instance) { m_impl->WaitForCallbacks(instance); }

// Made on the first call, once even with concurrent callers, and never deleted, so its reader
// thread is never joined.
IMidiDriver& GetAlsaMidiDriver()
{
    static AlsaMidiDriver* const driver = new AlsaMidiDriver("default", "RKT4 Editor");
    return *driver;
}

} // namespace VQ::Platform
