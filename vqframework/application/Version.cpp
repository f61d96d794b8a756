#include "vqframework/application/Version.h"

#include <string_view>

namespace VQ {

Version::Version() = default;

StringT<char16_t, char> Version::GetStringFileInfo(const char16_t* key) const
{
    const std::u16string_view name(key ? key : u"");
    if (name == u"CompanyName")
        return StringT<char16_t, char>(u"Tuvex");
    if (name == u"ProductName")
        return StringT<char16_t, char>(u"RKT4 Editor");
    return {};
}

} // namespace VQ
