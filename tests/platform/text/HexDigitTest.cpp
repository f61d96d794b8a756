#include "platform/text/HexDigit.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>

namespace VQ::Platform {
namespace {

// Every byte, against the standard library's reading of one hexadecimal digit: either case, and
// nothing else (no sign, no prefix, no byte of a longer UTF-8 sequence).
TEST(HexDigitTest, AgreesWithTheStandardReadingOnEveryByte)
{
    for (int byte = CHAR_MIN; byte <= CHAR_MAX; ++byte) {
        const char c = static_cast<char>(byte);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(&c, &c + 1, value, 16);
        const int expected = error == std::errc() && end == &c + 1 ? static_cast<int>(value) : -1;
        EXPECT_EQ(expected, HexDigitValue(c)) << "byte " << byte;
    }
}

} // namespace
} // namespace VQ::Platform
