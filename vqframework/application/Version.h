// The program's version block: its company, product and version texts in the translation that suits
// the user's language.
#pragma once

#include "vqframework/storage/StringT.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VQ {

// A language (a locale id) and the code page its strings were written for.
struct VersionTranslation {
    uint16_t language = 0;
    uint16_t codePage = 0;
};

// The strings of one translation, named by its language and code page as eight lower-case hex
// digits ("040904b0").
struct VersionStringTable {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};

// A version block: the translations it offers, in order, and a string table for each.
struct VersionBlock {
    std::vector<VersionTranslation> translations;
    std::vector<VersionStringTable> stringTables;
};

class Version {
public:
    // The program's own block, in the translation of the user's language.
    Version();
    // The block, in the translation chosen for the user's and the system's language ids. A block
    // without translations raises a runtime error.
    Version(VersionBlock block, int32_t userLanguageId, int32_t systemLanguageId);

    // The block compiled into the program: company, product, version and copyright in one
    // translation, English (United States) in UTF-16.
    static const VersionBlock& GetProgramBlock();

    StringT<char16_t, char> GetCompanyName() const { return GetStringFileInfo(u"CompanyName"); }
    StringT<char16_t, char> GetProductName() const { return GetStringFileInfo(u"ProductName"); }
    StringT<char16_t, char> GetProductVersion() const { return GetStringFileInfo(u"ProductVersion"); }
    StringT<char16_t, char> GetLegalCopyright() const { return GetStringFileInfo(u"LegalCopyright"); }
    // The value of a key of the chosen translation; empty when the block has no such key.
    StringT<char16_t, char> GetStringFileInfo(const char16_t* key) const;

    VersionTranslation GetTranslation() const { return m_translation; }

private:
    VersionBlock m_data;
    VersionTranslation m_translation;
};

} // namespace VQ
