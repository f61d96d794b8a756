// What the single-instance tests share: a runtime folder of their own, sockets that stand for other
// instances' windows, locks held as other processes hold them, processes run as another user, and a
// window that listens for later starts while the test runs its loop.
#pragma once

#include "platform/instance/SingleInstance.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"
#include "tests/support/IgnoringWindowEvents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDisplay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VQ::test {

// A runtime folder of the test's own, so no real program's lock or socket is touched.
class RuntimeFolderTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    ScopedEnvironmentVariable runtime{"XDG_RUNTIME_DIR", folder.Path()};

    // The socket of a listener: the class, the process and the window.
    std::string SocketPath(pid_t process, uint32_t windowId) const
    {
        return folder.Path() + "/" + Platform::Window::MainWindowClassName + "." + std::to_string(process) + "." +
               std::to_string(windowId) + ".socket";
    }
    // A socket of the class that no live process of this test can have made.
    std::string StaleSocketPath(uint32_t windowId = 1) const { return SocketPath(1, windowId); }
};

// Starts of the program. What other instances hold, they hold here on open files of their own, as
// other processes would.
using InstanceStartTest = RuntimeFolderTest;

// A socket address of the path.
inline sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

// A socket listening at the path that never accepts by itself: connections wait in its backlog.
inline Platform::FileDescriptor ListenAt(const std::string& path, int backlog = 1)
{
    Platform::FileDescriptor server(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = AddressOf(path);
    EXPECT_EQ(0, bind(server.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)))
        << std::strerror(errno);
    EXPECT_EQ(0, listen(server.Get(), backlog));
    return server;
}

// A socket file whose listener is gone, as a crashed program leaves it.
inline void LeaveStaleSocket(const std::string& path)
{
    (void)ListenAt(path);
}

// Makes the socket file the oldest, so that a later start asks it first.
inline void MakeOldest(const std::string& path)
{
    const timespec times[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// Everything the clients that waited in the listening socket's backlog sent before they ended.
inline std::string ReadWaitingClients(const Platform::FileDescriptor& server)
{
    std::string got;
    for (;;) {
        pollfd waiting{server.Get(), POLLIN, 0};
        if (poll(&waiting, 1, 0) != 1)
            return got;
        const Platform::FileDescriptor client(accept4(server.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client.IsOpen())
            return got;
        char buffer[256];
        for (ssize_t n; (n = recv(client.Get(), buffer, sizeof(buffer), 0)) > 0;)
            got.append(buffer, size_t(n));
    }
}

// A client connected to the path, that speaks for itself.
inline Platform::FileDescriptor ConnectRaw(const std::string& path)
{
    Platform::FileDescriptor client(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = AddressOf(path);
    EXPECT_EQ(0, connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)))
        << std::strerror(errno);
    return client;
}

// A descriptor of its own on the file (another open file, as another process has) holding a lock of
// the byte (F_RDLCK or F_WRLCK); closed when the lock cannot be had.
inline Platform::FileDescriptor LockedByte(const std::string& path, off_t byte, short type = F_WRLCK)
{
    Platform::FileDescriptor fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    if (fd.IsOpen() && fcntl(fd.Get(), F_OFD_SETLK, &range) != 0)
        fd.Close();
    return fd;
}

// Runs the body in a child process under another user id; the pipe's read end tells the parent when
// the child is ready (one byte) and then carries what the child reports.
struct OtherUserProcess {
    pid_t pid = -1;
    Platform::FileDescriptor fromChild;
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
    OtherUserProcess child{pid, Platform::FileDescriptor(fds[0])};
    char ready = 0;
    if (read(child.fromChild.Get(), &ready, 1) != 1) {
        (void)waitpid(pid, nullptr, 0);
        child.pid = -1;
    }
    return child;
}

// False when the child did not end within the time (it is then killed); its wait status in status.
inline bool WaitForChild(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    (void)waitpid(pid, nullptr, 0);
    return false;
}

// A runtime folder that others can write to, set up so by mistake.
struct SharedFolder {
    TemporaryFolder folder;
    bool shared = chmod(folder.Path().c_str(), 0777) == 0;
    ScopedEnvironmentVariable runtime{"XDG_RUNTIME_DIR", folder.Path()};
};

// What the window was handed, and whether on the loop's thread.
struct CopyData {
    uint32_t dataId = 0;
    std::vector<uint8_t> bytes;
    bool onLoopThread = false;
};

class RecordingEvents final : public IgnoringWindowEvents {
public:
    void OnCopyData(uint32_t dataId, const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        received.push_back({dataId, {bytes, bytes + size}, Platform::IsLoopThread()});
    }

    std::vector<CopyData> received;
};

inline std::vector<uint8_t> Zeroed(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// The main window of a running instance, listening for later starts, on an X server of the test's own.
class HandOverTest : public RuntimeFolderTest {
protected:
    void SetUp() override
    {
        VQ_USE_TEST_DISPLAY(true);
        Platform::WindowOptions options;
        options.title = "VQ hand-over test";
        options.className = Platform::Window::MainWindowClassName;
        options.rect = {20, 20, 120, 80};
        options.visible = true;
        std::string error;
        window.reset(Platform::Window::Create(options, &events, &error));
        ASSERT_TRUE(window) << error;
        Platform::PumpEvents();
        // As the program asks it: its own state, then what waits in the loop's queue.
        listener = std::make_unique<Platform::HandOverListener>(
            *window, [this, id = window->GetId()] { return ending || Platform::EndRequestWaiting(id); });
        ASSERT_TRUE(listener->IsListening());
    }
    void TearDown() override
    {
        listener.reset();
        window.reset();
        if (GetTestDisplay())
            Platform::PumpEvents();
    }

    // Sends from another thread while this one runs the loop, as the program's loop would; what this
    // thread does first runs once the sender has begun.
    Platform::HandOverResult SendWhileLooping(const std::string& commandLine,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                              const std::function<void()>& beforeLooping = {})
    {
        bool finished = false;
        Platform::HandOverResult result = Platform::HandOverResult::NoWindow;
        std::thread sender([&] {
            const Platform::HandOverResult sent =
                Platform::HandOverToRunningInstance(Platform::Window::MainWindowClassName, commandLine, timeout);
            // Handed to the loop, which reads both on its own thread.
            (void)Platform::PostToLoop([&, sent] {
                result = sent;
                finished = true;
            });
        });
        if (beforeLooping)
            beforeLooping();
        while (!finished)
            (void)Platform::PumpEventsWaiting(1000);
        sender.join();
        return result;
    }

    std::string ListenerPath() const { return SocketPath(getpid(), window->GetId()); }

    RecordingEvents events;
    std::unique_ptr<Platform::Window> window;
    std::unique_ptr<Platform::HandOverListener> listener;
    // What the listener asks on the loop's thread: the program is on its way out.
    bool ending = false;
};

// A start of the program: its lock and its main window class.
inline std::unique_ptr<Platform::InstanceStart> StartInstance(const std::string& commandLine,
                                                              std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    return std::make_unique<Platform::InstanceStart>(Platform::InstanceLockName, Platform::Window::MainWindowClassName,
                                                     commandLine, timeout);
}

} // namespace VQ::test
