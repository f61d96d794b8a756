// A later start's half of the hand-over: which windows it asks, in what order and for how long, what it
// sends them and how it ends.
#include "tests/platform/instance/InstanceTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;
using namespace test;

using HandOverWithoutWindowTest = RuntimeFolderTest;

TEST_F(HandOverWithoutWindowTest, NoSocketOrAStaleOneMeansNoWindow)
{
    EXPECT_EQ(HandOverResult::NoWindow, HandOverToRunningInstance(Window::MainWindowClassName, "editor", 1s));

    LeaveStaleSocket(StaleSocketPath());
    ASSERT_TRUE(std::filesystem::exists(StaleSocketPath()));
    EXPECT_EQ(HandOverResult::NoWindow, HandOverToRunningInstance(Window::MainWindowClassName, "editor", 1s));
}

// In a folder others can write to, another local user can make the socket file first and answer for it.
TEST(HandOverSharedFolderTest, ASocketOfAnotherUserIsNoWindowAndGetsNoCommandLine)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const SharedFolder shared;
    ASSERT_TRUE(shared.shared);
    const std::string className = "SquattedClass" + std::to_string(getpid());
    const std::string path = InstanceFilePath(className, ".1.1.socket");
    (void)unlink(path.c_str());
    OtherUserProcess squatter = RunAsOtherUser([&](int toParent) {
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = AddressOf(path);
        if (bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(server, 1) != 0)
            _exit(4);
        (void)!write(toParent, "r", 1);
        const int client = accept(server, nullptr, nullptr);
        std::string got;
        char buffer[256];
        // The whole request: activation, header and the line with its zero.
        while (got.size() < 16 || got.back() != '\0') {
            const ssize_t n = read(client, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        const uint8_t acks[2] = {1, 1};
        (void)!write(client, acks, sizeof(acks));
        (void)!write(toParent, got.data(), got.size());
    });
    ASSERT_GT(squatter.pid, 0) << "could not start the other user's listener";
    const HandOverResult result = HandOverToRunningInstance(className, "/usr/bin/editor /home/me/secret.syx", 2s);
    // Ends the squatter's wait for a client, should the sender never have come.
    {
        const FileDescriptor wake(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_un address = AddressOf(path);
        (void)connect(wake.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    }
    std::string leaked;
    char buffer[256];
    for (ssize_t n; (n = read(squatter.fromChild.Get(), buffer, sizeof(buffer))) > 0;)
        leaked.append(buffer, size_t(n));
    (void)WaitForChild(squatter.pid, 2s);
    (void)unlink(path.c_str());
    EXPECT_EQ(HandOverResult::NoWindow, result) << "another user's listener counts as the running window";
    EXPECT_EQ(std::string::npos, leaked.find("secret.syx")) << "the command line went to another user";
}

// No time to wait is no time at all, never a wait without end in connect at a listener whose backlog
// is full.
TEST(HandOverTimeoutTest, AZeroOrNegativeTimeoutDoesNotWaitForever)
{
    test::TemporaryFolder folder;
    test::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", folder.Path());
    const std::string className = "BusyClass";
    const std::string path = InstanceFilePath(className, ".1.1.socket");
    const FileDescriptor server(socket(AF_UNIX, SOCK_STREAM, 0));
    const sockaddr_un address = AddressOf(path);
    ASSERT_EQ(0, bind(server.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(server.Get(), 0));
    // Never accepted: fill the backlog.
    std::vector<FileDescriptor> waiting;
    for (int i = 0; i < 16; ++i) {
        FileDescriptor client(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
        if (connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            break;
        waiting.push_back(std::move(client));
    }
    for (const std::chrono::milliseconds timeout : {0ms, -1ms}) {
        SCOPED_TRACE(timeout.count());
        const pid_t pid = fork();
        if (pid == 0)
            _exit(int(HandOverToRunningInstance(className, "editor", timeout)));
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_TRUE(WaitForChild(pid, 3s, &status)) << "the sender was still waiting after 3 s";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(int(HandOverResult::TimedOut), WEXITSTATUS(status));
    }
}

TEST_F(HandOverTest, LinesUpToTheLimitAreHandedOverAnEmptyOrLongerOneOnlyRaisesTheWindow)
{
    const struct {
        size_t length;
        bool delivered;
    } Cases[] = {
        {0, false},
        {HandOverMaxBytes - 1, true},
        // With its zero one byte over the limit.
        {HandOverMaxBytes, false},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.length);
        events.received.clear();
        const std::string line(c.length, 'a');
        EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping(line));
        ASSERT_EQ(c.delivered ? 1u : 0u, events.received.size());
        if (c.delivered) {
            EXPECT_EQ(Zeroed(line), events.received[0].bytes);
        }
    }
}

// A listener that ends the connection unanswered is stopping with its window: the sender asks the next
// window instead of giving up as if it had waited in vain.
TEST_F(HandOverTest, AListenerThatEndsTheConnectionUnansweredIsPassedOver)
{
    const std::string closing = StaleSocketPath();
    const FileDescriptor server = ListenAt(closing, 4);
    // The oldest, so asked first.
    MakeOldest(closing);
    std::thread closer([&] {
        // The first client only sees whether it listens.
        for (int i = 0; i < 2; ++i) {
            const FileDescriptor client(accept(server.Get(), nullptr, nullptr));
            uint8_t word[4];
            (void)recv(client.Get(), word, sizeof(word), MSG_WAITALL);
        }
    });
    const HandOverResult result = SendWhileLooping("editor");
    // Wakes the accept should the sender not have come.
    (void)shutdown(server.Get(), SHUT_RDWR);
    closer.join();
    EXPECT_EQ(HandOverResult::HandedOver, result);
    ASSERT_EQ(1u, events.received.size());
    EXPECT_EQ(Zeroed("editor"), events.received[0].bytes);
}

// The start beside a program that hangs (stopped, or busy for long) gives that window only its share of
// the time and then asks the next one; the line goes to one window only.
TEST_F(HandOverTest, AWindowThatDoesNotAnswerInItsShareIsPassedOverAndNeverGetsTheLine)
{
    const FileDescriptor hung = ListenAt(SocketPath(1, 1), 4);
    MakeOldest(SocketPath(1, 1));
    // Half of it for each window: the hung one's half is waited out, the other half is far more than the
    // running loop needs to answer.
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("/usr/bin/editor song.syx", 2s));
    ASSERT_EQ(1u, events.received.size());
    EXPECT_EQ(Zeroed("/usr/bin/editor song.syx"), events.received[0].bytes);
    EXPECT_EQ(std::string("\x01\0\0\0", 4), ReadWaitingClients(hung))
        << "the window passed over got more than the activation";
}

// A window that came forward may hold the command line from then on, however late it takes it: it is
// given the rest of the time and never passed over for another, which would take the line too. The
// start says that the window came forward but did not take the line.
TEST_F(HandOverTest, AWindowThatCameForwardButIsSlowWithTheLineIsNotPassedOverForAnother)
{
    const FileDescriptor slow = ListenAt(SocketPath(1, 1), 4);
    MakeOldest(SocketPath(1, 1));
    std::string record;
    std::thread forward([&] {
        // The first client only sees whether it listens.
        FileDescriptor client;
        uint8_t word[4];
        do
            client = FileDescriptor(accept(slow.Get(), nullptr, nullptr));
        while (client.IsOpen() && recv(client.Get(), word, sizeof(word), MSG_WAITALL) != 4);
        const uint8_t acknowledged = 1;
        (void)send(client.Get(), &acknowledged, 1, MSG_NOSIGNAL);
        // Reads the line and never answers, as a window whose loop is held up after taking it.
        char buffer[256];
        for (ssize_t n; (n = recv(client.Get(), buffer, sizeof(buffer), 0)) > 0;)
            record.append(buffer, size_t(n));
    });
    // Half of it for the slow window to come forward: far more than its thread needs.
    EXPECT_EQ(HandOverResult::NotTaken, SendWhileLooping("editor", 2s));
    // Wakes the accept should the sender not have come.
    (void)shutdown(slow.Get(), SHUT_RDWR);
    forward.join();
    EXPECT_NE(std::string::npos, record.find("editor")) << "the slow window was not handed the line";
    EXPECT_TRUE(events.received.empty()) << "the line went to a second window too";
}

TEST_F(HandOverTest, OnlyWhenNoWindowAnswersIsTheHandOverTimedOut)
{
    listener.reset();
    const FileDescriptor first = ListenAt(SocketPath(1, 1), 4);
    const FileDescriptor second = ListenAt(SocketPath(1, 2), 4);
    EXPECT_EQ(HandOverResult::TimedOut, HandOverToRunningInstance(Window::MainWindowClassName, "editor", 200ms));
    EXPECT_EQ(std::string("\x01\0\0\0", 4), ReadWaitingClients(first)) << "each was asked in turn";
    EXPECT_EQ(std::string("\x01\0\0\0", 4), ReadWaitingClients(second)) << "each was asked in turn";
}

} // namespace
} // namespace VQ::Platform
