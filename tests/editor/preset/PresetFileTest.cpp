// The program file's byte form on its own: what it passes on and what it refuses as a whole.
#include "editor/preset/PresetFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace VQ {
namespace {

// Wraps the bytes as a buffer Variant; model ids refuse any value not in this form, whatever its
// length.
Variant Bytes(std::vector<uint8_t> bytes)
{
    Variant value;
    value.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return value;
}

std::vector<PresetFile::Record> Records(std::initializer_list<std::pair<int32_t, Variant>> items)
{
    std::vector<PresetFile::Record> records;
    for (const auto& [id, value] : items)
        records.push_back({id, value});
    return records;
}

TEST(PresetFileTest, IdsOutsideTheModelPassWithAnyValueInFileOrder)
{
    Variant text;
    text.SetString("x");
    // Id 2 is a pad given its own four-byte length, while ids 100 and -1 lie outside the model, so
    // text and a number pass there too; the reader must give all three back in write order.
    const auto written = Records({{100, text}, {-1, Variant::Of<uint8_t>(7)}, {2, Bytes({1, 2, 3, 4})}});
    std::vector<uint8_t> file;
    ASSERT_TRUE(PresetFile::Write(written, file));

    std::vector<PresetFile::Record> read;
    ASSERT_EQ(PresetFile::Read(file.data(), file.size(), read), PresetFile::ReadOk);
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].id, written[i].id);
        EXPECT_EQ(read[i].value, written[i].value);
    }
}

TEST(PresetFileTest, ModelIdsMustHoldOwnedBytesOfTheModelLengthOrNothingIsRead)
{
    struct Case {
        const char* what;
        int32_t id;
        Variant value;
    };
    const Case cases[] = {
        {"a channel of two bytes", 0, Bytes({1, 2})},
        {"a pad of three bytes", 1, Bytes({1, 2, 3})},
        {"the last knob of four bytes", 16, Bytes({1, 2, 3, 4})},
        {"a channel as a number", 0, Variant::Of<uint8_t>(1)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Starts non-empty so the check below shows that a refused write clears its output and
        // does not leave stale bytes.
        std::vector<uint8_t> file = {1, 2, 3};
        EXPECT_FALSE(PresetFile::Write(Records({{9, Bytes({1, 2, 3})}, {each.id, each.value}}), file))
            << "the writer refuses what its reader would refuse";
        EXPECT_TRUE(file.empty());

        // The same file made under an id outside the model, then given the model's id.
        ASSERT_TRUE(PresetFile::Write(Records({{9, Bytes({1, 2, 3})}, {100, each.value}}), file));
        // The first record, id 9 with three value bytes, takes 27 bytes: 24 bytes of words plus
        // its value. The second record's id word sits 8 bytes in, after its size and reserved
        // words.
        const size_t secondId = PresetFile::HeaderSize + 27 + 8;
        // Ids are little-endian, so 100 fills the low byte and the three bytes above it are zero;
        // overwriting that one byte turns the id into a model id.
        ASSERT_EQ(file[secondId], 100);
        file[secondId] = static_cast<uint8_t>(each.id);
        // Prefilled so the check below shows that a refused read leaves no record, not even the
        // old one.
        std::vector<PresetFile::Record> read = Records({{5, Bytes({9})}});
        EXPECT_EQ(PresetFile::Read(file.data(), file.size(), read), PresetFile::ReadCorruptFile);
        EXPECT_TRUE(read.empty());
    }
}

TEST(PresetFileTest, TheWriterRefusesFilesItsReaderWouldRefuse)
{
    struct Case {
        const char* what;
        std::vector<PresetFile::Record> records;
    };
    // Each record adds 24 bytes to its value and the header adds 12. The first record alone makes
    // MaxFileSize - 4 bytes and fits, but both together make MaxFileSize + 60.
    const Case cases[] = {
        {"no record", {}},
        {"a file past the size limit", Records({{100, Bytes(std::vector<uint8_t>(PresetFile::MaxFileSize - 40))},
                                                {101, Bytes(std::vector<uint8_t>(40))}})},
        {"a pad as text after good values", [] {
             // The channel value ahead of it is valid, so the writer must refuse the whole file
             // for the one bad record that follows.
             Variant text;
             text.SetString("abcd");
             return Records({{0, Bytes({1})}, {1, text}});
         }()},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        std::vector<uint8_t> file = {1};
        EXPECT_FALSE(PresetFile::Write(each.records, file));
        EXPECT_TRUE(file.empty());
    }
    // A NaN reads back as the same bytes, though it equals nothing: it is written.
    std::vector<uint8_t> file;
    EXPECT_TRUE(PresetFile::Write(Records({{100, Variant::Of(std::numeric_limits<double>::quiet_NaN())}}), file));
}

} // namespace
} // namespace VQ
