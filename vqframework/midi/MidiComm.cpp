/*
 * Implements the port layer: name lists read from the driver, port open and reuse keyed by the
 * chosen device, sending, and the path of captured input. Open ports are kept in m_capturePorts
 * and m_renderPorts under m_portLock, which the driver callbacks also take to find a port by its
 * handle. Input callbacks let the port turn buffers into captured data. QueueCaptured passes each
 * message to a single-thread pool, and Run delivers it through DispatchCaptured to the clients,
 * filtered per client under m_filterLock. Long sends wait on a render port's send gate, which the
 * output-done callback opens.
 */
#include "vqframework/midi/MidiComm.h"

#include "vqframework/midi/MidiNotificationNames.h"
#include "vqframework/notification/Notification.h"
#include "vqframework/threads/Thread.h"

#include <string>
#include <type_traits>

namespace VQ {

using namespace Platform;

namespace {

using String = StringT<char16_t, char>;
using StringArray = StringArrayT<char16_t, char>;

// The device names in id order, up to the first that cannot be read.
VQRESULT ReadDeviceNames(bool input, StringArray& names)
{
    IMidiDriver& driver = GetMidiDriver();
    const uint32_t count = input ? driver.GetInputCount() : driver.GetOutputCount();
    for (uint32_t id = 0; id < count; ++id) {
        std::u16string name;
        // Stops at the first unreadable name, so names holds only the ones before it.
        if ((input ? driver.GetInputName(id, name) : driver.GetOutputName(id, name)) != MidiOk)
            return E_FAIL;
        names.Add(String(name.c_str()));
    }
    return S_OK;
}

} // namespace

uintptr_t LMidiCommInterface::PortIdOf(const LRefCountedObject* port) noexcept
{
    // A dynamic_cast to void pointer gives the address of the most derived object, so a port
    // reached through any base maps to one id; null gives 0.
    return reinterpret_cast<uintptr_t>(dynamic_cast<const void*>(port));
}

uintptr_t LMidiCommInterface::GetPortId(const RCPtr<LRefCountedObject>& port) const { return PortIdOf(port.Get()); }

int32_t LMidiCommInterface::FindFilterEntry(const LNotificationClient* client) const
{
    for (uint32_t index = 0; index < m_filters.GetCount(); ++index) {
        // Matched by client identity; SetFilter adds at most one entry per client.
        if (m_filters.GetAt(index).client.Get() == client)
            return int32_t(index);
    }
    return -1;
}

VQRESULT LMidiCommInterface::GetFilter(RCPtr<LIMidiFilterByIncludePrefixList>& filter,
                                       const RCPtr<LNotificationClient>& client) const
{
    MutexLock lock(m_filterLock);
    const int32_t index = FindFilterEntry(client.Get());
    // A client without an entry gets an empty filter, still with S_OK.
    filter = index >= 0 ? m_filters.GetAt(uint32_t(index)).filter : nullptr;
    return S_OK;
}

VQRESULT LMidiCommInterface::SetFilter(const RCPtr<LNotificationClient>& client, const RCPtr<LRefCountedObject>& filter)
{
    // Anything that is not a filter converts to empty and so counts as removal.
    RCPtr<LIMidiFilterByIncludePrefixList> converted = RCPtrDynamicCast<LIMidiFilterByIncludePrefixList>(filter);
    // The entry taken out is released after the lock: its client may go with it.
    MidiFilterEntry removed;
    {
        MutexLock lock(m_filterLock);
        const int32_t index = FindFilterEntry(client.Get());
        if (index < 0) {
            // A null client, or an empty filter for a client with no entry, leaves the list
            // unchanged.
            if (converted && client)
                m_filters.Add(MidiFilterEntry{client, converted});
        } else if (converted) {
            m_filters.GetAt(uint32_t(index)).filter = converted;
        } else {
            removed = m_filters.GetAt(uint32_t(index));
            m_filters.Remove(uint32_t(index), 1);
        }
    }
    return S_OK;
}

VQRESULT LMidiCommInterface::DispatchCaptured(const RCPtr<LMidiCaptureNotificationData>& data)
{
    const char16_t* id = LNotification::InternID(MidiDataCapturedName);
    RCPtr<LNotificationClientPool> pool = FindClientPool(id);
    if (!pool)
        return S_FALSE;
    // A counted reference to the layer itself, passed as the sender.
    const RCPtr<LNotificationDistributor> self(this);
    RCPtr<LNotification> notification;
    MutexLock lock(m_filterLock);
    // Walked from the last client to the first; the loop goes on from the index SendToClient
    // returns.
    for (int32_t index = int32_t(pool->GetClientCount()) - 1; index >= 0; --index) {
        RCPtr<LNotificationClient> client = pool->GetClientAt(index);
        if (!client)
            continue;
        const int32_t entry = FindFilterEntry(client.Get());
        // A copy: the filter may change the list while it runs.
        const RCPtr<LIMidiFilterByIncludePrefixList> filter =
            entry >= 0 ? m_filters.GetAt(uint32_t(entry)).filter : nullptr;
        // No filter, no data or an empty message lets the client have it; only a filter with bytes
        // to test can exclude one.
        const bool included = !filter || !data || data->GetCount() == 0 || filter->IsIncluded(data->GetBytes());
        if (!included)
            continue;
        // Created on the first client that takes the message and shared with the rest; none is
        // created when every client filters it out.
        if (!notification)
            notification = LNotification::Create(id, data);
        index = pool->SendToClient(self, index, notification);
    }
    return S_OK;
}

// A single worker thread, so captured messages are dispatched one at a time.
LMidiComm::LMidiComm() : m_pool(LThreadPool::Create(1, Thread::PriorityHighest)) {}

LMidiComm::~LMidiComm()
{
    // Every port is closed, so no callback can start; one already running may still be on its way
    // into this object (waiting for the port lock, say).
    GetMidiDriver().WaitForCallbacks(reinterpret_cast<uintptr_t>(this));
    // Stops the dispatch thread; on that thread itself the pool leaves it to end after this item.
    m_pool = nullptr;
}

RCPtr<LMidiComm> LMidiComm::Create() { return RCPtr<LMidiComm>(new LMidiComm()); }

VQRESULT LMidiComm::GetCapturePortNames(StringArray& names) const
{
    StringArray found;
    const VQRESULT result = ReadDeviceNames(true, found);
    // The names read are numbered even when reading stopped early; the result reports the failure.
    NumberDuplicatePortNames(found, names);
    return result;
}

VQRESULT LMidiComm::GetRenderPortNames(StringArray& names) const
{
    StringArray found;
    const VQRESULT result = ReadDeviceNames(false, found);
    NumberDuplicatePortNames(found, names);
    return result;
}

int32_t LMidiComm::GetOpenCapturePortNames(StringArray& names) const
{
    MutexLock lock(m_portLock);
    names.Clear();
    for (const RCPtr<LMidiCapturePort>& port : m_capturePorts)
        names.Add(port->GetName());
    return int32_t(names.GetCount());
}

int32_t LMidiComm::GetOpenRenderPortNames(StringArray& names) const
{
    MutexLock lock(m_portLock);
    names.Clear();
    for (const RCPtr<LMidiRenderPort>& port : m_renderPorts)
        names.Add(port->GetDeviceName());
    return int32_t(names.GetCount());
}

int32_t LMidiComm::GetShortMessageLength(uint8_t status) noexcept
{
    // Example: note-on 0x90 gives 3, program change 0xC5 gives 2, clock 0xF8 falls to the default
    // 1.
    if (status >= 0x80 && status <= 0xBF)
        return 3;
    if (status >= 0xC0 && status <= 0xDF)
        return 2;
    if (status >= 0xE0 && status <= 0xEF)
        return 3;
    switch (status) {
    case 0xF0:
    case 0xF7:
        // F0 and F7 frame SysEx, which is never sent as a short word.
        return 0;
    case 0xF1:
        return 2;
    case 0xF2:
        return 3;
    case 0xF3:
    case 0xF4:
    case 0xF5:
        return 2;
    default:
        return 1;
    }
}

bool LMidiComm::ChooseDevice(bool input, const String& name, uint32_t& id, String& deviceName)
{
    IMidiDriver& driver = GetMidiDriver();
    const uint32_t count = input ? driver.GetInputCount() : driver.GetOutputCount();
    // Every name is read, to number the chosen one as the name list does; one that cannot be read is
    // empty and matches only an empty request.
    StringArray names;
    for (uint32_t device = 0; device < count; ++device) {
        std::u16string text;
        if ((input ? driver.GetInputName(device, text) : driver.GetOutputName(device, text)) != MidiOk)
            text.clear();
        names.Add(String(text.c_str()));
    }
    // The numbered names let a name such as a duplicate's numbered form pick the device at that
    // position.
    return MidiPortNames::ChooseDevice(names, name, id, deviceName);
}

template <> RCPtrArray<LMidiCapturePort, 1, 0>& LMidiComm::OpenPorts<LMidiCapturePort>() { return m_capturePorts; }

template <> RCPtrArray<LMidiRenderPort, 1, 0>& LMidiComm::OpenPorts<LMidiRenderPort>() { return m_renderPorts; }

template <class Port> VQRESULT LMidiComm::FindOrOpenPort(const String& name, RCPtr<LRefCountedObject>& port)
{
    // Selects the capture or render driver calls and list for this instantiation.
    constexpr bool input = std::is_same_v<Port, LMidiCapturePort>;
    // Released before the lock is taken: the last release of a port closes its device.
    port = nullptr;
    // Declared before the lock, so that their releases, which may close a device, come after it.
    RCPtr<Port> found;
    RCPtr<Port> created;
    RCPtr<Port> result;
    {
        MutexLock lock(m_portLock);
        IMidiDriver& driver = GetMidiDriver();
        StringArray names;
        (void)(input ? GetCapturePortNames(names) : GetRenderPortNames(names));
        int32_t index = -1;
        // A result of 2 or more rejects the name before any device is chosen or touched.
        if (FindPortName(names, name, index) >= 2)
            return E_INVALIDARG;
        // Keyed by the device the name chooses, not by the text: "rkt" and "RKT4" may be one device, which
        // is opened once.
        uint32_t id = 0;
        String deviceName;
        const bool chosen = ChooseDevice(input, name, id, deviceName);
        if (chosen) {
            for (const RCPtr<Port>& open : OpenPorts<Port>()) {
                // Compared by the numbered device name ChooseDevice gives, so two texts choosing
                // one device find the same port.
                if (open->GetDeviceName() == deviceName) {
                    found = open;
                    break;
                }
            }
        }
        // A capture port's device is started once opened.
        const auto start = [&](Port& opened) {
            if constexpr (input)
                return driver.StartInput(opened.GetHandle()) == MidiOk;
            else
                return true;
        };
        if (found) {
            // A port whose device vanished is opened again.
            std::u16string current;
            uint32_t alive = MidiOk;
            // Reading the name by handle shows whether the device is still there; on failure the
            // found port is reopened, and Open closes it first.
            if constexpr (input)
                alive = driver.GetInputNameOfHandle(found->GetHandle(), current);
            else
                alive = driver.GetOutputNameOfHandle(found->GetHandle(), current);
            // A reopened capture port must also start again; if either step fails no port is
            // returned.
            if (alive == MidiOk || (found->Open() == MidiOk && start(*found)))
                result = found;
        } else if (chosen) {
            created = Port::Create(name, this);
            if (created && created->Open() == MidiOk) {
                // Listed before it starts, so callbacks during the start find it by its handle;
                // the list's reference is then counted as cyclic.
                OpenPorts<Port>().Add(created);
                created->AddCyclicReferences(1);
                if (start(*created)) {
                    result = created;
                } else {
                    // A start that fails undoes the open.
                    created->Close();
                    // RemoveCapturePort takes the port lock again, which the re-entrant lock
                    // allows.
                    if constexpr (input)
                        RemoveCapturePort(created.Get());
                    // The list's reference is gone, so it no longer counts as cyclic.
                    created->AddCyclicReferences(-1);
                }
            }
        }
    }
    // The out port is set only once the lock is released; the locals are released at return, also
    // outside it.
    port = result;
    return result ? S_OK : E_FAIL;
}

VQRESULT LMidiComm::OpenCapturePort(const String& name, RCPtr<LRefCountedObject>& port)
{
    return FindOrOpenPort<LMidiCapturePort>(name, port);
}

VQRESULT LMidiComm::OpenRenderPort(const String& name, RCPtr<LRefCountedObject>& port)
{
    return FindOrOpenPort<LMidiRenderPort>(name, port);
}

VQRESULT LMidiComm::Send(const RCPtr<LRefCountedObject>& port, const ConstRCPtr<LIBuffer>& message)
{
    // An empty buffer object becomes a null send, which the byte overload rejects with
    // E_INVALIDARG.
    if (!message)
        return Send(port, nullptr, 0);
    return Send(port, reinterpret_cast<const uint8_t*>(message->GetData()), message->GetSize());
}

VQRESULT LMidiComm::Send(const RCPtr<LRefCountedObject>& port, const IArray<signed char>& message)
{
    return Send(port, reinterpret_cast<const uint8_t*>(message.GetData()), message.GetCount());
}

VQRESULT LMidiComm::Send(const RCPtr<LRefCountedObject>& port, const uint8_t* bytes, uint32_t count)
{
    LMidiRenderPort* render = dynamic_cast<LMidiRenderPort*>(port.Get());
    // A count above 0x7FFFFFFF could not be returned as a positive VQRESULT.
    if (!render || !bytes || count == 0 || count > 0x7FFFFFFF)
        return E_INVALIDARG;
    // Sends on one port run one at a time; each waits up to SendTimeoutMs for the gate of a
    // previous long message and goes on even if that wait times out.
    MutexLock sendLock(render->GetSendLock());
    TrafficLight& gate = render->GetSendGate();
    (void)gate.Wait(SendTimeoutMs);
    IMidiDriver& driver = GetMidiDriver();
    const MidiOutputHandle handle = render->GetHandle();
    const uint8_t status = bytes[0];
    // Any status byte but F0 and F7 is sent as one word: status lowest, then up to two data bytes.
    // Example: 90 3C 64 gives 0x00643C90.
    if (status >= 0x80 && status != 0xF0 && status != 0xF7) {
        uint32_t word = status;
        if (count > 1)
            word |= uint32_t(bytes[1]) << 8;
        if (count > 2)
            word |= uint32_t(bytes[2]) << 16;
        if (driver.SendShort(handle, word) != MidiOk)
            return E_FAIL;
        // The length the status byte implies, not count.
        return GetShortMessageLength(status);
    }
    // F0, F7 and a first byte below 0x80 go out as a long buffer pointing at the caller's bytes.
    MidiBuffer header{};
    header.data = const_cast<uint8_t*>(bytes);
    header.length = count;
    header.recorded = count;
    if (driver.PrepareOutputBuffer(handle, &header) != MidiOk)
        return E_FAIL;
    // The gate is closed and the header marked in flight before the send, so the output-done
    // callback opens the gate only for this header.
    gate.Reset();
    render->SetInFlight(&header);
    bool sent = driver.SendLong(handle, &header) == MidiOk;
    if (sent)
        sent = gate.Wait(SendTimeoutMs) == WaitObject0;
    // The mark is cleared before unpreparing, so a late completion of this header no longer
    // matches; the gate is then opened for the next send.
    render->SetInFlight(nullptr);
    driver.UnprepareOutputBuffer(handle, &header);
    gate.Set();
    return sent ? VQRESULT(count) : E_FAIL;
}

VQRESULT LMidiComm::RemoveCapturePort(const LMidiCapturePort* port)
{
    MutexLock lock(m_portLock);
    for (uint32_t index = 0; index < m_capturePorts.GetCount(); ++index) {
        if (m_capturePorts.GetAt(index).Get() == port) {
            m_capturePorts.Remove(index, 1);
            return S_OK;
        }
    }
    return E_FAIL;
}

VQRESULT LMidiComm::RemoveRenderPort(const LMidiRenderPort* port)
{
    MutexLock lock(m_portLock);
    for (uint32_t index = 0; index < m_renderPorts.GetCount(); ++index) {
        if (m_renderPorts.GetAt(index).Get() == port) {
            m_renderPorts.Remove(index, 1);
            return S_OK;
        }
    }
    return E_FAIL;
}

void LMidiComm::InputCallback(MidiInputHandle device, uint32_t event, uintptr_t instance, uintptr_t param1,
                              uintptr_t param2)
{
    // The instance is the layer given when the device opened; zero is ignored.
    if (auto* comm = reinterpret_cast<LMidiComm*>(instance))
        comm->OnMidiInMessage(device, event, param1, param2);
}

void LMidiComm::OutputCallback(MidiOutputHandle device, uint32_t event, uintptr_t instance, uintptr_t param1,
                               uintptr_t param2)
{
    if (auto* comm = reinterpret_cast<LMidiComm*>(instance))
        comm->OnMidiOutMessage(device, event, param1, param2);
}

void LMidiComm::OnMidiInMessage(MidiInputHandle device, uint32_t event, uintptr_t param1, uintptr_t param2)
{
    // No counted reference to the port is taken here: its last release would close the device
    // from inside the driver's own callback.
    MutexLock lock(m_portLock);
    LMidiCapturePort* port = nullptr;
    // Searched from the newest port; the first with this handle takes the event.
    for (uint32_t index = m_capturePorts.GetCount(); index-- > 0;) {
        if (m_capturePorts.GetAt(index)->GetHandle() == device) {
            port = m_capturePorts.GetAt(index).Get();
            break;
        }
    }
    if (!port)
        return;
    switch (event) {
    case MidiInputData:
    case MidiInputMoreData:
        // Both data events are passed on with param1 as the packed message and param2 as its
        // timestamp.
        port->OnShortMessage(uint32_t(param1), uint32_t(param2));
        break;
    case MidiInputLongData:
        if (auto* header = reinterpret_cast<MidiBuffer*>(param1)) {
            // A close hands back part-filled buffers: what they hold is a message cut short.
            if (port->IsClosing()) {
                port->RequeueBuffer(header);
                break;
            }
            // The recorded count is capped at the header's length, so the port never reads past
            // the buffer.
            const uint32_t count = header->recorded < header->length ? header->recorded : header->length;
            // A buffer not filled to MidiInputBufferSize, or ending in F7, ends its message; a
            // full buffer without F7 continues in the next.
            const bool complete = count < MidiInputBufferSize || (count > 0 && header->data[count - 1] == 0xF7);
            port->OnLongData(header->data, count, complete);
            port->RequeueBuffer(header);
        }
        break;
    case MidiInputLongError:
        if (auto* header = reinterpret_cast<MidiBuffer*>(param1)) {
            if (!port->IsClosing())
                port->OnLongError();
            // A long error's buffer is requeued too; while closing, RequeueBuffer refuses it.
            port->RequeueBuffer(header);
        }
        break;
    default:
        break;
    }
}

void LMidiComm::OnMidiOutMessage(MidiOutputHandle device, uint32_t event, uintptr_t param1, uintptr_t)
{
    // Only completions of long output buffers concern the send gate.
    if (event != MidiOutputDone)
        return;
    MutexLock lock(m_portLock);
    for (uint32_t index = m_renderPorts.GetCount(); index-- > 0;) {
        LMidiRenderPort& port = *m_renderPorts.GetAt(index);
        if (port.GetHandle() == device) {
            // A late completion of a message given up on must not open the gate for the next one.
            if (port.GetInFlight() == reinterpret_cast<MidiBuffer*>(param1))
                port.GetSendGate().Set();
            return;
        }
    }
}

void LMidiComm::QueueCaptured(const RCPtr<LMidiCaptureNotificationData>& data)
{
    // The pool is gone only during destruction; nothing is queued then.
    if (m_pool)
        m_pool->QueueWork(RCPtr<LThreadWorker>(static_cast<LThreadWorker*>(this)), data, Thread::PriorityNormal);
}

VQRESULT LMidiComm::Run(const RCPtr<LRefCountedObject>& parameters)
{
    // Parameters that are not captured data arrive empty, and DispatchCaptured delivers them
    // unfiltered.
    return DispatchCaptured(RCPtrDynamicCast<LMidiCaptureNotificationData>(parameters));
}

} // namespace VQ
