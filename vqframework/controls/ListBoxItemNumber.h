// The number in a list item's name: a fixed row's "itemN" and a string table's "ITEM.N" entry.
#pragma once

#include <algorithm>
#include <cstdint>

namespace VQ::listbox {

// The number after "ITEM." as the C run-time's wide atoi reads it: blanks, a sign, digits up to the
// first other character; no digits give 0. Saturates instead of overflowing.
inline int64_t ParseItemNumber(const char16_t* text, int32_t length)
{
    int32_t i = 0;
    while (i < length && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t(INT32_MAX) + 1);
    return negative ? -value : value;
}

} // namespace VQ::listbox
