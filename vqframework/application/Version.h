// The program's version block: its company, product and version texts in the translation that suits
// the user's language.
#pragma once

#include "vqframework/storage/StringT.h"

namespace VQ {

class Version {
public:
    // The program's own block, in the translation of the user's language.
    Version();

    StringT<char16_t, char> GetCompanyName() const { return GetStringFileInfo(u"CompanyName"); }
    StringT<char16_t, char> GetProductName() const { return GetStringFileInfo(u"ProductName"); }
    StringT<char16_t, char> GetProductVersion() const { return GetStringFileInfo(u"ProductVersion"); }
    StringT<char16_t, char> GetLegalCopyright() const { return GetStringFileInfo(u"LegalCopyright"); }
    // The value of a key of the chosen translation; empty when the block has no such key.
    StringT<char16_t, char> GetStringFileInfo(const char16_t* key) const;
};

} // namespace VQ
