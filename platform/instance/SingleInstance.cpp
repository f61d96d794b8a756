#include "platform/instance/SingleInstance.h"

#include "platform/posix/FileDescriptor.h"
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace VQ::Platform {

namespace {

using Clock = std::chrono::steady_clock;

// The first word of a request: the activation, or the record's message parameter (HandOverDataId).
constexpr uint32_t ActivateRequest = 1;
constexpr uint8_t Acknowledgement = 1;
// The answer when the window has gone: nothing took the request, and the connection ends.
constexpr uint8_t WindowGone = 2;

void PutWord(std::vector<uint8_t>& to, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        to.push_back(uint8_t(value >> shift));
}

uint32_t GetWord(const uint8_t* from)
{
    return uint32_t(from[0]) | uint32_t(from[1]) << 8 | uint32_t(from[2]) << 16 | uint32_t(from[3]) << 24;
}

// Rounded up, so that a wait of that long ends at the deadline, not just before it.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<decltype(left)>(left, 0, INT32_MAX));
}

// False when the path does not fit a socket address.
bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The errno of connecting a new socket to the path; 0 when connected (the socket is then in fd).
int ConnectTo(const sockaddr_un& address, FileDescriptor& fd, std::chrono::milliseconds timeout)
{
    fd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen())
        return errno;
    // Bounds the wait of a connect to a listener whose backlog is full; a zero limit would be none.
    const auto ms = std::max<std::chrono::milliseconds::rep>(timeout.count(), 1);
    timeval limit{time_t(ms / 1000), suseconds_t(ms % 1000 * 1000)};
    (void)setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    while (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            fd.Close();
            return error;
        }
    }
    return 0;
}

// Whether the socket file at the address was left by a listener that is gone: connecting is refused.
// A live listener takes the connection at once, or keeps it waiting while its backlog is full, so the
// probe need not wait long.
bool IsAbandoned(const sockaddr_un& address)
{
    FileDescriptor probe;
    return ConnectTo(address, probe, std::chrono::milliseconds(1)) == ECONNREFUSED;
}

// Waits until fd is ready for the events or the deadline passes; a readable stopFd (>= 0) ends the
// wait too. True when fd is ready.
bool WaitReady(int fd, short events, Clock::time_point deadline, int stopFd = -1)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(fds, stopFd >= 0 ? 2 : 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (stopFd >= 0 && fds[1].revents != 0))
            return false;
        return true;
    }
}

// Reads exactly size bytes from a non-blocking socket before the deadline; false on an end, an error,
// the deadline or a stop.
bool ReadExactly(int fd, void* buffer, size_t size, Clock::time_point deadline, int stopFd = -1)
{
    auto* to = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t got = recv(fd, to, size, MSG_DONTWAIT);
        if (got > 0) {
            to += got;
            size -= size_t(got);
            continue;
        }
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (!WaitReady(fd, POLLIN, deadline, stopFd))
            return false;
    }
    return true;
}

bool WriteExactly(int fd, const void* buffer, size_t size, Clock::time_point deadline)
{
    const auto* from = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        // No SIGPIPE from a peer that went away: that is an ordinary failure here.
        const ssize_t sent = send(fd, from, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            from += sent;
            size -= size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        if (!WaitReady(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

bool IsSameUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

constexpr std::string_view SocketSuffix = ".socket";

// A listener's socket: the class, the process and the window, so no two live listeners share one.
std::string SocketPath(std::string_view className, uint32_t windowId)
{
    return InstanceFilePath(className, "." + std::to_string(getpid()) + "." + std::to_string(windowId) +
                                           std::string(SocketSuffix));
}

bool IsNumber(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// This user's socket files of the class, oldest first.
std::vector<std::string> SocketsOf(std::string_view className)
{
    // Every listener's name begins as this one does: the folder, then the class's start.
    const std::string start = InstanceFilePath(className, ".");
    const size_t slash = start.rfind('/');
    const std::string folder = start.substr(0, slash + 1);
    const std::string_view prefix = std::string_view(start).substr(slash + 1);
    struct Found {
        timespec made;
        std::string path;
    };
    std::vector<Found> found;
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return {};
    while (const dirent* entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() + SocketSuffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(SocketSuffix))
            continue;
        const std::string_view ids = name.substr(prefix.size(), name.size() - prefix.size() - SocketSuffix.size());
        const size_t dot = ids.find('.');
        if (dot == std::string_view::npos || !IsNumber(ids.substr(0, dot)) || !IsNumber(ids.substr(dot + 1)))
            continue;
        std::string path = folder + std::string(name);
        struct stat file{};
        // Another user's file in the shared folder is none of this user's windows.
        if (lstat(path.c_str(), &file) == 0 && S_ISSOCK(file.st_mode) && file.st_uid == geteuid())
            found.push_back({file.st_mtim, std::move(path)});
    }
    closedir(directory);
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.made.tv_sec, a.made.tv_nsec, a.path) < std::tie(b.made.tv_sec, b.made.tv_nsec, b.path);
    });
    std::vector<std::string> paths;
    for (Found& file : found)
        paths.push_back(std::move(file.path));
    return paths;
}

// UI thread. False when the window has gone.
bool ActivateWindow(uint32_t windowId)
{
    Window* window = Window::FromId(windowId);
    if (!window)
        return false;
    // With the box it has open, which takes the keyboard focus: the window itself takes no input then.
    window->BringForward();
    return true;
}

// UI thread. False when the window has gone.
bool DeliverCopyData(uint32_t windowId, uint32_t dataId, const std::vector<uint8_t>& bytes)
{
    Window* window = Window::FromId(windowId);
    if (!window)
        return false;
    if (IWindowEvents* events = window->GetEventHandler())
        events->OnCopyData(dataId, bytes.data(), bytes.size());
    return true;
}

// How often a start that waits for another to make its window listens looks again.
constexpr std::chrono::milliseconds StartingPollInterval{10};

bool Lock(int fd, int operation)
{
    int result = 0;
    do
        result = flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// A lock file of this service, or -1. No symbolic link another user may have planted in a shared folder
// is followed, and another user's file (or anything but a regular file) says nothing of this user's
// program.
int OpenLockFile(const std::string& path)
{
    int fd = -1;
    do
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat file{};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the client at the other end has closed its connection: it gave up waiting.
bool HasHungUp(int fd)
{
    pollfd peer{fd, 0, 0};
    return poll(&peer, 1, 0) == 1 && (peer.revents & (POLLHUP | POLLERR)) != 0;
}

// Hands the requests to the listener at the path, each once the one before is answered: a window passed
// over for not answering never holds the command line that another window then takes. The first
// request (come forward) has until `share`; the rest have until `deadline`: once the window came
// forward it may hold the command line, so it is never passed over for another (NotTaken).
HandOverResult HandOverTo(const std::string& path, const std::vector<std::vector<uint8_t>>& requests,
                          Clock::time_point share, Clock::time_point deadline)
{
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return HandOverResult::NoWindow;
    FileDescriptor connection;
    if (const int error = ConnectTo(address, connection, std::chrono::milliseconds(MillisecondsLeft(share)));
        error != 0)
        return error == EAGAIN || error == EINPROGRESS || error == ETIMEDOUT ? HandOverResult::TimedOut
                                                                               : HandOverResult::NoWindow;
    // In the shared folder another user may have made the socket: that is no window of ours, and it
    // gets nothing.
    if (!IsSameUser(connection.Get()))
        return HandOverResult::NoWindow;
    // Only the deadline is a time-out: a listener that ends the connection unanswered is stopping with
    // its window.
    bool cameForward = false;
    for (const std::vector<uint8_t>& request : requests) {
        const Clock::time_point until = cameForward ? deadline : share;
        const auto failed = [&] {
            if (Clock::now() < until)
                return HandOverResult::NoWindow;
            return cameForward ? HandOverResult::NotTaken : HandOverResult::TimedOut;
        };
        if (!WriteExactly(connection.Get(), request.data(), request.size(), until))
            return failed();
        uint8_t answer = 0;
        if (!ReadExactly(connection.Get(), &answer, 1, until))
            return failed();
        if (answer == WindowGone)
            return HandOverResult::NoWindow;
        if (answer != Acknowledgement)
            return cameForward ? HandOverResult::NotTaken : HandOverResult::TimedOut;
        cameForward = true;
    }
    return HandOverResult::HandedOver;
}

} // namespace

std::string InstanceFilePath(std::string_view name, std::string_view suffix)
{
    std::string path;
    // Only an absolute runtime folder counts; a relative one would depend on the working folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        path = runtime;
        if (path.back() != '/')
            path += '/';
        path += name;
    } else {
        path = "/tmp/";
        path += name;
        path += '-';
        path += std::to_string(getuid());
    }
    path += suffix;
    return path;
}

InstanceLock::InstanceLock(std::string_view name, const std::function<void()>& whileAlone)
{
    m_fd = OpenLockFile(InstanceFilePath(name, ".lock"));
    if (m_fd < 0)
        return;
    if (Lock(m_fd, LOCK_EX | LOCK_NB)) {
        // Best effort: what ended instances left must not cost this one its lock.
        if (whileAlone) {
            try {
                whileAlone();
            } catch (...) {
            }
        }
        // Shared from now on, as every later instance holds it too.
        if (Lock(m_fd, LOCK_SH))
            return;
    } else if (errno == EWOULDBLOCK) {
        // Held as long as this instance lives, so that a start after the first has ended still finds it
        // running. Waits only while a first instance clears what earlier ones left.
        m_first = false;
        if (Lock(m_fd, LOCK_SH))
            return;
    }
    // A lock that cannot be held is not kept, and a file system without locks makes no instance a
    // later one.
    close(m_fd);
    m_fd = -1;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

// Held by the one start that goes on as an instance, from when it decides so until its main window
// listens; the kernel drops it with the process, however that ends. A later start that finds it held
// waits for that window instead of running on beside it.
class InstanceStart::StartingLock {
public:
    // Opens the lock of that name; takes nothing yet.
    explicit StartingLock(std::string_view name) : m_fd(OpenLockFile(InstanceFilePath(name, ".starting"))) {}
    ~StartingLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    StartingLock(const StartingLock&) = delete;
    StartingLock& operator=(const StartingLock&) = delete;

    // Takes it without waiting; true when this start holds it now, or when the file cannot be opened or
    // locked at all (a program that cannot tell never waits).
    bool TryTake()
    {
        if (!m_held)
            m_held = m_fd < 0 || Lock(m_fd, LOCK_EX | LOCK_NB) || errno != EWOULDBLOCK;
        return m_held;
    }
    bool IsHeld() const { return m_held; }
    // Gives it up: the main window listens, or the start ends without one.
    void Release()
    {
        if (m_held && m_fd >= 0)
            (void)Lock(m_fd, LOCK_UN);
        m_held = false;
    }

private:
    int m_fd = -1;
    bool m_held = false;
};

InstanceStart::InstanceStart(std::string_view lockName, std::string_view className, std::string_view commandLine,
                             std::chrono::milliseconds timeout)
    : m_starting(std::make_unique<StartingLock>(lockName)), m_lock(lockName, [&] {
          RemoveHandOverSockets(className);
          // Before any later start gets past the instance lock, so that it finds this one starting.
          (void)m_starting->TryTake();
      })
{
    if (m_lock.IsFirstInstance() && m_starting->IsHeld())
        return;
    const Clock::time_point deadline = Clock::now() + timeout;
    const auto handOver = [&] {
        return HandOverToRunningInstance(
            className, commandLine,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    };
    for (;;) {
        m_result = handOver();
        if (m_result != HandOverResult::NoWindow)
            return;
        if (m_starting->TryTake()) {
            // A start that went on before may have made its window listen and let go since the look.
            m_result = handOver();
            if (m_result != HandOverResult::NoWindow)
                m_starting->Release();
            return;
        }
        // Another start goes on as an instance and has no window yet: its window, or its end, is
        // looked for again after a pause.
        if (Clock::now() >= deadline) {
            m_result = HandOverResult::TimedOut;
            return;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(StartingPollInterval, deadline - Clock::now()));
    }
}

InstanceStart::~InstanceStart() = default;

void InstanceStart::EndStarting()
{
    m_starting->Release();
}

struct HandOverListener::State {
    enum class Outcome { Done, WindowGone, Failed };
    // Shared with the tasks posted to the loop, which may run after the listener is gone.
    struct Channel {
        // Guards what follows, which the loop's tasks and the destructor change.
        std::mutex lock;
        std::condition_variable changed;
        // The number of the last request the loop has finished with, and what became of it.
        uint64_t handled = 0;
        Outcome outcome = Outcome::Failed;
        bool stopping = false;
        // Dropped when the listener stops, as what it asks may go with the listener.
        std::function<bool()> ending;
    };

    uint32_t windowId = 0;
    std::chrono::milliseconds requestTimeout{};
    std::string path;
    FileDescriptor listening;
    // Readable once the listener stops: ends the thread's waits.
    FileDescriptor stop;
    // The socket file this listener made, so that it never removes another listener's.
    dev_t device = 0;
    ino_t inode = 0;
    std::shared_ptr<Channel> channel = std::make_shared<Channel>();
    uint64_t posted = 0;
    std::thread thread;

    void Listen();
    void Serve(int connection);
    // Runs the work (which says whether it found the window) on the loop for the client of the
    // connection and waits until it ran; Failed when it cannot be posted, the listener stops first or
    // the client has gone by then.
    Outcome RunOnLoop(int connection, std::function<bool()> work);
};

void HandOverListener::State::Listen()
{
    for (;;) {
        pollfd fds[2] = {{listening.Get(), POLLIN, 0}, {stop.Get(), POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents != 0)
            return;
        FileDescriptor connection(accept4(listening.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.IsOpen()) {
            // Out of descriptors: a pause instead of a spin while the client waits in the backlog.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pollfd wait{stop.Get(), POLLIN, 0};
                if (poll(&wait, 1, 100) > 0)
                    return;
            }
            continue;
        }
        if (IsSameUser(connection.Get()))
            Serve(connection.Get());
    }
}

void HandOverListener::State::Serve(int connection)
{
    for (;;) {
        const Clock::time_point deadline = Clock::now() + requestTimeout;
        uint8_t word[4];
        if (!ReadExactly(connection, word, sizeof(word), deadline, stop.Get()))
            return;
        std::function<bool()> work;
        const uint32_t request = GetWord(word);
        if (request == ActivateRequest) {
            work = [id = windowId] { return ActivateWindow(id); };
        } else if (request == HandOverDataId) {
            uint8_t header[8];
            if (!ReadExactly(connection, header, sizeof(header), deadline, stop.Get()))
                return;
            const uint32_t dataId = GetWord(header);
            const uint32_t size = GetWord(header + 4);
            if (size == 0 || size > HandOverMaxBytes)
                return;
            std::vector<uint8_t> bytes(size);
            if (!ReadExactly(connection, bytes.data(), bytes.size(), deadline, stop.Get()))
                return;
            work = [id = windowId, dataId, bytes = std::move(bytes)] { return DeliverCopyData(id, dataId, bytes); };
        } else {
            return;
        }
        const Outcome outcome = RunOnLoop(connection, std::move(work));
        if (outcome == Outcome::Failed)
            return;
        // Nothing took the request when the window has gone: the sender must not think it did.
        const uint8_t answer = outcome == Outcome::Done ? Acknowledgement : WindowGone;
        if (!WriteExactly(connection, &answer, 1, Clock::now() + requestTimeout) || outcome != Outcome::Done)
            return;
    }
}

HandOverListener::State::Outcome HandOverListener::State::RunOnLoop(int connection, std::function<bool()> work)
{
    const uint64_t number = ++posted;
    const bool queued = PostToLoop([channel = channel, number, connection, work = std::move(work)] {
        // A handler that throws had the window all the same.
        Outcome outcome = Outcome::Done;
        // Counted as handled however the work ends, so the sender is never kept waiting for it.
        struct Handled {
            Channel& channel;
            uint64_t number;
            const Outcome& outcome;
            ~Handled()
            {
                {
                    std::scoped_lock lock(channel.lock);
                    if (number >= channel.handled) {
                        channel.handled = number;
                        channel.outcome = outcome;
                    }
                }
                channel.changed.notify_all();
            }
        } handled{*channel, number, outcome};
        std::function<bool()> ending;
        {
            std::scoped_lock lock(channel->lock);
            // A request still queued when its listener stopped had its sender told no window took it.
            if (channel->stopping) {
                outcome = Outcome::WindowGone;
                return;
            }
            // Until it stops, the listener waits for this request with the connection open. A sender
            // that gave up waiting may have gone on elsewhere: the window does not come forward for it.
            if (HasHungUp(connection)) {
                outcome = Outcome::Failed;
                return;
            }
            ending = channel->ending;
        }
        // Asked here, on the loop's thread where the exit is asked for, when the request is carried out:
        // one that waited for the loop while the program began to end is not taken.
        if ((ending && ending()) || !work())
            outcome = Outcome::WindowGone;
    });
    if (!queued)
        return Outcome::Failed;
    std::unique_lock lock(channel->lock);
    channel->changed.wait(lock, [&] { return channel->handled >= number || channel->stopping; });
    // A request that ran is answered even when the window began to stop since: its sender must not
    // hand the same command line to another window.
    if (channel->handled >= number)
        return channel->handled == number ? channel->outcome : Outcome::WindowGone;
    return Outcome::Failed;
}

HandOverListener::HandOverListener(const Window& window, std::function<bool()> ending,
                                   std::chrono::milliseconds requestTimeout)
    : m_state(std::make_unique<State>())
{
    State& state = *m_state;
    state.windowId = window.GetId();
    state.channel->ending = std::move(ending);
    // No request may take no time at all.
    state.requestTimeout = std::max(requestTimeout, std::chrono::milliseconds(1));
    state.path = SocketPath(window.GetClassName(), state.windowId);
    sockaddr_un address;
    if (!MakeAddress(state.path, address))
        return;
    state.listening.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!state.listening.IsOpen())
        return;
    const auto bindSocket = [&] {
        return bind(state.listening.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    };
    if (!bindSocket()) {
        // A file left by a listener that is gone (an earlier process of the same number) may be replaced;
        // a live listener's may not.
        if (errno != EADDRINUSE || !IsAbandoned(address)) {
            state.listening.Close();
            return;
        }
        (void)unlink(state.path.c_str());
        if (!bindSocket()) {
            state.listening.Close();
            return;
        }
    }
    // Only this user may ask anything of the window (the fallback folder is shared).
    (void)chmod(state.path.c_str(), 0600);
    struct stat made{};
    state.stop.Reset(eventfd(0, EFD_CLOEXEC));
    if (stat(state.path.c_str(), &made) != 0 || !state.stop.IsOpen() || listen(state.listening.Get(), 8) != 0) {
        (void)unlink(state.path.c_str());
        state.listening.Close();
        return;
    }
    state.device = made.st_dev;
    state.inode = made.st_ino;
    state.thread = std::thread([&state] { state.Listen(); });
}

HandOverListener::~HandOverListener()
{
    State& state = *m_state;
    if (!state.listening.IsOpen())
        return;
    {
        std::scoped_lock lock(state.channel->lock);
        state.channel->stopping = true;
        state.channel->ending = nullptr;
    }
    state.channel->changed.notify_all();
    const uint64_t one = 1;
    (void)!write(state.stop.Get(), &one, sizeof(one));
    state.thread.join();
    state.listening.Close();
    struct stat now{};
    if (stat(state.path.c_str(), &now) == 0 && now.st_dev == state.device && now.st_ino == state.inode)
        (void)unlink(state.path.c_str());
}

bool HandOverListener::IsListening() const
{
    return m_state->listening.IsOpen();
}

HandOverResult HandOverToRunningInstance(std::string_view className, std::string_view commandLine,
                                         std::chrono::milliseconds timeout)
{
    // No time to wait is no time at all, not a wait without end.
    if (timeout <= std::chrono::milliseconds::zero())
        return HandOverResult::TimedOut;
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<std::vector<uint8_t>> requests(1);
    PutWord(requests[0], ActivateRequest);
    // The window refuses a record over the limit unread, so such a line only brings it forward.
    const size_t size = commandLine.size() + 1;
    if (!commandLine.empty() && size <= HandOverMaxBytes) {
        std::vector<uint8_t>& record = requests.emplace_back();
        PutWord(record, HandOverDataId);
        PutWord(record, HandOverDataId);
        PutWord(record, uint32_t(size));
        record.insert(record.end(), commandLine.begin(), commandLine.end());
        record.push_back(0);
    }
    // Files whose listener is gone take no share of the time.
    std::vector<std::string> windows;
    for (std::string& path : SocketsOf(className))
        if (sockaddr_un address; MakeAddress(path, address) && !IsAbandoned(address))
            windows.push_back(std::move(path));
    bool timedOut = false;
    for (size_t i = 0; i < windows.size(); ++i) {
        // Each window has the time left shared among it and those after it, so that one that hangs
        // leaves the others their turn.
        const Clock::time_point now = Clock::now();
        const Clock::time_point share = now + std::max(deadline - now, Clock::duration::zero()) /
                                                  Clock::duration::rep(windows.size() - i);
        switch (const HandOverResult result = HandOverTo(windows[i], requests, share, deadline)) {
        case HandOverResult::HandedOver:
        // A window that came forward may hold the line already, its answer late; had the line not
        // reached its loop yet, the loop drops it now that the sender has gone. Either way no other
        // window is asked for it, so that no line is taken twice.
        case HandOverResult::NotTaken:
            return result;
        case HandOverResult::TimedOut:
            timedOut = true;
            break;
        case HandOverResult::NoWindow:
            break;
        }
    }
    return timedOut ? HandOverResult::TimedOut : HandOverResult::NoWindow;
}

void RemoveHandOverSockets(std::string_view className)
{
    for (const std::string& path : SocketsOf(className))
        if (sockaddr_un address; MakeAddress(path, address) && IsAbandoned(address))
            (void)unlink(path.c_str());
}

} // namespace VQ::Platform
