/*
 * Checks that an IniFile handle shares its file with another process, which is a separate writer
 * program started by SetFromAnotherProcess that stores one key and exits. One test shows that the
 * handle's next save merges in what the writer saved. Another shows that changes whose save failed
 * are applied again to the file as it is read anew. A third shows that an open which cannot read
 * the file, because no descriptor is free, fails and can simply be tried again.
 */
#include "IniFileTestSupport.h"
#include "tests/support/TestPaths.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace IniFile::test {
namespace {

using IniFileSharingTest = IniFileTest;

// Stores the text under the key from a process of its own, as a second program sharing the file
// would; its exit status, or -1 when it did not exit.
int SetFromAnotherProcess(const fs::path& path, const std::string& key, const std::string& text)
{
    // The writer's path comes from the test support under this name; the file, key and text follow
    // it as plain arguments, so no shell quoting is involved.
    std::string program = VQ::test::TestPath("INIFILE_WRITER_PATH");
    std::string file = path.string();
    std::string keyArgument = key;
    std::string textArgument = text;
    // posix_spawn takes non-const char pointers, hence the local copies; the list must end with
    // nullptr.
    char* argv[] = {program.data(), file.data(), keyArgument.data(), textArgument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    // A failed wait, or a child ended by a signal (WIFEXITED false), yields -1 so that the
    // ASSERT_EQ against 0 fails.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(IniFileSharingTest, ChangesSavedByAnotherProcessSurviveTheNextChangeHere)
{
    const fs::path path = PathOf("settings.ini");
    WriteBytes(path, "Kept=0\n");
    const int handle = Open(path);
    // Both writes happen after Open, so the handle's loaded copy knows nothing of B or of the
    // Recent section.
    ASSERT_EQ(SetFromAnotherProcess(path, "B", "2"), 0);
    ASSERT_EQ(SetFromAnotherProcess(path, "Recent/0", "/tmp/b.rkt4"), 0);

    ASSERT_EQ(SetIniValueInt(handle, "A", 1), Api::ResultOk);
    // The writer's B and its Recent section are kept, and the new A follows B in the top section;
    // a save from the stale copy alone would have dropped them.
    EXPECT_EQ(ReadBytes(path), "Kept=0\nB=2\nA=1\n\n[Recent]\n0=/tmp/b.rkt4\n");
    EXPECT_EQ(ReadText(handle, "B"), "2") << "what the other process saved is read here too";
    EXPECT_EQ(ReadText(handle, "Recent/0"), "/tmp/b.rkt4");
    // The save leaves a lock file beside the settings file, open to its owner only (read and
    // write).
    EXPECT_EQ(fs::status(PathOf("settings.ini.lock")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IniFileSharingTest, ChangesWhoseSaveFailedAreMadeAgainOnTheFileReadAnew)
{
    const fs::path path = PathOf("settings.ini");
    const int handle = Open(path);
    // A folder in the file's place fails the save here; the other process finds the folder gone.
    fs::create_directory(path);
    // The array change fails the same way, so two changes are now pending on the handle.
    EXPECT_EQ(SetIniValueInt(handle, "A", 1), Api::ResultSaveFailed);
    EXPECT_EQ(SetArrayItemAt(handle, "Recent", 0, "/tmp/a.rkt4"), Api::ResultSaveFailed);
    // With the folder gone, the writer creates the file afresh.
    fs::remove(path);
    ASSERT_EQ(SetFromAnotherProcess(path, "B", "2"), 0);

    // The pending A and Recent/0 are applied to the file the writer left, not to the handle's
    // older copy.
    EXPECT_EQ(WriteIniFile(handle), Api::ResultOk);
    EXPECT_EQ(ReadBytes(path), "; RKT4 Editor settings 1.0\nB=2\nA=1\n\n[Recent]\n0=/tmp/a.rkt4\n");
    int value = 0;
    EXPECT_EQ(GetIniValueInt(handle, "B", 0, &value), Api::ResultOk);
    EXPECT_EQ(value, 2);
}

// Lowers the open file limit to the descriptors in use, so that the next open fails; restores it.
class NoFreeDescriptor {
public:
    NoFreeDescriptor()
    {
        // Kept for the destructor, which puts the limit back even when an expectation inside the
        // scope fails.
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // dup returns the lowest free descriptor number; closed again, it is the number the next
        // open would get. For example, with 0 to 5 in use, dup gives 6, and a soft limit of 6
        // makes that next open fail with EMFILE.
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

private:
    rlimit m_saved{};
};

TEST_F(IniFileSharingTest, AnOpenThatCannotReadTheFileJustNowFailsAndCanBeRetried)
{
    const fs::path path = PathOf("settings.ini");
    WriteBytes(path, "Key=original\n");
    int handle = -1;
    {
        const NoFreeDescriptor limit;
        // The limit holds only inside this block, so the retry below runs with descriptors
        // available again.
        EXPECT_EQ(OpenIniFile(path.c_str(), "1.0", "RKT4 Editor", &handle), Api::ResultReadFailed);
    }
    // A failed open still writes 0 to the handle.
    EXPECT_EQ(handle, 0);

    handle = Open(path);
    EXPECT_EQ(ReadText(handle, "Key"), "original");
    EXPECT_EQ(SetIniValueStr(handle, "Key", "changed"), Api::ResultOk) << "the file is not taken for unreadable";
    // The save rewrites only the value; the failed open did not leave the file marked as
    // unreadable or emptied.
    EXPECT_EQ(ReadBytes(path), "Key=changed\n");
}

} // namespace
} // namespace IniFile::test
