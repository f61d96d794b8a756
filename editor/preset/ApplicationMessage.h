// The one rule for the editor's message boxes whose texts come from the application's string table.
// It lives below the window because the program file loads show such boxes too.
#pragma once

#include "vqframework/storage/StringT.h"

#include <cstdint>
#include <initializer_list>

namespace VQ {

// A box with the texts of the two ids (style: MessageBoxStyle::IconError and its peers). A text the
// table lacks reads as empty, and then no box is shown, whatever the caption; nor is one without an
// application. The box's answer, or 0 when none was shown.
int32_t ShowApplicationMessage(const char16_t* captionId, const char16_t* textId, uint32_t style);
// As above, the table's text being a format whose "%s" conversions take the texts in their order.
int32_t ShowApplicationMessage(const char16_t* captionId, const char16_t* textId, uint32_t style,
                               std::initializer_list<StringT<char16_t, char>> texts);

} // namespace VQ
