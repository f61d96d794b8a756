#include "platform/midi/virtual/MidiInputStream.h"

namespace VQ::Platform::VirtualMidi {

namespace {

// Data bytes that follow a status byte in received input.
uint32_t DataBytesOf(uint8_t status)
{
    return MidiShortMessageLength(status) - 1;
}

} // namespace

void InputStream::Push(const uint8_t* bytes, size_t count, uint32_t time, size_t limit)
{
    for (size_t i = 0; i < count && m_incoming.size() < limit; ++i)
        m_incoming.push_back({bytes[i], time});
}

void InputStream::Clear()
{
    m_incoming.clear();
    m_status = 0;
    m_dataCount = 0;
    m_inSysEx = false;
}

bool InputStream::Next(std::deque<MidiBuffer*>& queued, Output& output)
{
    const auto handBack = [&] {
        MidiBuffer* buffer = queued.front();
        queued.pop_front();
        buffer->flags = (buffer->flags | MidiBufferDone) & ~MidiBufferQueued;
        output.event = MidiInputLongData;
        output.param1 = reinterpret_cast<uintptr_t>(buffer);
        output.param2 = 0;
    };
    const auto shortMessage = [&](uint32_t message, uint32_t time) {
        output.event = MidiInputData;
        output.param1 = message;
        output.param2 = time;
    };
    // Stores a SysEx byte; true when that completed the buffer.
    const auto store = [&](uint8_t value) {
        MidiBuffer* buffer = queued.front();
        buffer->data[buffer->recorded++] = value;
        m_incoming.pop_front();
        if (value == 0xF7 || buffer->recorded >= buffer->length) {
            handBack();
            return true;
        }
        return false;
    };

    while (!m_incoming.empty()) {
        const Byte byte = m_incoming.front();
        if (byte.value >= 0xF8) {
            m_incoming.pop_front();
            shortMessage(byte.value, byte.time);
            return true;
        }
        if (m_inSysEx) {
            if (byte.value < 0x80 || byte.value == 0xF7) {
                if (queued.empty())
                    return false;
                if (byte.value == 0xF7)
                    m_inSysEx = false;
                if (store(byte.value))
                    return true;
                continue;
            }
            // Any other status byte ends the message unfinished; what it left in a buffer goes back
            // before the byte is read again as the start of the next message.
            m_inSysEx = false;
            if (!queued.empty() && queued.front()->recorded > 0) {
                handBack();
                return true;
            }
            continue;
        }
        if (byte.value == 0xF0) {
            if (queued.empty())
                return false;
            // A buffer left part-filled by input that stopped mid-message goes back on its own.
            if (queued.front()->recorded > 0) {
                handBack();
                return true;
            }
            m_status = 0;
            m_dataCount = 0;
            m_inSysEx = true;
            if (store(byte.value))
                return true;
            continue;
        }
        m_incoming.pop_front();
        if (byte.value >= 0x80) {
            m_dataCount = 0;
            m_status = DataBytesOf(byte.value) > 0 ? byte.value : 0;
            if (byte.value == 0xF6) {
                shortMessage(byte.value, byte.time);
                return true;
            }
            continue;
        }
        if (m_status == 0)
            continue;
        m_data[m_dataCount++] = byte.value;
        if (m_dataCount < DataBytesOf(m_status))
            continue;
        uint32_t message = m_status;
        for (uint32_t i = 0; i < m_dataCount; ++i)
            message |= uint32_t(m_data[i]) << (8 * (i + 1));
        m_dataCount = 0;
        // Running status holds for channel messages only.
        if (m_status >= 0xF0)
            m_status = 0;
        shortMessage(message, byte.time);
        return true;
    }
    return false;
}

} // namespace VQ::Platform::VirtualMidi
