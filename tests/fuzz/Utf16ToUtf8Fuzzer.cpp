// Arbitrary units to the UTF-16 to UTF-8 conversion, in both modes and into targets of several sizes: it
// gives the result, the cursors and the bytes of a plain walk over the units, one character at a time,
// and writes nothing past the bytes it reports.
#include "vqframework/storage/ConvertUTF.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace VQ;

// The expected outcome of a conversion: its result, the units consumed before it stopped, and the
// bytes written.
struct Walk {
    ConversionResult result = ConversionOK;
    size_t consumed = 0;
    std::vector<UTF8> bytes;
};

Walk WalkUTF16(const std::vector<UTF16>& units, size_t room, ConversionFlags flags)
{
    Walk walk;
    size_t i = 0;
    while (i < units.size()) {
        UTF32 c = units[i];
        size_t used = 1;
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        // A high surrogate as the last unit is exhausted input, not illegal input, and it is not
        // consumed.
        if (high && i + 1 == units.size()) {
            walk.result = SourceExhausted;
            break;
        }
        if (high && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            used = 2;
        } else if (c >= 0xD800 && c <= 0xDFFF && flags == StrictConversion) {
            walk.result = SourceIllegal;
            break;
        }
        UTF8 encoded[4];
        size_t length;
        if (c < 0x80) {
            encoded[0] = UTF8(c);
            length = 1;
        } else if (c < 0x800) {
            encoded[0] = UTF8(0xC0 | (c >> 6));
            encoded[1] = UTF8(0x80 | (c & 0x3F));
            length = 2;
        } else if (c < 0x10000) {
            encoded[0] = UTF8(0xE0 | (c >> 12));
            encoded[1] = UTF8(0x80 | ((c >> 6) & 0x3F));
            encoded[2] = UTF8(0x80 | (c & 0x3F));
            length = 3;
        } else {
            encoded[0] = UTF8(0xF0 | (c >> 18));
            encoded[1] = UTF8(0x80 | ((c >> 12) & 0x3F));
            encoded[2] = UTF8(0x80 | ((c >> 6) & 0x3F));
            encoded[3] = UTF8(0x80 | (c & 0x3F));
            length = 4;
        }
        // A character that does not fit whole stops the walk. None of its bytes are written and
        // its units are not consumed.
        if (walk.bytes.size() + length > room) {
            walk.result = TargetExhausted;
            break;
        }
        walk.bytes.insert(walk.bytes.end(), encoded, encoded + length);
        i += used;
    }
    walk.consumed = i;
    return walk;
}

void Convert(const std::vector<UTF16>& units, size_t room, ConversionFlags flags)
{
    // Filler that shows any write past the cursor the conversion reports.
    constexpr UTF8 kUntouched = 0xAA;
    const Walk walk = WalkUTF16(units, room, flags);
    std::vector<UTF8> target(room, kUntouched);
    const UTF16* source = units.data();
    UTF8* cursor = target.data();
    const ConversionResult result =
        ConvertUTF16ToUTF8(&source, units.data() + units.size(), &cursor, target.data() + room, flags);
    Check(result == walk.result);
    Check(size_t(source - units.data()) == walk.consumed);
    const size_t written = size_t(cursor - target.data());
    Check(written == walk.bytes.size());
    // Skipped when nothing was written, since an empty vector's data pointer may be null.
    Check(written == 0 || std::memcmp(target.data(), walk.bytes.data(), written) == 0);
    for (size_t i = written; i < room; ++i)
        Check(target[i] == kUntouched);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Units are read little-endian from byte pairs, and an odd last byte is dropped.
    std::vector<UTF16> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = UTF16(data[2 * i] | data[2 * i + 1] << 8);
    // Three bytes a unit is always enough; less makes the target run out inside the text.
    for (ConversionFlags flags : {StrictConversion, LenientConversion}) {
        Convert(units, units.size() * 3, flags);
        Convert(units, units.size() * 3 / 2, flags);
        // One byte per unit plus 0 to 6 spare bytes, so the point where the target runs out shifts
        // with the input length.
        Convert(units, units.size() + size % 7, flags);
    }
    return 0;
}
