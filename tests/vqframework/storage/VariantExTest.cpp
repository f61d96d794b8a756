/*
 * Google Test cases for VariantEx, a Variant subclass whose text, byte, and list data are read
 * back through a reference-counted LIBuffer that GetBuffer hands out. Each test builds values with
 * ExText or the base Variant setters. It then reads them through ToString, the typed getters, and
 * GetBuffer, and compares the results against expected tables. The tests cover how text converts
 * to numbers and booleans, whether handed-out buffers outlive their value, and how copies, moves,
 * and assignments between Variant and VariantEx treat the counted buffer. Narrow and Hex turn
 * results into std::string so EXPECT_EQ can compare them with narrow literals.
 */
#include "vqframework/storage/VariantEx.h"

#include "VariantValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace VQ {
namespace {

using WideString = StringT<char16_t, char>;

// ToString yields char16_t text, so it is converted back through StringT before being compared
// with the narrow expected strings.
std::string Narrow(const WideString& text)
{
    return StringT<char, char16_t>(text).GetString();
}

// Made as VariantEx so the tests exercise its overrides.
VariantEx ExText(const char* text)
{
    return test::Text<VariantEx>(text);
}

// Prints the pointer in upper-case hexadecimal with no prefix or padding, which is the form
// ToString is expected to give for bytes and lists. Sixteen digits are enough for a 64-bit
// address, well within the 32-character buffer.
std::string Hex(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

TEST(VariantExTest, ToStringGivesTheTextOfEveryType)
{
    struct Case {
        const char* name;
        Variant value;
        const char* text;
    };
    // Floating values are expected with six decimals, as printf's %f gives. Only uint64 is
    // expected in hexadecimal, so 255 becomes "FF" while uint32 stays decimal. Text is expected to
    // stop at the first ill-formed byte, keeping only "ab" from the last row.
    const Case cases[] = {
        {"empty", Variant(), ""},
        {"bool true", Variant::Of(true), "true"},
        {"bool false", Variant::Of(false), "false"},
        {"int8", Variant::Of<int8_t>(-5), "-5"},
        {"int16", Variant::Of<int16_t>(-300), "-300"},
        {"int32", Variant::Of(std::numeric_limits<int32_t>::min()), "-2147483648"},
        {"uint8", Variant::Of<uint8_t>(200), "200"},
        {"uint16", Variant::Of<uint16_t>(65535), "65535"},
        {"uint32", Variant::Of(4294967295u), "4294967295"},
        {"float", Variant::Of(1.5f), "1.500000"},
        {"double", Variant::Of(-2.25), "-2.250000"},
        {"int64", Variant::Of(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {"uint64 in hexadecimal", Variant::Of<uint64_t>(255), "FF"},
        {"uint64 zero", Variant::Of<uint64_t>(0), "0"},
        {"text", ExText("h\xC3\xA9llo"), "h\xC3\xA9llo"},
        {"empty text", ExText(""), ""},
        {"text cut at an ill-formed sequence", ExText("ab\xFF" "cd"), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same value is checked both directly and through the IStringable interface, so both
        // routes must give the same text.
        const VariantEx value(c.value);
        EXPECT_EQ(c.text, Narrow(value.ToString()));
        const IStringable& stringable = value;
        EXPECT_EQ(c.text, Narrow(stringable.ToString()));
    }
}

TEST(VariantExTest, ToStringOfByteValuesAndListsIsTheirAddress)
{
    VariantEx bytes;
    bytes.SetBuffer("abc", 3);
    VariantEx list;
    const Variant items[] = {Variant(1)};
    list.SetList(items, 1);
    // For both kinds, the expected text is the address that GetData returns, not the stored
    // content.
    for (const VariantEx* v : {&bytes, &list}) {
        uint32_t size = 0;
        const void* data = v->GetData(&size);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(Hex(data), Narrow(v->ToString()));
    }
}

// One row per input text, holding the value each typed getter is expected to return for it.
struct TextGetters {
    const char* text;
    bool boolean;
    int8_t int8;
    int16_t int16;
    int32_t int32;
    int64_t int64;
    uint8_t uint8;
    uint16_t uint16;
    uint32_t uint32;
    uint64_t uint64;
    double dbl;
};

TEST(VariantExTest, TextValuesAreParsed)
{
    constexpr int64_t Int64Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Int64Min = std::numeric_limits<int64_t>::min();
    // Integer reads allow leading whitespace and a sign, and stop at the first non-digit: "42x"
    // gives 42, and "-12.75e1" gives -12 while GetDouble gives -127.5. Booleans need an exact
    // case-insensitive "true", so padded text reads false. Int32 and int64 clamp: "4294967295"
    // gives 2147483647. The narrower and unsigned types keep the low bits of the int64 result:
    // "300" gives int8 44 (300 - 256), and the overflowing negative row gives int8 0 from
    // Int64Min.
    const TextGetters cases[] = {
        {"42x", false, 42, 42, 42, 42, 42, 42, 42, 42, 42.0},
        {"TRUE", true, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"tRuE", true, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"true ", false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {" true", false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"1", false, 1, 1, 1, 1, 1, 1, 1, 1, 1.0},
        {"yes", false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"", false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"4294967295", false, -1, -1, 2147483647, 4294967295, 255, 65535, 4294967295u, 4294967295u, 4294967295.0},
        {"-1", false, -1, -1, -1, -1, 255, 65535, 4294967295u, std::numeric_limits<uint64_t>::max(), -1.0},
        {"300", false, 44, 300, 300, 300, 44, 300, 300, 300, 300.0},
        {"  -12.75e1", false, -12, -12, -12, -12, 244, 65524, 4294967284u, uint64_t(-12), -127.5},
        {"\t+7", false, 7, 7, 7, 7, 7, 7, 7, 7, 7.0},
        {"99999999999999999999", false, -1, -1, 2147483647, Int64Max, 255, 65535, 4294967295u, uint64_t(Int64Max),
         1e20},
        {"-99999999999999999999", false, 0, 0, -2147483647 - 1, Int64Min, 0, 0, 0, uint64_t(Int64Min), -1e20},
        {"-9223372036854775808", false, 0, 0, -2147483647 - 1, Int64Min, 0, 0, 0, uint64_t(Int64Min),
         -9223372036854775808.0},
    };
    for (const TextGetters& c : cases) {
        SCOPED_TRACE(c.text);
        const VariantEx v = ExText(c.text);
        EXPECT_EQ(c.boolean, v.GetBool());
        EXPECT_EQ(c.int8, v.GetInt8());
        EXPECT_EQ(c.int16, v.GetInt16());
        EXPECT_EQ(c.int32, v.GetInt32());
        EXPECT_EQ(c.int64, v.GetInt64());
        EXPECT_EQ(c.uint8, v.GetUInt8());
        EXPECT_EQ(c.uint16, v.GetUInt16());
        EXPECT_EQ(c.uint32, v.GetUInt32());
        EXPECT_EQ(c.uint64, v.GetUInt64());
        EXPECT_EQ(c.dbl, v.GetDouble());
        // GetFloat is expected to equal the double result narrowed to float.
        EXPECT_EQ(static_cast<float>(c.dbl), v.GetFloat());
    }
}

// Non-text values keep the base Variant's conversions. An int8 of -1 reads as uint16 255 but
// uint32 4294967295. The float 2.5 rounds to 3. The bytes 0x34, 0x12 read little-endian as 0x1234.
TEST(VariantExTest, OtherTypesReadAsTheBaseReadsThem)
{
    const VariantEx int8(Variant::Of<int8_t>(-1));
    EXPECT_EQ(-1, int8.GetInt16());
    EXPECT_EQ(255, int8.GetUInt16());
    EXPECT_EQ(4294967295u, int8.GetUInt32());
    EXPECT_EQ(255, int8.GetUInt8());
    const VariantEx number(Variant::Of(2.5f));
    EXPECT_EQ(3, number.GetInt32());
    EXPECT_TRUE(number.GetBool());
    VariantEx bytes;
    const unsigned char data[] = {0x34, 0x12};
    bytes.SetBuffer(data, 2);
    EXPECT_EQ(0x1234, bytes.GetInt32());
    EXPECT_EQ(4660.0, bytes.GetDouble());
}

TEST(VariantExTest, GetBufferSharesTheOwnedBytes)
{
    VariantEx v;
    const unsigned char data[] = {1, 2, 3};
    // GetBuffer is expected to return the stored bytes themselves, since its data pointer matches
    // GetData. After Clear, the kept reference still holds the original three bytes.
    EXPECT_EQ(Variant::TypeBytes, v.Set(Variant::TypeBytes, data, 3));
    const ConstRCPtr<LIBuffer> kept = v.GetBuffer();
    ASSERT_FALSE(kept.IsEmpty());
    EXPECT_EQ(3u, kept->GetSize());
    uint32_t size = 0;
    EXPECT_EQ(static_cast<const void*>(kept->GetData()), v.GetData(&size));
    v.Clear();
    EXPECT_TRUE(v.GetData(&size) == nullptr);
    EXPECT_EQ(0, std::memcmp(data, kept->GetData(), 3));

    VariantEx text = ExText("abc");
    const ConstRCPtr<LIBuffer> textBuffer = text.GetBuffer();
    // The buffer of a text value includes the terminating null, so "abc" has size 4.
    EXPECT_EQ(4u, textBuffer->GetSize());
    EXPECT_STREQ("abc", textBuffer->GetData());
}

TEST(VariantExTest, BufferOutlivesTheValue)
{
    ConstRCPtr<LIBuffer> kept;
    {
        VariantEx v = ExText("kept");
        kept = v.GetBuffer();
        // Setting new text must not overwrite the buffer someone still holds; the kept reference
        // still reads "kept" once the value is gone.
        v.SetString("replaced");
        EXPECT_STREQ("replaced", v.GetString());
    }
    EXPECT_STREQ("kept", kept->GetData());
}

TEST(VariantExTest, GetBufferOfAnythingButBytesOrTextThrows)
{
    VariantEx list;
    // A null pointer with count 0 still makes the value a list, giving one more non-buffer type to
    // test.
    list.SetList(static_cast<const Variant*>(nullptr), 0);
    const VariantEx values[] = {VariantEx(), VariantEx(Variant::Of(1)), list};
    for (const VariantEx& v : values) {
        SCOPED_TRACE(v.GetType());
        try {
            v.GetBuffer();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            // The message is expected to name the method and source file, followed by any line
            // number.
            EXPECT_TRUE(::testing::internal::RE::FullMatch(
                error.what(),
                ::testing::internal::RE(
                    "Runtime Error : VQ::VariantEx::GetBuffer : vqframework/storage/VariantEx\\.cpp : Line [0-9]+")))
                << error.what();
        }
    }
}

TEST(VariantExTest, SetBufferWithoutDataGivesZeroBytes)
{
    VariantEx v;
    // Null data with a size of 5 is expected to give a five-byte buffer of zeros.
    EXPECT_EQ(Variant::TypeBytes, v.SetBuffer(nullptr, 5));
    const ConstRCPtr<LIBuffer>& buffer = v.GetBuffer();
    ASSERT_EQ(5u, buffer->GetSize());
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(0, buffer->GetData()[i]);
}

TEST(VariantExTest, CopiesTakeTheirOwnCountedBuffer)
{
    const VariantEx original = ExText("shared?");
    const VariantEx copy(original);
    EXPECT_TRUE(copy == original);
    // A copy is expected to own a separate buffer rather than share the reference, while still
    // comparing equal to the original.
    EXPECT_NE(original.GetBuffer().Get(), copy.GetBuffer().Get());
    EXPECT_EQ(static_cast<const void*>(copy.GetBuffer()->GetData()), static_cast<const void*>(copy.GetString()));

    Variant plain;
    plain.SetString("plain");
    // Building from a plain Variant puts its text into a counted buffer, so GetString points into
    // GetBuffer's data. Assigning back yields an equal Variant.
    VariantEx fromPlain(plain);
    EXPECT_STREQ("plain", fromPlain.GetString());
    EXPECT_EQ(static_cast<const void*>(fromPlain.GetBuffer()->GetData()),
              static_cast<const void*>(fromPlain.GetString()));
    Variant back = fromPlain;
    EXPECT_TRUE(back == plain);
}

TEST(VariantExTest, AssigningAnEmptyOwnedRunLeavesTheValueEmpty)
{
    Variant empty;
    empty.SetBuffer(nullptr, 0);
    ASSERT_EQ(Variant::TypeBytes, empty.GetType());
    VariantEx v = ExText("before");
    // Bytes of zero length are expected to leave the value Empty rather than Bytes.
    EXPECT_EQ(Variant::TypeEmpty, v.Assign(empty));
    EXPECT_EQ(Variant::TypeEmpty, v.GetType());
}

TEST(VariantExTest, ListsLiveInTheCountedBuffer)
{
    const Variant items[] = {Variant(7), Variant()};
    VariantEx list;
    EXPECT_EQ(Variant::TypeList, list.SetList(items, 2));
    EXPECT_EQ(2u, list.GetListCount());
    VariantEx item;
    // GetListItem is expected to return 0 when it finds the item.
    EXPECT_EQ(0, list.GetListItem(0, item));
    EXPECT_EQ(7, item.GetInt32());
    EXPECT_EQ("7", Narrow(item.ToString()));
}

TEST(VariantExTest, MovesThroughTheBaseCopyBetweenBufferKinds)
{
    VariantEx counted = ExText("counted");
    const ConstRCPtr<LIBuffer> kept = counted.GetBuffer();
    // Moving through the base class is expected to copy the text into a new allocation, leave the
    // source Empty, and drop its reference, so the kept buffer's count falls to 1.
    Variant plain(std::move(static_cast<Variant&>(counted)));
    EXPECT_STREQ("counted", plain.GetString());
    EXPECT_NE(static_cast<const void*>(kept->GetData()), static_cast<const void*>(plain.GetString()));
    EXPECT_EQ(Variant::TypeEmpty, counted.GetType());
    EXPECT_EQ(1, kept->GetRefCount()) << "the moved-from value let its counted buffer go";

    // Moving back through the base class is expected to put the text into a counted buffer again
    // and empty the plain value.
    static_cast<Variant&>(counted) = std::move(plain);
    EXPECT_STREQ("counted", counted.GetString());
    EXPECT_EQ(static_cast<const void*>(counted.GetBuffer()->GetData()), static_cast<const void*>(counted.GetString()));
    EXPECT_EQ(Variant::TypeEmpty, plain.GetType());
}

} // namespace
} // namespace VQ
