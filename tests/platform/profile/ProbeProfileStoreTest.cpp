#include "platform/profile/ProfileStore.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace VQ::Platform {
namespace {

// A profile saved by a text editor that puts a byte-order mark first keeps its first section.
TEST(ProbeProfileStoreTest, FileStartingWithByteOrderMarkKeepsItsFirstSection)
{
    const test::TemporaryFolder folder;
    const std::string path = folder.Path() + "/RKT4Editor.ini";
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF[S]\nE=01\n";

    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadProfileBinary(path, "S", "E", bytes));
    EXPECT_EQ(std::vector<uint8_t>{0x01}, bytes);

    ASSERT_TRUE(WriteProfileBinary(path, "S", "E", std::vector<uint8_t>{0x02}.data(), 1));
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ("\xEF\xBB\xBF[S]\nE=02\n", text.str()) << "the section is written once, where it was";
}

} // namespace
} // namespace VQ::Platform
