// The single-instance service: the lock between processes, and the hand-over from a later start to the
// running window, whose loop runs on an X server of the test's own.
#include "platform/instance/SingleInstance.h"

#include "platform/dialogs/ChildProcess.h"
#include "platform/instance/LockFile.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"
#include "tests/platform/instance/QueuedTaskWatch.h"
#include "tests/support/IgnoringWindowEvents.h"
#include "tests/support/LeakCheckPause.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/TestPaths.h"
#include "tests/support/XvfbDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>
// After the test framework: X11's macros (Bool, None) would rewrite its names.
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;

// A runtime folder of the test's own, so no real program's lock or socket is touched.
class RuntimeFolderTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    test::ScopedEnvironmentVariable runtime{"XDG_RUNTIME_DIR", folder.Path()};

    // The socket of a listener: the class, the process and the window.
    std::string SocketPath(pid_t process, uint32_t windowId) const
    {
        return folder.Path() + "/" + Window::MainWindowClassName + "." + std::to_string(process) + "." +
               std::to_string(windowId) + ".socket";
    }
    // A socket of the class that no live process of this test can have made.
    std::string StaleSocketPath(uint32_t windowId = 1) const { return SocketPath(1, windowId); }
};

// A socket address of the path.
sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

// A socket listening at the path that never accepts by itself: connections wait in its backlog.
FileDescriptor ListenAt(const std::string& path, int backlog = 1)
{
    FileDescriptor server(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = AddressOf(path);
    EXPECT_EQ(0, bind(server.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)))
        << std::strerror(errno);
    EXPECT_EQ(0, listen(server.Get(), backlog));
    return server;
}

// A socket file whose listener is gone, as a crashed program leaves it.
void LeaveStaleSocket(const std::string& path)
{
    (void)ListenAt(path);
}

// Makes the socket file the oldest, so that a later start asks it first.
void MakeOldest(const std::string& path)
{
    const timespec times[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// Everything the clients that waited in the listening socket's backlog sent before they ended.
std::string ReadWaitingClients(const FileDescriptor& server)
{
    std::string got;
    for (;;) {
        pollfd waiting{server.Get(), POLLIN, 0};
        if (poll(&waiting, 1, 0) != 1)
            return got;
        const FileDescriptor client(accept4(server.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client.IsOpen())
            return got;
        char buffer[256];
        for (ssize_t n; (n = recv(client.Get(), buffer, sizeof(buffer), 0)) > 0;)
            got.append(buffer, size_t(n));
    }
}

// A client connected to the path, that speaks for itself.
FileDescriptor ConnectRaw(const std::string& path)
{
    FileDescriptor client(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = AddressOf(path);
    EXPECT_EQ(0, connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)))
        << std::strerror(errno);
    return client;
}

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

// A descriptor of its own on the file (another open file, as another process has) holding a lock of
// the byte (F_RDLCK or F_WRLCK); closed when the lock cannot be had.
FileDescriptor LockedByte(const std::string& path, off_t byte, short type = F_WRLCK)
{
    FileDescriptor fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    if (fd.IsOpen() && fcntl(fd.Get(), F_OFD_SETLK, &range) != 0)
        fd.Close();
    return fd;
}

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

// Runs the body in a child process under another user id; the pipe's read end tells the parent when
// the child is ready (one byte) and then carries what the child reports.
struct OtherUserProcess {
    pid_t pid = -1;
    FileDescriptor fromChild;
};

template <typename Body>
OtherUserProcess RunAsOtherUser(Body body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        body(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    OtherUserProcess child{pid, FileDescriptor(fds[0])};
    char ready = 0;
    if (read(child.fromChild.Get(), &ready, 1) != 1) {
        (void)waitpid(pid, nullptr, 0);
        child.pid = -1;
    }
    return child;
}

// False when the child did not end within the time (it is then killed); its wait status in status.
bool WaitForChild(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    (void)waitpid(pid, nullptr, 0);
    return false;
}

// A runtime folder that others can write to, set up so by mistake.
struct SharedFolder {
    test::TemporaryFolder folder;
    bool shared = chmod(folder.Path().c_str(), 0777) == 0;
    test::ScopedEnvironmentVariable runtime{"XDG_RUNTIME_DIR", folder.Path()};
};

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

// What the window was handed, and whether on the loop's thread.
struct CopyData {
    uint32_t dataId = 0;
    std::vector<uint8_t> bytes;
    bool onLoopThread = false;
};

class RecordingEvents final : public test::IgnoringWindowEvents {
public:
    void OnCopyData(uint32_t dataId, const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        received.push_back({dataId, {bytes, bytes + size}, IsLoopThread()});
    }

    std::vector<CopyData> received;
};

std::vector<uint8_t> Zeroed(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

class HandOverTest : public RuntimeFolderTest {
protected:
    void SetUp() override
    {
        VQ_USE_TEST_DISPLAY(true);
        WindowOptions options;
        options.title = "VQ hand-over test";
        options.className = Window::MainWindowClassName;
        options.rect = {20, 20, 120, 80};
        options.visible = true;
        std::string error;
        window.reset(Window::Create(options, &events, &error));
        ASSERT_TRUE(window) << error;
        PumpEvents();
        // As the program asks it: its own state, then what waits in the loop's queue.
        listener = std::make_unique<HandOverListener>(
            *window, [this, id = window->GetId()] { return ending || EndRequestWaiting(id); });
        ASSERT_TRUE(listener->IsListening());
    }
    void TearDown() override
    {
        listener.reset();
        window.reset();
        if (test::GetTestDisplay())
            PumpEvents();
    }

    // Sends from another thread while this one runs the loop, as the program's loop would; what this
    // thread does first runs once the sender has begun.
    HandOverResult SendWhileLooping(const std::string& commandLine, std::chrono::milliseconds timeout = 10s,
                                    const std::function<void()>& beforeLooping = {})
    {
        bool finished = false;
        HandOverResult result = HandOverResult::NoWindow;
        std::thread sender([&] {
            const HandOverResult sent = HandOverToRunningInstance(Window::MainWindowClassName, commandLine, timeout);
            // Handed to the loop, which reads both on its own thread.
            (void)PostToLoop([&, sent] {
                result = sent;
                finished = true;
            });
        });
        if (beforeLooping)
            beforeLooping();
        while (!finished)
            (void)PumpEventsWaiting(1000);
        sender.join();
        return result;
    }

    std::string ListenerPath() const { return SocketPath(getpid(), window->GetId()); }

    RecordingEvents events;
    std::unique_ptr<Window> window;
    std::unique_ptr<HandOverListener> listener;
    // What the listener asks on the loop's thread: the program is on its way out.
    bool ending = false;
};

TEST_F(HandOverTest, ALaterProcessHandsTheCommandLineToTheWindowOnTheLoopThread)
{
    const std::string commandLine = "/usr/bin/rkt4-editor -DEBUG_CONSOLE \xC3\xA9";
    ChildProcess sender({test::TestPath("HANDOVER_SENDER_PATH"), Window::MainWindowClassName, commandLine});
    // The sender waits for the loop's acknowledgement, so the loop runs until it has exited.
    while (!sender.Poll())
        (void)PumpEventsWaiting(20);
    ASSERT_TRUE(sender.Result().started);
    EXPECT_EQ(int(HandOverResult::HandedOver), sender.Result().exitStatus) << sender.Result().errors;
    ASSERT_EQ(1u, events.received.size());
    EXPECT_EQ(HandOverDataId, events.received[0].dataId);
    EXPECT_EQ(Zeroed(commandLine), events.received[0].bytes) << "the UTF-8 text with its zero";
    EXPECT_TRUE(events.received[0].onLoopThread);
}

TEST_F(HandOverTest, ADisabledWindowWithADialogStillGetsTheRecordAndTheSenderItsAnswer)
{
    RecordingEvents dialogEvents;
    std::unique_ptr<Window> dialog(
        Window::Create({"dialog", "", {40, 40, 60, 40}, true, false, window.get()}, &dialogEvents));
    ASSERT_TRUE(dialog);
    window->SetEnabled(false);
    window->SetModalDialog(dialog.get());
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("editor"));
    ASSERT_EQ(1u, events.received.size()) << "whether to drop it is the window's own choice";
    EXPECT_EQ(Zeroed("editor"), events.received[0].bytes);
    EXPECT_TRUE(dialogEvents.received.empty());
    EXPECT_TRUE(dialog->IsVisible());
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

// Nothing took the line, so the later start must not end as if something had.
TEST_F(HandOverTest, RequestsForAWindowThatIsGoneAreAnsweredAsNoWindowAndDropped)
{
    window.reset();
    EXPECT_EQ(HandOverResult::NoWindow, SendWhileLooping("editor"));
    EXPECT_EQ(HandOverResult::NoWindow, SendWhileLooping("")) << "the activation alone";
    EXPECT_TRUE(events.received.empty());
}

TEST_F(HandOverTest, TheSenderGivesUpWhenTheLoopDoesNotRun)
{
    EXPECT_EQ(HandOverResult::TimedOut, HandOverToRunningInstance(Window::MainWindowClassName, "editor", 300ms));
    // The record was never sent, the activation being unanswered; the activation the loop takes late
    // hands the window no line (that it does not come forward for it either is seen where the window's
    // place can be told, in ARequestWhoseSenderHasGoneWhenTheLoopComesToItIsDropped).
    PumpEvents();
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("again"));
    ASSERT_EQ(1u, events.received.size());
    EXPECT_EQ(Zeroed("again"), events.received[0].bytes);
}

TEST_F(HandOverTest, AListenerStopsWhileARequestWaitsForTheLoop)
{
    EXPECT_EQ(HandOverResult::TimedOut, HandOverToRunningInstance(Window::MainWindowClassName, "editor", 300ms));
    listener.reset();
    EXPECT_FALSE(std::filesystem::exists(ListenerPath()));
    // The request still queued runs after its listener has gone.
    PumpEvents();
    EXPECT_TRUE(events.received.empty());
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, size_t extraBytes = 0)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(word >> shift));
    bytes.resize(bytes.size() + extraBytes, 'x');
    return bytes;
}

TEST_F(HandOverTest, MalformedRequestsCloseTheConnectionUnansweredAndTheNextClientIsServed)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } Cases[] = {
        {"an unknown request", Words({0xDEADBEEF, 1125, 4}, 4)},
        {"a record of no bytes", Words({1125, 1125, 0})},
        {"a record over the limit", Words({1125, 1125, HandOverMaxBytes + 1}, HandOverMaxBytes + 1)},
        {"the largest count", Words({1125, 1125, 0xFFFFFFFF})},
        {"a header cut short", Words({1125, 1125})},
        {"bytes cut short", Words({1125, 1125, 10}, 4)},
        {"half a word", {0x65, 0x04}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        const FileDescriptor client = ConnectRaw(ListenerPath());
        ASSERT_TRUE(client.IsOpen());
        // The listener may close before it has read everything, which ends the sending.
        for (size_t sent = 0; sent < c.bytes.size();) {
            const ssize_t part = send(client.Get(), c.bytes.data() + sent, c.bytes.size() - sent, MSG_NOSIGNAL);
            if (part <= 0)
                break;
            sent += size_t(part);
        }
        // Nothing more comes: a cut-short request ends with the connection.
        (void)shutdown(client.Get(), SHUT_WR);
        timeval limit{10, 0};
        ASSERT_EQ(0, setsockopt(client.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)));
        PumpEvents();
        uint8_t answer = 0;
        const ssize_t got = recv(client.Get(), &answer, 1, 0);
        EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << "answered or left open: " << got;
    }
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("after"));
    ASSERT_EQ(1u, events.received.size()) << "no malformed request reached the window";
    EXPECT_EQ(Zeroed("after"), events.received[0].bytes);
}

// Whether the upper window lies above the lower among the X server's top-level windows (no window
// manager frames them), once the server has carried out what the loop asked of it.
bool IsAbove(const Window& upper, const Window& lower)
{
    SDL_SysWMinfo upperInfo{};
    SDL_SysWMinfo lowerInfo{};
    SDL_VERSION(&upperInfo.version);
    SDL_VERSION(&lowerInfo.version);
    if (!SDL_GetWindowWMInfo(upper.GetNativeWindow(), &upperInfo) ||
        !SDL_GetWindowWMInfo(lower.GetNativeWindow(), &lowerInfo) || upperInfo.subsystem != SDL_SYSWM_X11)
        return false;
    ::Display* display = upperInfo.info.x11.display;
    XSync(display, False);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    int upperAt = -1;
    int lowerAt = -1;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == upperInfo.info.x11.window)
            upperAt = int(i);
        if (children[i] == lowerInfo.info.x11.window)
            lowerAt = int(i);
    }
    if (children)
        XFree(children);
    return lowerAt >= 0 && upperAt > lowerAt;
}

// A start that gave up on a window whose loop did not answer may have gone on elsewhere (to another
// window, or as an instance of its own): when the loop comes to its request, the window neither comes
// forward nor takes the line for it. A sender still there is served.
TEST_F(HandOverTest, ARequestWhoseSenderHasGoneWhenTheLoopComesToItIsDropped)
{
    RecordingEvents coverEvents;
    const std::unique_ptr<Window> cover(Window::Create({"cover", "", {0, 0, 300, 200}, true}, &coverEvents));
    ASSERT_TRUE(cover);
    const std::vector<uint8_t> activation = Words({1});
    std::vector<uint8_t> record = Words({HandOverDataId, HandOverDataId, 7});
    record.insert(record.end(), {'e', 'd', 'i', 't', 'o', 'r', 0});
    const struct {
        const char* name;
        const std::vector<uint8_t>& request;
        bool senderStays;
    } Cases[] = {
        {"come forward, the sender gone", activation, false},
        {"a command line, the sender gone", record, false},
        {"come forward", activation, true},
        {"a command line", record, true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        events.received.clear();
        cover->Raise();
        PumpEvents();
        ASSERT_TRUE(IsAbove(*cover, *window)) << "the cover is not over the window";
        FileDescriptor client = ConnectRaw(ListenerPath());
        {
            test::QueuedTaskWatch queued;
            ASSERT_EQ(ssize_t(c.request.size()), send(client.Get(), c.request.data(), c.request.size(), MSG_NOSIGNAL));
            ASSERT_TRUE(queued.Wait(30s)) << "the request did not reach the loop";
        }
        if (!c.senderStays)
            client.Close();
        PumpEvents();
        const bool isActivation = &c.request == &activation;
        EXPECT_EQ(c.senderStays && isActivation, IsAbove(*window, *cover)) << "whether the window came forward";
        EXPECT_EQ(c.senderStays && !isActivation ? 1u : 0u, events.received.size());
        if (c.senderStays) {
            timeval limit{10, 0};
            ASSERT_EQ(0, setsockopt(client.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)));
            uint8_t answer = 0;
            EXPECT_EQ(1, recv(client.Get(), &answer, 1, 0));
            EXPECT_EQ(1, answer) << "the sender that stayed was not acknowledged";
        }
    }
}

TEST_F(HandOverTest, ASilentClientDoesNotKeepTheNextOneOut)
{
    listener.reset();
    listener = std::make_unique<HandOverListener>(*window, nullptr, 200ms);
    ASSERT_TRUE(listener->IsListening());
    const FileDescriptor silent = ConnectRaw(ListenerPath());
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("next", 10s));
    EXPECT_EQ(1u, events.received.size());
}

// Two starts at once each open a window; whichever ends first, a later start still reaches the other.
TEST_F(HandOverTest, EveryWindowListensAndALaterStartReachesOneWhileAnyLives)
{
    RecordingEvents otherEvents;
    WindowOptions options;
    options.className = Window::MainWindowClassName;
    std::unique_ptr<Window> other(Window::Create(options, &otherEvents));
    ASSERT_TRUE(other);
    // What an earlier process of the same number left where this listener's socket goes.
    const std::string otherPath = SocketPath(getpid(), other->GetId());
    LeaveStaleSocket(otherPath);
    auto second = std::make_unique<HandOverListener>(*other);
    EXPECT_TRUE(second->IsListening());
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("either"));
    EXPECT_EQ(1u, events.received.size() + otherEvents.received.size());

    // The window whose listener came first ends; the other lives on.
    listener.reset();
    EXPECT_FALSE(std::filesystem::exists(ListenerPath())) << "left behind by its listener";
    EXPECT_TRUE(std::filesystem::exists(otherPath)) << "removed by a listener that did not make it";
    otherEvents.received.clear();
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("other"));
    ASSERT_EQ(1u, otherEvents.received.size());
    EXPECT_EQ(Zeroed("other"), otherEvents.received[0].bytes);

    second.reset();
    EXPECT_EQ(HandOverResult::NoWindow, HandOverToRunningInstance(Window::MainWindowClassName, "none", 1s));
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

// A program that is on its way out takes no later start: the start asks the next window, or finds none
// and runs on its own. Once the end is called off the window takes them again.
TEST_F(HandOverTest, AWindowOfAProgramThatIsEndingIsPassedOverUntilTheEndIsCalledOff)
{
    ending = true;
    EXPECT_EQ(HandOverResult::NoWindow, SendWhileLooping("editor", 60s));

    RecordingEvents otherEvents;
    WindowOptions options;
    options.className = Window::MainWindowClassName;
    const std::unique_ptr<Window> other(Window::Create(options, &otherEvents));
    ASSERT_TRUE(other);
    auto otherListener = std::make_unique<HandOverListener>(*other);
    ASSERT_TRUE(otherListener->IsListening());
    // Asked first.
    MakeOldest(ListenerPath());
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("editor", 60s));
    EXPECT_TRUE(events.received.empty()) << "the window of the ending program got the line";
    EXPECT_EQ(1u, otherEvents.received.size());

    otherListener.reset();
    ending = false;
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("again"));
    ASSERT_EQ(1u, events.received.size());
    EXPECT_EQ(Zeroed("again"), events.received[0].bytes);
}

// A request already waiting for the loop when the program is asked to end is not taken: the request
// to come forward, which every start makes first and which alone decides a start without a command line.
// Whether the program ends is asked when the request runs, not when it arrives.
TEST_F(HandOverTest, ARequestWaitingForTheLoopWhenTheProgramIsAskedToEndIsNotTaken)
{
    const struct {
        const char* name;
        std::function<void()> ask;
    } Cases[] = {
        {"the program begins to end on the loop's thread", [&] { ending = true; }},
        {"the system's request to end waits behind it",
         [] {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             EXPECT_EQ(1, SDL_PushEvent(&quit));
         }},
        {"the window's close box was clicked behind it",
         [&] {
             SDL_Event close{};
             close.type = SDL_WINDOWEVENT;
             close.window.event = SDL_WINDOWEVENT_CLOSE;
             close.window.windowID = window->GetId();
             EXPECT_EQ(1, SDL_PushEvent(&close));
         }},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        ending = false;
        test::QueuedTaskWatch queued;
        EXPECT_EQ(HandOverResult::NoWindow, SendWhileLooping("", 60s, [&] {
                      EXPECT_TRUE(queued.Wait(30s)) << "the request did not reach the loop";
                      c.ask();
                  }));
    }
    ending = false;
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("taken"));
}

// Starts of the program ---------------------------------------------------------------------------

// What other instances hold, they hold here on open files of their own, as other processes would.
using InstanceStartTest = RuntimeFolderTest;

std::unique_ptr<InstanceStart> StartInstance(const std::string& commandLine, std::chrono::milliseconds timeout = 60s)
{
    return std::make_unique<InstanceStart>(InstanceLockName, Window::MainWindowClassName, commandLine, timeout);
}

// The window of a running instance: it takes every request at the path (to come forward, or a
// command line) and acknowledges it.
class AnsweringWindow {
public:
    explicit AnsweringWindow(const std::string& path)
        : m_server(ListenAt(path, 16)), m_thread([this] {
              for (;;) {
                  const FileDescriptor client(accept(m_server.Get(), nullptr, nullptr));
                  if (!client.IsOpen())
                      return;
                  // A start first sees whether it listens, without a request.
                  uint32_t word = 0;
                  while (recv(client.Get(), &word, sizeof(word), MSG_WAITALL) == 4) {
                      // A command line: its data id and size, then the line.
                      uint32_t header[2] = {};
                      if (word == HandOverDataId &&
                          (recv(client.Get(), header, sizeof(header), MSG_WAITALL) != sizeof(header) ||
                           recv(client.Get(), std::vector<char>(header[1]).data(), header[1], MSG_WAITALL) !=
                               ssize_t(header[1])))
                          break;
                      const uint8_t acknowledgement = 1;
                      if (send(client.Get(), &acknowledgement, 1, MSG_NOSIGNAL) != 1)
                          break;
                      ++acknowledged;
                  }
              }
          })
    {
    }
    ~AnsweringWindow()
    {
        // Wakes the accept.
        (void)shutdown(m_server.Get(), SHUT_RDWR);
        m_thread.join();
    }
    AnsweringWindow(const AnsweringWindow&) = delete;
    AnsweringWindow& operator=(const AnsweringWindow&) = delete;

    // The requests it took.
    std::atomic<int> acknowledged{0};

private:
    FileDescriptor m_server;
    std::thread m_thread;
};

// A start goes on only when no other instance is starting or listening; one still starting when the
// time runs out makes it give up, as a window that does not answer would. However the other holds its
// locks, the start never waits beyond its time.
TEST_F(InstanceStartTest, AStartGoesOnUnlessAnotherInstanceIsStillStarting)
{
    const std::string lockFile = folder.Path() + "/RKT4EditorMainWindowClassPrevent.lock";
    const struct {
        const char* name;
        std::function<std::shared_ptr<void>()> beside;
        HandOverResult expected;
    } Cases[] = {
        {"alone", [] { return nullptr; }, HandOverResult::NoWindow},
        {"beside an instance without a window that is not starting: it is ending",
         [] { return std::make_shared<InstanceLock>(InstanceLockName); }, HandOverResult::NoWindow},
        {"beside an instance that ended its start without a window",
         [] {
             std::shared_ptr<InstanceStart> other = StartInstance("other");
             other->EndStarting();
             return other;
         },
         HandOverResult::NoWindow},
        {"beside an instance still starting", [] { return std::shared_ptr<InstanceStart>(StartInstance("other")); },
         HandOverResult::StillStarting},
        {"beside an instance still starting whose lock file a cleaner removed",
         [&] {
             std::shared_ptr<InstanceStart> other = StartInstance("other");
             EXPECT_EQ(0, unlink(lockFile.c_str()));
             return other;
         },
         HandOverResult::StillStarting},
        {"beside a start that holds the instance lock alone for longer than the time",
         [&] {
             (void)InstanceLock(InstanceLockName);
             return std::make_shared<FileDescriptor>(LockedByte(lockFile, 0));
         },
         HandOverResult::StillStarting},
        {"beside a window that listens, whose lock file a cleaner removed",
         [&] {
             struct Running {
                 explicit Running(const std::string& path) : start(StartInstance("other")), window(path) {}
                 std::unique_ptr<InstanceStart> start;
                 AnsweringWindow window;
             };
             auto running = std::make_shared<Running>(SocketPath(1, 9));
             running->start->EndStarting();
             EXPECT_EQ(0, unlink(lockFile.c_str()));
             return running;
         },
         HandOverResult::HandedOver},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<void> other = c.beside();
        // A start that is to give up waits for the instance that starts as long as it may.
        const std::unique_ptr<InstanceStart> start =
            StartInstance("editor", c.expected == HandOverResult::StillStarting ? 300ms : 60s);
        EXPECT_EQ(c.expected, start->Result());
    }
}

// The window of an instance that is ending: it takes each connection and ends it unanswered. Once the
// given number of requests came, the action runs on the loop's thread, or with onLoop false here, before
// that request's connection ends.
class ClosingWindow {
public:
    ClosingWindow(const std::string& path, int requests, std::function<void()> action, bool onLoop = true)
        : m_server(ListenAt(path, 16)), m_thread([this, requests, onLoop, action = std::move(action)] {
              for (int got = 0;;) {
                  const FileDescriptor client(accept(m_server.Get(), nullptr, nullptr));
                  if (!client.IsOpen() || m_stopping)
                      return;
                  // A start first sees whether it listens, without a request.
                  uint8_t word[4];
                  if (recv(client.Get(), word, sizeof(word), MSG_WAITALL) != 4 || ++got != requests)
                      continue;
                  if (onLoop)
                      (void)PostToLoop(action);
                  else
                      action();
              }
          })
    {
    }
    ~ClosingWindow()
    {
        m_stopping = true;
        // Wakes the accept.
        (void)shutdown(m_server.Get(), SHUT_RDWR);
        m_thread.join();
    }
    ClosingWindow(const ClosingWindow&) = delete;
    ClosingWindow& operator=(const ClosingWindow&) = delete;

private:
    FileDescriptor m_server;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// A start that finds no window and then takes the starting lock looks again: the start that held it may
// have made its window listen and let go in between. Here the only window the later start finds at first
// is one that, on its request, has another window listen, ends the first start and then ends the
// connection unanswered.
TEST_F(InstanceStartTest, AStartThatTakesTheStartingLockLooksAgainForAWindow)
{
    const std::unique_ptr<InstanceStart> first = StartInstance("first");
    ASSERT_EQ(HandOverResult::NoWindow, first->Result());
    // The first start's window, made beforehand under a name no start looks for.
    const std::string hidden = folder.Path() + "/hidden.socket";
    const AnsweringWindow window(hidden);
    {
        const ClosingWindow closing(
            SocketPath(1, 1), 1,
            [&] {
                EXPECT_EQ(0, rename(hidden.c_str(), SocketPath(1, 2).c_str()));
                first->EndStarting();
            },
            false);
        EXPECT_EQ(HandOverResult::HandedOver, StartInstance("")->Result());
    }
    EXPECT_EQ(1, window.acknowledged.load()) << "requests the first start's window took";
}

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
            if (std::string_view(suffix) != c.suffix)
                ASSERT_TRUE(FileDescriptor(open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)).IsOpen());
            else if (c.linked)
                ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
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
    SetLockFilePause(&WidenLockFileMoments);
    struct Unwiden {
        ~Unwiden() { SetLockFilePause(nullptr); }
    } unwiden;
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::TemporaryFolder scratch;
        ASSERT_EQ(0, chmod(scratch.Path().c_str(), 0755));
        const std::string runtime = scratch.Path() + "/run";
        ASSERT_EQ(0, mkdir(runtime.c_str(), 0700));
        if (root)
            ASSERT_EQ(0, chown(runtime.c_str(), 65534, 65534));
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
    if (root)
        ASSERT_EQ(0, chown((others + "/rkt4editor").c_str(), 65534, 65534));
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

// Starts at once, each on a thread of its own, as processes would be. The one that goes on opens its
// window on the loop's thread, as the program does, and ends its start once the window listens.
class StartsAtOnceTest : public RuntimeFolderTest {
protected:
    void SetUp() override { VQ_USE_TEST_DISPLAY(true); }
    void TearDown() override
    {
        if (test::GetTestDisplay())
            EndRound();
    }

    struct OpenedWindow {
        std::unique_ptr<RecordingEvents> events = std::make_unique<RecordingEvents>();
        std::unique_ptr<Window> window;
        std::unique_ptr<HandOverListener> listener;
    };

    // The starts, the command line "start <i>" each, while this thread runs the loop; their results.
    std::vector<HandOverResult> StartAtOnce(int count)
    {
        std::vector<HandOverResult> results(size_t(count), HandOverResult::TimedOut);
        int finished = 0;
        std::mutex lock;
        std::condition_variable released;
        bool go = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                {
                    std::unique_lock wait(lock);
                    released.wait(wait, [&] { return go; });
                }
                std::shared_ptr<InstanceStart> start = StartInstance("start " + std::to_string(i));
                const HandOverResult result = start->Result();
                if (result == HandOverResult::NoWindow) {
                    std::promise<void> opened;
                    if (PostToLoop([&] {
                            OpenWindow();
                            opened.set_value();
                        }))
                        opened.get_future().wait();
                    start->EndStarting();
                }
                // The instance lives on until the round ends.
                (void)PostToLoop([&, i, result, start] {
                    results[size_t(i)] = result;
                    starts.push_back(start);
                    ++finished;
                });
            });
        {
            std::scoped_lock set(lock);
            go = true;
        }
        released.notify_all();
        while (finished < count)
            (void)PumpEventsWaiting(1000);
        for (std::thread& thread : threads)
            thread.join();
        return results;
    }

    // Loop thread.
    void OpenWindow()
    {
        OpenedWindow& opened = windows.emplace_back();
        WindowOptions options;
        options.className = Window::MainWindowClassName;
        opened.window.reset(Window::Create(options, opened.events.get()));
        if (opened.window)
            opened.listener = std::make_unique<HandOverListener>(*opened.window);
    }

    // The command lines the window was handed, without their zeros.
    static std::multiset<std::string> LinesOf(const OpenedWindow& opened)
    {
        std::multiset<std::string> lines;
        for (const CopyData& data : opened.events->received)
            lines.emplace(data.bytes.begin(), data.bytes.empty() ? data.bytes.end() : data.bytes.end() - 1);
        return lines;
    }

    // One start went on and opened the only window; every other handed it its command line.
    void ExpectOneWentOnAndTheOthersHandedOver(const std::vector<HandOverResult>& results)
    {
        std::multiset<std::string> handedOver;
        int wentOn = 0;
        for (size_t i = 0; i < results.size(); ++i) {
            if (results[i] == HandOverResult::NoWindow)
                ++wentOn;
            else if (results[i] == HandOverResult::HandedOver)
                handedOver.insert("start " + std::to_string(i));
            else
                ADD_FAILURE() << "start " << i << " ended with " << int(results[i]);
        }
        EXPECT_EQ(1, wentOn) << "starts that went on as instances";
        ASSERT_EQ(1u, windows.size()) << "windows opened";
        EXPECT_EQ(handedOver, LinesOf(windows[0]));
    }

    // Loop thread.
    void EndRound()
    {
        windows.clear();
        starts.clear();
        PumpEvents();
    }

    std::vector<OpenedWindow> windows;
    std::vector<std::shared_ptr<InstanceStart>> starts;
};

TEST_F(StartsAtOnceTest, OneGoesOnAndEveryOtherHandsItsCommandLineToItsWindow)
{
    for (const int count : {2, 3, 8}) {
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(std::to_string(count) + " starts, round " + std::to_string(round));
            ExpectOneWentOnAndTheOthersHandedOver(StartAtOnce(count));
            EndRound();
        }
    }
}

// Whatever stands where a lock file belongs (a link, another user's file, a folder), left there or
// planted, the starts put a file of their own in its place and lock the same one: one goes on.
TEST_F(StartsAtOnceTest, WhateverStandsWhereALockFileBelongsOneGoesOn)
{
    const bool root = geteuid() == 0;
    // What a link points to, which no start may take for its lock.
    const std::string target = folder.Path() + "/target";
    ASSERT_TRUE(FileDescriptor(open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)).IsOpen());
    const auto linkToTarget = [&](const std::string& path) { return symlink(target.c_str(), path.c_str()) == 0; };
    const auto ofAnotherUser = [](const std::string& path) {
        const FileDescriptor made(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        return made.IsOpen() && fchown(made.Get(), 65534, 65534) == 0;
    };
    const struct {
        const char* name;
        const char* suffix;
        std::function<bool(const std::string&)> plant;
        // Without a runtime folder, in the folder of the user's own.
        bool fallback;
        bool needsRoot;
    } Cases[] = {
        {"a link to a file", ".starting", linkToTarget, false, false},
        {"a link to a file", ".lock", linkToTarget, false, false},
        {"a link to nothing", ".starting",
         [&](const std::string& path) { return symlink((folder.Path() + "/nothing").c_str(), path.c_str()) == 0; },
         false, false},
        {"a folder", ".starting", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }, false, false},
        {"a file of this user's that it may not write", ".starting",
         [](const std::string& path) { return FileDescriptor(open(path.c_str(), O_CREAT | O_CLOEXEC, 0400)).IsOpen(); },
         false, false},
        {"another user's file", ".starting", ofAnotherUser, false, true},
        {"another user's file", ".lock", ofAnotherUser, false, true},
        {"another user's file", ".starting", ofAnotherUser, true, true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(std::string(c.name) + " as " + c.suffix + (c.fallback ? " without a runtime folder" : ""));
        if (c.needsRoot && !root) {
            std::printf("skipped without root: %s\n", c.name);
            continue;
        }
        std::optional<test::ScopedEnvironmentVariable> runtime;
        std::optional<test::ScopedEnvironmentVariable> cache;
        if (c.fallback) {
            runtime.emplace("XDG_RUNTIME_DIR", nullptr);
            cache.emplace("XDG_CACHE_HOME", folder.Path() + "/cache");
            std::filesystem::create_directories(InstanceFolder());
            ASSERT_EQ(0, chmod(InstanceFolder().c_str(), 0700));
        }
        const std::string path = InstanceFilePath(InstanceLockName, c.suffix);
        std::filesystem::remove(path);
        ASSERT_TRUE(c.plant(path));
        ExpectOneWentOnAndTheOthersHandedOver(StartAtOnce(8));
        EndRound();
        struct stat now{};
        ASSERT_EQ(0, lstat(path.c_str(), &now));
        EXPECT_TRUE(S_ISREG(now.st_mode) && now.st_uid == geteuid()) << "what stands there now";
    }
}

// However long the folder's path, the windows listen and the starts reach them.
TEST_F(StartsAtOnceTest, InAFolderWithALongPathOneGoesOnAndTheOthersHandOver)
{
    const std::string deep = folder.Path() + "/" + std::string(100, 'x');
    ASSERT_EQ(0, mkdir(deep.c_str(), 0700));
    test::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", deep);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectOneWentOnAndTheOthersHandedOver(StartAtOnce(3));
        EndRound();
    }
}

// A start that went on and then ended before its window listened, whether it died or gave its start up,
// leaves its place to one of the starts that waited for it, and the others hand over to that one's
// window. A window of an instance that is ending, which every start asks first and which takes none,
// tells when the starts have waited: a start asks it again only after it found another starting.
TEST_F(StartsAtOnceTest, WhenTheStartThatWentOnEndsWithoutAWindowOneThatWaitedGoesOnInstead)
{
    const struct {
        const char* name;
        bool dies;
    } Cases[] = {{"it dies", true}, {"it gives its start up", false}};
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<InstanceStart> first = StartInstance("first");
        ASSERT_EQ(HandOverResult::NoWindow, first->Result());
        const int waiting = 2;
        // One request more than the starts make at first: one of them has asked again.
        const ClosingWindow closing(SocketPath(1, 1), waiting + 1, [&] {
            if (c.dies)
                first.reset();
            else
                first->EndStarting();
        });
        ExpectOneWentOnAndTheOthersHandedOver(StartAtOnce(waiting));
        EndRound();
    }
}

} // namespace
} // namespace VQ::Platform
