// The byte stream a virtual input receives (from the test, the simulated controller or the socket
// peer), read as a MIDI device's wire: short messages, with running status for channel messages and
// real-time bytes taken out wherever they come, and SysEx written into the input's queued buffers.
// Internal to the virtual driver; holds no lock of its own.
#pragma once

#include "platform/midi/MidiDriver.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace VQ::Platform::VirtualMidi {

class InputStream {
public:
    // One callback to make.
    struct Output {
        // MidiInputData: param1 the message, status byte lowest, param2 its time. MidiInputLongData:
        // param1 the MidiBuffer* taken off the queue, done and no longer queued.
        uint32_t event = 0;
        uintptr_t param1 = 0;
        uintptr_t param2 = 0;
    };

    // Appends bytes received at time (milliseconds since the input started); once limit bytes wait,
    // the rest is dropped.
    void Push(const uint8_t* bytes, size_t count, uint32_t time, size_t limit);

    // Reads up to the next callback: a short message, or a buffer handed back when full, at F7, or
    // when another status byte cuts its message off. False when the bytes are used up, or when SysEx
    // bytes wait for a buffer to be queued.
    bool Next(std::deque<MidiBuffer*>& queued, Output& output);

    // Forgets the bytes waiting and the message being read.
    void Clear();

    size_t Waiting() const noexcept { return m_incoming.size(); }

private:
    struct Byte {
        uint8_t value;
        uint32_t time;
    };

    std::deque<Byte> m_incoming;
    // The message being read: its status (0 for none; kept as running status), its data so far.
    uint8_t m_status = 0;
    uint8_t m_data[2] = {0, 0};
    uint32_t m_dataCount = 0;
    bool m_inSysEx = false;
};

} // namespace VQ::Platform::VirtualMidi
