/*
 * Tests for LHolder, LWrapper and LWrapperStringable, reference-counted boxes around one value
 * that can be passed around as a plain LRefCountedObject and recovered with RCPtrDynamicCast.
 * Typed tests run the creation checks over four held types, using Sample for non-default values.
 * Other tests check that every reference reaches the same stored value, that the value dies with
 * the last reference, and what the default text form looks like. They also check that a wrapped
 * ParamValues list is an independent copy, and that a wrapped String shares its text buffer and
 * releases its tag with the last reference.
 */
#include "vqframework/storage/Holder.h"

#include "vqframework/objectbase/TaggableObject.h"
#include "vqframework/storage/ParamValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;
using StatusText = LWrapperStringable<String, &StringToString, LTaggableObject>;
using ValuesPayload = LWrapper<ParamValues, LRefCountedObject>;

// Narrows to std::string so expectations compare against plain literals and failures print
// readable text.
std::string Utf8(const String& text)
{
    return text.ToUTF8().GetString();
}

// Text that ToString returns when a class keeps the base implementation; tests append the expected
// qualified type name.
const std::string kDefaultText = "LRefCountedObject::ToString() not overridden. Returning TypeName: ";

enum class ConnectionState : int32_t { Disconnected, Connecting, Connected, Failed };

// Each specialization gives a value that differs from the default TypeParam{}, so CreateWithValue
// cannot pass by accident.
template <class T> struct Sample;
template <> struct Sample<unsigned int> {
    static unsigned int Value() { return 4000000000u; }
};
template <> struct Sample<int> {
    static int Value() { return -1; }
};
template <> struct Sample<bool> {
    static bool Value() { return true; }
};
template <> struct Sample<ConnectionState> {
    static ConnectionState Value() { return ConnectionState::Failed; }
};

template <class T> class HolderOfTest : public ::testing::Test {};
using HeldTypes = ::testing::Types<unsigned int, int, bool, ConnectionState>;
TYPED_TEST_SUITE(HolderOfTest, HeldTypes);

// Create() with no argument value-initializes: 0, false, or Disconnected as the first enumerator.
TYPED_TEST(HolderOfTest, CreateHoldsZeroWithOneReference)
{
    RCPtr<LHolder<TypeParam>> holder = LHolder<TypeParam>::Create();
    EXPECT_EQ(TypeParam{}, holder->GetValue());
    EXPECT_EQ(1, holder->GetRefCount());
    EXPECT_TRUE(holder->IsShareable());
}

TYPED_TEST(HolderOfTest, CreateWithValueHoldsIt)
{
    RCPtr<LHolder<TypeParam>> holder = LHolder<TypeParam>::Create(Sample<TypeParam>::Value());
    EXPECT_EQ(Sample<TypeParam>::Value(), holder->GetValue());
    EXPECT_EQ(1, holder->GetRefCount());
}

TEST(HolderTest, ValueWrittenBySenderIsSeenByEveryHolderOfThePayload)
{
    RCPtr<LHolder<unsigned int>> holder = LHolder<unsigned int>::Create();
    // Upcasting adds a reference and the dynamic cast back adds another, so three references exist
    // when the count is checked.
    ConstRCPtr<LRefCountedObject> posted = holder;
    const unsigned int* address = &holder->GetValue();

    // GetValue returns a mutable reference, so this assignment writes into the holder itself.
    holder->GetValue() = 5;
    RCPtr<LHolder<unsigned int>> received = RCPtrDynamicCast<LHolder<unsigned int>>(posted);
    ASSERT_TRUE(received);
    EXPECT_EQ(5u, received->GetValue());
    // The same address proves the receiver reads the holder's storage, not a copy.
    EXPECT_EQ(address, &received->GetValue());
    EXPECT_EQ(3, holder->GetRefCount());

    ConstRCPtr<LHolder<int>> descriptor = LHolder<int>::Create(7);
    EXPECT_EQ(7, descriptor->GetValue());
}

// Counts live instances, including copies, so any extra or leaked TrackedValue shows in alive.
struct TrackedValue {
    static inline int alive = 0;
    TrackedValue() { ++alive; }
    TrackedValue(const TrackedValue&) { ++alive; }
    ~TrackedValue() { --alive; }
};

TEST(HolderTest, ReleasingTheLastReferenceDestroysHolderAndValue)
{
    RCPtr<LHolder<TrackedValue>> holder = LHolder<TrackedValue>::Create();
    RCPtr<LHolder<TrackedValue>> second = holder;
    // Copying the RCPtr shares one holder, so only one TrackedValue exists despite two pointers.
    EXPECT_EQ(1, TrackedValue::alive);
    holder.Release();
    EXPECT_EQ(1, TrackedValue::alive);
    second.Release();
    EXPECT_EQ(0, TrackedValue::alive);
}

TEST(HolderTest, TextFormsOfHoldersAndValueWrappersNameTheirType)
{
    // The expected name is fully qualified, including the VQ namespace and template arguments.
    EXPECT_EQ(kDefaultText + "VQ::LHolder<unsigned int>", Utf8(LHolder<unsigned int>::Create()->ToString()));
    EXPECT_EQ(kDefaultText + "VQ::LWrapper<VQ::ParamValues, VQ::LRefCountedObject>",
              Utf8(ValuesPayload::Create()->ToString()));
}

Variant Byte(uint8_t b)
{
    Variant value;
    value.Set(Variant::TypeUInt8, &b, 1);
    return value;
}

TEST(WrapperTest, CreateWithoutValuesGivesAnEmptyList)
{
    RCPtr<ValuesPayload> payload = ValuesPayload::Create();
    EXPECT_EQ(Variant::TypeEmpty, payload->GetType());
    EXPECT_EQ(0u, payload->GetListCount());
    EXPECT_EQ(1, payload->GetRefCount());
}

TEST(WrapperTest, KeepsItsOwnCopyOfTheValueList)
{
    // Heap-allocated and deleted after wrapping so the later reads prove the payload needs nothing
    // from the source.
    auto* delivered = new ParamValues;
    for (int32_t id = 0; id < 3; ++id)
        delivered->SetValue(ParamDescriptor(id), Byte(static_cast<uint8_t>(10 + id)));
    RCPtr<ValuesPayload> payload = ValuesPayload::Create(*delivered);

    uint32_t sourceSize = 0;
    uint32_t copySize = 0;
    // Different data pointers show the list was copied rather than shared.
    EXPECT_NE(delivered->GetData(&sourceSize), payload->GetData(&copySize));
    EXPECT_EQ(*delivered, *payload);
    // Setting id 1 to 99 after the copy must not reach the payload, which still reads 10 + 1 = 11
    // below.
    delivered->SetValue(ParamDescriptor(1), Byte(99));
    delete delivered;

    // A receiver sees a counted object and reads it as the list it is.
    ConstRCPtr<LRefCountedObject> posted = payload;
    RCPtr<ValuesPayload> received = RCPtrDynamicCast<ValuesPayload>(posted);
    ASSERT_TRUE(received);
    // The wrapper binds directly to a const ParamValues&, so list calls work on it unchanged.
    const ParamValues& values = *received;
    ASSERT_EQ(3u, values.GetListCount());
    Variant value;
    // GetValue returns 0 when the id is found and fills value.
    EXPECT_EQ(0, values.GetValue(ParamDescriptor(1), value));
    EXPECT_EQ(Byte(11), value);
}

TEST(WrapperStringableTest, IsTheStringItWraps)
{
    const String text(u"abc");
    RCPtr<StatusText> status = StatusText::Create(text);
    EXPECT_EQ("abc", Utf8(status->ToString()));
    // Copying a String shares its reference-counted buffer instead of duplicating the characters.
    EXPECT_EQ(text.GetBuffer().Get(), status->GetBuffer().Get()) << "the copy shares the text's buffer";
    EXPECT_EQ(3, status->GetLength());
    EXPECT_TRUE(status->GetTag().IsEmpty());
    EXPECT_EQ(1, status->GetRefCount());

    ConstRCPtr<LRefCountedObject> posted = status;
    EXPECT_EQ("abc", Utf8(posted->ToString()));
    RCPtr<StatusText> received = RCPtrDynamicCast<StatusText>(posted);
    ASSERT_TRUE(received);
    EXPECT_TRUE(*received == u"abc");
}

TEST(WrapperStringableTest, ReleasesItsTagAndTextWithTheLastReference)
{
    ConstRCPtr<LRefCountedObject> tag = new LTaggableObject;
    String text(u"status");
    {
        RCPtr<StatusText> status = StatusText::Create(text);
        status->SetTag(tag);
        EXPECT_EQ(2, tag->GetRefCount());
        // Two buffer references: the local text and the wrapper's copy.
        EXPECT_EQ(2, text.GetBuffer()->GetRefCount());
    }
    // Leaving the scope destroys the wrapper, which drops its reference to both the tag and the
    // buffer.
    EXPECT_EQ(1, tag->GetRefCount());
    EXPECT_EQ(1, text.GetBuffer()->GetRefCount());
}

} // namespace
} // namespace VQ
