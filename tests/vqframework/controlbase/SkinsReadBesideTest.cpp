// Reading the skins on a thread of their own while the factory serves its string tables: what the
// factory holds afterwards is what reading them in place leaves, whatever the document.
#include "vqframework/controlbase/ControlFactory.h"

#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/vqframework/controlbase/ControlBaseTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace VQ {
namespace {

using String = LControlFactory::String;
using Testing::U16;
using Testing::U8;

const char FixtureFolder[] = "tests/vqframework/controlbase/fixtures";
constexpr int32_t German = 0x0407;

// Every reading starts from a new factory, so the in-place and beside readings that are compared
// begin from the same empty state.
RCPtr<LControlFactory> NewFactory() { return RCPtr<LControlFactory>(new LControlFactory(String(u"Probe"))); }

void DescribeTree(std::ostringstream& out, const LControlDescriptor& descriptor, int depth)
{
    // Two spaces of indent per level, so a control one level under a skin prints as "  kept
    // Framework.Label", which is the text the cases look for.
    out << std::string(size_t(depth) * 2, ' ') << U8(descriptor.GetName()) << " " << U8(descriptor.GetClassName());
    // A descriptor's skin adds its font and whether a look list was set, so a difference in either
    // reading changes the text.
    if (const RCPtr<LSkinDescriptor>& skin = descriptor.GetSkin())
        out << " font " << U8(skin->fontName) << " list " << (skin->lookList ? "yes" : "no");
    out << '\n';
    // Children are visited depth-first in stored order, so a change in order also shows in the
    // text.
    for (uint32_t i = 0; i < descriptor.GetChildren().GetCount(); ++i)
        DescribeTree(out, *descriptor.GetChildren().GetAt(i), depth + 1);
}

// Everything a skin reading leaves in the factory that the program reaches.
std::string Describe(LControlFactory& factory, VQRESULT result)
{
    std::ostringstream out;
    // The result and every single value the factory holds go on one line. An empty error text
    // prints as "error  at 0", with two spaces, which is what the first case expects.
    out << "result " << result << " application " << U8(factory.GetApplicationName()) << " error "
        << U8(factory.GetParseErrorText()) << " at " << factory.GetParseErrorLine() << " current "
        << factory.GetCurrentSkinIndex() << " Arial as " << U8(factory.TranslateFontName(U16("Arial"))) << '\n';
    // Each name is tried in all four lookups. A colorizer, part, look or look list that one way of
    // reading fills and the other does not then shows up as a changed flag.
    for (const char* name : {"Text.Dark", "Text.Light", "Panel.Fade", "Panel.Back", "Frame.t", "Label", "Frame"})
        out << name << ": colorizer " << bool(factory.FindColorizer(U16(name))) << " part "
            << bool(factory.FindPart(U16(name))) << " look " << bool(factory.FindLook(U16(name))) << " list "
            << bool(factory.FindLookList(U16(name))) << '\n';
    // Top-level skins are printed in the order the factory holds them.
    for (uint32_t i = 0; i < factory.GetSkins().GetCount(); ++i)
        DescribeTree(out, *factory.GetSkins().GetAt(i), 0);
    return out.str();
}

// The string documents of the fixtures beside a skins document of the case's own (none: no file).
class SkinsFolder {
public:
    // A null skins text writes no Skins.xml, which is the "no skins document" case. Binary mode
    // keeps the given bytes as they are.
    explicit SkinsFolder(const char* skins)
    {
        for (const char* name : {"StringTables.xml", "FrameworkStrings.xml"})
            std::filesystem::copy_file(test::SourcePath(FixtureFolder) + "/" + name, m_folder.Path() + "/" + name);
        if (skins)
            std::ofstream(m_folder.Path() + "/Skins.xml", std::ios::binary) << skins;
    }
    String Path() const { return String(m_folder.Path().c_str()); }

private:
    // Each SkinsFolder owns its own temporary folder, so one case never reads another case's
    // files.
    test::TemporaryFolder m_folder;
};

std::string ReadInPlace(const String& folder)
{
    const RCPtr<LControlFactory> factory = NewFactory();
    // LoadResources reads the string tables and then the skins in one call. The reported result is
    // that whole call's.
    const VQRESULT result = factory->LoadResources(folder, German);
    return Describe(*factory, result);
}

std::string ReadBeside(const String& folder)
{
    const RCPtr<LControlFactory> factory = NewFactory();
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
    // returns a string.
    EXPECT_EQ(S_OK, factory->LoadStringResources(folder, German));
    // Begin starts reading the skins on a thread of its own. Finish waits for that reading, takes
    // the skins into the factory and returns the result that reading in place would have given.
    factory->BeginLoadingSkins();
    const VQRESULT result = factory->FinishLoadingSkins();
    return Describe(*factory, result);
}

TEST(SkinsReadBeside, LeaveWhatReadingInPlaceLeaves)
{
    const struct {
        const char* name;
        const char* skins;
        // The text this case must leave in the in-place description. It proves the case reaches
        // the behaviour it names before the two ways are compared.
        const char* shows;
    } cases[] = {
        {"another application, fonts translated in the factory's language",
         R"(<?xml version="1.0" encoding="UTF-8"?><Varquen_Skin_Definitions><Application Name="Other" />
            <Colorizers><Colorizer Name="Text.Dark" ColorType="SolidFill" Color="0xFF333333" /></Colorizers>
            <Skins><Skin Name="B" />
            <Skin Name="A" FontName="Arial"><FontLocale LCID="0x0007" />
              <FontXLat Name="Arial" XLat="Liberation Sans" />
              <SubControl Name="c" Class="Framework.Label" FontName="Arial"><Skin Name="S" /></SubControl></Skin>
            </Skins></Varquen_Skin_Definitions>)",
         "application Other error  at 0 current 0 Arial as Liberation Sans"},
        {"a handler's error far in keeps what came before",
         R"(<?xml version="1.0" encoding="UTF-8"?><Varquen_Skin_Definitions>
            <Colorizers><Colorizer Name="Text.Light" ColorType="SolidFill" Color="0xFFEEEEEE" /></Colorizers>
            <Skins><Skin Name="A"><SubControl Name="kept" Class="Framework.Label" />
            <SubControl Name="noClass" /></Skin></Skins></Varquen_Skin_Definitions>)",
         "  kept Framework.Label"},
        {"a document cut off", R"(<?xml version="1.0" encoding="UTF-8"?><Varquen_Skin_Definitions><Skins>
            <Skin Name="A"><SubControl Name="kept" Class="Framework.Label" />)",
         "  kept Framework.Label"},
        {"no skins document", nullptr, "result -2147467259"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, with the same documents for both readings.
        const SkinsFolder folder(c.skins);
        const std::string inPlace = ReadInPlace(folder.Path());
        // If in place misses the expected text, the case fails even when both ways agree. The
        // whole description is printed to help diagnosis.
        EXPECT_NE(std::string::npos, inPlace.find(c.shows)) << inPlace;
        // The whole description must match exactly, the result included.
        EXPECT_EQ(inPlace, ReadBeside(folder.Path()));
    }
    // The fixtures, as files and as the program's own resources (the program's case).
    for (const String& folder : {String(test::SourcePath(FixtureFolder).c_str()), String(u"::")}) {
        SCOPED_TRACE(U8(folder));
        const std::string inPlace = ReadInPlace(folder);
        // The fixture skin's control, its class and its font must be present in both the folder
        // reading and the resource reading.
        EXPECT_NE(std::string::npos, inPlace.find("title Framework.Label font Tahoma")) << inPlace;
        EXPECT_EQ(inPlace, ReadBeside(folder));
    }
}

TEST(SkinsReadBeside, AFactoryThatHoldsSkinsReadsTheNextOnesInPlace)
{
    const String fixtures(test::SourcePath(FixtureFolder).c_str());
    const RCPtr<LControlFactory> twice = NewFactory();
    ASSERT_EQ(S_OK, twice->LoadResources(fixtures, German));
    // The factory already holds the fixture's skins. Reading Skins.xml again in place gives the
    // state the beside reading must match.
    const VQRESULT again = twice->LoadSkins(fixtures + String(u"/Skins.xml"));

    const RCPtr<LControlFactory> beside = NewFactory();
    ASSERT_EQ(S_OK, beside->LoadResources(fixtures, German));
    beside->BeginLoadingSkins();
    const VQRESULT result = beside->FinishLoadingSkins();
    // The fixture has one skin (see the last test), and it is read a second time, so 1 + 1 = 2.
    EXPECT_EQ(2u, beside->GetSkins().GetCount());
    EXPECT_EQ(Describe(*twice, again), Describe(*beside, result));
}

TEST(SkinsReadBeside, NothingBegunIsNothingToFinishAndAnUnfinishedReadingEndsWithItsFactory)
{
    const String fixtures(test::SourcePath(FixtureFolder).c_str());
    const RCPtr<LControlFactory> factory = NewFactory();
    ASSERT_EQ(S_OK, factory->LoadStringResources(fixtures, German));
    // Finish with nothing begun returns S_OK and adds nothing.
    EXPECT_EQ(S_OK, factory->FinishLoadingSkins());
    EXPECT_EQ(0u, factory->GetSkins().GetCount());
    // Begun twice, taken once.
    factory->BeginLoadingSkins();
    // A second Begin while the first reading is pending still leads to only one skin being taken.
    factory->BeginLoadingSkins();
    EXPECT_EQ(S_OK, factory->FinishLoadingSkins());
    EXPECT_EQ(1u, factory->GetSkins().GetCount());
    // Once the reading is taken, a further Finish finds nothing to add, and the count stays at 1.
    EXPECT_EQ(S_OK, factory->FinishLoadingSkins());
    EXPECT_EQ(1u, factory->GetSkins().GetCount());

    // Released while its skins are read: the reading ends with it rather than outliving it.
    RCPtr<LControlFactory> dropped = NewFactory();
    ASSERT_EQ(S_OK, dropped->LoadStringResources(fixtures, German));
    dropped->BeginLoadingSkins();
    // The reading is never finished. The test asks only that releasing the factory returns while
    // the reading is under way.
    dropped.Release();
}

TEST(SkinsReadBeside, TheFactoryServesItsStringsAndTakesClassesWhileTheSkinsAreRead)
{
    // The fixture skins, naming an application of their own.
    std::ifstream fixture(test::SourcePath(FixtureFolder) + "/Skins.xml", std::ios::binary);
    // The whole fixture file, read byte for byte.
    std::string skins((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    const std::string named = R"(<Application Name="PresetEditor" />)";
    ASSERT_NE(std::string::npos, skins.find(named));
    // The skins now name an application that differs from the one in the string tables, so the
    // test can tell which document the name came from.
    skins.replace(skins.find(named), named.size(), R"(<Application Name="Other" />)");
    const SkinsFolder folder(skins.c_str());

    const RCPtr<LControlFactory> factory = NewFactory();
    ASSERT_EQ(S_OK, factory->LoadStringResources(folder.Path(), German));
    const std::string application = U8(factory->GetApplicationName());
    // Before the skins are taken, the name comes from the string tables.
    ASSERT_EQ("PresetEditor", application) << "named by the string tables";
    factory->BeginLoadingSkins();
    // What the application's start does meanwhile.
    for (int i = 0; i < 50; ++i) {
        // These calls run while the other thread reads the skins, and they must see the
        // string-table state unchanged.
        EXPECT_TRUE(factory->GetFrameworkStringTable());
        EXPECT_EQ(application, U8(factory->GetApplicationName()));
        (void)factory->GetApplicationStringTable();
        // Each class name is new, from Probe.Class0 to Probe.Class49, so every registration must
        // return S_OK.
        EXPECT_EQ(S_OK, factory->RegisterControlCreateFunction(String(("Probe.Class" + std::to_string(i)).c_str()),
                                                               nullptr));
        // Yielding gives the reading thread turns between the calls.
        std::this_thread::yield();
    }
    ASSERT_EQ(S_OK, factory->FinishLoadingSkins());
    EXPECT_EQ(1u, factory->GetSkins().GetCount());
    EXPECT_TRUE(factory->FindLook(U16("Frame")));
    // The skins' application name replaces the string tables' name only when Finish takes the
    // skins.
    EXPECT_EQ("Other", U8(factory->GetApplicationName())) << "named by the skins, once they are taken";
}

} // namespace
} // namespace VQ
