// Arbitrary bytes as one serialised value and as list content: the reader, the list walk and the
// operations on what they produce must stay inside the bytes and keep their own rules.
#include "vqframework/storage/Variant.h"
#include "vqframework/storage/VariantEx.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using VQ::Variant;
using VQ::VariantEx;

// Only float and double values are excused from the copy-equality check in Exercise and the
// round-trip check in RoundTrip.
bool MayDifferFromItself(const Variant& value)
{
    // A NaN equals nothing, not even its copy.
    return value.GetType() == Variant::TypeFloat || value.GetType() == Variant::TypeDouble;
}

// Every typed getter is called whatever the value's type, so each conversion path runs on every
// input. The GetData walk then touches each reported byte, and a string must end in a zero inside
// its counted length.
void ReadAll(const Variant& value)
{
    // Volatile keeps the getter calls and byte reads from being dropped as unused.
    volatile uint64_t sink = 0;
    sink = sink + value.GetBool() + uint8_t(value.GetInt8()) + uint16_t(value.GetInt16()) +
           uint32_t(value.GetInt32()) + uint64_t(value.GetInt64()) + value.GetUInt8() + value.GetUInt16() +
           value.GetUInt32() + value.GetUInt64() + uint64_t(value.GetFloat() != 0) + uint64_t(value.GetDouble() != 0);
    uint32_t size = 0;
    const auto* data = static_cast<const unsigned char*>(value.GetData(&size));
    for (uint32_t i = 0; i < size; ++i)
        sink = sink + data[i];
    // GetLength counts the terminator: a two-character string has length 3 with text[2] == 0.
    if (const char* text = value.GetString())
        Check(value.GetLength() > 0 && text[value.GetLength() - 1] == 0);
}

// The type and bytes of a value: what must agree where == would not, for a NaN.
bool SameBytes(const Variant& left, const Variant& right)
{
    uint32_t leftSize = 0;
    uint32_t rightSize = 0;
    const void* leftData = left.GetData(&leftSize);
    const void* rightData = right.GetData(&rightSize);
    // Only a nonzero size reaches memcmp, so the data pointers of empty values are never compared.
    return left.GetType() == right.GetType() && leftSize == rightSize &&
           (leftSize == 0 || std::memcmp(leftData, rightData, leftSize) == 0);
}

// A strict weak order over the values given: irreflexive, asymmetric, transitive, and equivalence
// transitive too.
void CheckOrder(const std::vector<Variant>& values)
{
    const size_t n = values.size();
    // The check costs n cubed comparisons, which is why Exercise caps the list: 12 items plus the
    // value itself give 13 * 13 * 13 = 2197 triples.
    for (size_t i = 0; i < n; ++i) {
        Check(!(values[i] < values[i]));
        for (size_t j = 0; j < n; ++j) {
            const bool ij = values[i] < values[j];
            const bool ji = values[j] < values[i];
            Check(!(ij && ji));
            for (size_t k = 0; k < n; ++k) {
                const bool jk = values[j] < values[k];
                const bool kj = values[k] < values[j];
                const bool ik = values[i] < values[k];
                const bool ki = values[k] < values[i];
                // Transitivity: i < j and j < k must give i < k.
                Check(!(ij && jk) || ik);
                // Equivalence: if i and j are unordered, and j and k are too, then i and k must be
                // unordered.
                Check(!(!ij && !ji && !jk && !kj) || (!ik && !ki));
            }
        }
    }
}

// The list walks agree: the reader with GetListItem, nested readers with the nested lists, and a
// list written again from what the reader reads with SetList of the items.
void CheckListWalks(const Variant& value, const std::vector<Variant>& items)
{
    // The reader must yield exactly the items GetListItem gave, in the same order, and then report
    // the end.
    Variant::ListReader reader(value);
    Check(reader.Remaining() == items.size());
    Variant item;
    for (const Variant& expected : items) {
        Check(reader.Next(item));
        Check(SameBytes(item, expected));
    }
    // A failed Next must also leave its out value empty.
    Check(!reader.Next(item) && item.GetType() == Variant::TypeEmpty);

    Variant::ListReader lists(value);
    Variant::ListReader nested;
    for (const Variant& expected : items) {
        Check(lists.NextList(nested));
        // NextList must open every item, a non-list included, and its nested reader must hold as
        // many items as GetListCount reports. That count is zero for a non-list item, as Exercise
        // checks.
        Check(nested.Remaining() == expected.GetListCount());
    }
    Check(!lists.NextList(nested));

    if (items.size() <= 8) {
        std::vector<Variant> read(items.size());
        std::vector<Variant*> outs;
        for (Variant& out : read)
            outs.push_back(&out);
        Variant::ListReader exact(value);
        // Asking for one more item than the list holds must fail without consuming anything: the
        // next call on the same reader still reads every item from the start.
        Check(!exact.ReadExactly(outs.data(), static_cast<uint32_t>(outs.size()) + 1));
        Check(exact.ReadExactly(outs.data(), static_cast<uint32_t>(outs.size())));
        for (size_t i = 0; i < items.size(); ++i)
            Check(SameBytes(read[i], items[i]));
    }

    Variant rewritten;
    // AddNext copies the source reader's next item and returns false at the end. The rewritten
    // list must match, byte for byte, one built with SetList from the collected items.
    rewritten.BuildList([&value](Variant::ListWriter& writer) {
        Variant::ListReader source(value);
        while (writer.AddNext(source)) {
        }
    });
    Variant expected;
    expected.SetList(items.data(), static_cast<uint32_t>(items.size()));
    Check(SameBytes(rewritten, expected));
}

// Recursion stops below depth 4, so lists nested up to five levels deep are exercised.
void Exercise(const Variant& value, int depth)
{
    ReadAll(value);
    // Nested items reach here as VariantEx, so their ToString runs too.
    if (const auto* extended = dynamic_cast<const VariantEx*>(&value))
        (void)extended->ToString();
    Check(!(value < value));
    const Variant copy(value);
    Check(copy == value || MayDifferFromItself(value));

    const uint32_t count = value.GetListCount();
    // A value that is not a list must report no items.
    Check(value.GetType() == Variant::TypeList || count == 0);
    VariantEx item;
    std::vector<Variant> items;
    for (uint32_t i = 0; i < count; ++i) {
        Check(value.GetListItem(i, item) == 0);
        // An item and the list holding it may not each order before the other.
        Check(!(item < value && value < item));
        items.push_back(item);
        if (depth < 4)
            Exercise(item, depth + 1);
    }
    // The item is preset to a non-empty value, so the checks below show that an index one past the
    // end returns -1 and clears the out value.
    item = Variant(1);
    Check(value.GetListItem(count, item) == -1);
    Check(item.GetType() == Variant::TypeEmpty);

    CheckListWalks(value, items);
    // The order check runs over at most 12 items plus the value itself.
    if (items.size() > 12)
        items.resize(12);
    items.push_back(value);
    CheckOrder(items);
}

void RoundTrip(const Variant& value)
{
    // The buffer is the value's length plus fixed headroom; the check below requires the
    // serialised form to fit inside it.
    std::vector<unsigned char> entry(size_t(value.GetLength()) + 12 + 8);
    const uint32_t written = VQ::SerializeVariant(value, entry.data(), uint32_t(entry.size()));
    // E_FAIL cast to uint32_t is the failure mark.
    Check(written != uint32_t(VQ::E_FAIL) && written <= entry.size());
    Variant again;
    // Only the bytes reported as written are read back.
    Check(VQ::DeserializeVariant(again, entry.data(), written) == VQ::S_OK);
    Check(again == value || MayDifferFromItself(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lengths go to the reader as uint32_t, so a larger input is skipped rather than truncated.
    if (size > std::numeric_limits<uint32_t>::max())
        return 0;
    const auto available = static_cast<uint32_t>(size);

    VariantEx value;
    // A value that fails to deserialise must be left empty, with no partial content.
    if (VQ::DeserializeVariant(value, data, available) == VQ::S_OK) {
        Exercise(value, 0);
        RoundTrip(value);
    } else {
        Check(value.GetType() == Variant::TypeEmpty);
    }

    Variant list;
    // The same bytes are also taken whole as the body of a list. Set must accept any content as a
    // list, so Exercise then walks an arbitrary list body.
    Check(list.Set(Variant::TypeList, data, available) == Variant::TypeList);
    Exercise(list, 0);
    return 0;
}
