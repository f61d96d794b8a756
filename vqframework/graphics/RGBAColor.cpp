/*
 * Converts RGBAColor's float channels to and from packed 0xAARRGGBB words and hex text: bytes are
 * scaled by 1/255 on the way in, and rounded and clamped on the way out.
 */
#include "vqframework/graphics/RGBAColor.h"

#include "platform/text/HexDigit.h"

#include <cmath>
#include <cstring>

namespace VQ {

namespace {

// 1/255 in single precision, as every packed channel is scaled.
constexpr float ByteScale = 0.003921569f;

float FromByte(uint32_t value, int shift)
{
    return static_cast<float>((value >> shift) & 0xFF) * ByteScale;
}

uint32_t ToByte(float channel)
{
    // 0x80 reads in as 128 × ByteScale ≈ 0.502, and 0.502 × 255 rounds back to 128.
    float v = std::round(channel * 255.0f);
    if (v > 255.0f)
        v = 255.0f;
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(v >= 0.0f))
        v = 0.0f;
    return static_cast<uint32_t>(v);
}

// At most 8 hex digits from the start, stopping at the first other character.
uint32_t ParseHex(const char* text)
{
    uint32_t value = 0;
    // Eight digits fill exactly 32 bits, so nothing is shifted out.
    for (int i = 0; i < 8; ++i) {
        const int digit = Platform::HexDigitValue(text[i]);
        if (digit < 0)
            break;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

} // namespace

void RGBAColor::SetARGB(uint32_t argb)
{
    a = FromByte(argb, 24);
    r = FromByte(argb, 16);
    g = FromByte(argb, 8);
    b = FromByte(argb, 0);
}

void RGBAColor::SetHexString(const char* text)
{
    if (!text)
        return;
    // The prefix is skipped before the length is taken, so "0x80" counts as two digits.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    // The digit count picks the channels: 2 sets alpha only, 6 the colour with alpha kept, 8 all
    // four; any other length leaves the colour unchanged.
    switch (std::strlen(text)) {
    case 2:
        a = FromByte(ParseHex(text), 0);
        break;
    case 6: {
        const uint32_t value = ParseHex(text);
        r = FromByte(value, 16);
        g = FromByte(value, 8);
        b = FromByte(value, 0);
        break;
    }
    case 8:
        SetARGB(ParseHex(text));
        break;
    default:
        break;
    }
}

uint32_t RGBAColor::ToARGB() const
{
    return ToByte(a) << 24 | ToByte(r) << 16 | ToByte(g) << 8 | ToByte(b);
}

} // namespace VQ
