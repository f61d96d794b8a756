// The folder of the single-instance service's files: where it lies, the folder a start makes when
// there is no runtime folder, and a start that cannot use it.
#include "tests/platform/instance/InstanceTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;
using namespace test;

// Without a runtime folder the files go to a folder of the user's own in the cache folder, never to a
// shared one where another user could make them first.
TEST(InstanceFilePathTest, LiesInTheRuntimeFolderElseInAFolderOfTheUsersOwn)
{
    const struct {
        const char* runtime;
        const char* cache;
        const char* home;
        const char* expected;
    } Cases[] = {
        {"/run/user/1000", "/c", "/h", "/run/user/1000/Name.lock"},
        {"/run/user/1000/", nullptr, "/h", "/run/user/1000/Name.lock"},
        {nullptr, "/c", "/h", "/c/rkt4editor/Name.lock"},
        {"", nullptr, "/h", "/h/.cache/rkt4editor/Name.lock"},
        // A relative folder would move with the working folder.
        {"run/user", "c", "/h", "/h/.cache/rkt4editor/Name.lock"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.runtime ? c.runtime : "(unset)");
        test::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        test::ScopedEnvironmentVariable cache("XDG_CACHE_HOME", c.cache);
        test::ScopedEnvironmentVariable home("HOME", c.home);
        EXPECT_EQ(c.expected, InstanceFilePath("Name", ".lock"));
    }
}

// Without a runtime folder the files go to a folder the start makes in the cache folder, which only
// the user can write to.
TEST(InstanceFolderTest, WithoutARuntimeFolderTheFilesGoToAFolderOnlyTheUserCanWriteTo)
{
    test::TemporaryFolder home;
    test::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", nullptr);
    test::ScopedEnvironmentVariable cache("XDG_CACHE_HOME", home.Path() + "/cache");
    const InstanceLock lock(InstanceLockName);
    EXPECT_TRUE(lock.IsFirstInstance());
    EXPECT_EQ("", lock.Problem());
    struct stat made{};
    ASSERT_EQ(0, lstat((home.Path() + "/cache/rkt4editor").c_str(), &made));
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(0700u, made.st_mode & 0777);
    EXPECT_TRUE(std::filesystem::exists(home.Path() + "/cache/rkt4editor/RKT4EditorMainWindowClassPrevent.lock"));
}

// A umask that leaves a new folder's owner neither writing to it nor searching it keeps no start from
// its files: the folders a start makes are the user's to use; one that was there keeps its mode.
TEST(InstanceFolderTest, FoldersAStartMakesAreTheUsersWhateverTheUmask)
{
    const struct {
        const char* name;
        bool cacheThere;
    } Cases[] = {{"the cache folder and the one above it made too", false}, {"the cache folder there", true}};
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder home;
        const std::string above = home.Path() + "/above";
        const std::string cache = above + "/cache";
        if (c.cacheThere) {
            ASSERT_EQ(0, mkdir(above.c_str(), 0700));
            ASSERT_EQ(0, mkdir(cache.c_str(), 0700));
            ASSERT_EQ(0, chmod(cache.c_str(), 0751));
        }
        test::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", nullptr);
        test::ScopedEnvironmentVariable cacheFolder("XDG_CACHE_HOME", cache);
        const mode_t before = umask(0277);
        const InstanceLock lock(InstanceLockName);
        umask(before);
        EXPECT_TRUE(lock.IsFirstInstance());
        EXPECT_EQ("", lock.Problem());
        const struct {
            std::string folder;
            mode_t mode;
        } Folders[] = {{above, 0700}, {cache, c.cacheThere ? 0751u : 0700u}, {cache + "/rkt4editor", 0700}};
        for (const auto& f : Folders) {
            struct stat made{};
            ASSERT_EQ(0, lstat(f.folder.c_str(), &made)) << f.folder;
            EXPECT_EQ(f.mode, made.st_mode & 07777) << f.folder;
        }
        EXPECT_TRUE(std::filesystem::exists(cache + "/rkt4editor/RKT4EditorMainWindowClassPrevent.lock"));
    }
}

// Where the files cannot be kept at all, the start goes on as an instance, as a program that cannot
// tell never refuses to start, and tells why: the folder that could not be opened or made, and the
// cause. It writes nothing itself: the program says it.
TEST(InstanceStartWithoutFilesTest, GoesOnAndTellsWhy)
{
    const bool root = geteuid() == 0;
    test::TemporaryFolder scratch;
    // Others may look into it, so that another user reaches a folder in it that they cannot write to.
    ASSERT_EQ(0, chmod(scratch.Path().c_str(), 0755));
    const std::string file = scratch.Path() + "/file";
    ASSERT_TRUE(FileDescriptor(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)).IsOpen());
    const std::string closed = scratch.Path() + "/closed";
    ASSERT_EQ(0, mkdir(closed.c_str(), 0755));
    // Nobody but root may make anything in it; root runs that case as another user.
    const std::string readOnly = scratch.Path() + "/read-only";
    ASSERT_EQ(0, mkdir(readOnly.c_str(), 0555));
    const std::string writable = scratch.Path() + "/writable";
    ASSERT_EQ(0, mkdir(writable.c_str(), 0700));
    ASSERT_EQ(0, mkdir((writable + "/rkt4editor").c_str(), 0700));
    ASSERT_EQ(0, chmod((writable + "/rkt4editor").c_str(), 0777));
    const std::string others = scratch.Path() + "/others";
    ASSERT_EQ(0, mkdir(others.c_str(), 0700));
    ASSERT_EQ(0, mkdir((others + "/rkt4editor").c_str(), 0700));
    if (root) {
        ASSERT_EQ(0, chown((others + "/rkt4editor").c_str(), 65534, 65534));
    }
    const std::string linked = scratch.Path() + "/linked";
    ASSERT_EQ(0, mkdir(linked.c_str(), 0700));
    ASSERT_EQ(0, symlink(closed.c_str(), (linked + "/rkt4editor").c_str()));
    const std::string notPrivate = "not a folder only this user can write to";
    const struct {
        const char* name;
        std::string runtime; // empty: unset
        std::string cache;   // empty: unset, so the cache folder lies in the home folder
        std::string home;    // empty: left as it is
        std::string folder;
        std::string cause;
        // Runs as another user, who cannot write where root could.
        bool asOtherUser;
        bool needsRoot;
    } Cases[] = {
        {"a runtime folder that is missing", scratch.Path() + "/missing", "", "", scratch.Path() + "/missing",
         std::strerror(ENOENT), false, false},
        {"a runtime folder that is a file", file, "", "", file, std::strerror(ENOTDIR), false, false},
        {"a runtime folder the user cannot write to", closed, "", "", closed, std::strerror(EACCES), true, true},
        {"a folder of the user's own that others can write to", "", writable, "", writable + "/rkt4editor",
         notPrivate, false, false},
        {"a folder of the user's own that is another user's", "", others, "", others + "/rkt4editor", notPrivate,
         false, true},
        {"a folder of the user's own that is a link", "", linked, "", linked + "/rkt4editor", std::strerror(ENOTDIR),
         false, false},
        // The cache folder itself cannot be made: that folder is named, not the one that would lie in it.
        {"a home folder where a file stands", "", "", file + "/home", file + "/home", std::strerror(ENOTDIR), false,
         false},
        {"a home folder the user cannot write to", "", "", readOnly, readOnly + "/.cache", std::strerror(EACCES), root,
         false},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            std::printf("skipped without root: %s\n", c.name);
            continue;
        }
        int told[2];
        int said[2];
        ASSERT_EQ(0, pipe2(told, O_CLOEXEC));
        ASSERT_EQ(0, pipe2(said, O_CLOEXEC));
        const pid_t pid = fork();
        if (pid == 0) {
            if (dup2(said[1], STDERR_FILENO) < 0 || (c.asOtherUser && (setgid(65534) != 0 || setuid(65534) != 0)))
                _exit(100);
            if (c.runtime.empty())
                unsetenv("XDG_RUNTIME_DIR");
            else
                setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
            if (c.cache.empty())
                unsetenv("XDG_CACHE_HOME");
            else
                setenv("XDG_CACHE_HOME", c.cache.c_str(), 1);
            if (!c.home.empty())
                setenv("HOME", c.home.c_str(), 1);
            const InstanceStart start(InstanceLockName, "NoFilesClass", "editor", 5s);
            (void)!write(told[1], start.Problem().data(), start.Problem().size());
            _exit(int(start.Result()));
        }
        close(told[1]);
        close(said[1]);
        ASSERT_GT(pid, 0);
        const auto readAll = [](int fd) {
            std::string text;
            char buffer[256];
            for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;)
                text.append(buffer, size_t(n));
            close(fd);
            return text;
        };
        const std::string problem = readAll(told[0]);
        const std::string written = readAll(said[0]);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(int(HandOverResult::NoWindow), WEXITSTATUS(status)) << "the start did not go on";
        EXPECT_EQ(c.folder + ": " + c.cause, problem);
        EXPECT_EQ("", written) << "the platform wrote to standard error";
    }
}

} // namespace
} // namespace VQ::Platform
