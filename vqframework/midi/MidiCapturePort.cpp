/*
 * Runs one MIDI input device for the port layer. Open chooses the device by name, opens it with
 * the layer as the callback instance and hands it the fixed set of input buffers; Close stops,
 * resets and unprepares them before closing. The layer's input callback feeds returned buffers to
 * OnShortMessage, OnLongData or OnLongError, then to RequeueBuffer, which gives each buffer back
 * unless m_closing is set. Short messages become captured data at once. SysEx is collected in
 * m_pending across buffers, m_discarding marks a message skipped to its end, and finished messages
 * reach the layer's dispatch queue through Queue.
 */
#include "vqframework/midi/MidiCapturePort.h"

#include "vqframework/midi/MidiComm.h"

namespace VQ {

using namespace Platform;

LMidiCapturePort::InputBuffer::InputBuffer() : header(), data()
{
    header.data = data;
    header.length = MidiInputBufferSize;
    // The buffer's own address, which RequeueBuffer compares with a returned header's user field
    // to recognise it as one of this port's buffers.
    header.user = reinterpret_cast<uintptr_t>(this);
}

LMidiCapturePort::InputBuffer::~InputBuffer()
{
    // A buffer still prepared when it goes is unprepared with the handle it was prepared with.
    if (preparedWith)
        GetMidiDriver().UnprepareInputBuffer(preparedWith, &header);
}

LMidiCapturePort::LMidiCapturePort(const StringT<char16_t, char>& name, LMidiComm* owner)
    : m_name(name), m_owner(owner)
{
}

LMidiCapturePort::~LMidiCapturePort()
{
    Close();
    // Close drops m_pending only when a device is open; this drops it in every case.
    m_pending = nullptr;
}

RCPtr<LMidiCapturePort> LMidiCapturePort::Create(const StringT<char16_t, char>& name, LMidiComm* owner)
{
    if (name.IsEmpty() || !owner)
        return nullptr;
    return RCPtr<LMidiCapturePort>(new LMidiCapturePort(name, owner));
}

uint32_t LMidiCapturePort::Open()
{
    // Reopening closes the current device first, which also drops a message being collected.
    if (GetHandle())
        Close();
    uint32_t id = 0;
    if (!LMidiComm::ChooseDevice(true, m_name, id, m_deviceName))
        return MidiErrorNoDriver;
    IMidiDriver& driver = GetMidiDriver();
    MidiInputHandle handle = nullptr;
    uint32_t result =
        driver.OpenInput(&handle, id, &LMidiComm::InputCallback, reinterpret_cast<uintptr_t>(m_owner.Get()));
    if (result == MidiOk && handle) {
        // Handle and flag are set before QueueBuffers, which needs the handle, and before buffers
        // come back, so RequeueBuffer accepts them.
        m_handle.store(handle);
        m_closing.store(false);
        result = QueueBuffers();
    }
    // A failure after the device opened, such as a buffer the driver refused, undoes the open in
    // the order Close uses.
    if (result != MidiOk && handle) {
        m_closing.store(true);
        driver.StopInput(handle);
        driver.ResetInput(handle);
        UnprepareBuffers();
        driver.CloseInput(handle);
        m_handle.store(nullptr);
    }
    return result;
}

void LMidiCapturePort::Close()
{
    const MidiInputHandle handle = GetHandle();
    if (!handle)
        return;
    IMidiDriver& driver = GetMidiDriver();
    // Buffers handed back by the reset must stay out of the device.
    m_closing.store(true);
    driver.StopInput(handle);
    driver.ResetInput(handle);
    UnprepareBuffers();
    // A driver still holding a buffer refuses; it must have them all back before they go.
    if (driver.CloseInput(handle) != MidiOk) {
        driver.ResetInput(handle);
        UnprepareBuffers();
        driver.CloseInput(handle);
    }
    m_handle.store(nullptr);
    // A message being collected cannot be completed by the next device, so it goes with the close.
    m_pending = nullptr;
    m_discarding = false;
}

uint32_t LMidiCapturePort::QueueBuffers()
{
    const MidiInputHandle handle = GetHandle();
    if (!handle)
        return MidiErrorFailed;
    IMidiDriver& driver = GetMidiDriver();
    for (InputBuffer& buffer : m_buffers) {
        // Set before preparing, so that a failure here or in a later buffer lets UnprepareBuffers
        // cover this buffer too.
        buffer.preparedWith = handle;
        // A buffer keeps its done flag and byte count from its last trip; both are cleared before
        // it goes to the driver.
        buffer.header.flags &= ~MidiBufferDone;
        buffer.header.recorded = 0;
        uint32_t result = driver.PrepareInputBuffer(handle, &buffer.header);
        if (result == MidiOk)
            result = driver.AddInputBuffer(handle, &buffer.header);
        if (result != MidiOk) {
            UnprepareBuffers();
            return result;
        }
    }
    return MidiOk;
}

void LMidiCapturePort::UnprepareBuffers()
{
    IMidiDriver& driver = GetMidiDriver();
    for (InputBuffer& buffer : m_buffers) {
        if (buffer.preparedWith) {
            driver.UnprepareInputBuffer(buffer.preparedWith, &buffer.header);
            buffer.preparedWith = nullptr;
        }
    }
}

VQRESULT LMidiCapturePort::ReleaseCyclicReferences()
{
    if (m_owner) {
        // Under the lock the list stands still: a request that found the port meanwhile holds a
        // reference of its own, and then the port stays.
        MutexLock lock(m_owner->GetPortLock());
        // Besides the cyclic references only the caller's one may remain; any other count means
        // another user holds the port, and the list keeps it.
        if (GetRefCount() != GetCyclicCount() + 1)
            return E_FAIL;
        if (m_owner->RemoveCapturePort(this) == S_OK)
            AddCyclicReferences(-1);
    }
    return LRefCountedObject::ReleaseCyclicReferences();
}

void LMidiCapturePort::Queue(const RCPtr<LMidiCaptureNotificationData>& data)
{
    m_owner->QueueCaptured(data);
}

void LMidiCapturePort::OnShortMessage(uint32_t message, uint32_t timeStamp)
{
    const uint8_t status = uint8_t(message & 0xFF);
    const uint32_t length = MidiShortMessageLength(status);
    // Example: 0x00407F90 splits into 0x90, 0x7F, 0x40; MidiShortMessageLength decides how many of
    // the three are kept.
    const uint8_t bytes[3] = {status, uint8_t(message >> 8), uint8_t(message >> 16)};
    RCPtr<LMidiCaptureNotificationData> data = LMidiCaptureNotificationData::Create(m_name, LMidiComm::PortIdOf(this));
    data->SetTimeStamp(timeStamp);
    // Data that cannot take the bytes is not queued.
    if (data->AppendBytes(bytes, length) == S_OK)
        Queue(data);
}

void LMidiCapturePort::OnLongData(const uint8_t* data, uint32_t count, bool complete)
{
    if (count == 0 || !data)
        return;
    if (data[0] == 0xF0) {
        // Drivers start each message in a buffer of its own: one pending or being skipped was cut short.
        m_pending = nullptr;
        m_discarding = false;
    } else if (!m_pending) {
        // The rest of a message whose start was lost or dropped.
        m_discarding = true;
    }
    if (m_discarding) {
        // The buffer that completes the message ends the skip.
        m_discarding = !complete;
        return;
    }
    const uint32_t limit = m_owner->GetMaxPendingSysExBytes();
    if (!complete) {
        if (!m_pending)
            m_pending = LMidiCaptureNotificationData::Create(m_name, LMidiComm::PortIdOf(this));
        // The sum is taken in 64 bits so a large count cannot wrap past the check. Example: limit
        // 1048576, 1048000 pending, 1024 more gives 1049024, so the message is dropped and its
        // rest skipped.
        if (m_pending->GetCount() + uint64_t(count) > limit || m_pending->AppendBytes(data, count) != S_OK) {
            m_pending = nullptr;
            m_discarding = true;
        }
        return;
    }
    // The pending part is taken out first, so whatever follows, the next message starts empty.
    RCPtr<LMidiCaptureNotificationData> message = std::move(m_pending);
    m_pending = nullptr;
    // A message that a status byte cut short completes without its F7: it is not passed on.
    if (data[count - 1] != 0xF7)
        return;
    // A message that fits in one buffer had nothing pending.
    if (!message)
        message = LMidiCaptureNotificationData::Create(m_name, LMidiComm::PortIdOf(this));
    // The limit holds for the whole message, its last buffer included.
    if (message->GetCount() + uint64_t(count) <= limit && message->AppendBytes(data, count) == S_OK)
        Queue(message);
}

void LMidiCapturePort::OnLongError()
{
    m_pending = nullptr;
    m_discarding = false;
}

uint32_t LMidiCapturePort::RequeueBuffer(MidiBuffer* header)
{
    const MidiInputHandle handle = GetHandle();
    // Buffers coming back during Close stay out of the device, so the reset and close get them all
    // back.
    if (m_closing.load() || !handle)
        return ResultClosing;
    InputBuffer* buffer = nullptr;
    for (InputBuffer& candidate : m_buffers) {
        // The header's address and its user field must both name the same buffer; a null header
        // matches none.
        if (header && reinterpret_cast<uintptr_t>(&candidate) == header->user && &candidate.header == header)
            buffer = &candidate;
    }
    if (!buffer || !buffer->preparedWith)
        return MidiErrorFailed;
    IMidiDriver& driver = GetMidiDriver();
    buffer->header.flags &= ~MidiBufferDone;
    buffer->header.recorded = 0;
    uint32_t result = driver.PrepareInputBuffer(handle, &buffer->header);
    if (result == MidiOk)
        result = driver.AddInputBuffer(handle, &buffer->header);
    return result;
}

} // namespace VQ
