// The command line a second instance hands to the running one: UTF-8 text in a block of bytes another
// process sent, read no further than its first zero and never beyond the block.
#pragma once

#include "vqframework/storage/StringT.h"

#include <cstddef>

namespace VQ {

// False, out unchanged, for a null block that claims bytes or one too long for a text.
bool ReadCommandLineHandOver(const void* data, size_t size, StringT<char16_t, char>& out);

} // namespace VQ
