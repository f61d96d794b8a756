// Resource paths as the framework names them: which paths are resources, the name a path maps to, and
// the bytes found through it, against the fixture files this executable embeds (CMakeLists.txt).
#include "vqframework/system/ProgramResources.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;

// The resource type each lookup case uses unless it names another. A different type or a null type
// finds nothing, even for a name that exists.
constexpr const char* Type = "TESTDATA";

// Reads the expected bytes from the fixture's source file. A file that fails to open is reported
// by EXPECT_TRUE, and the test still compares against the empty contents.
std::vector<uint8_t> ReadFixture(const std::string& file)
{
    const std::filesystem::path path = std::filesystem::path(test::SourcePath("tests/platform/resources/data")) / file;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << file;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct NameCase {
    const char16_t* path;
    bool isResource;
    const char* name;
};

TEST(ProgramResourcesTest, MapsTheRestOfAResourcePathToAnUpperCaseName)
{
    // The part after a leading "::" is upper-cased, and spaces and dots become underscores while
    // hyphens stay: "::Knob Face.v2.png" gives "KNOB_FACE_V2_PNG". Only an exact "::" prefix makes
    // a resource path, so ":" alone or "::" further into the path does not. "::" by itself is a
    // resource path with an empty name.
    const NameCase cases[] = {
        {u"::CE.png", true, "CE_PNG"},
        {u"::ce.png", true, "CE_PNG"},
        {u"::Knob Face.v2.png", true, "KNOB_FACE_V2_PNG"},
        {u"::main_window-1", true, "MAIN_WINDOW-1"},
        {u"::", true, ""},
        {u"CE.png", false, ""},
        {u":CE.png", false, ""},
        {u"/skins/::CE.png", false, ""},
        {u"", false, ""},
    };
    for (const NameCase& c : cases) {
        const String path(c.path);
        std::string utf8;
        path.ToUTF8(utf8);
        // Labels any failure with the case's path.
        SCOPED_TRACE(utf8);
        EXPECT_EQ(IsResourcePath(path), c.isResource);
        EXPECT_EQ(GetResourceName(path), c.name);
    }
}

struct LookupCase {
    const char16_t* path;
    const char* type;
    const char* file; // nullptr: nothing found
};

TEST(ProgramResourcesTest, FindsTheEmbeddedBytesAResourcePathNames)
{
    // Names match whatever their case, as in "::GREETING.TXT". "::Empty.txt", an unknown name, a
    // wrong or null type, a bare "::" and a name without the prefix all expect an empty span.
    const LookupCase cases[] = {
        {u"::Greeting.txt", Type, "Greeting.txt"},
        {u"::greeting.txt", Type, "Greeting.txt"},
        {u"::GREETING.TXT", Type, "Greeting.txt"},
        {u"::knob face.v2.png", Type, "Knob Face.v2.png"},
        {u"::bytes.bin", Type, "bytes.bin"},
        {u"::Empty.txt", Type, nullptr},
        {u"::Missing.png", Type, nullptr},
        {u"::Greeting.txt", "GDIPLUS", nullptr},
        {u"::Greeting.txt", nullptr, nullptr},
        {u"::", Type, nullptr},
        {u"Greeting.txt", Type, nullptr},
    };
    for (const LookupCase& c : cases) {
        const String path(c.path);
        std::string utf8;
        path.ToUTF8(utf8);
        SCOPED_TRACE(testing::Message() << utf8 << " / " << (c.type ? c.type : "no type"));
        const std::span<const uint8_t> found = FindProgramResource(path, c.type);
        if (c.file)
            EXPECT_EQ(std::vector<uint8_t>(found.begin(), found.end()), ReadFixture(c.file));
        else
            EXPECT_TRUE(found.empty());
    }
}

// A file path is never looked up as a resource, even when the file exists.
TEST(ProgramResourcesTest, AFilePathFindsNoResource)
{
    // A real fixture file reached by its full path, so only the missing "::" prefix can explain
    // the empty result.
    const std::string file = (std::filesystem::path(test::SourcePath("tests/platform/resources/data")) / "Greeting.txt").string();
    EXPECT_TRUE(FindProgramResource(String(std::string_view(file)), Type).empty());
}

} // namespace
} // namespace VQ
