// The notice of a start that gave up: one start at a time shows it, from a copy of itself that keeps
// nothing of the start's but the notice.
#include "tests/platform/instance/InstanceTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;
using namespace test;

// A start whose notice lock cannot be had at all (its file's name taken by a folder since) still shows
// its notice: better a second box than a start that ends without a word.
TEST_F(InstanceStartTest, AStartWhoseNoticeLockCannotBeHadStillShowsIt)
{
    const std::unique_ptr<InstanceStart> starting = StartInstance("starting");
    const std::unique_ptr<InstanceStart> start = StartInstance("later", 100ms);
    ASSERT_EQ(HandOverResult::StillStarting, start->Result());
    const std::string name = folder.Path() + "/" + InstanceLockName + ".starting";
    ASSERT_EQ(0, unlink(name.c_str()));
    ASSERT_EQ(0, mkdir(name.c_str(), 0700));
    std::ofstream(name + "/kept") << "x";
    EXPECT_TRUE(start->TakeNotice());
}

// The process works in the folder while the object lives, then where it worked before.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path)
        : m_before(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)), m_set(m_before.IsOpen() && chdir(path.c_str()) == 0)
    {
    }
    ~WorkingFolder()
    {
        if (m_set)
            (void)!fchdir(m_before.Get());
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    bool IsSet() const { return m_set; }

private:
    FileDescriptor m_before;
    bool m_set;
};

// One start at a time shows why it gave up: the notice is held by one start, and by the copy of it
// that shows the notice for as long as that copy lives; the copy holds no share of the instance lock.
// Here the starts give up beside one still starting.
TEST_F(InstanceStartTest, OneStartAtATimeHoldsTheNoticeAndItsCopyKeepsItButNotTheInstanceLock)
{
    std::unique_ptr<InstanceStart> starting = StartInstance("starting");
    const auto givingUp = [] {
        std::unique_ptr<InstanceStart> start = StartInstance("later", 100ms);
        EXPECT_EQ(HandOverResult::StillStarting, start->Result());
        return start;
    };
    std::unique_ptr<InstanceStart> first = givingUp();
    std::unique_ptr<InstanceStart> second = givingUp();
    EXPECT_TRUE(first->TakeNotice());
    EXPECT_FALSE(second->TakeNotice()) << "while the first start's notice is up";
    EXPECT_TRUE(first->TakeNotice()) << "the holder asked again";
    first.reset();
    EXPECT_TRUE(second->TakeNotice()) << "once the first start has gone";

    // The copy that shows the notice lives until the test writes to the pipe. The test holds the pipe
    // open for writing first, so that the copy's open never waits; the copy keeps no file of the
    // start's and opens the pipe itself.
    const std::string pipePath = folder.Path() + "/shown";
    ASSERT_EQ(0, mkfifo(pipePath.c_str(), 0600));
    const FileDescriptor letGo(open(pipePath.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(letGo.IsOpen());
    // The start runs from a folder of its own (a stick, say), which the copy must not keep busy; the copy
    // writes down where it works.
    const std::string working = folder.Path() + "/working";
    pid_t pid = 0;
    {
        const WorkingFolder startedFrom(folder.Path());
        ASSERT_TRUE(startedFrom.IsSet());
        pid = second->ShowNoticeApart([&] {
            std::ofstream(working) << std::filesystem::current_path().string();
            const int shown = open(pipePath.c_str(), O_RDONLY | O_CLOEXEC);
            char done = 0;
            (void)!read(shown, &done, 1);
        });
    }
    ASSERT_GT(pid, 0);
    const FileDescriptor copy(int(syscall(SYS_pidfd_open, pid, 0)));
    ASSERT_TRUE(copy.IsOpen());
    second.reset();
    std::unique_ptr<InstanceStart> third = givingUp();
    EXPECT_FALSE(third->TakeNotice()) << "while the process forked from the holder lives";
    EXPECT_EQ(0, third->ShowNoticeApart([] { ADD_FAILURE() << "a second notice was shown"; }));
    // The copy counts as no instance: with the starts gone, a new one is the first.
    third.reset();
    starting.reset();
    EXPECT_TRUE(InstanceLock(InstanceLockName).IsFirstInstance()) << "the notice's process holds the instance lock";
    ASSERT_EQ(1, write(letGo.Get(), "\n", 1));
    // Far above what the copy needs to end.
    pollfd ended{copy.Get(), POLLIN, 0};
    ASSERT_EQ(1, poll(&ended, 1, 60000)) << "the copy did not end";
    ASSERT_EQ(pid, waitpid(pid, nullptr, 0));
    EXPECT_TRUE(StartInstance("after")->TakeNotice()) << "once that process has ended";
    std::string workedIn;
    std::getline(std::ifstream(working), workedIn);
    EXPECT_EQ("/", workedIn) << "the folder the copy showed its notice from";
}

} // namespace
} // namespace VQ::Platform
