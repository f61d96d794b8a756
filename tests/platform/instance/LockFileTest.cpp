// The service's lock files: made, and what stands at their names removed, only under the folder's
// lock, whatever the umask and however many starts come together.
#include "tests/platform/instance/InstanceTestSupport.h"

#include "platform/instance/LockFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;
using namespace test;

// A umask that leaves a new file's owner neither reading nor writing it makes no start lose track of
// the others: the second start finds the first still starting instead of going on beside it.
TEST_F(InstanceStartTest, AUmaskThatDeniesTheOwnerWritingStillKeepsOneInstance)
{
    const mode_t before = umask(0277);
    std::unique_ptr<InstanceStart> first = StartInstance("first");
    std::unique_ptr<InstanceStart> second = StartInstance("second", 100ms);
    umask(before);
    EXPECT_EQ(HandOverResult::NoWindow, first->Result());
    EXPECT_EQ(HandOverResult::StillStarting, second->Result());
}

// A lock file is made, and what stands at its name removed, only under the folder's lock. A start that
// cannot have that lock in time gives up as beside a start still starting, never going on as a second
// instance, whichever file it has to make or put in place.
TEST_F(InstanceStartTest, AStartThatCannotHaveTheFoldersLockInTimeGivesUpAsStillStarting)
{
    const std::string target = folder.Path() + "/target";
    ASSERT_TRUE(FileDescriptor(open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)).IsOpen());
    const struct {
        const char* name;
        const char* suffix;
        bool linked;
    } Cases[] = {
        {"a link at the lock file's name", ".lock", true},
        {"a link at the starting lock's name", ".starting", true},
        {"no lock file yet", ".lock", false},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {".lock", ".starting"})
            std::filesystem::remove(InstanceFilePath(InstanceLockName, suffix));
        // Both files in place but the one of the case, as the starts before left them.
        for (const char* suffix : {".lock", ".starting"}) {
            const std::string path = InstanceFilePath(InstanceLockName, suffix);
            if (std::string_view(suffix) != c.suffix) {
                ASSERT_TRUE(FileDescriptor(open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)).IsOpen());
            } else if (c.linked) {
                ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
            }
        }
        {
            // As `flock -x` on the folder holds it.
            const FileDescriptor held(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_EQ(0, flock(held.Get(), LOCK_EX));
            const std::unique_ptr<InstanceStart> start = StartInstance("later", 200ms);
            EXPECT_EQ(HandOverResult::StillStarting, start->Result());
            EXPECT_EQ("", start->Problem());
        }
        // Once the folder is let go, a start puts the file in place and goes on.
        const std::unique_ptr<InstanceStart> start = StartInstance("after");
        EXPECT_EQ(HandOverResult::NoWindow, start->Result());
        EXPECT_EQ("", start->Problem());
        struct stat now{};
        ASSERT_EQ(0, lstat(InstanceFilePath(InstanceLockName, c.suffix).c_str(), &now));
        EXPECT_TRUE(S_ISREG(now.st_mode)) << "what stands at the name now";
    }
}

// Widens the moments in which starts that come together could meet each other's lock files half made.
void WidenLockFileMoments(LockFileMoment moment)
{
    if (moment != LockFileMoment::FolderWaited)
        std::this_thread::sleep_for(moment == LockFileMoment::Made ? 5ms : 30ms);
}

// Starts that come together, under a umask that leaves a new file's owner neither reading nor writing
// it, as processes of a user whom a file's mode binds (root is not: it runs them as another user). A
// start that met a lock file another was still making its owner's took it for a planted one; removed
// after its maker had locked it, the file made in its place let a second start go on as an instance. The
// moments of making and removing are widened. In every round one start goes on and the others give up
// beside it, as it stays without a window.
TEST(InstanceStartsTogetherTest, UnderAUmaskThatDeniesTheOwnerOneGoesOn)
{
    const bool root = geteuid() == 0;
    constexpr int Starts = 16;
    constexpr int Rounds = 10;
    SetLockFileHook(&WidenLockFileMoments);
    struct Unwiden {
        ~Unwiden() { SetLockFileHook(nullptr); }
    } unwiden;
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::TemporaryFolder scratch;
        ASSERT_EQ(0, chmod(scratch.Path().c_str(), 0755));
        const std::string runtime = scratch.Path() + "/run";
        ASSERT_EQ(0, mkdir(runtime.c_str(), 0700));
        if (root) {
            ASSERT_EQ(0, chown(runtime.c_str(), 65534, 65534));
        }
        const test::ScopedEnvironmentVariable runtimeFolder("XDG_RUNTIME_DIR", runtime);
        int go[2];
        int results[2];
        int release[2];
        ASSERT_EQ(0, pipe2(go, O_CLOEXEC));
        ASSERT_EQ(0, pipe2(results, O_CLOEXEC));
        ASSERT_EQ(0, pipe2(release, O_CLOEXEC));
        std::vector<pid_t> starts;
        for (int i = 0; i < Starts; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                close(results[0]);
                close(release[1]);
                if (root && (setgid(65534) != 0 || setuid(65534) != 0))
                    _exit(100);
                umask(0277);
                char word = 0;
                // All begin once the pipe ends.
                (void)!read(go[0], &word, 1);
                // Far longer than the starts take to meet each other's files, however loaded the machine;
                // whatever it is, no more than one start goes on.
                const InstanceStart start(InstanceLockName, "StartsTogetherClass", "", 500ms);
                const uint8_t result = uint8_t(start.Result());
                (void)!write(results[1], &result, 1);
                // One that goes on stays starting, so that the others give up beside it, until all have told.
                if (start.Result() == HandOverResult::NoWindow)
                    (void)!read(release[0], &word, 1);
                _exit(0);
            }
            ASSERT_GT(pid, 0);
            starts.push_back(pid);
        }
        close(go[0]);
        close(results[1]);
        close(release[0]);
        close(go[1]);
        std::vector<int> counts(size_t(HandOverResult::StillStarting) + 1, 0);
        for (int i = 0; i < Starts; ++i) {
            // Far above what the starts take.
            pollfd ready{results[0], POLLIN, 0};
            uint8_t result = 0;
            if (poll(&ready, 1, 60000) != 1 || read(results[0], &result, 1) != 1 || result >= counts.size()) {
                ADD_FAILURE() << "a start told nothing";
                break;
            }
            ++counts[result];
        }
        close(results[0]);
        close(release[1]);
        for (const pid_t pid : starts)
            EXPECT_TRUE(WaitForChild(pid, 60s)) << "a start did not end";
        EXPECT_EQ(1, counts[size_t(HandOverResult::NoWindow)]) << "starts that went on as instances";
        EXPECT_EQ(Starts - 1, counts[size_t(HandOverResult::StillStarting)]) << "starts that gave up";
    }
}

using LockFileTest = RuntimeFolderTest;

// The folder's lock, held here as another start holds it while it makes or mends a lock file, and let
// go at the first moment the start looks again once its time has run out.
std::atomic<int> g_heldFolder{-1};
std::atomic<std::chrono::steady_clock::time_point> g_deadline{};

void LetTheFolderGoOnceTheTimeRanOut(LockFileMoment moment)
{
    if (moment == LockFileMoment::FolderWaited && std::chrono::steady_clock::now() >= g_deadline.load())
        (void)flock(g_heldFolder.load(), LOCK_UN);
}

// A start that waited for the folder's lock until its time ran out has given up: it makes no file
// afterwards, even when the folder is let go just then, so that it never goes on with no time left.
TEST_F(LockFileTest, NoFileIsMadeOnceTheTimeRanOutWaitingForTheFolder)
{
    const FileDescriptor held(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(0, flock(held.Get(), LOCK_EX));
    g_heldFolder = held.Get();
    g_deadline = std::chrono::steady_clock::now() + 50ms;
    SetLockFileHook(&LetTheFolderGoOnceTheTimeRanOut);
    struct Unhook {
        ~Unhook() { SetLockFileHook(nullptr); }
    } unhook;
    LockFile file("Waited", ".lock", g_deadline.load());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(LockFile::Taken::Blocked, file.TryLock(0, F_WRLCK));
    EXPECT_EQ("", file.Problem());
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Waited.lock")) << "made after the time ran out";
}

} // namespace
} // namespace VQ::Platform
