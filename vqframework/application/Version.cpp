#include "vqframework/application/Version.h"

#include "platform/locale/UserLanguage.h"
#include "vqframework/objectbase/Exception.h"

#include "VersionBlock.h"

#include <string_view>

namespace VQ {

namespace {

// Of a language id, the language without its country or region.
constexpr int32_t VersionPrimaryLanguage(int32_t languageId)
{
    return languageId & 0x3FF;
}

constexpr int32_t VersionEnglishLanguage = 9;

// The translation of the user's language, else the system's, else English, else the first.
VersionTranslation ChooseVersionTranslation(const std::vector<VersionTranslation>& translations, int32_t userLanguageId,
                                     int32_t systemLanguageId)
{
    for (const int32_t wanted :
         {VersionPrimaryLanguage(userLanguageId), VersionPrimaryLanguage(systemLanguageId), VersionEnglishLanguage}) {
        for (const VersionTranslation& translation : translations)
            if (VersionPrimaryLanguage(translation.language) == wanted)
                return translation;
    }
    return translations.front();
}

// The name of a translation's string table: language and code page as eight lower-case hex digits.
std::u16string VersionTableName(VersionTranslation translation)
{
    constexpr char16_t Digits[] = u"0123456789abcdef";
    const uint32_t id = static_cast<uint32_t>(translation.language) << 16 | translation.codePage;
    std::u16string name(8, u'0');
    for (int i = 0; i < 8; ++i)
        name[static_cast<size_t>(7 - i)] = Digits[(id >> (4 * i)) & 0xF];
    return name;
}

// The text of an error the program cannot start past, before any string table is loaded.
std::string VersionErrorText(int errorId)
{
    return "The application encountered problems during startup and will now close.  (Error code = " +
           std::to_string(errorId) + ")";
}

// The translation list could not be read.
constexpr int VersionNoTranslationErrorId = 900;

} // namespace

Version::Version() : Version(GetProgramBlock(), Platform::GetUserLanguageId(), Platform::GetUserLanguageId()) {}

Version::Version(VersionBlock block, int32_t userLanguageId, int32_t systemLanguageId) : m_data(std::move(block))
{
    if (m_data.translations.empty())
        VQ_THROW_DETAIL(std::runtime_error, VersionErrorText(VersionNoTranslationErrorId));
    m_translation = ChooseVersionTranslation(m_data.translations, userLanguageId, systemLanguageId);
}

const VersionBlock& Version::GetProgramBlock()
{
    // English (United States), UTF-16.
    constexpr VersionTranslation English{0x0409, 0x04B0};
    static const VersionBlock* const block = new VersionBlock{
        {English},
        {{VersionTableName(English),
          {{u"CompanyName", VersionBlockText::CompanyName},
           {u"ProductName", VersionBlockText::ProductName},
           {u"ProductVersion", VersionBlockText::ProductVersion},
           {u"LegalCopyright", VersionBlockText::LegalCopyright}}}}};
    return *block;
}

StringT<char16_t, char> Version::GetStringFileInfo(const char16_t* key) const
{
    if (!key)
        return {};
    const std::u16string tableName = VersionTableName(m_translation);
    const std::u16string_view name(key);
    for (const VersionStringTable& table : m_data.stringTables) {
        if (table.name != tableName)
            continue;
        for (const auto& [entry, value] : table.strings)
            if (entry == name)
                return StringT<char16_t, char>(value.c_str());
        return {};
    }
    return {};
}

} // namespace VQ
