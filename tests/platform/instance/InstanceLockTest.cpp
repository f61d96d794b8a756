// The instance lock between processes: who is first, what a first instance alone may clear, and a
// lock that cannot be had.
#include "tests/platform/instance/InstanceTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;
using namespace test;

using InstanceLockTest = RuntimeFolderTest;

TEST_F(InstanceLockTest, OnlyTheFirstHolderIsFirstUntilItLetsGo)
{
    auto first = std::make_unique<InstanceLock>(InstanceLockName);
    EXPECT_TRUE(first->IsFirstInstance());
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/RKT4EditorMainWindowClassPrevent.lock"));
    // Locks belong to open files, so a second open here stands for another process.
    EXPECT_FALSE(InstanceLock(InstanceLockName).IsFirstInstance());
    EXPECT_TRUE(InstanceLock("OtherProgramPrevent").IsFirstInstance()) << "names are separate locks";
    first.reset();
    EXPECT_TRUE(InstanceLock(InstanceLockName).IsFirstInstance()) << "released with its holder";
}

// As the system keeps a named object while any process holds it open: a start after the first has
// ended still finds the program running while a further instance lives.
TEST_F(InstanceLockTest, TheProgramCountsAsRunningWhileAnyInstanceLives)
{
    auto first = std::make_unique<InstanceLock>(InstanceLockName);
    auto further = std::make_unique<InstanceLock>(InstanceLockName);
    ASSERT_TRUE(first->IsFirstInstance());
    ASSERT_FALSE(further->IsFirstInstance());
    first.reset();
    EXPECT_FALSE(InstanceLock(InstanceLockName).IsFirstInstance()) << "the further instance still runs";
    further.reset();
    EXPECT_TRUE(InstanceLock(InstanceLockName).IsFirstInstance());
}

TEST_F(InstanceLockTest, OnlyAFirstInstanceAloneClearsWhatEndedInstancesLeft)
{
    const std::vector<std::string> stale = {StaleSocketPath(1), StaleSocketPath(7)};
    for (const std::string& path : stale)
        LeaveStaleSocket(path);
    const std::string otherClass = folder.Path() + "/OtherClass.1.1.socket";
    LeaveStaleSocket(otherClass);
    int cleared = 0;
    const auto clear = [&] {
        ++cleared;
        RemoveHandOverSockets(Window::MainWindowClassName);
    };
    const InstanceLock first(InstanceLockName, clear);
    EXPECT_EQ(1, cleared);
    for (const std::string& path : stale)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(otherClass)) << "another class's socket was removed";

    LeaveStaleSocket(StaleSocketPath(1));
    const InstanceLock later(InstanceLockName, clear);
    EXPECT_EQ(1, cleared) << "a later start cleared while the first lives";
    EXPECT_TRUE(std::filesystem::exists(StaleSocketPath(1)));
}

// A cleaner of the folder can remove the lock file while instances live: the next start then holds a
// new lock alone, but the sockets it finds need not all be stale.
TEST_F(InstanceLockTest, AStartAloneAfterTheLockFileWasRemovedKeepsTheSocketsOfLiveWindows)
{
    const InstanceLock running(InstanceLockName);
    const FileDescriptor live = ListenAt(SocketPath(1, 9));
    LeaveStaleSocket(StaleSocketPath(1));
    ASSERT_EQ(0, unlink((folder.Path() + "/RKT4EditorMainWindowClassPrevent.lock").c_str()));

    const InstanceLock next(InstanceLockName, [] { RemoveHandOverSockets(Window::MainWindowClassName); });
    ASSERT_TRUE(next.IsFirstInstance());
    EXPECT_TRUE(std::filesystem::exists(SocketPath(1, 9))) << "a live window's socket was removed";
    EXPECT_FALSE(std::filesystem::exists(StaleSocketPath(1)));
}

TEST_F(InstanceLockTest, IsHeldAgainstAnotherProcess)
{
    const InstanceLock lock(InstanceLockName);
    ASSERT_TRUE(lock.IsFirstInstance());
    const std::string path = folder.Path() + "/RKT4EditorMainWindowClassPrevent.lock";
    const pid_t pid = fork();
    if (pid == 0)
        _exit(LockedByte(path, 0).IsOpen() ? 0 : 1);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status)) << "the other process could take the lock";
}

TEST_F(InstanceLockTest, ALockFileThatCannotBeOpenedNeverRefusesTheStart)
{
    test::ScopedEnvironmentVariable missing("XDG_RUNTIME_DIR", folder.Path() + "/missing");
    const InstanceLock first(InstanceLockName);
    EXPECT_TRUE(first.IsFirstInstance());
    EXPECT_TRUE(InstanceLock(InstanceLockName).IsFirstInstance());
}

// A first instance whose lock cannot be made shared once it has cleared what ended instances left
// holds no lock: it goes on as the first, as a program that cannot tell does, and says why. Here the
// clearing puts a descriptor that locks nothing in place of the lock file's.
TEST_F(InstanceLockTest, ALockThatCannotBeMadeSharedGoesOnAsTheFirstAndSaysWhy)
{
    const std::string path = folder.Path() + "/RKT4EditorMainWindowClassPrevent.lock";
    const auto replaceLockFile = [&] {
        const FileDescriptor locksNothing(open(folder.Path().c_str(), O_PATH | O_CLOEXEC));
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error) == path) {
                EXPECT_LE(0, dup3(locksNothing.Get(), std::stoi(entry.path().filename()), O_CLOEXEC));
            }
        }
    };
    const InstanceLock lock(InstanceLockName, replaceLockFile);
    EXPECT_TRUE(lock.IsFirstInstance());
    EXPECT_EQ(folder.Path() + ": " + std::strerror(EBADF), lock.Problem());
    EXPECT_TRUE(InstanceLock(InstanceLockName).IsFirstInstance()) << "the first start still holds a lock";
}

// In a folder others can write to, another local user can hold a lock file of the program's name.
TEST(InstanceLockSharedFolderTest, ALockFileOfAnotherUserDoesNotMakeThisALaterInstance)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const SharedFolder shared;
    ASSERT_TRUE(shared.shared);
    const std::string name = "SquattedPrevent" + std::to_string(getpid());
    const std::string path = InstanceFilePath(name, ".lock");
    (void)unlink(path.c_str());
    int release[2];
    ASSERT_EQ(0, pipe(release));
    OtherUserProcess holder = RunAsOtherUser([&](int toParent) {
        close(release[1]);
        umask(0);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(4);
        (void)!write(toParent, "r", 1);
        char done = 0;
        (void)!read(release[0], &done, 1);
    });
    close(release[0]);
    ASSERT_GT(holder.pid, 0) << "could not start the other user's lock holder";
    const bool first = InstanceLock(name).IsFirstInstance();
    close(release[1]);
    (void)WaitForChild(holder.pid, 2s);
    (void)unlink(path.c_str());
    EXPECT_TRUE(first) << "another user's lock keeps this user's program from ever starting as the first";
}

} // namespace
} // namespace VQ::Platform
