// The resource table against files this test embeds of its own (vq_embed_resources in
// CMakeLists.txt): the exact bytes by type and name, the name mapping of a folder, and "not found" for
// anything else.
#include "platform/resources/EmbeddedResources.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace VQ::Platform {
namespace {

// Lookups are case-sensitive: "testdata" finds nothing.
constexpr const char* Type = "TESTDATA";

std::vector<uint8_t> ReadFixture(const std::string& relative)
{
    // Fixtures are read from the source tree, not from the table, so the comparison does not
    // depend on the embedding.
    const std::filesystem::path path = std::filesystem::path(test::SourcePath("tests/platform/resources")) / relative;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << relative;
    // A missing fixture gives an empty vector, which callers catch with their own check.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Bytes(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

struct EmbeddedFile {
    const char* name;
    const char* file;
};

TEST(EmbeddedResourcesTest, FindsEachFileOfTheFolderUnderItsMappedName)
{
    // The folder's names are uppercased, with '.' and ' ' turned into '_': "Knob Face.v2.png"
    // becomes KNOB_FACE_V2_PNG.
    const EmbeddedFile files[] = {
        {"GREETING_TXT", "data/Greeting.txt"},
        {"BYTES_BIN", "data/bytes.bin"},
        {"KNOB_FACE_V2_PNG", "data/Knob Face.v2.png"},
    };
    for (const EmbeddedFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::vector<uint8_t> expected = ReadFixture(file.file);
        // An empty fixture would match the empty span that a miss returns.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Bytes(FindEmbeddedResource(Type, file.name)), expected);
    }
}

TEST(EmbeddedResourcesTest, FindsAFileEmbeddedUnderANameOfItsOwn)
{
    // A name given of its own is kept exactly as written ("Named_Blob"), with no uppercasing.
    EXPECT_EQ(Bytes(FindEmbeddedResource("NAMED", "Named_Blob")), ReadFixture("named/blob.dat"));
}

TEST(EmbeddedResourcesTest, FindsNothingForAnotherSpellingOrType)
{
    const std::pair<const char*, const char*> misses[] = {
        {Type, "greeting_txt"},  {Type, "Greeting.txt"},      {Type, "GREETING_TXT "}, {Type, "GREETING"},
        {"testdata", "GREETING_TXT"}, {"NAMED", "GREETING_TXT"}, {"NAMED", "NAMED_BLOB"},  {Type, "Named_Blob"},
        {"", "GREETING_TXT"},    {Type, ""},
    };
    for (const auto& [type, name] : misses) {
        SCOPED_TRACE(testing::Message() << type << " / " << name);
        EXPECT_TRUE(FindEmbeddedResource(type, name).empty());
    }
}

TEST(EmbeddedResourcesTest, AnEmptyOrMissingResourceIsNotFound)
{
    // An embedded empty file gives the same empty span as a name never embedded.
    EXPECT_TRUE(FindEmbeddedResource(Type, "EMPTY_TXT").empty());
    EXPECT_TRUE(FindEmbeddedResource(Type, "MISSING_TXT").empty());
}

TEST(EmbeddedResourcesTest, TheFirstRegistrationOfANameWins)
{
    // Static, because the registered entries point into these arrays after the test returns.
    static const uint8_t other[] = {1, 2, 3};
    static const EmbeddedResource table[] = {
        {Type, "GREETING_TXT", std::begin(other), std::end(other)},
        {"LATE", "ADDED", std::begin(other), std::end(other)},
    };
    // GREETING_TXT is already taken by the build's table, so only the new name is added.
    RegisterEmbeddedResources(table, std::size(table));
    EXPECT_EQ(Bytes(FindEmbeddedResource(Type, "GREETING_TXT")), ReadFixture("data/Greeting.txt"));
    EXPECT_EQ(Bytes(FindEmbeddedResource("LATE", "ADDED")), std::vector<uint8_t>({1, 2, 3}));
}

} // namespace
} // namespace VQ::Platform
