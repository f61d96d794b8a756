#include "platform/profile/ProfileStore.h"

namespace VQ::Platform {

bool WriteProfileBinary(const std::string&, const std::string&, const std::string&, const uint8_t*, size_t)
{
    return false;
}

bool ReadProfileBinary(const std::string&, const std::string&, const std::string&, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    return false;
}

} // namespace VQ::Platform
