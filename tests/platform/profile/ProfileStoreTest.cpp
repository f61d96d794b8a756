/*
 * Checks the store of binary profile entries against real files in a temporary folder. Each test
 * seeds the file as raw text through WriteText, calls WriteProfileBinary and ReadProfileBinary
 * through Write and Read, then compares the file's exact text. All helpers share m_path, a file
 * one folder below the temporary folder, so the first write must create that folder. The cases
 * cover hex encoding, keeping unrelated lines and their line endings, case-insensitive names,
 * rejected names, a byte-order mark, damaged and oversized files, an unwritable folder and a
 * symbolic link.
 */
#include "platform/profile/ProfileStore.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace VQ::Platform {
namespace {

using Bytes = std::vector<uint8_t>;

class ProfileStoreTest : public ::testing::Test {
protected:
    void WriteText(const std::string& text)
    {
        // Creates the folder as well, so a test can seed the file before any Write has made it.
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
        std::ofstream(m_path, std::ios::binary) << text;
    }
    std::string ReadText() const
    {
        std::ifstream file(m_path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    bool Write(const std::string& section, const std::string& entry, const Bytes& bytes)
    {
        return WriteProfileBinary(m_path, section, entry, bytes.data(), bytes.size());
    }
    std::optional<Bytes> Read(const std::string& section, const std::string& entry) const
    {
        // Seeded with a byte so that a failed read is seen to empty the vector rather than leave
        // it as it was; a successful read replaces the seed.
        Bytes bytes{0xEE};
        if (!ReadProfileBinary(m_path, section, entry, bytes)) {
            EXPECT_TRUE(bytes.empty());
            return std::nullopt;
        }
        return bytes;
    }
    // Only the file itself is in the folder: no temporary file stayed behind. The lock file that
    // writers share stays, as it does for the settings library.
    std::vector<std::string> FolderEntries() const
    {
        const std::filesystem::path lockFile = m_path + ".lock";
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(m_path).parent_path()))
            if (item.path() != lockFile)
                names.push_back(item.path().filename().string());
        return names;
    }

    test::TemporaryFolder m_folder;
    std::string m_path = m_folder.Path() + "/Tuvex/RKT4 Editor.ini";
};

TEST_F(ProfileStoreTest, WriteCreatesFoldersAndFileAndReadsBack)
{
    // Covers 0x00, 0xFF, the 0x7F/0x80 boundary and a value given as lowercase 0x0a, which the
    // file shows as "0A": two uppercase hex digits per byte, so six bytes give twelve characters.
    const Bytes placement{0x2C, 0x00, 0xFF, 0x7F, 0x80, 0x0a};
    ASSERT_TRUE(Write("Settings", "WindowPlacement", placement));
    EXPECT_EQ("[Settings]\nWindowPlacement=2C00FF7F800A\n", ReadText());
    EXPECT_EQ(placement, Read("Settings", "WindowPlacement"));
    EXPECT_EQ(std::vector<std::string>{"RKT4 Editor.ini"}, FolderEntries());

    // An empty byte list reads back as an empty vector, not as a missing entry.
    ASSERT_TRUE(Write("Settings", "Empty", {}));
    EXPECT_EQ(Bytes{}, Read("Settings", "Empty"));
}

TEST_F(ProfileStoreTest, WriteKeepsEveryOtherLine)
{
    // Mixes a comment, a loose line, CRLF endings, a padded lowercase spelling of the entry and a
    // last line with no newline.
    WriteText("; the user's notes\n"
              "[Other]\nWindowPlacement=0102\nloose line\n\n"
              "[Settings]\r\nColumns=AA\r\n  windowplacement = 0000 \r\nTail=BB\r\n\n"
              "[Last]\nX=01");
    ASSERT_TRUE(Write("settings", "WindowPlacement", {0xDE, 0xAD}));
    ASSERT_TRUE(Write("SETTINGS", "New", {0x01}));
    ASSERT_TRUE(Write("Fresh", "Value", {0x02}));
    ASSERT_TRUE(Write("Other", "Added", {0x03}));
    // The matched entry keeps its place but takes the caller's spelling and a plain "\n", while
    // its neighbours keep "\r\n". A new entry goes after the section's last non-blank line. A new
    // section is appended only after the unterminated last line gets its newline, with a blank
    // line before it.
    EXPECT_EQ("; the user's notes\n"
              "[Other]\nWindowPlacement=0102\nloose line\nAdded=03\n\n"
              "[Settings]\r\nColumns=AA\r\nWindowPlacement=DEAD\nTail=BB\r\nNew=01\n\n"
              "[Last]\nX=01\n"
              "\n[Fresh]\nValue=02\n",
              ReadText());
    EXPECT_EQ((Bytes{0x01, 0x02}), Read("other", "WINDOWPLACEMENT"));
    EXPECT_EQ((Bytes{0xDE, 0xAD}), Read("Settings", "WindowPlacement"));
    EXPECT_EQ(std::vector<std::string>{"RKT4 Editor.ini"}, FolderEntries());
}

struct ReadCase {
    const char* name;
    const char* text;
    std::optional<Bytes> expected;
};

TEST_F(ProfileStoreTest, ReadTakesOnlyPairsOfHexDigitsOfTheRightEntry)
{
    // In "first of repeated sections", only the first [S] is searched, so the E in the second [S]
    // is not found.
    const ReadCase cases[] = {
        {"either case", "[S]\nE=aBcD09\n", Bytes{0xAB, 0xCD, 0x09}},
        {"blanks around", "[S]\n E =  ff \t\n", Bytes{0xFF}},
        {"empty value", "[S]\nE=\n", Bytes{}},
        {"first of repeated entries", "[S]\nE=01\nE=02\n", Bytes{0x01}},
        {"first of repeated sections", "[S]\nX=00\n[T]\nE=03\n[S]\nE=02\n", std::nullopt},
        {"odd length", "[S]\nE=ABC\n", std::nullopt},
        {"single digit", "[S]\nE=0\n", std::nullopt},
        {"not a hex digit", "[S]\nE=0G\n", std::nullopt},
        {"blank inside", "[S]\nE=12 34\n", std::nullopt},
        {"prefix", "[S]\nE=0x12\n", std::nullopt},
        {"sign", "[S]\nE=+1\n", std::nullopt},
        {"entry in another section", "[T]\nE=01\n[S]\nF=02\n", std::nullopt},
        {"entry before any section", "E=01\n[S]\n", std::nullopt},
        {"commented out", "[S]\n;E=01\n", std::nullopt},
        {"no section", "", std::nullopt},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(c.text);
        EXPECT_EQ(c.expected, Read("S", "E"));
    }
}

TEST_F(ProfileStoreTest, MissingFileReadsNothing)
{
    EXPECT_EQ(std::nullopt, Read("S", "E"));
}

struct NameCase {
    const char* section;
    const char* entry;
};

TEST_F(ProfileStoreTest, RejectsNamesTheFileCannotHold)
{
    // Empty names, a ']' or newline in a section, blanks at either end, and an '=', a newline, a
    // leading '[', ';' or '#' in an entry are all refused.
    const NameCase cases[] = {
        {"", "E"},  {"S]", "E"}, {"S\nT", "E"}, {" S", "E"}, {"S", ""},  {"S", "E=F"},
        {"S", "E\n"}, {"S", "[E"}, {"S", ";E"},   {"S", "#E"}, {"S", "E "},
    };
    WriteText("[S]\nE=01\n");
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.entry);
        EXPECT_FALSE(Write(c.section, c.entry, {0x02}));
        // A refused write leaves the file byte for byte as it was.
        EXPECT_EQ("[S]\nE=01\n", ReadText());
    }
    // A null buffer with a nonzero size is refused as well.
    EXPECT_FALSE(WriteProfileBinary(m_path, "S", "E", nullptr, 1));
    EXPECT_EQ("[S]\nE=01\n", ReadText());
}

TEST_F(ProfileStoreTest, ByteOrderMarkIsSkippedWhenReadAndKeptWhenWritten)
{
    // As some text editors save it.
    WriteText("\xEF\xBB\xBF[S]\nE=01\n");
    EXPECT_EQ(Bytes{0x01}, Read("S", "E"));

    ASSERT_TRUE(Write("S", "E", {0x02}));
    ASSERT_TRUE(Write("S", "F", {0x03}));
    EXPECT_EQ("\xEF\xBB\xBF[S]\nE=02\nF=03\n", ReadText());
    EXPECT_EQ(Bytes{0x02}, Read("S", "E"));

    // Only a mark at the very start is one.
    WriteText("\n\xEF\xBB\xBF[S]\nE=01\n");
    EXPECT_EQ(std::nullopt, Read("S", "E"));
}

TEST_F(ProfileStoreTest, DamagedFileKeepsWhatItHoldsAcrossAWrite)
{
    // The explicit length of 9 keeps the NUL bytes; without it the string would end at the first
    // one.
    std::string junk("\x00\xFF\xFE[\x01=\x80\x00\n", 9);
    const std::string longLine(300 * 1024, 'Z');
    const std::string text = "[Settings]\n" + junk + longLine + "\nKeep=0102\nBad=XYZ\n" + junk;
    WriteText(text);

    EXPECT_EQ(std::nullopt, Read("Settings", "Bad"));
    ASSERT_TRUE(Write("Settings", "Bad", {0x03}));
    ASSERT_TRUE(Write("Settings", "New", {0x04}));
    // The junk lines do not start with '[', so they are no section headers: "New" lands at the end
    // of Settings, after the trailing junk.
    const std::string expected = "[Settings]\n" + junk + longLine + "\nKeep=0102\nBad=03\n" + junk + "New=04\n";
    EXPECT_EQ(expected, ReadText());
    EXPECT_EQ((Bytes{0x01, 0x02}), Read("Settings", "Keep"));
    EXPECT_EQ(Bytes{0x03}, Read("Settings", "Bad"));
}

TEST_F(ProfileStoreTest, OversizedFileIsNeitherReadNorReplaced)
{
    // The entry plus MaxProfileFileSize filler bytes goes over the limit, so the read finds
    // nothing and the write leaves the file alone.
    const std::string text = "[S]\nE=01\n" + std::string(MaxProfileFileSize, ';');
    WriteText(text);
    EXPECT_EQ(std::nullopt, Read("S", "E"));
    EXPECT_FALSE(Write("S", "E", {0x02}));
    EXPECT_EQ(text, ReadText());

    // Nor does a write make a file of that size.
    WriteText("[S]\n");
    // Each byte takes two hex digits, so MaxProfileFileSize / 2 zero bytes alone come to
    // MaxProfileFileSize characters, and "[S]\nE=" pushes the result over the limit.
    EXPECT_FALSE(Write("S", "E", Bytes(MaxProfileFileSize / 2)));
    EXPECT_EQ("[S]\n", ReadText());
}

TEST_F(ProfileStoreTest, UnsavableFileStaysAsItWas)
{
    // A folder on the way that is a file.
    WriteText("[S]\nE=01\n");
    // m_path is a regular file, so nothing can be made below it. A null buffer of size 0 is
    // otherwise valid, so the failure comes from the path.
    EXPECT_FALSE(WriteProfileBinary(m_path + "/below.ini", "S", "E", nullptr, 0));

    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    const std::string folder = std::filesystem::path(m_path).parent_path().string();
    // Without write permission on the folder, no new file can be created beside the profile.
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0500));
    EXPECT_FALSE(Write("S", "E", {0x02}));
    ::chmod(folder.c_str(), 0700);
    // Write permission goes back before the checks. The file is unchanged, and FolderEntries shows
    // that no temporary file was left behind.
    EXPECT_EQ("[S]\nE=01\n", ReadText());
    EXPECT_EQ(std::vector<std::string>{"RKT4 Editor.ini"}, FolderEntries());
}

TEST_F(ProfileStoreTest, LinkedFileIsWrittenWhereTheLinkPoints)
{
    const std::string real = m_folder.Path() + "/real.ini";
    WriteText("");
    // The file moves away and a link takes its place: the write must reach the target and leave
    // the link itself in place.
    std::filesystem::rename(m_path, real);
    std::filesystem::create_symlink(real, m_path);
    ASSERT_TRUE(Write("S", "E", {0x05}));
    EXPECT_TRUE(std::filesystem::is_symlink(m_path));
    EXPECT_EQ(Bytes{0x05}, Read("S", "E"));
}

} // namespace
} // namespace VQ::Platform
