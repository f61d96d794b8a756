/*
 * Converts a WindowPlacement to and from its 44-byte profile record. Encode writes the length word
 * and then the ten fields as little-endian words. Decode checks the size and the length word
 * before it reads the fields back in the same order.
 */
#include "vqframework/control/WindowPlacement.h"

namespace VQ {

namespace {

// Writes the lowest byte first, whatever the host's byte order: 2 becomes 02 00 00 00 and -1
// becomes FF FF FF FF.
void PutInt32(uint8_t* out, int32_t value)
{
    const auto bits = uint32_t(value);
    for (int32_t i = 0; i < 4; ++i)
        out[i] = uint8_t(bits >> (8 * i));
}

// Reassembles the bytes in the order PutInt32 wrote them; casting back to int32_t turns FF FF FF
// FF into -1.
int32_t GetInt32(const uint8_t* in)
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < 4; ++i)
        bits |= uint32_t(in[i]) << (8 * i);
    return int32_t(bits);
}

} // namespace

WindowPlacement::Record WindowPlacement::Encode() const
{
    const int32_t words[RecordSize / 4] = {int32_t(RecordSize), flags, showState, minimizedX, minimizedY, maximizedX,
                                           maximizedY, left, top, right, bottom};
    Record record{};
    for (size_t i = 0; i < RecordSize / 4; ++i)
        PutInt32(&record[4 * i], words[i]);
    return record;
}

bool WindowPlacement::Decode(const uint8_t* record, size_t size, WindowPlacement& out)
{
    if (!record || size != RecordSize || GetInt32(record) != int32_t(RecordSize))
        return false;
    int32_t words[RecordSize / 4];
    for (size_t i = 0; i < RecordSize / 4; ++i)
        words[i] = GetInt32(&record[4 * i]);
    // words[0] is the length word that was already checked. The brace list must name the fields in
    // the same order Encode wrote them, or values land in the wrong members.
    out = {words[1], words[2], words[3], words[4], words[5], words[6], words[7], words[8], words[9], words[10]};
    return true;
}

} // namespace VQ
