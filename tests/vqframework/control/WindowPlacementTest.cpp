// The main window's placement record as bytes: its words in order, and the records it refuses.
#include "vqframework/control/WindowPlacement.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace VQ {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes each 32-bit word as four bytes, lowest byte first, so Words({44}) gives 44, 0, 0, 0 and
// Words({0xFFFFF878}) gives 0x78, 0xF8, 0xFF, 0xFF.
Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes bytes;
    for (const uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(word >> shift));
    }
    return bytes;
}

TEST(WindowPlacementTest, EncodesElevenLittleEndianWordsAndDecodesThemBack)
{
    struct Case {
        const char* what;
        WindowPlacement placement;
        Bytes record;
    };
    // Each expected record is eleven words: 44 (eleven words of four bytes) first, then the ten
    // placement fields in order. Negative fields show as their two's-complement words, e.g. -1928
    // as 0xFFFFF878. The last case gives every field a different value, so two swapped fields
    // would show.
    const Case cases[] = {
        {"a restored window", {0, 1, -1, -1, -1, -1, 10, 20, 310, 220},
         Words({44, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 10, 20, 310, 220})},
        {"a maximised window left of the first screen", {0, 3, -1, -1, -1, -1, -1928, -8, -8, 1088},
         Words({44, 0, 3, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFF878, 0xFFFFFFF8, 0xFFFFFFF8, 1088})},
        {"every word its own", {0x01020304, 2, 5, 6, 7, 8, INT32_MIN, INT32_MAX, 0, -2},
         Words({44, 0x01020304, 2, 5, 6, 7, 8, 0x80000000, 0x7FFFFFFF, 0, 0xFFFFFFFE})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlacement::Record record = c.placement.Encode();
        EXPECT_EQ(Bytes(record.begin(), record.end()), c.record);
        WindowPlacement decoded;
        // Decoding starts from the expected bytes rather than the encoded ones, so a wrong Encode
        // does not hide a wrong Decode. A failed ASSERT here ends the whole test, and any later
        // cases are skipped.
        ASSERT_TRUE(WindowPlacement::Decode(c.record.data(), c.record.size(), decoded));
        EXPECT_EQ(decoded, c.placement);
    }
}

TEST(WindowPlacementTest, ARecordOfAnotherSizeOrLengthFieldDecodesToNothing)
{
    // A well-formed 44-byte record with 44 in its length word; each case below breaks exactly one
    // thing about it.
    const Bytes good = Words({44, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4});
    Bytes longer = good;
    longer.push_back(0);
    const Bytes length40 = Words({40, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4});
    Bytes bigEndian = good;
    // Moving 44 from byte 0 to byte 3 keeps the same number but big-endian; read little-endian,
    // that word is 44 << 24.
    bigEndian[0] = 0;
    bigEndian[3] = 44;
    struct Case {
        const char* what;
        const uint8_t* data;
        size_t size;
    };
    const Case cases[] = {
        {"one byte short", good.data(), good.size() - 1},
        {"one byte more", longer.data(), longer.size()},
        {"nothing", nullptr, 44},
        {"empty", good.data(), 0},
        {"a length field of 40", length40.data(), length40.size()},
        {"the length field big-endian", bigEndian.data(), bigEndian.size()},
    };
    // These values match no case, so comparing after each refusal shows that Decode left out
    // unchanged.
    const WindowPlacement before{7, 2, 1, 1, 1, 1, 5, 5, 6, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowPlacement out = before;
        EXPECT_FALSE(WindowPlacement::Decode(c.data, c.size, out));
        EXPECT_EQ(out, before);
    }
}

} // namespace
} // namespace VQ
