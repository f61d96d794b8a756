// The text rules the text box's model and its input share: surrogate pairs and white space of our own.
#pragma once

#include "vqframework/control/Control.h"

#include <cstdint>

namespace VQ::textbox {

inline bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

inline bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// White space of our own, the same in every locale: the Unicode White_Space characters of the Basic
// Multilingual Plane (the C library's classification follows the user's locale, and wchar_t is not
// UTF-16 here). Surrogates are never white space, so a pair always stays inside one word.
inline bool IsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Whether the index falls between the two units of a surrogate pair.
inline bool SplitsPair(const LControl::String& text, int32_t index)
{
    const char16_t* units = text.GetString();
    return index > 0 && index < text.GetLength() && IsHighSurrogate(units[index - 1]) && IsLowSurrogate(units[index]);
}

// Grows [start, start + count) so that it neither begins nor ends inside a surrogate pair.
inline void WidenToPairs(const LControl::String& text, int32_t& start, int32_t& count)
{
    if (SplitsPair(text, start)) {
        --start;
        ++count;
    }
    if (SplitsPair(text, start + count))
        ++count;
}

} // namespace VQ::textbox
