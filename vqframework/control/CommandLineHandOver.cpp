#include "vqframework/control/CommandLineHandOver.h"

#include <cstdint>
#include <cstring>

namespace VQ {

bool ReadCommandLineHandOver(const void* data, size_t size, StringT<char16_t, char>& out)
{
    if (!data && size != 0)
        return false;
    const auto* text = static_cast<const char*>(data);
    const void* zero = size ? std::memchr(text, 0, size) : nullptr;
    const size_t length = zero ? size_t(static_cast<const char*>(zero) - text) : size;
    if (length > size_t(INT32_MAX))
        return false;
    StringT<char16_t, char> commandLine;
    // The conversion looks at the first byte before the length: an empty block is not given to it.
    if (length != 0)
        commandLine.AssignUTF8(text, int32_t(length));
    out = std::move(commandLine);
    return true;
}

} // namespace VQ
