/*
 * Converts between ALSA sequencer events and packed short MIDI messages in both directions, and
 * writes SysEx bytes into queued input buffers. A packed message keeps the status in bits 0–7, the
 * first data byte in bits 8–14 and the second in bits 16–22. FillSysExInput runs FillSysExBuffers
 * over one event's bytes, then decides for each completed buffer whether it goes back as an error.
 * The cut flag carries a loss of bytes from one call to the next.
 */
#include "platform/midi/alsa/AlsaMidiEvents.h"

namespace VQ::Platform {

namespace {

// The sequencer gives pitch bend as a signed value around zero, and the wire gives it as an
// unsigned 14-bit value. For example, sequencer -8192 maps to 0, 0 maps to 8192 (data bytes 0x00,
// 0x40), and 8191 maps to 16383.
constexpr int PitchBendCentre = 8192;

// Each data byte is masked to 7 bits, so a caller can pass a whole 14-bit value as data1 and value
// >> 7 as data2 to split it. For example, Pack(0xE0, 8192, 64) gives 0x004000E0.
uint32_t Pack(unsigned status, unsigned data1 = 0, unsigned data2 = 0)
{
    return (status & 0xFF) | (data1 & 0x7F) << 8 | (data2 & 0x7F) << 16;
}

// The queue must not be empty. The front buffer leaves the queue, is flagged done and not queued,
// and is appended to completed, so completed keeps queue order.
void Complete(std::deque<MidiBuffer*>& queue, std::vector<MidiBuffer*>& completed)
{
    MidiBuffer* buffer = queue.front();
    queue.pop_front();
    buffer->flags = (buffer->flags & ~MidiBufferQueued) | MidiBufferDone;
    completed.push_back(buffer);
}

} // namespace

std::optional<uint32_t> AlsaEventToShortMessage(const snd_seq_event_t& event)
{
    const auto& note = event.data.note;
    const auto& control = event.data.control;
    // Note-type events carry their channel in the note member and all other events in the control
    // member. The system cases below never use the channel.
    const unsigned channel = (event.type == SND_SEQ_EVENT_NOTEON || event.type == SND_SEQ_EVENT_NOTEOFF ||
                              event.type == SND_SEQ_EVENT_KEYPRESS)
                                 ? note.channel & 0x0F
                                 : control.channel & 0x0F;
    switch (event.type) {
    case SND_SEQ_EVENT_NOTEOFF: return Pack(0x80 | channel, note.note, note.velocity);
    case SND_SEQ_EVENT_NOTEON: return Pack(0x90 | channel, note.note, note.velocity);
    case SND_SEQ_EVENT_KEYPRESS: return Pack(0xA0 | channel, note.note, note.velocity);
    case SND_SEQ_EVENT_CONTROLLER:
        return Pack(0xB0 | channel, control.param, static_cast<unsigned>(control.value));
    case SND_SEQ_EVENT_PGMCHANGE: return Pack(0xC0 | channel, static_cast<unsigned>(control.value));
    case SND_SEQ_EVENT_CHANPRESS: return Pack(0xD0 | channel, static_cast<unsigned>(control.value));
    case SND_SEQ_EVENT_PITCHBEND: {
        // For example, control.value -1 gives 8191, which packs to data1 0x7F and data2 0x3F. A
        // value outside -8192..8191 is wrapped by Pack's 7-bit masks.
        const unsigned value = static_cast<unsigned>(control.value + PitchBendCentre);
        return Pack(0xE0 | channel, value, value >> 7);
    }
    case SND_SEQ_EVENT_QFRAME: return Pack(0xF1, static_cast<unsigned>(control.value));
    case SND_SEQ_EVENT_SONGPOS: {
        const unsigned value = static_cast<unsigned>(control.value);
        return Pack(0xF2, value, value >> 7);
    }
    case SND_SEQ_EVENT_SONGSEL: return Pack(0xF3, static_cast<unsigned>(control.value));
    case SND_SEQ_EVENT_TUNE_REQUEST: return Pack(0xF6);
    case SND_SEQ_EVENT_CLOCK: return Pack(0xF8);
    case SND_SEQ_EVENT_START: return Pack(0xFA);
    case SND_SEQ_EVENT_CONTINUE: return Pack(0xFB);
    case SND_SEQ_EVENT_STOP: return Pack(0xFC);
    case SND_SEQ_EVENT_SENSING: return Pack(0xFE);
    case SND_SEQ_EVENT_RESET: return Pack(0xFF);
    default: return std::nullopt;
    }
}

bool ShortMessageToAlsaEvent(uint32_t message, snd_seq_event_t& event)
{
    const unsigned status = message & 0xFF;
    const unsigned data1 = (message >> 8) & 0x7F;
    const unsigned data2 = (message >> 16) & 0x7F;
    const unsigned char channel = status & 0x0F;
    // The event is cleared first so that fields no setter touches are zero. The fixed flag marks
    // the event as carrying no variable-length data.
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_fixed(&event);
    const auto setNote = [&](snd_seq_event_type_t type) {
        event.type = type;
        event.data.note.channel = channel;
        event.data.note.note = static_cast<unsigned char>(data1);
        event.data.note.velocity = static_cast<unsigned char>(data2);
        return true;
    };
    const auto setControl = [&](snd_seq_event_type_t type, unsigned param, int value) {
        event.type = type;
        event.data.control.channel = channel;
        event.data.control.param = param;
        event.data.control.value = value;
        return true;
    };
    const auto setSystem = [&](snd_seq_event_type_t type, int value) {
        event.type = type;
        event.data.control.value = value;
        return true;
    };
    // Channel messages are matched on their upper nibble. Statuses 0xF0–0xFF fall through to the
    // full-byte switch below. A lowest byte under 0x80 lands in neither switch and returns false.
    switch (status & 0xF0) {
    case 0x80: return setNote(SND_SEQ_EVENT_NOTEOFF);
    case 0x90: return setNote(SND_SEQ_EVENT_NOTEON);
    case 0xA0: return setNote(SND_SEQ_EVENT_KEYPRESS);
    case 0xB0: return setControl(SND_SEQ_EVENT_CONTROLLER, data1, static_cast<int>(data2));
    case 0xC0: return setControl(SND_SEQ_EVENT_PGMCHANGE, 0, static_cast<int>(data1));
    case 0xD0: return setControl(SND_SEQ_EVENT_CHANPRESS, 0, static_cast<int>(data1));
    case 0xE0:
        // This is the inverse of the mapping in AlsaEventToShortMessage. For example, data 0x00
        // and 0x40 give 8192 - 8192 = 0.
        return setControl(SND_SEQ_EVENT_PITCHBEND, 0, static_cast<int>(data1 | data2 << 7) - PitchBendCentre);
    default: break;
    }
    switch (status) {
    case 0xF1: return setSystem(SND_SEQ_EVENT_QFRAME, static_cast<int>(data1));
    case 0xF2: return setSystem(SND_SEQ_EVENT_SONGPOS, static_cast<int>(data1 | data2 << 7));
    case 0xF3: return setSystem(SND_SEQ_EVENT_SONGSEL, static_cast<int>(data1));
    case 0xF6: return setSystem(SND_SEQ_EVENT_TUNE_REQUEST, 0);
    case 0xF8: return setSystem(SND_SEQ_EVENT_CLOCK, 0);
    case 0xFA: return setSystem(SND_SEQ_EVENT_START, 0);
    case 0xFB: return setSystem(SND_SEQ_EVENT_CONTINUE, 0);
    case 0xFC: return setSystem(SND_SEQ_EVENT_STOP, 0);
    case 0xFE: return setSystem(SND_SEQ_EVENT_SENSING, 0);
    case 0xFF: return setSystem(SND_SEQ_EVENT_RESET, 0);
    default: return false;
    }
}

size_t FillSysExBuffers(std::deque<MidiBuffer*>& queue, const uint8_t* bytes, size_t count,
                        std::vector<MidiBuffer*>& completed)
{
    size_t dropped = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        // A new message never continues in the buffer of one that was cut off.
        if (byte == 0xF0 && !queue.empty() && queue.front()->recorded > 0)
            Complete(queue, completed);
        // Once the queue is empty it stays empty for the rest of this call, so every remaining
        // byte is counted as dropped.
        if (queue.empty()) {
            ++dropped;
            continue;
        }
        MidiBuffer* buffer = queue.front();
        // recorded is below length here, because a buffer that reached its length was completed on
        // the previous byte.
        buffer->data[buffer->recorded++] = byte;
        // For example, with buffers of length 4, the bytes F0 01 02 03 04 F7 fill the first buffer
        // with F0 01 02 03 and complete it. The next buffer then takes 04 F7 and completes at F7.
        if (byte == 0xF7 || buffer->recorded >= buffer->length)
            Complete(queue, completed);
    }
    return dropped;
}

void FillSysExInput(std::deque<MidiBuffer*>& queue, bool& cut, const uint8_t* bytes, size_t count,
                    std::vector<AlsaSysExReturn>& returned)
{
    std::vector<MidiBuffer*> completed;
    const size_t dropped = FillSysExBuffers(queue, bytes, count, completed);
    for (MidiBuffer* buffer : completed) {
        bool error = false;
        // Only the first buffer completed after a loss is judged. It is an error when it holds no
        // F0 at its start, meaning it continues the message that lost bytes.
        if (cut) {
            error = buffer->recorded == 0 || buffer->data[0] != 0xF0;
            cut = false;
        }
        returned.push_back({buffer, error});
    }
    if (dropped == 0)
        return;
    // No buffer left the queue, so the queue was empty for the whole call and nothing was returned
    // to mark. The next call judges its first completed buffer instead.
    if (completed.empty()) {
        cut = true;
        return;
    }
    // The dropped bytes follow the last buffer filled: unless that one ended its message, they cut it.
    AlsaSysExReturn& last = returned.back();
    const MidiBuffer& buffer = *last.buffer;
    // If the last buffer returned ended with F7, its message was whole and the dropped bytes
    // belong to a later message. Otherwise that buffer holds the part before the gap.
    if (buffer.recorded == 0 || buffer.data[buffer.recorded - 1] != 0xF7)
        last.error = true;
}

} // namespace VQ::Platform
