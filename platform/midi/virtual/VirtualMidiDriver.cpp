/*
 * Runs virtual MIDI input and output devices whose far sides are endpoints, either a simulated
 * controller or a socket peer, and adds test hooks to feed input and read what was sent. All
 * shared state lives in State under one mutex. One worker thread picks the next callback under the
 * lock through NextDelivery and makes it with the lock released. Input bytes from Feed or an
 * endpoint's feed function are pushed into the open port's InputStream and read back as
 * short-message or long-data callbacks. Sends reach the endpoint through Send, and a sent buffer's
 * completion is later reported by the thread. Open, close and reset callbacks are made on the
 * caller's thread.
 */
#include "platform/midi/virtual/VirtualMidiDriver.h"

#include "platform/midi/MidiDriverBackEnds.h"
#include "platform/midi/virtual/MidiInputStream.h"
#include "platform/midi/virtual/VirtualMidiEndpoints.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace VQ::Platform {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by every driver, so that no handle value is ever given twice in the process.
std::atomic<uintptr_t> g_nextHandle{1};

// For example, if the unit at index MidiMaxNameLength - 1 is a high surrogate, the result has
// MidiMaxNameLength - 1 units.
std::u16string CutName(const std::u16string& name)
{
    if (name.size() <= MidiMaxNameLength)
        return name;
    size_t length = MidiMaxNameLength;
    // Never leave half of a surrogate pair at the end.
    if (name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF)
        --length;
    return name.substr(0, length);
}

// It is shared between the device list and any port, so an open port keeps its device, flagged
// removed, after RemoveInput erases it from the list.
struct InputDevice {
    std::u16string name;
    bool removed = false;
    // The open handle on the device; an input is opened by one user at a time.
    uintptr_t openHandle = 0;
    VirtualMidi::Endpoint* endpoint = nullptr;
};

struct OutputDevice {
    std::u16string name;
    bool removed = false;
    // While this is set, NextDelivery reports no completions for any port on this output, so sent
    // buffers stay queued.
    bool holdCompletions = false;
    VirtualMidi::Endpoint* endpoint = nullptr;
    // Every message the far side accepted, in send order, kept until TakeSent empties the list.
    std::vector<std::vector<uint8_t>> sent;
};

struct InputPort {
    std::shared_ptr<InputDevice> device;
    MidiInputCallback callback = nullptr;
    uintptr_t instance = 0;
    // Only started ports take fed bytes and are read by the thread.
    bool started = false;
    // Input timestamps count from this point. It is set only when a stopped port starts.
    Clock::time_point startTime;
    VirtualMidi::InputStream input;
    // Buffers from AddInputBuffer in the order added; the input stream fills and hands back the
    // front one first.
    std::deque<MidiBuffer*> queued;

    void ForgetInput() { input.Clear(); }
};

struct OutputPort {
    struct Sending {
        MidiBuffer* buffer;
        // Still being handed to the far side; its completion waits.
        bool pending;
        // Its owner tried to unprepare it; the driver no longer writes to it.
        bool detached;
    };

    std::shared_ptr<OutputDevice> device;
    MidiOutputCallback callback = nullptr;
    uintptr_t instance = 0;
    // Kept in send order. Completions leave only from the front, so a buffer whose Receive is
    // still running holds back the ones sent after it.
    std::deque<Sending> sending;
};

// One callback to make, found under the lock and made without it.
struct Delivery {
    MidiInputCallback inputCallback = nullptr;
    MidiOutputCallback outputCallback = nullptr;
    uintptr_t handle = 0;
    uintptr_t instance = 0;
    uint32_t event = 0;
    uintptr_t param1 = 0;
    uintptr_t param2 = 0;

    // With neither callback set, nothing is called. Callers set only one of them.
    void Make() const
    {
        if (inputCallback)
            inputCallback(reinterpret_cast<MidiInputHandle>(handle), event, instance, param1, param2);
        else if (outputCallback)
            outputCallback(reinterpret_cast<MidiOutputHandle>(handle), event, instance, param1, param2);
    }
};

// A handle is only its number, used as the port map's key; it never points to anything.
uintptr_t KeyOf(MidiInputHandle device) { return reinterpret_cast<uintptr_t>(device); }
uintptr_t KeyOf(MidiOutputHandle device) { return reinterpret_cast<uintptr_t>(device); }

} // namespace

struct VirtualMidiDriver::State {
    std::mutex mutex;
    // Notified on new input bytes, new input buffers, finished sends, a change of hold, and stop.
    std::condition_variable workArrived;
    std::condition_variable sentChanged;
    std::vector<std::shared_ptr<InputDevice>> inputs;
    std::vector<std::shared_ptr<OutputDevice>> outputs;
    std::map<uintptr_t, InputPort> inputPorts;
    std::map<uintptr_t, OutputPort> outputPorts;
    // Kept until the driver goes: the devices and senders use them without the lock.
    std::vector<std::unique_ptr<VirtualMidi::Endpoint>> endpoints;
    bool stopping = false;
    std::thread thread;
    // The instance value of the callback the thread is running, 0 when none; idle tells its end.
    uintptr_t runningInstance = 0;
    std::condition_variable idle;

    void Run();
    bool NextDelivery(Delivery& delivery);
    bool NextInputDelivery(uintptr_t key, InputPort& port, Delivery& delivery);
    void FeedLocked(InputDevice& device, const std::vector<uint8_t>& bytes);
    VirtualMidi::FeedFunction FeedFunctionOf(uint32_t inputId);
    void Attach(uint32_t inputId, uint32_t outputId, VirtualMidi::Endpoint* endpoint);

    InputPort* FindInput(MidiInputHandle device)
    {
        auto it = inputPorts.find(KeyOf(device));
        return it == inputPorts.end() ? nullptr : &it->second;
    }

    OutputPort* FindOutput(MidiOutputHandle device)
    {
        auto it = outputPorts.find(KeyOf(device));
        return it == outputPorts.end() ? nullptr : &it->second;
    }

    uint32_t Send(MidiOutputHandle device, std::vector<uint8_t> message, MidiBuffer* buffer);
};

// The wait has no predicate, so any wake just scans for work again. Each pass makes at most one
// callback.
void VirtualMidiDriver::State::Run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        if (stopping)
            return;
        Delivery delivery;
        if (!NextDelivery(delivery)) {
            workArrived.wait(lock);
            continue;
        }
        runningInstance = delivery.instance;
        lock.unlock();
        delivery.Make();
        lock.lock();
        runningInstance = 0;
        // Wakes WaitForCallbacks callers to recheck runningInstance.
        idle.notify_all();
    }
}

// Input is read before any output completion is reported, and ports are tried in ascending handle
// order. Only started inputs whose device was not removed are read.
bool VirtualMidiDriver::State::NextDelivery(Delivery& delivery)
{
    for (auto& [key, port] : inputPorts) {
        if (port.started && !port.device->removed && NextInputDelivery(key, port, delivery))
            return true;
    }
    // Reset before the output scan so that no input field can remain set on an output delivery.
    delivery = Delivery{};
    for (auto& [key, port] : outputPorts) {
        // The owner gave up on these and may have freed them: no word of them goes back.
        while (!port.sending.empty() && port.sending.front().detached && !port.sending.front().pending)
            port.sending.pop_front();
        // A pending front blocks the whole port, which keeps completions in send order.
        if (port.sending.empty() || port.sending.front().pending || port.device->holdCompletions)
            continue;
        const OutputPort::Sending sent = port.sending.front();
        port.sending.pop_front();
        // The flags change under the lock, before the owner sees the callback.
        sent.buffer->flags = (sent.buffer->flags | MidiBufferDone) & ~MidiBufferQueued;
        delivery.outputCallback = port.callback;
        delivery.handle = key;
        delivery.instance = port.instance;
        delivery.event = MidiOutputDone;
        delivery.param1 = reinterpret_cast<uintptr_t>(sent.buffer);
        return true;
    }
    return false;
}

// Reads the port's input up to the next callback. False when the input is used up, or SysEx bytes
// wait for a buffer.
bool VirtualMidiDriver::State::NextInputDelivery(uintptr_t key, InputPort& port, Delivery& delivery)
{
    VirtualMidi::InputStream::Output output;
    if (!port.input.Next(port.queued, output))
        return false;
    delivery.inputCallback = port.callback;
    delivery.handle = key;
    delivery.instance = port.instance;
    delivery.event = output.event;
    delivery.param1 = output.param1;
    delivery.param2 = output.param2;
    return true;
}

// The caller must hold the mutex. Bytes are silently dropped when the device is removed or not
// open, the port is not started, or there are no bytes.
void VirtualMidiDriver::State::FeedLocked(InputDevice& device, const std::vector<uint8_t>& bytes)
{
    if (device.removed || device.openHandle == 0 || bytes.empty())
        return;
    // A nonzero openHandle always names a port in inputPorts, because CloseInput clears the handle
    // when it erases the port.
    InputPort& port = inputPorts.at(device.openHandle);
    if (!port.started)
        return;
    // Milliseconds since StartInput, truncated to 32 bits.
    const auto time =
        uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - port.startTime).count());
    // Input nobody takes (SysEx with no buffer queued, a flooding peer) is kept up to a limit.
    constexpr size_t MaxWaiting = size_t(4) << 20;
    port.input.Push(bytes.data(), bytes.size(), time, MaxWaiting);
    workArrived.notify_all();
}

VirtualMidi::FeedFunction VirtualMidiDriver::State::FeedFunctionOf(uint32_t inputId)
{
    // An id out of range gives a function that discards everything.
    if (inputId >= inputs.size())
        return [](const std::vector<uint8_t>&) {};
    // Bound to the device, not its id, which moves when an earlier device goes.
    return [this, device = inputs[inputId]](const std::vector<uint8_t>& bytes) {
        // The function takes the lock itself, so endpoints may call it from their own threads. It
        // must not be called while the mutex is held.
        std::lock_guard lock(mutex);
        FeedLocked(*device, bytes);
    };
}

// An id out of range leaves that side without an endpoint. A later attach replaces the earlier
// pointer.
void VirtualMidiDriver::State::Attach(uint32_t inputId, uint32_t outputId, VirtualMidi::Endpoint* endpoint)
{
    if (inputId < inputs.size())
        inputs[inputId]->endpoint = endpoint;
    if (outputId < outputs.size())
        outputs[outputId]->endpoint = endpoint;
}

// A message to the far side; with a buffer, its completion follows on the driver's thread.
uint32_t VirtualMidiDriver::State::Send(MidiOutputHandle device, std::vector<uint8_t> message, MidiBuffer* buffer)
{
    std::unique_lock lock(mutex);
    OutputPort* port = FindOutput(device);
    if (!port)
        return MidiErrorInvalidHandle;
    if (port->device->removed)
        return MidiErrorNoDriver;
    // A buffer already in sending is refused and nothing is sent again.
    if (buffer) {
        for (const OutputPort::Sending& sending : port->sending) {
            if (sending.buffer == buffer)
                return MidiErrorStillPlaying;
        }
        buffer->flags = (buffer->flags & ~MidiBufferDone) | MidiBufferQueued;
        // It starts pending, so the thread cannot report its completion before Receive returns.
        port->sending.push_back({buffer, true, false});
    }
    const std::shared_ptr<OutputDevice> target = port->device;
    VirtualMidi::Endpoint* endpoint = target->endpoint;
    lock.unlock();

    // The far side may answer at once, feeding the input, so it is told without the lock.
    const bool delivered = !endpoint || endpoint->Receive(message);

    lock.lock();
    // The port may have been closed while the lock was released. In that case no completion
    // remains, but the message is still recorded if it was delivered.
    port = FindOutput(device);
    if (buffer && port) {
        for (auto it = port->sending.begin(); it != port->sending.end(); ++it) {
            if (it->buffer != buffer)
                continue;
            if (delivered) {
                it->pending = false;
            } else {
                // A detached buffer may already be freed by its owner, so its flags are left
                // alone.
                if (!it->detached)
                    buffer->flags &= ~MidiBufferQueued;
                port->sending.erase(it);
            }
            break;
        }
        workArrived.notify_all();
    }
    if (!delivered)
        return MidiErrorNoDriver;
    // target is held by a shared pointer, so the sent list stays usable even if the output was
    // removed during the send.
    target->sent.push_back(std::move(message));
    sentChanged.notify_all();
    return MidiOk;
}

VirtualMidiDriver::VirtualMidiDriver()
    : m_state(std::make_unique<State>())
{
    // The worker thread starts at once and runs until the destructor sets stopping.
    m_state->thread = std::thread([state = m_state.get()] { state->Run(); });
}

VirtualMidiDriver::~VirtualMidiDriver()
{
    // The far sides go first: they feed the inputs, some from threads of their own.
    std::vector<std::unique_ptr<VirtualMidi::Endpoint>> endpoints;
    {
        // The pointers are cleared under the lock, so no send started after this point reaches an
        // endpoint.
        std::lock_guard lock(m_state->mutex);
        for (auto& device : m_state->inputs)
            device->endpoint = nullptr;
        for (auto& device : m_state->outputs)
            device->endpoint = nullptr;
        endpoints.swap(m_state->endpoints);
    }
    // The endpoints are destroyed without the lock, because their threads feed through functions
    // that take it.
    endpoints.clear();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->workArrived.notify_all();
    // Any callback in progress finishes before the join returns.
    m_state->thread.join();
    // What is still open is closed without callbacks: their owners are going too.
    for (auto& [key, port] : m_state->inputPorts) {
        for (MidiBuffer* buffer : port.queued)
            buffer->flags &= ~MidiBufferQueued;
    }
}

uint32_t VirtualMidiDriver::AddInput(const std::u16string& name)
{
    std::lock_guard lock(m_state->mutex);
    auto device = std::make_shared<InputDevice>();
    device->name = CutName(name);
    m_state->inputs.push_back(std::move(device));
    // An id is an index into the list; RemoveInput shifts every later id down by one.
    return uint32_t(m_state->inputs.size() - 1);
}

uint32_t VirtualMidiDriver::AddOutput(const std::u16string& name)
{
    std::lock_guard lock(m_state->mutex);
    auto device = std::make_shared<OutputDevice>();
    device->name = CutName(name);
    m_state->outputs.push_back(std::move(device));
    return uint32_t(m_state->outputs.size() - 1);
}

// An open port stays in inputPorts with its device flagged removed. Its waiting bytes are
// forgotten, but its queued buffers stay queued.
void VirtualMidiDriver::RemoveInput(uint32_t id)
{
    std::lock_guard lock(m_state->mutex);
    if (id >= m_state->inputs.size())
        return;
    InputDevice& device = *m_state->inputs[id];
    device.removed = true;
    if (device.openHandle != 0)
        m_state->inputPorts.at(device.openHandle).ForgetInput();
    m_state->inputs.erase(m_state->inputs.begin() + id);
}

void VirtualMidiDriver::RemoveOutput(uint32_t id)
{
    std::lock_guard lock(m_state->mutex);
    if (id >= m_state->outputs.size())
        return;
    // The removed flag makes a port still open on this output fail later sends with
    // MidiErrorNoDriver.
    m_state->outputs[id]->removed = true;
    m_state->outputs.erase(m_state->outputs.begin() + id);
}

// Feeds on the calling thread, the same way an endpoint does.
void VirtualMidiDriver::Feed(uint32_t inputId, const std::vector<uint8_t>& bytes)
{
    std::lock_guard lock(m_state->mutex);
    if (inputId < m_state->inputs.size())
        m_state->FeedLocked(*m_state->inputs[inputId], bytes);
}

std::vector<std::vector<uint8_t>> VirtualMidiDriver::TakeSent(uint32_t outputId)
{
    std::lock_guard lock(m_state->mutex);
    if (outputId >= m_state->outputs.size())
        return {};
    // The list is left empty, so the next call returns only messages sent after this one.
    return std::exchange(m_state->outputs[outputId]->sent, {});
}

bool VirtualMidiDriver::WaitForSent(uint32_t outputId, size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_state->mutex);
    if (outputId >= m_state->outputs.size())
        return false;
    const std::shared_ptr<OutputDevice> device = m_state->outputs[outputId];
    // Returns true if count messages were recorded before the timeout. The predicate reads through
    // the held device, so it stays valid if the output is removed.
    return m_state->sentChanged.wait_for(lock, timeout, [&] { return device->sent.size() >= count; });
}

void VirtualMidiDriver::HoldCompletions(uint32_t outputId, bool hold)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (outputId >= m_state->outputs.size())
            return;
        m_state->outputs[outputId]->holdCompletions = hold;
    }
    // Lifting a hold may release completions that were waiting.
    m_state->workArrived.notify_all();
}

SimulatedController& VirtualMidiDriver::AttachController(uint32_t inputId, uint32_t outputId)
{
    std::lock_guard lock(m_state->mutex);
    auto controller = std::make_unique<VirtualMidi::ControllerEndpoint>(m_state->FeedFunctionOf(inputId));
    VirtualMidi::ControllerEndpoint& result = *controller;
    m_state->Attach(inputId, outputId, controller.get());
    m_state->endpoints.push_back(std::move(controller));
    // The controller lives in endpoints until the driver is destroyed, so the reference stays
    // valid until then.
    return result;
}

void VirtualMidiDriver::ConnectToPeer(uint32_t inputId, uint32_t outputId, const std::string& socketPath)
{
    std::lock_guard lock(m_state->mutex);
    auto peer = std::make_unique<VirtualMidi::PeerSocket>(socketPath, m_state->FeedFunctionOf(inputId));
    m_state->Attach(inputId, outputId, peer.get());
    m_state->endpoints.push_back(std::move(peer));
}

VirtualMidiDriver& VirtualMidiDriver::GetDefault()
{
    // The default driver is created once, on first use, and is not deleted here.
    static VirtualMidiDriver* const driver = [] {
        auto* made = new VirtualMidiDriver();
        const uint32_t input = made->AddInput(u"RKT4");
        const uint32_t output = made->AddOutput(u"RKT4");
        // A nonempty environment value connects the default devices to a socket peer at that path;
        // otherwise a simulated controller is attached.
        const char* peer = std::getenv("VQ_MIDI_PEER");
        if (peer && *peer)
            made->ConnectToPeer(input, output, peer);
        else
            made->AttachController(input, output);
        return made;
    }();
    return *driver;
}

uint32_t VirtualMidiDriver::GetInputCount()
{
    std::lock_guard lock(m_state->mutex);
    return uint32_t(m_state->inputs.size());
}

uint32_t VirtualMidiDriver::GetInputName(uint32_t id, std::u16string& name)
{
    std::lock_guard lock(m_state->mutex);
    if (id >= m_state->inputs.size())
        return MidiErrorBadDeviceId;
    name = m_state->inputs[id]->name;
    return MidiOk;
}

uint32_t VirtualMidiDriver::GetInputNameOfHandle(MidiInputHandle device, std::u16string& name)
{
    std::lock_guard lock(m_state->mutex);
    const InputPort* port = m_state->FindInput(device);
    if (!port)
        return MidiErrorInvalidHandle;
    if (port->device->removed)
        return MidiErrorNoDriver;
    name = port->device->name;
    return MidiOk;
}

uint32_t VirtualMidiDriver::OpenInput(MidiInputHandle* device, uint32_t id, MidiInputCallback callback,
                                      uintptr_t instance)
{
    if (!device)
        return MidiErrorInvalidParameter;
    *device = nullptr;
    uintptr_t key = 0;
    VirtualMidi::Endpoint* endpoint = nullptr;
    {
        std::lock_guard lock(m_state->mutex);
        if (id >= m_state->inputs.size())
            return MidiErrorBadDeviceId;
        const std::shared_ptr<InputDevice>& opened = m_state->inputs[id];
        // An input allows one open handle at a time; a second open fails with MidiErrorAllocated.
        if (opened->openHandle != 0)
            return MidiErrorAllocated;
        // Handle values start at 1 and only grow, so 0 never names a port.
        key = g_nextHandle.fetch_add(1);
        InputPort& port = m_state->inputPorts[key];
        port.device = opened;
        port.callback = callback;
        port.instance = instance;
        opened->openHandle = key;
        endpoint = opened->endpoint;
    }
    // Connect and the opened callback run without the lock, on the caller's thread.
    if (endpoint)
        endpoint->Connect();
    *device = reinterpret_cast<MidiInputHandle>(key);
    if (callback)
        callback(*device, MidiInputOpened, instance, 0, 0);
    return MidiOk;
}

uint32_t VirtualMidiDriver::PrepareInputBuffer(MidiInputHandle device, MidiBuffer* buffer)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->FindInput(device))
        return MidiErrorInvalidHandle;
    // A buffer with no room is refused, because received bytes could never be written into it.
    if (!buffer || !buffer->data || buffer->length == 0)
        return MidiErrorInvalidParameter;
    buffer->flags |= MidiBufferPrepared;
    return MidiOk;
}

uint32_t VirtualMidiDriver::UnprepareInputBuffer(MidiInputHandle device, MidiBuffer* buffer)
{
    std::lock_guard lock(m_state->mutex);
    InputPort* port = m_state->FindInput(device);
    if (!port)
        return MidiErrorInvalidHandle;
    if (!buffer)
        return MidiErrorInvalidParameter;
    // A buffer still queued cannot be unprepared, since the driver may still write into it.
    for (const MidiBuffer* queued : port->queued) {
        if (queued == buffer)
            return MidiErrorStillPlaying;
    }
    buffer->flags &= ~MidiBufferPrepared;
    return MidiOk;
}

uint32_t VirtualMidiDriver::AddInputBuffer(MidiInputHandle device, MidiBuffer* buffer)
{
    {
        std::lock_guard lock(m_state->mutex);
        InputPort* port = m_state->FindInput(device);
        if (!port)
            return MidiErrorInvalidHandle;
        if (!buffer)
            return MidiErrorInvalidParameter;
        if (!(buffer->flags & MidiBufferPrepared))
            return MidiErrorUnprepared;
        if (!buffer->data || buffer->length == 0)
            return MidiErrorInvalidParameter;
        for (const MidiBuffer* queued : port->queued) {
            if (queued == buffer)
                return MidiErrorStillPlaying;
        }
        // recorded restarts at 0, so whatever the buffer held before is overwritten.
        buffer->recorded = 0;
        buffer->flags = (buffer->flags & ~MidiBufferDone) | MidiBufferQueued;
        port->queued.push_back(buffer);
    }
    // SysEx bytes waiting for a buffer can now be read.
    m_state->workArrived.notify_all();
    return MidiOk;
}

uint32_t VirtualMidiDriver::StartInput(MidiInputHandle device)
{
    std::lock_guard lock(m_state->mutex);
    InputPort* port = m_state->FindInput(device);
    if (!port)
        return MidiErrorInvalidHandle;
    // Starting an already started port keeps its start time. After StopInput, the next start
    // resets the time.
    if (!port->started) {
        port->started = true;
        port->startTime = Clock::now();
    }
    return MidiOk;
}

uint32_t VirtualMidiDriver::StopInput(MidiInputHandle device)
{
    std::lock_guard lock(m_state->mutex);
    InputPort* port = m_state->FindInput(device);
    if (!port)
        return MidiErrorInvalidHandle;
    // Unread bytes and any partly read message are dropped. Queued buffers stay queued for the
    // next start.
    port->started = false;
    port->ForgetInput();
    return MidiOk;
}

// Each queued buffer goes back done, in queue order and with whatever it recorded. The callbacks
// are made on the caller's thread after the lock is released.
uint32_t VirtualMidiDriver::ResetInput(MidiInputHandle device)
{
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(m_state->mutex);
        InputPort* port = m_state->FindInput(device);
        if (!port)
            return MidiErrorInvalidHandle;
        port->started = false;
        port->ForgetInput();
        for (MidiBuffer* buffer : port->queued) {
            buffer->flags = (buffer->flags | MidiBufferDone) & ~MidiBufferQueued;
            Delivery delivery;
            delivery.inputCallback = port->callback;
            delivery.handle = KeyOf(device);
            delivery.instance = port->instance;
            delivery.event = MidiInputLongData;
            delivery.param1 = reinterpret_cast<uintptr_t>(buffer);
            deliveries.push_back(delivery);
        }
        port->queued.clear();
    }
    for (const Delivery& delivery : deliveries)
        delivery.Make();
    return MidiOk;
}

uint32_t VirtualMidiDriver::CloseInput(MidiInputHandle device)
{
    MidiInputCallback callback = nullptr;
    uintptr_t instance = 0;
    {
        std::lock_guard lock(m_state->mutex);
        auto it = m_state->inputPorts.find(KeyOf(device));
        if (it == m_state->inputPorts.end())
            return MidiErrorInvalidHandle;
        InputPort& port = it->second;
        // Buffers still queued are let go unfilled; the driver keeps no pointer to them.
        for (MidiBuffer* buffer : port.queued)
            buffer->flags &= ~MidiBufferQueued;
        // The device's handle is cleared only if it still names this port, which frees the input
        // to be opened again.
        if (port.device->openHandle == it->first)
            port.device->openHandle = 0;
        callback = port.callback;
        instance = port.instance;
        m_state->inputPorts.erase(it);
    }
    if (callback)
        callback(device, MidiInputClosed, instance, 0, 0);
    return MidiOk;
}

uint32_t VirtualMidiDriver::GetOutputCount()
{
    std::lock_guard lock(m_state->mutex);
    return uint32_t(m_state->outputs.size());
}

uint32_t VirtualMidiDriver::GetOutputName(uint32_t id, std::u16string& name)
{
    std::lock_guard lock(m_state->mutex);
    if (id >= m_state->outputs.size())
        return MidiErrorBadDeviceId;
    name = m_state->outputs[id]->name;
    return MidiOk;
}

uint32_t VirtualMidiDriver::GetOutputNameOfHandle(MidiOutputHandle device, std::u16string& name)
{
    std::lock_guard lock(m_state->mutex);
    const OutputPort* port = m_state->FindOutput(device);
    if (!port)
        return MidiErrorInvalidHandle;
    if (port->device->removed)
        return MidiErrorNoDriver;
    name = port->device->name;
    return MidiOk;
}

uint32_t VirtualMidiDriver::OpenOutput(MidiOutputHandle* device, uint32_t id, MidiOutputCallback callback,
                                       uintptr_t instance)
{
    if (!device)
        return MidiErrorInvalidParameter;
    *device = nullptr;
    uintptr_t key = 0;
    VirtualMidi::Endpoint* endpoint = nullptr;
    {
        std::lock_guard lock(m_state->mutex);
        if (id >= m_state->outputs.size())
            return MidiErrorBadDeviceId;
        // Unlike an input, an output may be open under several handles at once.
        key = g_nextHandle.fetch_add(1);
        OutputPort& port = m_state->outputPorts[key];
        port.device = m_state->outputs[id];
        port.callback = callback;
        port.instance = instance;
        endpoint = port.device->endpoint;
    }
    if (endpoint)
        endpoint->Connect();
    *device = reinterpret_cast<MidiOutputHandle>(key);
    if (callback)
        callback(*device, MidiOutputOpened, instance, 0, 0);
    return MidiOk;
}

// Bytes are taken from the low byte upward. For example, 0x00403C90 with status 0x90 gives three
// bytes: 90 3C 40. No buffer is passed, so no completion follows.
uint32_t VirtualMidiDriver::SendShort(MidiOutputHandle device, uint32_t message)
{
    const auto status = uint8_t(message & 0xFF);
    std::vector<uint8_t> bytes(MidiShortMessageLength(status));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(message >> (8 * i));
    return m_state->Send(device, std::move(bytes), nullptr);
}

uint32_t VirtualMidiDriver::PrepareOutputBuffer(MidiOutputHandle device, MidiBuffer* buffer)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->FindOutput(device))
        return MidiErrorInvalidHandle;
    // A zero-length output buffer may have null data.
    if (!buffer || (!buffer->data && buffer->length > 0))
        return MidiErrorInvalidParameter;
    buffer->flags |= MidiBufferPrepared;
    return MidiOk;
}

uint32_t VirtualMidiDriver::UnprepareOutputBuffer(MidiOutputHandle device, MidiBuffer* buffer)
{
    std::lock_guard lock(m_state->mutex);
    OutputPort* port = m_state->FindOutput(device);
    if (!port)
        return MidiErrorInvalidHandle;
    if (!buffer)
        return MidiErrorInvalidParameter;
    // A detached entry stays in sending until its Receive ends. The thread then drops it without a
    // callback or any flag change.
    for (OutputPort::Sending& sending : port->sending) {
        if (sending.buffer == buffer) {
            // An owner that gives up on the completion may free the buffer next.
            sending.detached = true;
            return MidiErrorStillPlaying;
        }
    }
    buffer->flags &= ~MidiBufferPrepared;
    return MidiOk;
}

uint32_t VirtualMidiDriver::SendLong(MidiOutputHandle device, MidiBuffer* buffer)
{
    std::vector<uint8_t> message;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->FindOutput(device))
            return MidiErrorInvalidHandle;
        if (!buffer)
            return MidiErrorInvalidParameter;
        if (!(buffer->flags & MidiBufferPrepared))
            return MidiErrorUnprepared;
        // recorded is the number of bytes sent, and it must fit within length.
        if (buffer->recorded > buffer->length || (!buffer->data && buffer->recorded > 0))
            return MidiErrorInvalidParameter;
        message.assign(buffer->data, buffer->data + buffer->recorded);
    }
    return m_state->Send(device, std::move(message), buffer);
}

uint32_t VirtualMidiDriver::CloseOutput(MidiOutputHandle device)
{
    MidiOutputCallback callback = nullptr;
    uintptr_t instance = 0;
    {
        std::lock_guard lock(m_state->mutex);
        auto it = m_state->outputPorts.find(KeyOf(device));
        if (it == m_state->outputPorts.end())
            return MidiErrorInvalidHandle;
        // Completions not yet made are dropped with the handle.
        for (const OutputPort::Sending& sending : it->second.sending) {
            if (!sending.detached)
                sending.buffer->flags &= ~MidiBufferQueued;
        }
        callback = it->second.callback;
        instance = it->second.instance;
        m_state->outputPorts.erase(it);
    }
    if (callback)
        callback(device, MidiOutputClosed, instance, 0, 0);
    return MidiOk;
}

// Blocks while the thread runs a callback for this instance. It returns at once for instance 0,
// and on the driver's own thread, which would otherwise wait on itself.
void VirtualMidiDriver::WaitForCallbacks(uintptr_t instance)
{
    std::unique_lock lock(m_state->mutex);
    if (std::this_thread::get_id() == m_state->thread.get_id())
        return;
    m_state->idle.wait(lock, [&] { return m_state->runningInstance != instance || instance == 0; });
}

IMidiDriver& GetVirtualMidiDriver()
{
    return VirtualMidiDriver::GetDefault();
}

} // namespace VQ::Platform
