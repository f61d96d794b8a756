/*
 * Carries programs between the controller and the engine as SysEx through an LMidiComm port layer.
 * Almost every call first runs OpenDevicePorts, which swaps in a fresh layer, unregisters the old
 * one and registers OnMidiDataCaptured on the new one; the caller then reopens the ports it needs
 * on that layer. A get registers for captures, marks itself awaiting under m_replyLock, sends the
 * request and waits on m_programReply. The handler runs on the layer's pool thread: it parses the
 * reply, writes it into the engine and signals the event. A send reads the engine's values and
 * frames them with SendSysEx.
 */
#include "editor/midi/MidiManager.h"

#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"
#include "editor/midi/ProgramMessages.h"
#include "vqframework/midi/MidiNotificationNames.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/storage/Array.h"
#include "vqframework/storage/ParamValue.h"

#include <algorithm>
#include <chrono>

namespace VQ {

namespace {

// Status bytes as signed char, because messages are arrays of signed char and are compared element
// by element.
constexpr signed char SysExStart = static_cast<signed char>(0xF0);
constexpr signed char SysExEnd = static_cast<signed char>(0xF7);

// Appends each literal in order; values above 0x7F wrap to negative signed chars, so 0xF0 becomes
// -16 and matches SysExStart.
Array<signed char> MakeBytes(std::initializer_list<uint8_t> bytes)
{
    Array<signed char> array;
    for (const uint8_t byte : bytes)
        array.InsertAt(array.GetCount(), static_cast<signed char>(byte));
    return array;
}

} // namespace

// The layer is made only when the handler table exists; otherwise m_comm stays empty, and
// OpenDevicePorts returns false before it is ever used.
RCPtr<LMidiManager> LMidiManager::Create()
{
    RCPtr<LMidiManager> manager(new LMidiManager());
    if (manager->m_handlers)
        manager->m_comm = LMidiComm::Create();
    return manager;
}

// A missing services object and an application holding some other type both give an empty pointer.
RCPtr<LMidiManager> LMidiManager::GetInstance()
{
    IApplicationServices* services = GetApplicationServices();
    return services ? RCPtrDynamicCast<LMidiManager>(services->GetMidiManager()) : RCPtr<LMidiManager>();
}

LMidiManager::LMidiManager() : m_handlers(LNotificationHandler<LMidiManager>::Create(this)) {}

LMidiManager::~LMidiManager() = default;

int32_t LMidiManager::SendPresetToDevice(uint8_t program)
{
    // A number above 0x7F would be a status byte inside the SysEx.
    if (program > 0x7F)
        return -1;
    const String model(ModelName);
    if (!OpenDevicePorts(model, model))
        return -1;
    // Copied after OpenDevicePorts, so the layer used is the one just made and stays alive even if
    // another call swaps m_comm meanwhile.
    const RCPtr<LMidiComm> comm = m_comm;
    RCPtr<LRefCountedObject> output;
    (void)comm->OpenRenderPort(model, output);
    const RCPtr<LRootModuleEngine> engine = LRootModuleEngine::GetInstance();
    if (!output || !engine)
        return -1;

    Array<ParamValue> current;
    (void)engine->GetParamValues(ParamRange{engine->GetFirstParamID(), static_cast<int32_t>(ProgramValueCount)}, current, -1);
    Array<Variant> values;
    // Only the values go into the program; position i is id first + i, and the descriptors are
    // dropped.
    values.SetCount(current.GetCount());
    for (uint32_t i = 0; i < current.GetCount(); ++i)
        values.GetAt(i) = current.GetAt(i).value;
    Array<signed char> body;
    if (!BuildSendProgramBody(program, values, body))
        return -1;

    // Any negative send result becomes -1; otherwise the byte count passes through.
    const VQRESULT sent = SendSysEx(body, output);
    return sent < 0 ? -1 : sent;
}

int32_t LMidiManager::GetPresetFromMidiDevice(uint8_t program)
{
    // A number above 0x7F would be a status byte inside the SysEx.
    if (program > 0x7F)
        return -1;
    const String model(ModelName);
    if (!OpenDevicePorts(model, model))
        return -1;
    Array<signed char> request;
    BuildGetProgramRequest(program, request);

    // A missing input port shows as a time-out, a missing output port as a send failure.
    const RCPtr<LMidiComm> comm = m_comm;
    RCPtr<LRefCountedObject> output;
    RCPtr<LRefCountedObject> input;
    (void)comm->OpenRenderPort(model, output);
    (void)comm->OpenCapturePort(model, input);

    // Registered before the request goes out, so that a fast reply already finds the handler.
    VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LMidiManager::OnMidiDataCaptured, comm, MidiDataCapturedName, 0));
    {
        // The reset and the flag change in one locked step, so the handler never sees an awaiting
        // get with an event still set from before.
        MutexLock lock(m_replyLock);
        m_programReply.Reset();
        m_awaitingProgram = true;
    }
    const bool sent = SendSysEx(request, output) >= 0;
    // The handler may already have signalled during the send, in which case there is no wait.
    if (sent && !m_programReply.IsSignaled())
        WaitForProgramReply();
    int32_t result = -1;
    {
        // Clearing the flag under the lock closes the window. A reply that takes the lock after
        // this is dropped; one that took it first has already written the engine and signalled.
        // The result is 0 when signalled, -3 on time-out, and -1 when the send failed.
        MutexLock lock(m_replyLock);
        m_awaitingProgram = false;
        if (sent)
            result = m_programReply.IsSignaled() ? 0 : -3;
    }

    VQRESULT unregistered = S_OK;
    // Runs on every path after registration, so the handler is not left on the layer when the get
    // fails.
    const bool removed = UnregisterCaptures(comm, unregistered);
    VQ_CHECK_RESULT(!removed ? E_FAIL : unregistered);
    return result;
}

void LMidiManager::WaitForProgramReply()
{
    // Both wait stages share one start point, so together they take at most the time-out: with
    // 1000 ms and a windows wait that ends after 300 ms, the blocking wait gets 700. The left()
    // helper clamps at zero once the time has passed.
    const auto timeout = std::chrono::milliseconds(GetReplyTimeout());
    const auto start = std::chrono::steady_clock::now();
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(0), timeout - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                     std::chrono::steady_clock::now() - start));
    };
    // The window stays painted and shows hover on the way, but takes no clicks until the outcome;
    // the reply wakes the wait.
    IApplicationServices* services = GetApplicationServices();
    if (services && services->WaitWithWindowsPainting([this] { return m_programReply.IsSignaled(); },
                                                      static_cast<uint32_t>(left().count())))
        return;
    // Where the windows cannot wait along, or a quit cut their wait short, the rest of it blocks.
    if (!m_programReply.IsSignaled())
        (void)m_programReply.Wait(static_cast<uint32_t>(left().count()));
}

VQRESULT LMidiManager::TestOutputPort(const String&)
{
    // The text is not used; the result is that of opening the render port on the layer just made,
    // and the port is dropped on return.
    const String model(ModelName);
    if (!OpenDevicePorts(model, model))
        return -1;
    RCPtr<LRefCountedObject> output;
    return m_comm->OpenRenderPort(model, output);
}

VQRESULT LMidiManager::RequestNonPresetParameterFromDevice(int32_t, const String&)
{
    const String model(ModelName);
    if (!OpenDevicePorts(model, model))
        return E_FAIL;
    const RCPtr<LMidiComm> comm = m_comm;
    RCPtr<LRefCountedObject> output;
    RCPtr<LRefCountedObject> input;
    (void)comm->OpenRenderPort(model, output);
    // Only this result is returned; the render port's result is ignored.
    const VQRESULT opened = comm->OpenCapturePort(model, input);

    VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LMidiManager::OnMidiDataCaptured, comm, MidiDataCapturedName, 0));
    m_parameterReply.Reset();
    VQRESULT unregistered = S_OK;
    const bool removed = UnregisterCaptures(comm, unregistered);
    VQ_CHECK_RESULT(!removed ? E_FAIL : unregistered);
    return opened;
}

VQRESULT LMidiManager::SendMessage(const IArray<signed char>& bytes)
{
    const String model(ModelName);
    if (!OpenDevicePorts(model, model))
        return -1;
    RCPtr<LRefCountedObject> output;
    const VQRESULT opened = m_comm->OpenRenderPort(model, output);
    // When the open succeeds but gives no port, its non-negative result is returned and nothing is
    // sent.
    if (opened < 0 || !output)
        return opened;
    return m_comm->Send(output, bytes);
}

bool LMidiManager::IsDevicePresent()
{
    const String model(ModelName);
    // Opening both ports on a fresh layer is the whole presence test.
    return OpenDevicePorts(model, model);
}

bool LMidiManager::IsDeviceFirmwareVersionUseable()
{
    const String model(ModelName);
    if (!OpenDevicePorts(model, model))
        return false;
    const RCPtr<LMidiComm> comm = m_comm;
    RCPtr<LRefCountedObject> input;
    // Without a capture port no reply could be seen, so the check fails before anything is
    // registered.
    if (comm->OpenCapturePort(model, input) < 0 || !input)
        return false;
    RCPtr<LRefCountedObject> output;
    (void)comm->OpenRenderPort(model, output);

    VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LMidiManager::OnMidiDataCaptured, comm, MidiDataCapturedName, 0));
    m_identityReply.Reset();
    // A plain blocking wait with no window painting, taken only when the request went out and the
    // event is not yet set.
    if (SendIdentityRequest(output) >= 0 && !m_identityReply.IsSignaled())
        (void)m_identityReply.Wait(GetReplyTimeout());
    const bool answered = m_identityReply.IsSignaled();
    VQRESULT unregistered = S_OK;
    const bool removed = UnregisterCaptures(comm, unregistered);
    VQ_CHECK_RESULT(!removed ? E_FAIL : unregistered);
    return answered;
}

VQRESULT LMidiManager::SendIdentityRequest(const RCPtr<LRefCountedObject>& port)
{
    if (!port)
        return E_FAIL;
    return SendSysEx(MakeBytes({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}), port);
}

bool LMidiManager::OpenDevicePorts(const String& inputName, const String& outputName)
{
    if (!m_handlers)
        return false;
    RCPtr<LMidiComm> comm = LMidiComm::Create();
    if (!comm)
        return false;
    RCPtr<LMidiComm> previous;
    {
        // Swapped under the lock, so the handler's sender comparison sees either the old layer or
        // the new one, never a half-made change.
        MutexLock lock(m_replyLock);
        previous = m_comm;
        m_comm = comm;
    }
    // The old layer goes outside the lock: its pool thread may be waiting for it in the reply handler.
    if (previous) {
        VQRESULT unregistered = S_OK;
        (void)UnregisterCaptures(previous, unregistered);
        previous = nullptr;
    }

    (void)m_handlers->RegisterHandler(&LMidiManager::OnMidiDataCaptured, comm, MidiDataCapturedName, 0);
    RCPtr<LRefCountedObject> input;
    RCPtr<LRefCountedObject> output;
    (void)comm->OpenCapturePort(inputName, input);
    (void)comm->OpenRenderPort(outputName, output);
    // Both ports are local and released on return; only whether both could be opened is reported.
    return input && output;
}

VQRESULT LMidiManager::SendSysEx(const IArray<signed char>& message, const RCPtr<LRefCountedObject>& port)
{
    const RCPtr<LMidiComm> comm = m_comm;
    if (!port || !comm)
        return -1;
    const uint32_t count = message.GetCount();
    Array<signed char> framed;
    // A lone status byte is refused, since framing it would double that byte.
    if (count == 1 && (message.GetAt(0u) == SysExStart || message.GetAt(0u) == SysExEnd))
        return E_FAIL;
    // F0 is added unless the message already begins with it; an empty message gets one too and
    // ends up as F0 F7.
    if (count == 0 || message.GetAt(0u) != SysExStart)
        framed.InsertAt(0, SysExStart);
    for (uint32_t i = 0; i < count; ++i)
        framed.InsertAt(framed.GetCount(), message.GetAt(i));
    // F7 is added unless the message already ends with it: 43 10 becomes F0 43 10 F7, F0 43
    // becomes F0 43 F7, and F0 43 F7 goes out unchanged.
    if (count == 1 || count == 0 || message.GetAt(count - 1) != SysExEnd)
        framed.InsertAt(framed.GetCount(), SysExEnd);
    return comm->Send(port, framed);
}

void LMidiManager::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Hands the notification to the handler registered for its distributor and id, here
    // OnMidiDataCaptured.
    if (m_handlers)
        m_handlers->Dispatch(sender, notification);
}

VQRESULT LMidiManager::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    // The table entry goes first, then the client's own registration.
    if (m_handlers && distributor && id)
        m_handlers->RemoveHandler(distributor, id);
    return LNotificationClient::Unregister(distributor, id);
}

bool LMidiManager::UnregisterCaptures(const RCPtr<LMidiComm>& comm, VQRESULT& unregistered)
{
    // The client's own removal: the override would erase the table entry first.
    unregistered = LNotificationClient::Unregister(comm, LNotification::InternID(MidiDataCapturedName));
    // The return value tells whether an entry was there; the client's own result goes out through
    // unregistered.
    return m_handlers->RemoveHandler(comm, MidiDataCapturedName);
}

VQRESULT LMidiManager::OnMidiDataCaptured(const RCPtr<LNotificationDistributor>& sender,
                                          const RCPtr<LNotification>& notification)
{
    const RCPtr<LMidiCaptureNotificationData> data =
        RCPtrDynamicCast<LMidiCaptureNotificationData>(notification->GetPayload());
    // Captures without a byte payload, or bytes that do not parse as a program reply, are ignored
    // before any lock is taken.
    if (!data)
        return S_OK;
    Array<Variant> values;
    const LMidiCaptureNotificationData::Bytes& bytes = data->GetBytes();
    if (!ParseProgramReply(bytes.GetData(), bytes.GetCount(), values))
        return S_OK;

    MutexLock lock(m_replyLock);
    // Replies to an earlier layer, after a get gave up, or after the first reply are not this get's.
    if (!m_comm || sender.Get() != static_cast<LNotificationDistributor*>(m_comm.Get()) || !m_awaitingProgram ||
        m_programReply.IsSignaled())
        return S_OK;
    const RCPtr<LRootModuleEngine> engine = LRootModuleEngine::GetInstance();
    if (!engine)
        return S_OK;
    Array<ParamValue> current;
    (void)engine->GetParamValues(ParamRange{engine->GetFirstParamID(), static_cast<int32_t>(ProgramValueCount)}, current, -1);
    // The engine's own descriptors are reused for the writes; if the engine holds fewer values
    // than a program, nothing is written and the get times out.
    if (current.GetCount() != ProgramValueCount)
        return S_OK;
    // Each value goes to the descriptor at the same index; results are ignored, so a value the
    // engine rejects keeps its old value while the rest are written.
    for (uint32_t i = 0; i < ProgramValueCount; ++i)
        (void)engine->SetParamValue(current.GetAt(i), values.GetAt(i));
    m_awaitingProgram = false;
    // Signalled while the lock is still held, then the windows' wait is woken so that
    // WaitForProgramReply returns before its time-out.
    m_programReply.Set();
    if (IApplicationServices* services = GetApplicationServices())
        services->WakeWindowsWait();
    return 1;
}

} // namespace VQ
