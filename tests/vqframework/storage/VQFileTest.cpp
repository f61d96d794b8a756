/*
 * Tests for VQ::File and the free file helpers beside it: opening, reading, writing, seeking and
 * deleting files, replacing a file whole, splitting and cleaning paths, checking and creating
 * folders, listing files by pattern and resolving paths. Each fixture test gets a fresh folder
 * from SetUp, made by mkdtemp, and TearDown removes it. The fixture helpers read and write through
 * standard streams, so every expectation about the disk is checked apart from File itself. Thrown
 * errors are checked by matching the whole exception message against the regex built by
 * FileErrorPattern. ChangingFile puts a change to the file in front of the first Read, and
 * VQFindFilesTest fills the folder with a fixed set of names for the pattern tests.
 */
#include "vqframework/storage/VQFile.h"

#include "vqframework/storage/Array.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace VQ {
namespace {

using FileText = StringT<char16_t, char>;

// The tests rely on this constructor taking UTF-8, as NonAsciiNamesReachTheFileSystemAsUtf8 does
// with a multi-byte name.
FileText FromUtf8(const std::string& text)
{
    return FileText(text.c_str());
}

// Comparisons are made on std::string, so gtest prints both sides readably when they differ.
std::string ToUtf8(const FileText& text)
{
    return text.ToUTF8().GetString();
}

// The message of the exception that body throws, with the kind checked on the way.
template <class Body> std::string RuntimeErrorOf(Body body)
{
    // Only Exception<std::runtime_error> counts as the expected kind. Any other std::exception
    // comes back with a prefix that no FileErrorPattern matches, so a wrong kind shows up as a
    // failed regex match and not as an escaped exception.
    try {
        body();
    } catch (const Exception<std::runtime_error>& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("unexpected exception: ") + error.what();
    }
    // This text matches no pattern either, so a body that does not throw fails the check.
    return "no exception";
}

// The dot of the file name is escaped so it matches only itself, and the line number may be any
// digits, so the tests still pass when lines in the source move. detail goes into the regex as it
// is, so it must not hold regex special characters; the details used here are plain words.
std::string FileErrorPattern(const std::string& detail, const std::string& function)
{
    return "Runtime Error : " + detail + " : VQ::File::" + function +
           " : vqframework/storage/VQFile\\.cpp : Line [0-9]+";
}

// A fresh folder per test, removed with everything in it afterwards.
class VQFileTest : public ::testing::Test {
protected:
    // TMPDIR is used when it is set and not empty, otherwise /tmp. mkdtemp replaces the XXXXXX in
    // place, so it needs a writable buffer ending in NUL, which is why a vector is used and not
    // the string's c_str. If the ASSERT fails, gtest does not run the test body.
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vqfile-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        m_folder = name.data();
    }

    // The error_code overload keeps a failed removal from throwing out of TearDown. remove_all
    // deletes links and not what they point to.
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Plain concatenation with no normalising, so a trailing slash or ".." in relative reaches the
    // code under test exactly as written. Several tests depend on this.
    std::string PathOf(const std::string& relative) const { return m_folder + "/" + relative; }

    // Binary mode writes the bytes unchanged, and an existing file is truncated first. Failures
    // are not checked here; a later ReadFile or Exists shows them.
    void WriteFile(const std::string& relative, const std::string& content) const
    {
        std::ofstream stream(PathOf(relative), std::ios::binary);
        stream << content;
    }

    // Gives an empty string both for an empty file and for a file that cannot be opened.
    std::string ReadFile(const std::string& relative) const
    {
        std::ifstream stream(PathOf(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& relative) const { return std::filesystem::exists(PathOf(relative)); }

    // The folder made by mkdtemp, with no trailing slash.
    std::string m_folder;
};

// The constructor joins folder and name with one '/'. GetPath returns the joined path and GetName
// only the name; OpenCreate makes the file exist.
TEST_F(VQFileTest, OpenJoinsFolderAndNameWithSlashAndRemembersName)
{
    File file(FromUtf8(m_folder), u"y.txt", File::OpenReadWrite | File::OpenCreate);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(ToUtf8(file.GetPath()), PathOf("y.txt"));
    EXPECT_EQ(ToUtf8(file.GetName()), "y.txt");
    EXPECT_TRUE(Exists("y.txt"));
}

// With an empty name the folder is the whole path, and it does not exist, so the file stays
// closed. An empty folder with a name then gives "/" plus the name, and the path is kept even
// though that opening fails.
TEST_F(VQFileTest, OpenWithEmptyFolderPutsNameAtRoot)
{
    File file(FromUtf8(PathOf("missing")), u"", File::OpenRead);
    ASSERT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Open(u"", u"vqfile-no-such-file.txt", File::OpenRead), E_FAIL);
    EXPECT_EQ(ToUtf8(file.GetPath()), "/vqfile-no-such-file.txt");
}

// An empty name makes the folder argument the whole path and leaves the stored name as it was, so
// GetName still says "a.txt" while GetPath points at b.txt.
TEST_F(VQFileTest, OpenWithFullPathKeepsEarlierName)
{
    WriteFile("a.txt", "a");
    WriteFile("b.txt", "b");
    File file(FromUtf8(m_folder), u"a.txt", File::OpenRead);
    ASSERT_EQ(file.Close(), S_OK);
    EXPECT_EQ(file.Open(FromUtf8(PathOf("b.txt")), u"", File::OpenRead), S_OK);
    EXPECT_EQ(ToUtf8(file.GetPath()), PathOf("b.txt"));
    EXPECT_EQ(ToUtf8(file.GetName()), "a.txt");
}

// The constructor's failure is reported from Open, so the constructor opens through Open. A
// throwing Open on a closed file leaves it closed and keeps the earlier path.
TEST_F(VQFileTest, ThrowsInvalidPathnameWhenPathAndNameAreEmpty)
{
    EXPECT_THAT(RuntimeErrorOf([] { File file(u"", u"", File::OpenRead); }),
                ::testing::MatchesRegex(FileErrorPattern("invalid pathname", "Open")));

    WriteFile("x.txt", "x");
    File file(FromUtf8(PathOf("x.txt")), u"", File::OpenRead);
    ASSERT_EQ(file.Close(), S_OK);
    EXPECT_THAT(RuntimeErrorOf([&] { file.Open(u"", u"", File::OpenRead); }),
                ::testing::MatchesRegex(FileErrorPattern("invalid pathname", "Open")));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ToUtf8(file.GetPath()), PathOf("x.txt"));
}

// Each case starts from a File whose first opening failed with ENOENT, so an expected error of 0
// shows that a successful Open resets the kept error number. "loop" is a link whose relative
// target is itself, which gives ELOOP. The last check shows that no case, even ReadWrite with
// Create, truncated the existing file.
TEST_F(VQFileTest, OpenReportsWhetherTheFileCouldBeOpened)
{
    WriteFile("existing.txt", "content");
    std::filesystem::create_directory(PathOf("folder"));
    std::filesystem::create_symlink("loop", PathOf("loop"));
    struct Case {
        const char* name;
        uint32_t flags;
        VQRESULT expected;
        // The system's error number the file keeps.
        int error;
    };
    const Case cases[] = {
        {"existing.txt", File::OpenRead, S_OK, 0},
        {"existing.txt", File::OpenReadWrite, S_OK, 0},
        {"existing.txt", File::OpenReadWrite | File::OpenCreate, S_OK, 0},
        {"existing.txt", File::OpenReadWrite | File::OpenCreate | File::OpenExclusive, E_FAIL, EEXIST},
        {"existing.txt", File::OpenRead | File::OpenExclusive, S_OK, 0},
        {"missing.txt", File::OpenRead, E_FAIL, ENOENT},
        {"missing.txt", File::OpenReadWrite, E_FAIL, ENOENT},
        {"missing.txt", File::OpenReadWrite | File::OpenCreate | File::OpenExclusive, S_OK, 0},
        {"missing/inner.txt", File::OpenReadWrite | File::OpenCreate, E_FAIL, ENOENT},
        {"existing.txt/inner.txt", File::OpenRead, E_FAIL, ENOTDIR},
        {"folder", File::OpenRead, E_FAIL, EISDIR},
        {"loop", File::OpenRead, E_FAIL, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        // Removing missing.txt each time means the exclusive create starts from an absent file,
        // whatever order the cases run in.
        std::filesystem::remove(PathOf("missing.txt"));
        // A file that failed once: a later opening tells its own outcome.
        File file(FromUtf8(PathOf("never")), u"", File::OpenRead);
        ASSERT_EQ(file.GetError(), ENOENT);
        EXPECT_EQ(file.Open(FromUtf8(PathOf(c.name)), u"", c.flags), c.expected);
        EXPECT_EQ(file.IsOpen(), c.expected == S_OK);
        EXPECT_EQ(file.GetError(), c.error) << std::strerror(file.GetError());
    }
    EXPECT_EQ(ReadFile("existing.txt"), "content");
}

// Open on a file that is already open returns S_FALSE and keeps the path, the descriptor and the
// read-only mode of the first opening.
TEST_F(VQFileTest, SecondOpenOfOpenFileReturnsOneAndChangesNothing)
{
    WriteFile("first.txt", "first");
    WriteFile("second.txt", "second");
    File file(FromUtf8(PathOf("first.txt")), u"", File::OpenRead);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Open(FromUtf8(PathOf("second.txt")), u"", File::OpenReadWrite), S_FALSE);
    EXPECT_EQ(ToUtf8(file.GetPath()), PathOf("first.txt"));
    char buffer[8] = {};
    // A count larger than what is left returns the bytes actually read: 5 of 8.
    EXPECT_EQ(file.Read(buffer, 8, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "first");
    // Still read-only: the flags of the ignored call were not taken.
    EXPECT_THAT(RuntimeErrorOf([&] { file.Write("x", 1, 0); }),
                ::testing::MatchesRegex(FileErrorPattern("file is read only", "Write")));
}

// Both an explicit offset and -1 are refused before anything is written, and the length stays 5.
TEST_F(VQFileTest, WriteToReadOnlyFileThrowsAndLeavesFileUnchanged)
{
    WriteFile("data.bin", "12345");
    File file(FromUtf8(PathOf("data.bin")), u"", File::OpenRead);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_THAT(RuntimeErrorOf([&] { file.Write("abc", 3, 0); }),
                ::testing::MatchesRegex(FileErrorPattern("file is read only", "Write")));
    EXPECT_THAT(RuntimeErrorOf([&] { file.Write("abc", 3, -1); }),
                ::testing::MatchesRegex(FileErrorPattern("file is read only", "Write")));
    EXPECT_EQ(file.GetLength(), 5);
    EXPECT_EQ(ReadFile("data.bin"), "12345");
}

// An offset of -1 means the current position; any other offset moves there first, and each call
// leaves the position after its bytes. Trace: "hello" at 0 leaves 5, " world" at -1 leaves 11, "J"
// at 0 leaves 1 and the length stays 11.
TEST_F(VQFileTest, ReadsAndWritesAtExplicitAndCurrentPositions)
{
    File file(FromUtf8(PathOf("data.bin")), u"", File::OpenReadWrite | File::OpenCreate);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_EQ(file.Write("hello", 5, 0), 5);
    EXPECT_EQ(file.Write(" world", 6, -1), 6);
    EXPECT_EQ(file.Write("J", 1, 0), 1);
    EXPECT_EQ(file.GetLength(), 11);

    char buffer[16] = {};
    // From position 1 this reads "ello " and leaves 6. The next read gets the 5 bytes up to 11,
    // and the one after that returns 0 at the end.
    EXPECT_EQ(file.Read(buffer, 5, -1), 5);
    EXPECT_EQ(std::string(buffer, 5), "ello ");
    EXPECT_EQ(file.Read(buffer, 16, -1), 5);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(file.Read(buffer, 16, -1), 0);
    EXPECT_EQ(file.Read(buffer, 3, 6), 3);
    EXPECT_EQ(std::string(buffer, 3), "wor");
    EXPECT_EQ(ReadFile("data.bin"), "Jello world");
}

// Reading from 3 of a 5-byte file gives 2. At 5 or beyond, or with a count of 0, the result is 0
// and nothing is thrown.
TEST_F(VQFileTest, ReadAtOrPastEndReturnsWhatIsLeft)
{
    WriteFile("five.bin", "12345");
    File file(FromUtf8(PathOf("five.bin")), u"", File::OpenRead);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8, 3), 2);
    EXPECT_EQ(file.Read(buffer, 8, 5), 0);
    EXPECT_EQ(file.Read(buffer, 8, 10), 0);
    EXPECT_EQ(file.Read(buffer, 0, 0), 0);
}

// Writing at offset 4 of an empty file makes it 5 bytes long, and the 4-byte gap reads as zeros.
TEST_F(VQFileTest, WritePastEndExtendsFileWithZeros)
{
    File file(FromUtf8(PathOf("gap.bin")), u"", File::OpenReadWrite | File::OpenCreate);
    EXPECT_EQ(file.Write("x", 1, 4), 1);
    EXPECT_EQ(file.GetLength(), 5);
    EXPECT_EQ(ReadFile("gap.bin"), std::string("\0\0\0\0x", 5));
}

// Offsets below -1 go to lseek, which fails, and the error names lseek. Nothing is written.
TEST_F(VQFileTest, NegativeOffsetThrowsLseek)
{
    File file(FromUtf8(PathOf("data.bin")), u"", File::OpenReadWrite | File::OpenCreate);
    char buffer[4] = {};
    EXPECT_THAT(RuntimeErrorOf([&] { file.Read(buffer, 4, -2); }),
                ::testing::MatchesRegex(FileErrorPattern("lseek", "Read")));
    EXPECT_THAT(RuntimeErrorOf([&] { file.Write(buffer, 4, -2); }),
                ::testing::MatchesRegex(FileErrorPattern("lseek", "Write")));
    EXPECT_EQ(file.GetLength(), 0);
}

// Origins 0, 1 and 2 count from the start, the current position and the end. Seeking past the end
// gives 15, while a result before the start or an origin of 3 or -1 gives -1 without throwing. The
// final seek to 3 is confirmed by reading '3'.
TEST_F(VQFileTest, SeekReturnsNewPositionOrMinusOneWithoutThrowing)
{
    WriteFile("ten.bin", "0123456789");
    File file(FromUtf8(PathOf("ten.bin")), u"", File::OpenRead);
    struct Case {
        int32_t offset;
        int32_t origin;
        int32_t expected;
    };
    // Each step starts where the one before left the position.
    const Case steps[] = {
        {4, 0, 4},  {2, 1, 6},   {-1, 2, 9},  {0, 1, 9},  {-20, 1, -1},
        {5, 2, 15}, {-3, 0, -1}, {0, 3, -1},  {1, -1, -1}, {3, 0, 3},
    };
    for (const Case& step : steps) {
        SCOPED_TRACE(std::to_string(step.offset) + " from " + std::to_string(step.origin));
        EXPECT_EQ(file.Seek(step.offset, step.origin), step.expected);
    }
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1, -1), 1);
    EXPECT_EQ(c, '3');
}

// Sparse files: ftruncate sets the length without writing the bytes.
TEST_F(VQFileTest, LengthPastThirtyOneBitsIsRefusedNotCut)
{
    // INT32_MAX fits exactly. (1 << 32) + 5 would read as 5 if cut to 32 bits, so that case
    // catches a length that is cut instead of refused.
    struct Case {
        off_t size;
        bool fits;
    };
    const Case cases[] = {
        {INT32_MAX, true},
        {off_t(INT32_MAX) + 1, false},
        {(off_t(1) << 32) + 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size));
        // OpenCreate does not truncate an existing file, and truncate sets the size for each case
        // anyway.
        File file(FromUtf8(m_folder), u"sparse.bin", File::OpenReadWrite | File::OpenCreate);
        ASSERT_TRUE(file.IsOpen());
        // The size is set through the path while the file is open. GetLength still sees it, so the
        // length is not cached at opening.
        ASSERT_EQ(::truncate(PathOf("sparse.bin").c_str(), c.size), 0);
        if (c.fits) {
            EXPECT_EQ(file.GetLength(), INT32_MAX);
            EXPECT_EQ(file.Seek(0, 2), INT32_MAX);
        } else {
            EXPECT_THAT(RuntimeErrorOf([&] { (void)file.GetLength(); }),
                        ::testing::MatchesRegex(FileErrorPattern("file too large", "GetLength")));
            // A Seek to the end that fails with -1 leaves the position at 7, as the next seek from
            // the current position shows.
            ASSERT_EQ(file.Seek(7, 0), 7);
            EXPECT_EQ(file.Seek(0, 2), -1);
            EXPECT_EQ(file.Seek(0, 1), 7);
        }
    }
}

// Checked at compile time, so making File copyable breaks the build and not only a test.
static_assert(!std::is_copy_constructible_v<File> && !std::is_copy_assignable_v<File>,
              "a copy would share the descriptor");

// A closed file throws "file is not open" from Read, Write and GetLength, while Seek returns -1
// and Close returns S_OK. Without OpenCreate no file appears.
TEST_F(VQFileTest, FileThatNeverOpenedRefusesEveryOperation)
{
    File file(FromUtf8(PathOf("missing.bin")), u"", File::OpenReadWrite);
    ASSERT_FALSE(file.IsOpen());
    char buffer[4] = {};
    EXPECT_THAT(RuntimeErrorOf([&] { file.Read(buffer, 4, 0); }),
                ::testing::MatchesRegex(FileErrorPattern("file is not open", "Read")));
    EXPECT_THAT(RuntimeErrorOf([&] { file.Write(buffer, 4, 0); }),
                ::testing::MatchesRegex(FileErrorPattern("file is not open", "Write")));
    EXPECT_THAT(RuntimeErrorOf([&] { (void)file.GetLength(); }),
                ::testing::MatchesRegex(FileErrorPattern("file is not open", "GetLength")));
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Close(), S_OK);
    EXPECT_FALSE(Exists("missing.bin"));
}

// Close on a file that is already closed still returns S_OK, and the same object can open again.
TEST_F(VQFileTest, ClosedFileCanBeOpenedAgain)
{
    WriteFile("again.txt", "again");
    File file(FromUtf8(PathOf("again.txt")), u"", File::OpenRead);
    EXPECT_EQ(file.Close(), S_OK);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Close(), S_OK);
    EXPECT_EQ(file.Open(FromUtf8(PathOf("again.txt")), u"", File::OpenRead), S_OK);
    EXPECT_EQ(file.GetLength(), 5);
}

// OpenDeleteOnClose removes the file on Close and also in the destructor. A second Close does not
// remove a new file of the same name, and without the flag the destructor leaves the file in
// place.
TEST_F(VQFileTest, DeleteOnCloseRemovesFileOnCloseOrDestruction)
{
    const uint32_t flags = File::OpenReadWrite | File::OpenCreate | File::OpenDeleteOnClose;
    {
        File file(FromUtf8(m_folder), u"closed.tmp", flags);
        ASSERT_TRUE(Exists("closed.tmp"));
        EXPECT_EQ(file.Close(), S_OK);
        EXPECT_FALSE(Exists("closed.tmp"));
        // A file of the same name made afterwards is no business of this object.
        WriteFile("closed.tmp", "new");
        EXPECT_EQ(file.Close(), S_OK);
        EXPECT_TRUE(Exists("closed.tmp"));
    }
    EXPECT_TRUE(Exists("closed.tmp"));
    {
        File file(FromUtf8(m_folder), u"destroyed.tmp", flags);
        ASSERT_TRUE(Exists("destroyed.tmp"));
    }
    EXPECT_FALSE(Exists("destroyed.tmp"));
    {
        File file(FromUtf8(m_folder), u"kept.tmp", File::OpenReadWrite | File::OpenCreate);
    }
    EXPECT_TRUE(Exists("kept.tmp"));
}

// Writes to /dev/full fail because the device is always full, and the error's detail is "write".
// The test is skipped where the device cannot be opened for writing.
TEST_F(VQFileTest, ThrowsWriteWhenDeviceIsFull)
{
    File file(u"/dev/full", u"", File::OpenReadWrite);
    if (!file.IsOpen())
        GTEST_SKIP() << "/dev/full cannot be opened for writing here";
    EXPECT_THAT(RuntimeErrorOf([&] { file.Write("data", 4, -1); }),
                ::testing::MatchesRegex(FileErrorPattern("write", "Write")));
}

TEST_F(VQFileTest, ThrowsReadWhenDeviceFailsTheRead)
{
    // Address 0 of a process's own memory is never mapped, so reading it fails after a good seek.
    File file(u"/proc/self/mem", u"", File::OpenRead);
    if (!file.IsOpen())
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    char buffer[16];
    // A successful opening leaves the error number at 0, and the failed read stores its errno,
    // EIO.
    EXPECT_EQ(file.GetError(), 0);
    EXPECT_THAT(RuntimeErrorOf([&] { file.Read(buffer, sizeof buffer, 0); }),
                ::testing::MatchesRegex(FileErrorPattern("read", "Read")));
    EXPECT_EQ(file.GetError(), EIO);
}

// The literal check for EISDIR guards against both sides giving the same wrong text.
TEST(VQFileErrorTextTest, SaysTheSystemsTextForTheErrorNumber)
{
    for (const int error : {ENOENT, EISDIR, ENOTDIR, EACCES, EIO})
        EXPECT_EQ(GetSystemErrorText(error).ToUTF8().GetString(), std::string(std::strerror(error))) << error;
    EXPECT_EQ(GetSystemErrorText(EISDIR).ToUTF8().GetString(), std::string("Is a directory"));
}

// A file whose size another process changes between the opening and the first read.
class ChangingFile : public File {
public:
    // Opens the path read-only with an empty name, through the same Open path as any File.
    ChangingFile(const std::string& path, std::function<void()> change)
        : File(FileText(path.c_str()), FileText(), File::OpenRead), m_change(std::move(change))
    {
    }
    int32_t Read(void* buffer, uint32_t count, int32_t offset) override
    {
        // std::exchange clears m_change before calling it, so even a change that throws runs only
        // once, and later reads go straight to File::Read.
        if (m_change)
            std::exchange(m_change, nullptr)();
        return File::Read(buffer, count, offset);
    }

private:
    std::function<void()> m_change;
};

// ReadFileBytes takes the length at the start and reads up to the lesser of that and the limit. It
// replaces the vector's old content in every case, and leaves it empty on failure. A file cut
// below what is needed fails, while one cut to 10 still serves a limit of 7. Growth adds nothing
// to the read, and a throwing Read makes it return false instead of passing the exception on.
TEST_F(VQFileTest, ReadFileBytesTakesTheLengthSeenAtTheStartAndRefusesAFileThatShrank)
{
    const std::string content = "0123456789abcdefghij";
    const std::string path = PathOf("data.bin");
    struct Case {
        const char* what;
        size_t limit;
        std::function<void()> change;
        bool read;
        std::string bytes;
    };
    const Case cases[] = {
        {"the whole file", 100, nullptr, true, content},
        {"up to the limit", 7, nullptr, true, content.substr(0, 7)},
        {"cut to 10 bytes while read", 100, [&] { std::filesystem::resize_file(path, 10); }, false, ""},
        {"emptied while read", 100, [&] { std::filesystem::resize_file(path, 0); }, false, ""},
        {"cut beyond the limit while read", 7, [&] { std::filesystem::resize_file(path, 10); }, true,
         content.substr(0, 7)},
        {"grown while read", 100, [&] { std::ofstream(path, std::ios::app) << "more"; }, true, content},
        {"failing its read", 100, [] { throw std::runtime_error("read"); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("data.bin", content);
        ChangingFile file(path, c.change);
        ASSERT_TRUE(file.IsOpen());
        std::vector<uint8_t> bytes = {1, 2, 3};
        EXPECT_EQ(ReadFileBytes(file, c.limit, bytes), c.read);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
    }
    WriteFile("empty.bin", "");
    ChangingFile empty(PathOf("empty.bin"), nullptr);
    std::vector<uint8_t> bytes = {1};
    // An empty file succeeds and gives an empty vector.
    EXPECT_TRUE(ReadFileBytes(empty, 100, bytes));
    EXPECT_TRUE(bytes.empty());
}

// A new file is created, and an old file is replaced whole, so shorter content leaves no old tail.
// The old file's 0640 mode is kept, and nullptr with 0 makes an empty file. Exactly three entries
// remain, so no temporary file is left behind.
TEST_F(VQFileTest, WriteFileReplacingCreatesOrReplacesWholeAndLeavesNothingElse)
{
    ASSERT_EQ(WriteFileReplacing(FromUtf8(PathOf("new.bin")), "abc", 3), S_OK);
    EXPECT_EQ(ReadFile("new.bin"), "abc");

    WriteFile("old.bin", "a much longer old content");
    ASSERT_EQ(::chmod(PathOf("old.bin").c_str(), 0640), 0);
    ASSERT_EQ(WriteFileReplacing(FromUtf8(PathOf("old.bin")), "xy", 2), S_OK);
    EXPECT_EQ(ReadFile("old.bin"), "xy");
    EXPECT_EQ(std::filesystem::status(PathOf("old.bin")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);

    ASSERT_EQ(WriteFileReplacing(FromUtf8(PathOf("empty.bin")), nullptr, 0), S_OK);
    EXPECT_TRUE(Exists("empty.bin"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 3);
}

// A missing parent folder and a target that is a folder both give E_FAIL, and the folder's content
// is untouched.
TEST_F(VQFileTest, WriteFileReplacingFailsWithoutTouchingWhatIsThere)
{
    EXPECT_EQ(WriteFileReplacing(FromUtf8(PathOf("missing/file.bin")), "abc", 3), E_FAIL);
    ASSERT_TRUE(std::filesystem::create_directory(PathOf("folder")));
    WriteFile("folder/inside", "kept");
    EXPECT_EQ(WriteFileReplacing(FromUtf8(PathOf("folder")), "abc", 3), E_FAIL);
    EXPECT_EQ(ReadFile("folder/inside"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left behind";
}

// The link is followed. Its target gets the new bytes and the link stays a link, with no third
// entry.
TEST_F(VQFileTest, WriteFileReplacingReplacesTheFileALinkLeadsToAndKeepsTheLink)
{
    WriteFile("shared.bin", "old");
    ASSERT_EQ(::symlink(PathOf("shared.bin").c_str(), PathOf("link.bin").c_str()), 0);

    ASSERT_EQ(WriteFileReplacing(FromUtf8(PathOf("link.bin")), "new", 3), S_OK);

    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("link.bin")));
    EXPECT_EQ(ReadFile("shared.bin"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 2);
}

// Ignoring SIGXFSZ keeps the process alive when it goes over RLIMIT_FSIZE, so the write fails with
// an error instead.
TEST_F(VQFileTest, WriteFileReplacingThatCannotWriteEverythingKeepsTheOldFile)
{
    WriteFile("old.bin", "old content");
    // Writes beyond two bytes fail, as on a full disk.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit = {}, saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    limit = saved;
    limit.rlim_cur = 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    const VQRESULT result = WriteFileReplacing(FromUtf8(PathOf("old.bin")), "new content", 11);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(ReadFile("old.bin"), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left behind";
}

// Both '/' and '\\' count as separators, and the text before the last one is returned, so
// "/home/user/" loses only its trailing separator. A path with no separator comes back whole, and
// "/" gives "".
TEST(VQFilePathTest, GetFolderPathSplitsAtLastSeparator)
{
    struct Case {
        const char16_t* path;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"/home/user/file.txt", u"/home/user"},
        {u"/home/user/", u"/home/user"},
        {u"/file", u""},
        {u"/", u""},
        {u"file.txt", u"file.txt"},
        {u"", u""},
        {u"C:\\dir\\file.txt", u"C:\\dir"},
        {u"C:\\dir\\", u"C:\\dir"},
        {u"\\file", u""},
        {u"a\\b/c", u"a\\b"},
        {u"a/b\\c", u"a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(ToUtf8(GetFolderPath(c.path)), ToUtf8(c.expected));
    }
}

// Returns the text after the last separator of either kind. When that is empty because of a
// trailing separator, the whole path comes back unchanged, as it does when there is no separator.
TEST(VQFilePathTest, GetFileNameTakesTextAfterLastSeparator)
{
    struct Case {
        const char16_t* path;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"/home/user/file.txt", u"file.txt"},
        {u"C:\\dir\\file.txt", u"file.txt"},
        {u"C:/dir/file.txt", u"file.txt"},
        {u"a/b\\c.txt", u"c.txt"},
        {u"a\\b/c.txt", u"c.txt"},
        {u"/home/user/", u"/home/user/"},
        {u"C:\\dir\\", u"C:\\dir\\"},
        {u"file.txt", u"file.txt"},
        {u"/x", u"x"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(ToUtf8(GetFileName(c.path)), ToUtf8(c.expected));
    }
}

// Each of the fifteen characters in the second case becomes one '_', so the length stays the same.
// Every other character, including non-ASCII ones, is kept, and the input text is left unmodified.
TEST(VQFilePathTest, MakeValidFileNameReplacesReservedCharacters)
{
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"A/B: C (D) & E", u"A_B_ C _D_ _ E"},
        {u"\\/:*?\"<>|&;,^()", u"_______________"},
        {u"Tuvex RKT4 Editor", u"Tuvex RKT4 Editor"},
        {u"a.b-c_d'e[f]{g}!#$%~", u"a.b-c_d'e[f]{g}!#$%~"},
        {u"\u00c4rger\u20ac", u"\u00c4rger\u20ac"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        const FileText original(c.text);
        EXPECT_EQ(ToUtf8(MakeValidFileName(original)), ToUtf8(c.expected));
        EXPECT_EQ(ToUtf8(original), ToUtf8(c.text));
    }
}

// FileExists holds only for files, and DirectoryExists follows a link to a folder. A file named
// with a trailing slash is neither, and so is the empty path.
TEST_F(VQFileTest, ExistenceTestsTellFilesFromFolders)
{
    WriteFile("file.txt", "x");
    std::filesystem::create_directory(PathOf("folder"));
    std::filesystem::create_symlink(PathOf("folder"), PathOf("link-to-folder"));
    struct Case {
        std::string path;
        bool isFile;
        bool isFolder;
    };
    const Case cases[] = {
        {PathOf("file.txt"), true, false},
        {PathOf("file.txt/"), false, false},
        {PathOf("folder"), false, true},
        {PathOf("folder/"), false, true},
        {PathOf("link-to-folder"), false, true},
        {PathOf("missing"), false, false},
        {PathOf("missing/"), false, false},
        {"/", false, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileExists(FromUtf8(c.path)), c.isFile);
        EXPECT_EQ(DirectoryExists(FromUtf8(c.path)), c.isFolder);
    }
}

// S_FALSE means the folder already existed and S_OK that it was made, together with any missing
// parents. E_FAIL comes when a file is in the way or the path is empty.
TEST_F(VQFileTest, EnsureDirectoryCreatesMissingParents)
{
    WriteFile("file.txt", "x");
    EXPECT_EQ(EnsureDirectory(FromUtf8(m_folder)), S_FALSE);
    EXPECT_EQ(EnsureDirectory(FromUtf8(PathOf("file.txt"))), E_FAIL);

    EXPECT_EQ(EnsureDirectory(FromUtf8(PathOf("one/two/three"))), S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("one")));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("one/two")));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("one/two/three")));
    EXPECT_EQ(EnsureDirectory(FromUtf8(PathOf("one/two/three"))), S_FALSE);

    EXPECT_EQ(EnsureDirectory(FromUtf8(PathOf("file.txt/below"))), E_FAIL);
    EXPECT_EQ(EnsureDirectory(u""), E_FAIL);
}

// Only '/' splits, so "b\\c" becomes a single folder and no "a/b" appears. A trailing slash is
// accepted, an existing folder counts as success, and a file in the chain fails it.
TEST_F(VQFileTest, CreateDirectoryChainTreatsOnlySlashAsSeparator)
{
    EXPECT_TRUE(CreateDirectoryChain(FromUtf8(PathOf("a/b\\c/"))));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("a/b\\c")));
    EXPECT_FALSE(Exists("a/b"));
    EXPECT_TRUE(CreateDirectoryChain(FromUtf8(PathOf("a"))));

    WriteFile("file.txt", "x");
    EXPECT_FALSE(CreateDirectoryChain(FromUtf8(PathOf("file.txt/sub"))));
}

class VQFindFilesTest : public VQFileTest {
protected:
    // The names cover an upper-case extension, no extension, a double extension and a dot file.
    // There is also a folder whose name matches *.txt, plus a link to a file and a link to a
    // folder.
    void SetUp() override
    {
        VQFileTest::SetUp();
        for (const char* name : {"a1.txt", "b.TXT", "ab.txt", "noext", "c.txt.bak", ".hidden"})
            WriteFile(name, "x");
        std::filesystem::create_directory(PathOf("sub.txt"));
        WriteFile("sub.txt/inner.txt", "x");
        std::filesystem::create_symlink(PathOf("a1.txt"), PathOf("link.txt"));
        std::filesystem::create_symlink(PathOf("sub.txt"), PathOf("dirlink.txt"));
    }

    // The names found, without the folder, in sorted order; the folder prefix is checked on the way.
    std::vector<std::string> Names(const Array<FileText>& found)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < found.GetCount(); ++i) {
            const std::string path = ToUtf8(found.GetAt(i));
            EXPECT_EQ(path.rfind(m_folder + "/", 0), 0u) << path;
            names.push_back(path.substr(m_folder.size() + 1));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Folders and links to folders are never listed, but a link to a file is. Matching ignores case,
// "*.*" also takes names without a dot and the dot file, and "?" is exactly one character. An
// empty pattern matches nothing, and the count returned equals the number of entries.
TEST_F(VQFindFilesTest, ListsMatchingFilesButNoFolders)
{
    struct Case {
        const char16_t* pattern;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {u"*", {".hidden", "a1.txt", "ab.txt", "b.TXT", "c.txt.bak", "link.txt", "noext"}},
        {u"*.*", {".hidden", "a1.txt", "ab.txt", "b.TXT", "c.txt.bak", "link.txt", "noext"}},
        {u"*.txt", {"a1.txt", "ab.txt", "b.TXT", "link.txt"}},
        {u"*.TXT", {"a1.txt", "ab.txt", "b.TXT", "link.txt"}},
        {u"a?.txt", {"a1.txt", "ab.txt"}},
        {u"?.txt", {"b.TXT"}},
        {u"*.txt*", {"a1.txt", "ab.txt", "b.TXT", "c.txt.bak", "link.txt"}},
        {u"noext.*", {"noext"}},
        {u"*.png", {}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.pattern));
        Array<FileText> found;
        const int32_t count = FindFiles(FromUtf8(m_folder), c.pattern, found);
        EXPECT_EQ(count, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(Names(found), c.expected);
    }
}

// A missing folder, or a path that is a file, gives E_NOTIMPL. No match gives 0. In all three
// cases the stale entry is gone, so the list is cleared.
TEST_F(VQFindFilesTest, MissingFolderClearsListAndReturnsNotImplemented)
{
    Array<FileText> found;
    found.Add(u"stale");
    EXPECT_EQ(FindFiles(FromUtf8(PathOf("missing")), u"*", found), E_NOTIMPL);
    EXPECT_EQ(found.GetCount(), 0u);

    found.Add(u"stale");
    EXPECT_EQ(FindFiles(FromUtf8(PathOf("a1.txt")), u"*", found), E_NOTIMPL);
    EXPECT_EQ(found.GetCount(), 0u);

    found.Add(u"stale");
    EXPECT_EQ(FindFiles(FromUtf8(m_folder), u"*.png", found), 0);
    EXPECT_EQ(found.GetCount(), 0u);
}

// The name has an accented letter, a symbol and one character beyond the 16-bit range. Reading it
// back through its UTF-8 byte spelling shows the name reaches the disk as UTF-8, and the non-ASCII
// pattern matches it regardless of case.
TEST_F(VQFileTest, NonAsciiNamesReachTheFileSystemAsUtf8)
{
    const FileText name(u"\u00c4rger \u20ac\U0001F3B9.txt");
    const std::string utf8Name = "\xC3\x84rger \xE2\x82\xAC\xF0\x9F\x8E\xB9.txt";
    {
        File file(FromUtf8(m_folder), name, File::OpenReadWrite | File::OpenCreate);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("x", 1, 0), 1);
    }
    EXPECT_EQ(ReadFile(utf8Name), "x");
    EXPECT_TRUE(FileExists(FromUtf8(PathOf(utf8Name))));

    Array<FileText> found;
    ASSERT_EQ(FindFiles(FromUtf8(m_folder), u"\u00c4*\u20ac*.TXT", found), 1);
    EXPECT_TRUE(GetFileName(found.GetAt(0u)) == name);
    EXPECT_EQ(ToUtf8(GetFolderPath(found.GetAt(0u))), m_folder);
}

TEST_F(VQFindFilesTest, SkipsNamesThatNoUtf16PathCanName)
{
    // Bytes that are no UTF-8 would be cut short into another path: "" for the folder, "a" for another file.
    WriteFile("\xFF", "x");
    WriteFile("a\xFF.txt", "x");
    WriteFile("a", "x");
    Array<FileText> found;
    // 8 is the seven names listed by "*" plus "a". Both names that contain the byte are left out.
    EXPECT_EQ(FindFiles(FromUtf8(m_folder), u"*", found), 8);
    EXPECT_EQ(Names(found), (std::vector<std::string>{".hidden", "a", "a1.txt", "ab.txt", "b.TXT", "c.txt.bak",
                                                      "link.txt", "noext"}));
}

// Existing paths are resolved through links, "." and ".." to the canonical path. A path that does
// not exist comes back exactly as given, and "" stays "".
TEST_F(VQFileTest, GetLongPathResolvesExistingPathsOnly)
{
    WriteFile("target.txt", "x");
    std::filesystem::create_directory(PathOf("sub"));
    std::filesystem::create_symlink(PathOf("target.txt"), PathOf("link.txt"));
    const std::string canonical = std::filesystem::canonical(PathOf("target.txt")).string();

    EXPECT_EQ(ToUtf8(GetLongPath(FromUtf8(PathOf("target.txt")))), canonical);
    EXPECT_EQ(ToUtf8(GetLongPath(FromUtf8(PathOf("sub/../link.txt")))), canonical);
    EXPECT_EQ(ToUtf8(GetLongPath(FromUtf8(PathOf("./target.txt")))), canonical);
    EXPECT_EQ(ToUtf8(GetLongPath(FromUtf8(PathOf("missing/../x.png")))), PathOf("missing/../x.png"));
    EXPECT_EQ(ToUtf8(GetLongPath(u"")), "");
}

TEST_F(VQFileTest, GetLongPathKeepsPathWhoseTargetNoUtf16PathCanName)
{
    // Resolved and cut short at the odd byte, it would name another file.
    WriteFile("t\xFF.txt", "x");
    std::filesystem::create_symlink(PathOf("t\xFF.txt"), PathOf("odd.txt"));
    // The path comes back unchanged instead of the resolved target.
    EXPECT_EQ(ToUtf8(GetLongPath(FromUtf8(PathOf("odd.txt")))), PathOf("odd.txt"));
}

} // namespace
} // namespace VQ
