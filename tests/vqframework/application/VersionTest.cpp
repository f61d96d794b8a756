/*
 * Checks how Version picks one translation of a version block and reads strings from that
 * translation's table. The order is the user's language, then the system's, then English, then the
 * first entry. BlockOf builds blocks whose CompanyName equals the table's own name, so reading the
 * company name shows which translation was picked. The other tests read the program's built-in
 * block, use the default constructor under several locales, look up missing keys and build a block
 * with no translations.
 */
#include "vqframework/application/Version.h"

#include "tests/support/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>

namespace VQ {
namespace {

using ::testing::MatchesRegex;

std::u16string_view Text(const StringT<char16_t, char>& text)
{
    // Builds the view from the pointer and the explicit length, so EXPECT_EQ compares the whole
    // string against a u16string_view literal.
    return std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// A block whose company name tells which translation was read.
VersionBlock BlockOf(std::initializer_list<VersionTranslation> translations)
{
    VersionBlock block;
    // Lowercase digits, so the generated names match expected values written like u"040904b0".
    constexpr char16_t Digits[] = u"0123456789abcdef";
    for (const VersionTranslation& translation : translations) {
        block.translations.push_back(translation);
        std::u16string name;
        // Each 16-bit part is written as four hex digits, most significant nibble first (shifts
        // 12, 8, 4, 0). For example {0x0409, 0x04B0} gives "0409" then "04b0", so the name is
        // "040904b0".
        for (const uint16_t part : {translation.language, translation.codePage})
            for (int shift = 12; shift >= 0; shift -= 4)
                name.push_back(Digits[(part >> shift) & 0xF]);
        // One table per translation, named after it, with that name as its CompanyName value.
        block.stringTables.push_back({name, {{u"CompanyName", name}}});
    }
    return block;
}

struct LanguageCase {
    const char* name;
    std::initializer_list<VersionTranslation> translations;
    int32_t user;
    int32_t system;
    std::u16string_view expected;
};

TEST(VersionTest, ChoosesUserThenSystemThenEnglishThenFirst)
{
    // The "Austrian user finds German" and "first of the same language" cases show that matching
    // ignores the sub-language and takes the earliest translation in block order. In the second
    // case, 0x0809 wins for a 0x0409 user even though an exact 0x0409 entry follows it.
    const LanguageCase cases[] = {
        {"sub-language differs", {{0x0409, 0x04B0}}, 0x0809, 0x0809, u"040904b0"},
        {"German user", {{0x0407, 0x04B0}, {0x0409, 0x04B0}}, 0x0407, 0x0409, u"040704b0"},
        {"Austrian user finds German", {{0x0409, 0x04B0}, {0x0407, 0x04E4}}, 0x0C07, 0x0409, u"040704e4"},
        {"system when the user's is missing", {{0x0409, 0x04B0}, {0x040C, 0x04B0}}, 0x0411, 0x080C,
         u"040c04b0"},
        {"English when neither is there", {{0x0407, 0x04B0}, {0x0809, 0x04B0}}, 0x0411, 0x0412, u"080904b0"},
        {"first without English", {{0x0407, 0x04B0}, {0x040C, 0x04B0}}, 0x0411, 0x0412, u"040704b0"},
        {"first of the same language", {{0x0809, 0x04B0}, {0x0409, 0x04B0}}, 0x0409, 0x0409, u"080904b0"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor takes the block, the user's language and the system's language, in that
        // order.
        const Version version(BlockOf(c.translations), c.user, c.system);
        EXPECT_EQ(c.expected, Text(version.GetCompanyName()));
    }
}

TEST(VersionTest, ProgramBlockCarriesTheProjectsTexts)
{
    // A German user and system still read the program block's texts.
    const Version version(Version::GetProgramBlock(), 0x0407, 0x0407);
    EXPECT_EQ(u"Tuvex", Text(version.GetCompanyName()));
    EXPECT_EQ(u"RKT4 Editor", Text(version.GetProductName()));
    // The expected version comes from a build-time macro; the regex check below also pins its
    // dotted numeric form.
    EXPECT_EQ(VQ_TEST_PROJECT_VERSION, Text(version.GetProductVersion()));
    EXPECT_EQ(u"Copyright (C) 2026 Tuvex", Text(version.GetLegalCopyright()));
    // Converted to a narrow string because MatchesRegex works on char strings.
    const StringT<char, char16_t> productVersion(version.GetProductVersion());
    EXPECT_THAT(productVersion.GetString(), MatchesRegex("[0-9]+(\\.[0-9]+)+"));
}

TEST(VersionTest, DefaultReadsTheProgramBlockInAnyLanguage)
{
    for (const char* locale : {"de_DE.UTF-8", "ja_JP", "C"}) {
        SCOPED_TRACE(locale);
        // LC_ALL is set only for this iteration and restored when the scoped variable is
        // destroyed.
        test::ScopedEnvironmentVariable all("LC_ALL", locale);
        const Version version;
        EXPECT_EQ(u"RKT4 Editor", Text(version.GetProductName()));
        // Whatever the locale, the default constructor chooses the 0x0409 translation.
        EXPECT_EQ(0x0409, version.GetTranslation().language);
    }
}

TEST(VersionTest, MissingKeyOrTableReadsEmpty)
{
    const Version version(Version::GetProgramBlock(), 0x0409, 0x0409);
    EXPECT_EQ(u"", Text(version.GetStringFileInfo(u"FileDescription")));
    // Key lookup is case-sensitive: the lowercase spelling of an existing key reads empty.
    EXPECT_EQ(u"", Text(version.GetStringFileInfo(u"companyname")));
    EXPECT_EQ(u"", Text(version.GetStringFileInfo(u"")));
    // A null key reads empty rather than throwing.
    EXPECT_EQ(u"", Text(version.GetStringFileInfo(nullptr)));

    // A translation without a string table of its own.
    VersionBlock block = BlockOf({{0x0409, 0x04B0}});
    // Renaming the only table leaves the chosen translation without a table of its own. The read
    // gives empty and does not fall back to the other table.
    block.stringTables.front().name = u"040904e4";
    EXPECT_EQ(u"", Text(Version(block, 0x0409, 0x0409).GetCompanyName()));
}

TEST(VersionTest, BlockWithoutTranslationsIsARuntimeError)
{
    try {
        // With no translations the constructor throws a runtime_error whose message carries error
        // code 900, the function, the file and a line number.
        const Version version(BlockOf({}), 0x0409, 0x0409);
        // Reached only if construction did not throw.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(),
                    MatchesRegex("Runtime Error : The application encountered problems during startup and will now "
                                 "close\\.  \\(Error code = 900\\) : VQ::Version::Version : "
                                 "vqframework/application/Version\\.cpp : Line [0-9]+"));
    }
}

} // namespace
} // namespace VQ
