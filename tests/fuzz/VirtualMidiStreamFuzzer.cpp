// Arbitrary bytes as a virtual input's wire, read with three input buffers whose return to the reader
// the input decides: every short message is well formed, every buffer holds SysEx in order (F0 only
// first, F7 only last, data between), a buffer that continues a message follows one it filled, and
// all bytes are read once buffers are there.
#include "platform/midi/virtual/MidiInputStream.h"
#include "tests/fuzz/FuzzCheck.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

using namespace VQ::Platform;

void CheckShort(uint32_t message)
{
    const uint8_t status = uint8_t(message & 0xFF);
    Check(status >= 0x80 && status != 0xF0 && status != 0xF7);
    const uint32_t length = MidiShortMessageLength(status);
    for (uint32_t i = 1; i < 4; ++i) {
        const uint8_t byte = uint8_t(message >> (8 * i));
        Check(i < length ? byte < 0x80 : byte == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Short buffers make every border case of a message show often.
    const uint32_t length = data[0] < 64 ? MidiInputBufferSize : 1 + data[0] % 16;
    const uint8_t holdPattern = data[1];
    data += 2;
    size -= 2;

    std::array<std::vector<uint8_t>, 3> storage;
    std::array<MidiBuffer, 3> buffers{};
    std::deque<MidiBuffer*> queued;
    std::vector<MidiBuffer*> held;
    for (size_t i = 0; i < buffers.size(); ++i) {
        storage[i].assign(length, 0);
        buffers[i].data = storage[i].data();
        buffers[i].length = length;
        buffers[i].flags = MidiBufferPrepared | MidiBufferQueued;
        queued.push_back(&buffers[i]);
    }

    VirtualMidi::InputStream stream;
    // Pieces of up to 16 bytes, read between pieces, as a socket might hand them over.
    bool continues = false;
    size_t returns = 0;
    size_t steps = 0;
    const auto readAll = [&](bool release) {
        for (;;) {
            VirtualMidi::InputStream::Output output;
            if (!stream.Next(queued, output)) {
                if (!release || stream.Waiting() == 0 || held.empty())
                    return;
                for (MidiBuffer* buffer : held) {
                    buffer->recorded = 0;
                    buffer->flags = (buffer->flags & ~MidiBufferDone) | MidiBufferQueued;
                    queued.push_back(buffer);
                }
                held.clear();
                continue;
            }
            // Every step reads a byte or hands back a buffer that holds some.
            Check(++steps <= 2 * size + 8);
            if (output.event == MidiInputData) {
                CheckShort(uint32_t(output.param1));
                if ((output.param1 & 0xFF) < 0xF8)
                    continues = false;
                continue;
            }
            Check(output.event == MidiInputLongData);
            auto* buffer = reinterpret_cast<MidiBuffer*>(output.param1);
            Check(buffer->flags == (MidiBufferPrepared | MidiBufferDone));
            Check(buffer->recorded > 0 && buffer->recorded <= buffer->length);
            const uint8_t first = buffer->data[0];
            Check(first == 0xF0 || ((first < 0x80 || first == 0xF7) && continues));
            Check(first != 0xF7 || buffer->recorded == 1);
            for (uint32_t i = 1; i < buffer->recorded; ++i)
                Check(buffer->data[i] < 0x80 || (buffer->data[i] == 0xF7 && i + 1 == buffer->recorded));
            continues = buffer->recorded == buffer->length && buffer->data[buffer->recorded - 1] != 0xF7;
            // Some buffers come back at once, the others only once the reader waits for one.
            if ((holdPattern >> (returns++ % 8)) & 1) {
                held.push_back(buffer);
            } else {
                buffer->recorded = 0;
                buffer->flags = (buffer->flags & ~MidiBufferDone) | MidiBufferQueued;
                queued.push_back(buffer);
            }
        }
    };
    for (size_t offset = 0; offset < size;) {
        const size_t piece = std::min<size_t>(size - offset, 1 + data[offset] % 16);
        stream.Push(data + offset, piece, uint32_t(offset), size_t(1) << 20);
        offset += piece;
        readAll(false);
    }
    readAll(true);
    Check(stream.Waiting() == 0);
    return 0;
}
