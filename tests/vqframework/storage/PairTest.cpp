/*
 * Tests for LPair, a reference-counted key/value pair whose text form comes from a key-describing
 * function given as a template argument, and for the plain Pair struct. Cases cover
 * ParamDescriptorToString, which prints ids as unsigned decimals, and show that a pair keeps
 * copies of its descriptor and value. Further cases cover DescribeValue giving type names for
 * plain values and the pointee's text for counted pointers, and the order in which members are
 * destroyed.
 */
#include "vqframework/storage/Pair.h"

#include "vqframework/storage/ParamValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;
using ParameterPair = LPair<ParamDescriptor, Variant, &ParamDescriptorToString>;

std::string Narrow(const String& text)
{
    return text.ToUTF8().GetString();
}

Variant OneByte(uint8_t b)
{
    Variant value;
    value.Set(Variant::TypeUInt8, &b, 1);
    return value;
}

TEST(ParamDescriptorToStringTest, GivesTheIdAsUnsignedDecimal)
{
    struct Case {
        int32_t id;
        const char* text;
    };
    // Ids print as their unsigned 32-bit pattern: -1 is 0xFFFFFFFF = 4294967295 and INT32_MIN is
    // 0x80000000 = 2147483648.
    const Case cases[] = {{0, "0"}, {12, "12"}, {std::numeric_limits<int32_t>::max(), "2147483647"},
                          {-1, "4294967295"}, {std::numeric_limits<int32_t>::min(), "2147483648"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, Narrow(ParamDescriptorToString(ParamDescriptor(c.id)))) << c.id;
        // The pair's ToString equals its key function's text for the same id.
        EXPECT_EQ(c.text, Narrow(ParameterPair::Create(ParamDescriptor(c.id), Variant())->ToString())) << c.id;
    }
}

TEST(ParameterPairTest, HoldsCopiesOfTheChangedValuesDescriptorAndValue)
{
    ParamValue changed(7, Variant(3), OneByte(40));
    // The ParamValue is passed where the descriptor is expected, so only its id and key become the
    // pair's key.
    RCPtr<ParameterPair> pair = ParameterPair::Create(changed, changed.value);
    // Changing the source afterwards proves the pair holds its own copies.
    changed.id = 8;
    changed.key.Clear();
    changed.value = OneByte(41);

    EXPECT_EQ(1, pair->GetRefCount());
    EXPECT_EQ(7, pair->key.id);
    EXPECT_EQ(Variant(3), pair->key.key);
    EXPECT_EQ(OneByte(40), pair->value);
    // The text shows only the id, not the descriptor's key or the value.
    EXPECT_EQ("7", Narrow(pair->ToString()));

    ConstRCPtr<LRefCountedObject> posted = pair;
    RCPtr<ParameterPair> received = RCPtrDynamicCast<ParameterPair>(posted);
    ASSERT_TRUE(received);
    EXPECT_EQ(OneByte(40), received->value);
}

struct TestKey {
    int32_t a = 0;
};

// A ToString that takes a number alone would read as the number's text; only the one with decimals exists.
template <class T> concept HasOneArgumentToString = requires(const T& value) { ToString(value); };

TEST(KeyTextTest, PlainValuesGiveTheirTypeNameNotTheirValue)
{
    static_assert(!HasOneArgumentToString<int>);
    static_assert(!HasOneArgumentToString<TestKey>);
    EXPECT_EQ("12345", Narrow(ToString(12345, 0)));
    EXPECT_EQ("int", Narrow(DescribeValue(12345)));
    // The text is the key's type name whatever the key holds, so 0x10 and -1 both give "int".
    EXPECT_EQ("int", Narrow(LPair<int, int, &DescribeValue<int>>::Create(0x10, 1)->ToString()));
    EXPECT_EQ("int", Narrow(LPair<int, int, &DescribeValue<int>>::Create(-1, 1)->ToString()));
    EXPECT_EQ("long", Narrow(LPair<long, double, &DescribeValue<long>>::Create(65L, 1.0)->ToString()));
    // Names are qualified, with the anonymous namespace written as "(anonymous namespace)".
    EXPECT_EQ("VQ::(anonymous namespace)::TestKey", Narrow(DescribeValue(TestKey{3})));
}

// Logs "font" on destruction when given a log; its ToString override is what DescribeValue
// reports.
class LTestFont : public virtual LRefCountedObject {
public:
    explicit LTestFont(std::vector<std::string>* log = nullptr) : m_log(log) {}
    ~LTestFont() override
    {
        if (m_log)
            m_log->push_back("font");
    }
    String ToString() const override { return String(u"Arial 12"); }

private:
    std::vector<std::string>* m_log;
};

// Needs a non-null log, since the destructor writes to it unconditionally.
class LTestFontFile : public virtual LRefCountedObject {
public:
    explicit LTestFontFile(std::vector<std::string>* log) : m_log(log) {}
    ~LTestFontFile() override { m_log->push_back("file"); }

private:
    std::vector<std::string>* m_log;
};

using FontPair = LPair<ConstRCPtr<LTestFont>, RCPtr<LTestFontFile>, &DescribeValue<ConstRCPtr<LTestFont>>>;

TEST(KeyTextTest, CountedPointersGiveTheirObjectsTextOrNothing)
{
    // A null key pointer yields empty text, not the default not-overridden message.
    EXPECT_EQ("", Narrow(FontPair::Create(ConstRCPtr<LTestFont>(), RCPtr<LTestFontFile>())->ToString()));
    EXPECT_TRUE(DescribeValue(RCPtr<LTestFont>()).IsEmpty());
    EXPECT_EQ("Arial 12", Narrow(DescribeValue(RCPtr<LTestFont>(new LTestFont))));

    ConstRCPtr<LTestFont> font = new LTestFont;
    EXPECT_EQ("Arial 12", Narrow(FontPair::Create(font, RCPtr<LTestFontFile>())->ToString()));
}

TEST(ParameterPairTest, PairHoldsItsReferencesAndReleasesValueBeforeKey)
{
    std::vector<std::string> log;
    RCPtr<FontPair> pair;
    {
        ConstRCPtr<LTestFont> font = new LTestFont(&log);
        RCPtr<LTestFontFile> file = new LTestFontFile(&log);
        // Create takes its own reference to each object, raising both counts to 2.
        pair = FontPair::Create(font, file);
        EXPECT_EQ(2, font->GetRefCount());
        EXPECT_EQ(2, file->GetRefCount());
    }
    EXPECT_TRUE(log.empty()) << "the pair keeps both objects alive";
    // Dropping the last reference destroys the pair; the log shows the value (file) released
    // before the key (font).
    pair.Release();
    EXPECT_EQ((std::vector<std::string>{"file", "font"}), log);
}

struct Logged {
    std::vector<std::string>* log;
    std::string name;
    ~Logged()
    {
        if (log)
            log->push_back(name);
    }
};

TEST(PairTest, DestroysSecondBeforeFirst)
{
    std::vector<std::string> log;
    {
        // Logs start null so temporaries destroyed during initialization log nothing; the pointers
        // are attached afterwards.
        Pair<Logged, Logged> pair{Logged{nullptr, "first"}, Logged{nullptr, "second"}};
        pair.first.log = &log;
        pair.second.log = &log;
    }
    // Members are destroyed in reverse order of declaration, so second goes before first.
    EXPECT_EQ((std::vector<std::string>{"second", "first"}), log);
}

TEST(PairTest, CopiesOfStringPairsShareTheTexts)
{
    Pair<String, String> entry{String(u"IDS_OK"), String(u"OK")};
    Pair<String, String> copy = entry;
    EXPECT_EQ(entry.first.GetBuffer().Get(), copy.first.GetBuffer().Get());
    EXPECT_EQ(entry.second.GetBuffer().Get(), copy.second.GetBuffer().Get());
    EXPECT_EQ(2, entry.second.GetBuffer()->GetRefCount());
    // Assigning gives the copy a new buffer, leaving entry's "OK" intact with its count back to 1.
    copy.second = String(u"Cancel");
    EXPECT_EQ("OK", Narrow(entry.second));
    EXPECT_EQ(1, entry.second.GetBuffer()->GetRefCount());
}

} // namespace
} // namespace VQ
