#include "platform/dialogs/ChildProcess.h"

#include "platform/posix/FileDescriptor.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace VQ::Platform {
namespace {

using test::ScopedEnvironmentVariable;
using test::TemporaryFolder;

ChildProcessResult Shell(const std::string& script)
{
    return RunChildProcess({"sh", "-c", script});
}

TEST(ChildProcessTest, CollectsBothStreamsAndTheExitStatus)
{
    const ChildProcessResult result = Shell("printf 'out\\n'; printf err >&2; exit 3");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.output, "out\n");
    EXPECT_EQ(result.errors, "err");
}

TEST(ChildProcessTest, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    const std::vector<std::string> arguments{"a b", "$HOME", "'\"", ";exit 7", "", "line\nbreak", "*"};
    std::vector<std::string> command{"printf", "[%s]"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ChildProcessResult result = RunChildProcess(command);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "[a b][$HOME]['\"][;exit 7][][line\nbreak][*]");
}

TEST(ChildProcessTest, ReadsLargeOutputsOfBothStreamsWhateverTheOrder)
{
    // A runner that reads one stream to its end first would wait forever on a full other pipe.
    const ChildProcessResult result =
        Shell("head -c 1048576 /dev/zero >&2; head -c 3000000 /dev/zero; head -c 70000 /dev/zero >&2");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output.size(), 3000000u);
    EXPECT_EQ(result.errors.size(), 1048576u + 70000u);
}

TEST(ChildProcessTest, StandardInputIsEmpty)
{
    const ChildProcessResult result = RunChildProcess({"cat"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
}

TEST(ChildProcessTest, AProgramThatCannotBeStartedIsReportedSo)
{
    EXPECT_FALSE(RunChildProcess({"vq-no-such-program"}).started);
    EXPECT_FALSE(RunChildProcess({"/"}).started);
    EXPECT_FALSE(RunChildProcess({}).started);
    // Started but failed is something else.
    const ChildProcessResult failed = Shell("exit 127");
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitStatus, 127);
}

TEST(ChildProcessTest, ProgramEndedBySignalHasNoExitStatus)
{
    const ChildProcessResult result = Shell("kill -TERM $$");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, -1);
}

TEST(ChildProcessTest, SignalsTheCallingThreadBlocksAreNotBlockedInTheProgram)
{
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigset_t previous;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &terminate, &previous), 0);
    const ChildProcessResult result = Shell("kill -TERM $$; exit 0");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_EQ(result.exitStatus, -1) << "SIGTERM stayed blocked in the child";
}

TEST(ChildProcessTest, DoesNotWaitForADaemonThatKeepsThePipesOpen)
{
    const ChildProcessResult result = Shell("sleep 300 & echo $!");
    ASSERT_EQ(result.exitStatus, 0);
    const pid_t daemon = std::atoi(result.output.c_str());
    ASSERT_GT(daemon, 0);
    // Still running: the runner came back while the daemon held the pipes.
    EXPECT_EQ(kill(daemon, SIGKILL), 0);
}

// A caller that waits on the program's descriptors instead of looking in on a timer learns of its end,
// also while a daemon it started holds the pipes, and of what it writes; once it has exited and been
// reaped there is nothing left to wait on.
TEST(ChildProcessTest, ItsDescriptorsWakeACallerForWhatItWritesAndForItsEnd)
{
    ChildProcess child({"sh", "-c", "sleep 300 & echo $!; exit 5"});
    // However the test ends, the daemon ends with it: its id is the first thing the program writes.
    struct EndDaemon {
        ChildProcess& child;
        ~EndDaemon()
        {
            child.Stop();
            if (const pid_t daemon = std::atoi(child.Result().output.c_str()); daemon > 0)
                kill(daemon, SIGKILL);
        }
    } endDaemon{child};
    if (!child.EndWakes())
        GTEST_SKIP() << "the kernel tells of no process's end through a descriptor";
    const auto waitForNews = [&child] {
        std::vector<pollfd> ready;
        for (const int descriptor : child.Descriptors())
            ready.push_back(pollfd{descriptor, POLLIN, 0});
        return !ready.empty() && poll(ready.data(), nfds_t(ready.size()), 60000) > 0;
    };
    // The daemon's id, then the shell's end; a wake for each, however the output is split.
    int wakes = 0;
    while (!child.Poll() && wakes < 100) {
        ASSERT_TRUE(waitForNews()) << "no news within a minute";
        ++wakes;
    }
    ASSERT_TRUE(child.HasExited());
    EXPECT_EQ(child.Result().exitStatus, 5);
    EXPECT_TRUE(child.Descriptors().empty());
    const pid_t daemon = std::atoi(child.Result().output.c_str());
    ASSERT_GT(daemon, 0) << child.Result().output;
    EXPECT_EQ(kill(daemon, 0), 0) << "the daemon had ended";
}

// Polls until the condition holds; false when a generous time passed first.
bool PollUntil(ChildProcess& child, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        (void)child.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(ChildProcessTest, ACallerThatPollsSeesTheEndWithEverythingWritten)
{
    ChildProcess child({"sh", "-c", "printf out; read line; printf err >&2; exit 4"});
    ASSERT_TRUE(PollUntil(child, [&] { return child.HasExited(); }));
    EXPECT_TRUE(child.Poll());
    const ChildProcessResult& result = child.Result();
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.output, "out");
    EXPECT_EQ(result.errors, "err");

    ChildProcess missing({"vq-no-such-program"});
    EXPECT_TRUE(missing.Poll()) << "nothing to wait for";
    EXPECT_FALSE(missing.Result().started);
}

// A program that is ended, or still runs when its runner goes, is reaped: no zombie stays behind
// (a zombie would still take a signal).
TEST(ChildProcessTest, AProgramEndedEarlyIsReaped)
{
    for (const bool stop : {true, false}) {
        pid_t pid = 0;
        {
            ChildProcess child({"sh", "-c", "echo $$; exec sleep 300"});
            ASSERT_TRUE(PollUntil(child, [&] { return child.Result().output.find('\n') != std::string::npos; }));
            pid = std::atoi(child.Result().output.c_str());
            ASSERT_GT(pid, 0);
            EXPECT_FALSE(child.Poll());
            if (stop) {
                child.Stop();
                EXPECT_TRUE(child.HasExited());
                EXPECT_EQ(child.Result().exitStatus, -1);
            }
        }
        EXPECT_EQ(kill(pid, 0), -1) << (stop ? "stopped" : "left running");
        EXPECT_EQ(errno, ESRCH);
    }
}

// What the program wrote after the caller last looked is kept when it is stopped, also when a
// program it started still holds the pipes.
TEST(ChildProcessTest, StoppingKeepsWhatTheProgramWroteLast)
{
    const TemporaryFolder folder;
    for (const std::string& daemon : {std::string(), std::string("sleep 60 & echo $! >&2; ")}) {
        // The program says on a pipe of its own when it has written all, so that the caller stops it
        // then without reading its output.
        const std::string written = folder.Path() + "/written";
        ASSERT_EQ(0, mkfifo(written.c_str(), 0600));
        const FileDescriptor told(open(written.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(told.IsOpen());
        ChildProcess child({"sh", "-c",
                            "echo early >&2; sleep 0.2; echo late; echo late >&2; " + daemon + "echo > '" + written +
                                "'; exec sleep 60"});
        ASSERT_TRUE(PollUntil(child, [&] { return !child.Result().errors.empty(); }));
        pollfd ready{told.Get(), POLLIN, 0};
        EXPECT_EQ(1, poll(&ready, 1, 60000)) << "the program never said it had written all";
        child.Stop();
        const ChildProcessResult& result = child.Result();
        EXPECT_EQ("late\n", result.output) << daemon;
        EXPECT_EQ(0u, result.errors.find("early\nlate\n")) << daemon << ": " << result.errors;
        const size_t daemonAt = result.errors.rfind("late\n");
        if (!daemon.empty() && daemonAt != std::string::npos) {
            const pid_t pid = std::atoi(result.errors.c_str() + daemonAt + 5);
            if (pid > 0)
                kill(pid, SIGKILL);
        }
        ASSERT_EQ(0, unlink(written.c_str()));
    }
}

TEST(ChildProcessTest, FindsProgramsOnPathAsTheRunnerStartsThem)
{
    const std::string shell = FindProgramOnPath("sh");
    ASSERT_FALSE(shell.empty());
    EXPECT_EQ(shell.front(), '/');
    EXPECT_EQ(std::filesystem::path(shell).filename(), "sh");
    EXPECT_EQ(FindProgramOnPath(shell), shell);
    EXPECT_EQ(FindProgramOnPath("vq-no-such-program"), "");
    EXPECT_EQ(FindProgramOnPath("/etc/passwd"), "") << "not executable";
    EXPECT_EQ(FindProgramOnPath(""), "");

    const std::string folder = std::filesystem::temp_directory_path().string();
    ScopedEnvironmentVariable path("PATH", folder + ":" + std::filesystem::path(shell).parent_path().string());
    EXPECT_EQ(FindProgramOnPath("sh"), shell);
    ScopedEnvironmentVariable noPath("PATH", folder);
    EXPECT_EQ(FindProgramOnPath("sh"), "");
    EXPECT_FALSE(RunChildProcess({"sh", "-c", "exit 0"}).started);
}

} // namespace
} // namespace VQ::Platform
