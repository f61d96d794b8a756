/*
 * Exercises LControlFactory's reading of XML: the attribute map and its typed getters, ParseXML on
 * strings both short and many pieces long, and LoadSkins on files. Attribute maps come either from
 * emplace or from a null-terminated array of alternating name and value C strings, the form in
 * which the parser hands pairs over. Several tests overwrite that storage afterwards to show that
 * a map keeps its own text. Each parse test uses a new factory from NewFactory and checks the
 * result code, the error text and line, and which colorizers and skins were kept. TemporaryFile
 * writes file fixtures into gtest's temporary folder and deletes them when it goes out of scope.
 */
#include "vqframework/controlbase/ControlFactory.h"

#include "ControlBaseTestSupport.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace VQ {
namespace {

using String = LControlFactory::String;
using Testing::NewFactory;
using Testing::U8;

// A map holding the single pair A = value, the name every case of the syntax test reads.
LControlFactory::AttributeMap Attribute(const char* value)
{
    LControlFactory::AttributeMap attributes;
    attributes.emplace(String(u"A"), String(value));
    return attributes;
}

// A file in the test's temporary folder, removed again at the end.
class TemporaryFile {
public:
    TemporaryFile(const char* name, std::string_view content)
        : m_path(std::filesystem::path(::testing::TempDir()) / name)
    {
        // Written in binary so the file holds exactly the content. The temporary stream is flushed
        // and closed at the end of this statement, before any load opens the file.
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TemporaryFile() { std::filesystem::remove(m_path); }
    String Path() const { return String(m_path.string().c_str()); }

private:
    std::filesystem::path m_path;
};

TEST(XmlAttributes, EachSyntaxReadsItsForm)
{
    struct Case {
        const char* text;
        bool boolValue;
        int32_t integer;
        int32_t decimal;
        float number;
    };
    // Reading the table: a boolean is true only for the exact text True. The integer getter takes
    // a lowercase 0x prefix, reading 0x0010A only as far as 0x0010. Otherwise it reads an optional
    // sign and decimal digits after leading spaces, up to the first other character. The decimal
    // getter ignores the hex form. Only the float getter reads a fraction and exponent, so -0.5e1
    // gives -5 where the integer getters stop at the point and give 0. Unreadable text gives 0 or
    // false.
    const Case cases[] = {
        {"True", true, 0, 0, 0},
        {"true", false, 0, 0, 0},
        {"1", false, 1, 1, 1},
        {"TRUE", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"0x10", false, 16, 0, 0},
        {"0x0010A", false, 16, 0, 0},
        {"0xff", false, 255, 0, 0},
        {"0xFFFF", false, 65535, 0, 0},
        {"0X10", false, 0, 0, 0},
        {"0x", false, 0, 0, 0},
        {"0xg1", false, 0, 0, 0},
        {"42", false, 42, 42, 42},
        {"  -17px", false, -17, -17, -17},
        {"+8", false, 8, 8, 8},
        {"12.75", false, 12, 12, 12.75f},
        {"-0.5e1", false, 0, 0, -5},
        {" 2.5E-1x", false, 2, 2, 0.25f},
        {"abc", false, 0, 0, 0},
        // Floats are decimal only, and an exponent needs digits.
        {"inf", false, 0, 0, 0},
        {".5", false, 0, 0, 0.5f},
        {"5.", false, 5, 5, 5},
        {"3e", false, 3, 3, 3},
        {"3e+", false, 3, 3, 3},
        {"-.", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LControlFactory::AttributeMap attributes = Attribute(c.text);
        // Each output starts at a value no case expects, so a getter that skipped its write would
        // fail the comparison.
        bool boolValue = !c.boolValue;
        int32_t integer = -999;
        int32_t decimal = -999;
        float number = -999;
        String text;
        // Every getter reports true whenever the name is present, even when the text cannot be
        // read and it writes 0 or false.
        EXPECT_TRUE(LControlFactory::GetAttribute(attributes, u"A", boolValue));
        EXPECT_TRUE(LControlFactory::GetAttribute(attributes, u"A", integer));
        EXPECT_TRUE(LControlFactory::GetDecimalAttribute(attributes, u"A", decimal));
        EXPECT_TRUE(LControlFactory::GetAttribute(attributes, u"A", number));
        EXPECT_TRUE(LControlFactory::GetAttribute(attributes, u"A", text));
        EXPECT_EQ(c.boolValue, boolValue);
        EXPECT_EQ(c.integer, integer);
        EXPECT_EQ(c.decimal, decimal);
        EXPECT_FLOAT_EQ(c.number, number);
        // The text getter returns the value verbatim, spaces and trailing letters included.
        EXPECT_EQ(c.text, U8(text));
    }
}

// The parser's own pairs are read in place: names match whole, not by prefix, names and values
// outside ASCII read as their text, and a copy or an added pair outlives the parser's storage.
TEST(XmlAttributes, TheParsersPairsAreFoundByTheirWholeName)
{
    // The second name and the first value hold UTF-8 multibyte sequences, which are matched below
    // against their UTF-16 forms.
    std::string names[] = {"Name", "Gr\xC3\xB6\xC3\x9F" "e", "Width"};
    std::string values[] = {"Pad \xE2\x82\xAC", "12", "0x10"};
    // Names and values alternate and end in a null pointer, the layout in which the parser passes
    // an element's attributes.
    const char* pairs[] = {names[0].c_str(), values[0].c_str(), names[1].c_str(), values[1].c_str(),
                           names[2].c_str(), values[2].c_str(), nullptr};
    const LControlFactory::AttributeMap borrowed(pairs);

    String text;
    int32_t number = 0;
    EXPECT_TRUE(LControlFactory::GetAttribute(borrowed, u"Name", text));
    EXPECT_EQ(u"Pad \u20AC", text.View());
    EXPECT_TRUE(LControlFactory::GetAttribute(borrowed, u"Gr\u00F6\u00DFe", number));
    EXPECT_EQ(12, number);
    // A prefix, a longer name, the empty name, a name cut before its last character and one with
    // an extra non-ASCII character all miss.
    for (const std::u16string_view absent : {u"Nam", u"NameX", u"", u"Gr\u00F6\u00DF", u"Width\u00E9"})
        EXPECT_FALSE(LControlFactory::GetAttribute(borrowed, absent, text)) << "length " << absent.size();

    LControlFactory::AttributeMap copy = borrowed;
    // Name is already present, so this pair does not replace it: the look-up below still finds the
    // borrowed value.
    copy.emplace(String(u"Name"), String(u"second"));
    copy.emplace(String(u"Height"), String(u"7"));
    const LControlFactory::AttributeMap moved = std::move(copy);
    // The parser's storage is gone: what the copy holds is its own.
    for (std::string& name : names)
        name.assign(name.size(), 'x');
    for (std::string& value : values)
        value.assign(value.size(), 'x');
    // Both loops overwrote the buffers in place at the same length, so a map still pointing into
    // them would read x's.
    EXPECT_TRUE(LControlFactory::GetAttribute(moved, u"Name", text));
    EXPECT_EQ(u"Pad \u20AC", text.View()) << "the first value given for a name stays";
    EXPECT_TRUE(LControlFactory::GetAttribute(moved, u"Width", number));
    // 0x10 is read as hex and gives 16.
    EXPECT_EQ(16, number);
    EXPECT_TRUE(LControlFactory::GetAttribute(moved, u"Height", number));
    EXPECT_EQ(7, number);
}

// Many names of one element, as a control's layout has them: each is found with its own value,
// names that differ only in length, case or an end byte are not, and a pair added after the
// look-ups is found too.
TEST(XmlAttributes, EveryNameOfALongListIsFoundAndItsNearNamesAreNot)
{
    // texts alternates names and values. Each value is the vector's size just after its name was
    // pushed, so XPositionToControl gets 1, the next name 3, and so on for 28 names.
    std::vector<std::string> texts;
    for (const char* axis : {"X", "Y"})
        for (const char* part : {"PositionToControl", "PlacementAnchor", "PositionRel", "PositionAbs", "SizeToControl",
                                 "SizeRel", "SizeAbs", "MinSizeToControl", "MinSizeRel", "MinSizeAbs",
                                 "MaxSizeToControl", "MaxSizeRel", "MaxSizeAbs", "IsDocked"}) {
            texts.push_back(std::string(axis) + part);
            texts.push_back(std::to_string(texts.size()));
        }
    std::vector<const char*> pairs;
    for (const std::string& text : texts)
        pairs.push_back(text.c_str());
    pairs.push_back(nullptr);
    LControlFactory::AttributeMap attributes(pairs.data());

    // Goes straight through Find, answering (none) when it gives a null pointer.
    const auto value = [&](std::u16string_view name) {
        const char* found = attributes.Find(name);
        return found ? std::string(found) : std::string("(none)");
    };
    for (size_t i = 0; i < texts.size(); i += 2) {
        const String name(texts[i].c_str());
        EXPECT_EQ(texts[i + 1], value(name.View())) << texts[i];
        std::u16string nearName(name.View());
        nearName.pop_back();
        EXPECT_EQ("(none)", value(nearName)) << texts[i] << " without its last letter";
        EXPECT_EQ("(none)", value(std::u16string(name.View()) + u"s")) << texts[i] << " with one more";
        nearName = std::u16string(name.View());
        // XOR 0x20 flips the case of an ASCII letter, and every name here ends in a letter.
        nearName.back() = char16_t(nearName.back() ^ 0x20);
        EXPECT_EQ("(none)", value(nearName)) << texts[i] << " with its last letter's case changed";
    }
    attributes.emplace(String(u"ClipToParent"), String(u"True"));
    // A pair added after the look-ups is found, and the next line shows that the first borrowed
    // pair still is.
    EXPECT_EQ("True", value(u"ClipToParent"));
    EXPECT_EQ("1", value(u"XPositionToControl"));
}

TEST(XmlAttributes, AMissingOrDifferentlyCasedNameLeavesTheValue)
{
    const LControlFactory::AttributeMap attributes = Attribute("True");
    bool boolValue = false;
    int32_t integer = 7;
    float number = 7;
    String text(u"kept");
    // Look-up is case sensitive: a lower-case a does not find A.
    EXPECT_FALSE(LControlFactory::GetAttribute(attributes, u"a", boolValue));
    EXPECT_FALSE(LControlFactory::GetAttribute(attributes, u"B", integer));
    EXPECT_FALSE(LControlFactory::GetDecimalAttribute(attributes, u"B", integer));
    EXPECT_FALSE(LControlFactory::GetAttribute(attributes, u"B", number));
    EXPECT_FALSE(LControlFactory::GetAttribute(attributes, u"B", text));
    // A missing name returns false and leaves each output exactly as it was.
    EXPECT_FALSE(boolValue);
    EXPECT_EQ(7, integer);
    EXPECT_FLOAT_EQ(7, number);
    EXPECT_EQ("kept", U8(text));
}

TEST(XmlDriver, SkipsTheFirstElementWhateverItsName)
{
    RCPtr<LControlFactory> factory = NewFactory();
    // Application sits inside a first element of that same name, yet only the inner one is read.
    const char document[] = R"(<Application Name="Skipped"><Application Name="Read" /></Application>)";
    // sizeof counts the terminating zero, so one is subtracted to pass the text's length.
    ASSERT_EQ(S_OK, factory->ParseXML(document, int32_t(sizeof document - 1)));
    EXPECT_EQ("Read", U8(factory->GetApplicationName()));

    // A length of 0 reads up to the terminating zero.
    const char unnamed[] = "<Root><Application /></Root>";
    ASSERT_EQ(S_OK, factory->ParseXML(unnamed, 0));
    // The inner Application has no Name, and the name read by the previous parse does not survive
    // into this one.
    EXPECT_EQ("", U8(factory->GetApplicationName()));

    // An empty document, a null pointer and a negative length each fail.
    EXPECT_EQ(E_FAIL, factory->ParseXML("", 0));
    EXPECT_EQ(E_FAIL, factory->ParseXML(nullptr, 0));
    EXPECT_EQ(E_FAIL, factory->ParseXML(unnamed, -1));
}

TEST(XmlDriver, AMalformedDocumentFailsWithTheParsersErrorAndKeepsWhatWasRead)
{
    RCPtr<LControlFactory> factory = NewFactory();
    const std::string document = "<Root>\n"
                                 "<Colorizer Name=\"Before\" ColorType=\"SolidFill\" Color=\"0xFF000000\" />\n"
                                 "<Colorizers>\n"
                                 "</Parts>\n"
                                 "<Colorizer Name=\"After\" ColorType=\"SolidFill\" Color=\"0xFF000000\" />\n"
                                 "</Root>\n";
    EXPECT_EQ(E_FAIL, factory->ParseXML(document.data(), int32_t(document.size())));
    EXPECT_EQ("mismatched tag", U8(factory->GetParseErrorText()));
    EXPECT_EQ(4, factory->GetParseErrorLine());
    // The colorizer before the error is kept, and the one after it is never read.
    EXPECT_TRUE(factory->FindColorizer(String(u"Before")));
    EXPECT_FALSE(factory->FindColorizer(String(u"After")));
}

// Documents many times longer than what the parser is given at once: read whole, whatever falls on
// a piece's edge; an error far in (the parser's own, a handler's, or an end cut inside an element)
// fails at its line and keeps everything before it.
TEST(XmlDriver, ALongDocumentIsReadWholeAndAnErrorFarInFailsAtItsLine)
{
    // How many bytes ParseXML passes to the parser at once; 2500 elements make the body many such
    // pieces long.
    constexpr size_t Piece = size_t(LControlFactory::XmlPieceBytes);
    constexpr int32_t Elements = 2500;
    std::string body;
    for (int32_t i = 0; i < Elements; ++i)
        body += "<Colorizer Name=\"C" + std::to_string(i) + "\" ColorType=\"SolidFill\" Color=\"0xFF000000\" />\n";
    const std::string head = "<Root>\n" + body;
    const std::string after = "<Colorizer Name=\"After\" ColorType=\"SolidFill\" Color=\"0xFF000000\" />\n";
    // A name ending in two-byte characters, the first of which starts on the last byte of a piece.
    const std::string open = "<Colorizer Name=\"";
    // Chosen so that head, open and wideName together end one byte short of a piece boundary.
    // wideName is Piece minus (head + open + 1) mod Piece, so the three sum to -1 mod Piece. The
    // first byte of the first two-byte character is therefore a piece's last byte.
    const std::string wideName(Piece - (head.size() + open.size() + 1) % Piece, 'x');
    const std::string wide = open + wideName + "\xC3\xA9\xC3\xA9\" ColorType=\"SolidFill\" Color=\"0xFF000000\" />\n";
    ASSERT_EQ(Piece - 1, (head.size() + open.size() + wideName.size()) % Piece);
    // Padding that makes the whole exactly a number of pieces.
    const std::string tail = after + "</Root>\n";
    // The comment markers add 8 bytes. Padding with Piece - (head + tail + 8) mod Piece x's brings
    // the total to a multiple of Piece, adding a whole piece if it was one already.
    const std::string exact = head + "<!--" + std::string(Piece - (head.size() + tail.size() + 8) % Piece, 'x') + "-->\n" + tail;
    ASSERT_EQ(0u, exact.size() % Piece);
    const struct {
        const char* what;
        std::string document;
        VQRESULT result;
        const char* error;
        int32_t line;
    } cases[] = {
        {"whole", head + after + "</Root>\n", S_OK, "", 0},
        {"a character across a piece's edge", head + wide + after + "</Root>\n", S_OK, "", 0},
        {"exactly whole pieces", exact, S_OK, "", 0},
        {"the parser's error", head + "</Parts>\n" + after + "</Root>\n", E_FAIL, "mismatched tag", Elements + 2},
        {"a handler's error", head + "<Skins><Skin Name=\"S\">\n<SubControl Name=\"noClass\" />\n</Skin></Skins>\n" + after + "</Root>\n",
         E_FAIL, "Bad Subcontrol Element", Elements + 3},
        {"an end inside an element", head + "<Colorizer Name=\"Aft", E_FAIL, "unclosed token", Elements + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RCPtr<LControlFactory> factory = NewFactory();
        // Each document spans more than two pieces, so every parse crosses piece edges.
        ASSERT_GT(c.document.size(), 2 * Piece);
        EXPECT_EQ(c.result, factory->ParseXML(c.document.data(), int32_t(c.document.size())));
        // The first and last elements of the body are kept whatever follows them, while After is
        // kept only when the whole parse succeeds.
        EXPECT_TRUE(factory->FindColorizer(String(u"C0")));
        EXPECT_TRUE(factory->FindColorizer(String(("C" + std::to_string(Elements - 1)).c_str())));
        EXPECT_EQ(c.result == S_OK, bool(factory->FindColorizer(String(u"After"))));
        if (c.result != S_OK) {
            // The error text need only contain the expected words.
            EXPECT_NE(std::string::npos, U8(factory->GetParseErrorText()).find(c.error)) << U8(factory->GetParseErrorText());
            EXPECT_EQ(c.line, factory->GetParseErrorLine());
        }
    }
    RCPtr<LControlFactory> factory = NewFactory();
    // The name across the piece edge is parsed again on its own so that its decoded form can be
    // looked up: wideName followed by two é.
    const std::string document = head + wide + "</Root>\n";
    ASSERT_EQ(S_OK, factory->ParseXML(document.data(), int32_t(document.size())));
    EXPECT_TRUE(factory->FindColorizer(String(wideName.c_str()) + String(u"\u00E9\u00E9")));
}

TEST(XmlDriver, ABadSubControlFailsTheParseAndKeepsWhatWasRead)
{
    RCPtr<LControlFactory> factory = NewFactory();
    const std::string document = "<Root>\n"
                                 "<Colorizer Name=\"Before\" ColorType=\"SolidFill\" Color=\"0xFF000000\" />\n"
                                 "<Skins><Skin Name=\"Skin1\">\n"
                                 "<SubControl Name=\"first\" Class=\"Framework.Panel\" />\n"
                                 "<SubControl Name=\"noClass\" />\n"
                                 "<SubControl Name=\"after\" Class=\"Framework.Panel\" />\n"
                                 "</Skin></Skins>\n"
                                 "<Colorizer Name=\"After\" ColorType=\"SolidFill\" Color=\"0xFF000000\" />\n"
                                 "</Root>\n";
    EXPECT_EQ(E_FAIL, factory->ParseXML(document.data(), int32_t(document.size())));
    EXPECT_NE(std::string::npos, U8(factory->GetParseErrorText()).find("Bad Subcontrol Element"));
    EXPECT_EQ(5, factory->GetParseErrorLine());
    EXPECT_TRUE(factory->FindColorizer(String(u"Before")));
    EXPECT_FALSE(factory->FindColorizer(String(u"After")));
    // There is one skin with only the first subcontrol: neither the later subcontrol nor the
    // closing colorizer was read.
    ASSERT_EQ(1u, factory->GetSkins().GetCount());
    ASSERT_EQ(1u, factory->GetSkins().GetAt(0)->GetChildren().GetCount());
    EXPECT_EQ("first", U8(factory->GetSkins().GetAt(0)->GetChildren().GetAt(0)->GetName()));

    // The next parse starts clean.
    const char good[] = "<Root><Application Name=\"Next\" /></Root>";
    EXPECT_EQ(S_OK, factory->ParseXML(good, int32_t(sizeof good - 1)));
    EXPECT_EQ("Next", U8(factory->GetApplicationName()));
}

TEST(XmlLoading, MissingOrEmptyDocumentsFail)
{
    const TemporaryFile empty("XmlLoadingEmpty.xml", "");
    // A name that is not a path, a missing file, a directory and an empty file.
    const String paths[] = {
        String(u"::NO_SUCH"),
        String(test::SourcePath("tests/vqframework/controlbase/fixtures/NoSuchFile.xml").c_str()),
        String(test::SourcePath("tests/vqframework/controlbase/fixtures").c_str()),
        empty.Path(),
    };
    for (const String& path : paths) {
        SCOPED_TRACE(U8(path));
        RCPtr<LControlFactory> factory = NewFactory();
        // A nonzero index set beforehand shows that a failed load resets it to 0 and leaves no
        // skins.
        factory->SetCurrentSkinIndex(3);
        EXPECT_EQ(E_FAIL, factory->LoadSkins(path));
        EXPECT_EQ(0u, factory->GetSkins().GetCount());
        EXPECT_EQ(0, factory->GetCurrentSkinIndex());
    }
}

TEST(XmlLoading, SelectsTheFirstSkinOfSeveralAndResetsTheControlBeingRead)
{
    // The first document leaves its Skin open when it breaks off.
    const TemporaryFile broken("XmlLoadingBroken.xml", R"(<Root><Skins><Skin Name="A"><SubControl Name="x" )"
                                                       R"(Class="Framework.Panel" /></Skin></Skins)");
    const TemporaryFile several("XmlLoadingSeveral.xml", R"(<Root><Skins>
        <Skin Name="B" FontName="Arial"><SubControl Name="top" Class="Framework.Panel" /></Skin>
        <Skin Name="C" FontName="Tahoma" />
        </Skins></Root>)");
    RCPtr<LControlFactory> factory = NewFactory();
    // The failed load keeps skin A, so the successful one takes the count to 3 and selects index
    // 0, the first skin.
    EXPECT_EQ(E_FAIL, factory->LoadSkins(broken.Path()));
    EXPECT_EQ(S_OK, factory->LoadSkins(several.Path()));
    ASSERT_EQ(3u, factory->GetSkins().GetCount());
    EXPECT_EQ(0, factory->GetCurrentSkinIndex());
    // The second load made roots of its own instead of adding to the open one.
    EXPECT_EQ(1u, factory->GetSkins().GetAt(0)->GetChildren().GetCount());
    // B and C follow A in document order.
    EXPECT_EQ("B", U8(factory->GetSkins().GetAt(1)->GetSkin()->GetName()));
    EXPECT_EQ("C", U8(factory->GetSkins().GetAt(2)->GetSkin()->GetName()));
}


// A plain copy of the parser's pairs, with nothing added, must not point into the parser's storage.
TEST(XmlAttributes, ACopyOfBorrowedPairsKeepsItsOwnText)
{
    std::string name = "Name";
    // A value long enough to sit in its own heap allocation rather than inside the string object.
    std::string value = "a value long enough to live on the heap";
    const char* pairs[] = {name.c_str(), value.c_str(), nullptr};
    LControlFactory::AttributeMap copy;
    LControlFactory::AttributeMap assigned;
    {
        const LControlFactory::AttributeMap borrowed(pairs);
        // Copy construction followed by move assignment into copy.
        copy = LControlFactory::AttributeMap(borrowed);
        // Copy assignment into a map that already exists. Both copies outlive borrowed, which ends
        // at the block's close.
        assigned = borrowed;
    }
    // The parser frees or reuses its buffers once the callback returns.
    name.assign(name.size(), 'x');
    value.assign(value.size(), 'x');

    String text;
    // Both maps still read the original value after the source text was overwritten.
    EXPECT_TRUE(LControlFactory::GetAttribute(copy, u"Name", text));
    EXPECT_EQ(u"a value long enough to live on the heap", text.View());
    EXPECT_TRUE(LControlFactory::GetAttribute(assigned, u"Name", text));
    EXPECT_EQ(u"a value long enough to live on the heap", text.View());
}

} // namespace
} // namespace VQ
