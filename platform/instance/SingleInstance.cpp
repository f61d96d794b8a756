#include "platform/instance/SingleInstance.h"

#include "platform/folders/KnownFolders.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/resource.h>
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

// The address of a socket file, whatever the length of its folder's path: a path too long for an
// address names the file through its folder, opened for as long as the address lives.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path)
    {
        m_address.sun_family = AF_UNIX;
        std::string name = path;
        if (path.size() >= sizeof(m_address.sun_path)) {
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos || slash == 0)
                return;
            m_folder.Reset(open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!m_folder.IsOpen())
                return;
            name = "/proc/self/fd/" + std::to_string(m_folder.Get()) + path.substr(slash);
        }
        if (name.size() >= sizeof(m_address.sun_path))
            return;
        std::memcpy(m_address.sun_path, name.c_str(), name.size() + 1);
        m_valid = true;
    }

    bool IsValid() const { return m_valid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    static constexpr socklen_t Size = sizeof(sockaddr_un);

private:
    sockaddr_un m_address{};
    FileDescriptor m_folder;
    bool m_valid = false;
};

// The errno of connecting a new socket to the address; 0 when connected (the socket is then in fd).
int ConnectTo(const SocketAddress& address, FileDescriptor& fd, std::chrono::milliseconds timeout)
{
    fd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen())
        return errno;
    // Bounds the wait of a connect to a listener whose backlog is full; a zero limit would be none.
    const auto ms = std::max<std::chrono::milliseconds::rep>(timeout.count(), 1);
    timeval limit{time_t(ms / 1000), suseconds_t(ms % 1000 * 1000)};
    (void)setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    while (connect(fd.Get(), address.Get(), SocketAddress::Size) != 0) {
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
bool IsAbandoned(const SocketAddress& address)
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
        // Another user's file is none of this user's windows, should the folder be shared.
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

// Closes every descriptor above the standard streams but keep (-1 for none), also where the kernel
// offers no close_range: one left open could hold a lock of the process it was copied from.
void CloseAllBut(int keep)
{
    const auto closeRange = [](unsigned first, unsigned last) {
        if (first > last || close_range(first, last, 0) == 0)
            return;
        rlimit limit{};
        const unsigned end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                 ? unsigned(std::min<rlim_t>(limit.rlim_cur, 1u << 20))
                                 : 1u << 16;
        for (unsigned fd = first; fd <= last && fd < end; ++fd)
            (void)close(int(fd));
    };
    if (keep < 3) {
        closeRange(3, ~0u);
        return;
    }
    closeRange(3, unsigned(keep) - 1);
    closeRange(unsigned(keep) + 1, ~0u);
}

// How often a start that waits for another to make its window listens looks again.
constexpr std::chrono::milliseconds StartingPollInterval{10};

// Lock bytes. The instance lock has a file of its own, and the starting lock shares one with the notice
// of a start that gave up: a cleaner that removes one file leaves the holders of the other known.
constexpr off_t InstanceByte = 0;
constexpr off_t StartingByte = 0;
constexpr off_t NoticeByte = 1;
// How often a start opens a lock file again whose entry keeps changing under it.
constexpr int LockFileAttempts = 8;

void PauseUntil(Clock::time_point deadline)
{
    std::this_thread::sleep_for(std::clamp<Clock::duration>(deadline - Clock::now(), Clock::duration::zero(),
                                                            StartingPollInterval));
}

// Why the files cannot be kept: the folder and the cause.
std::string Trouble(const std::string& folder, const char* cause)
{
    return (folder.empty() ? std::string("no folder") : folder) + ": " + cause;
}

// Locks (F_RDLCK, F_WRLCK) or unlocks (F_UNLCK) one byte of the file without waiting. The lock belongs
// to the open file, not to the process: another open of the file conflicts with it even in this
// process, a process forked afterwards shares it until both have closed the file, and closing the file
// (or the process's end) drops it.
bool LockByte(int fd, off_t byte, short type)
{
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    int result = 0;
    do
        result = fcntl(fd, F_OFD_SETLK, &range);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Another open file holds a conflicting lock.
bool IsBusy(int error)
{
    return error == EAGAIN || error == EACCES;
}

// Only this user's regular file that the user may read and write is a lock file of the service:
// anything else of its name was left or planted, and says nothing of this user's program.
bool IsLockFile(const struct stat& file)
{
    constexpr mode_t ReadAndWrite = S_IRUSR | S_IWUSR;
    return S_ISREG(file.st_mode) && file.st_uid == geteuid() && (file.st_mode & ReadAndWrite) == ReadAndWrite;
}

int OpenAt(int folder, const std::string& name, int flags)
{
    int fd = -1;
    // No link is followed, and a pipe in the way does not block.
    do
        fd = openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Removes the entry of that name, unless it is no longer the one seen or is a lock file by now (a
// number may come back for a new file): under a lock of the folder, so that no start removes a file
// another start made and locked since. A start then makes the file anew, and only one start makes it,
// however many try at once. 0 or the errno.
int RemoveEntry(int folder, const std::string& name, const struct stat& seen, Clock::time_point deadline)
{
    const FileDescriptor exclusive(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!exclusive.IsOpen())
        return errno;
    while (flock(exclusive.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (Clock::now() >= deadline)
            return EWOULDBLOCK;
        PauseUntil(deadline);
    }
    struct stat now{};
    if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != seen.st_dev ||
        now.st_ino != seen.st_ino || IsLockFile(now))
        return 0;
    // Only an empty folder goes.
    return unlinkat(folder, name.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

// This user's regular file of that name in the folder, opened to lock its bytes, made when missing;
// any other entry of the name is removed first. -1 with errno when none can be had.
int OpenLockFile(int folder, const std::string& name, Clock::time_point deadline)
{
    int error = EAGAIN;
    // What a failed open left to see: the entry it met may have been replaced or removed since. Nothing,
    // or a lock file that cannot be opened, counts once two failed opens in a row find it.
    bool looked = false;
    bool missingBefore = false;
    struct stat before{};
    for (int attempt = 0; attempt < LockFileAttempts; ++attempt) {
        struct stat seen{};
        if (const int fd = OpenAt(folder, name, O_RDWR | O_CREAT); fd >= 0) {
            // This user's file that its owner may not read or write (made under such a umask) becomes a
            // lock file: removed instead, each start would remove the one before's.
            if (fstat(fd, &seen) == 0 && S_ISREG(seen.st_mode) && seen.st_uid == geteuid() && seen.st_nlink == 1 &&
                !IsLockFile(seen) && fchmod(fd, 0600) == 0)
                seen.st_mode = (seen.st_mode & ~mode_t(07777)) | 0600;
            if (IsLockFile(seen))
                return fd;
            close(fd);
        } else {
            error = errno;
            const bool missing = fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0;
            if (missing || IsLockFile(seen)) {
                const bool settled = looked && missing == missingBefore &&
                                     (missing || (seen.st_dev == before.st_dev && seen.st_ino == before.st_ino));
                looked = true;
                missingBefore = missing;
                before = seen;
                // The folder takes no file, or the file cannot be opened for writing (a read-only folder).
                if (settled) {
                    errno = error;
                    return -1;
                }
                continue;
            }
        }
        if (error = RemoveEntry(folder, name, seen, deadline); error != 0) {
            errno = error;
            return -1;
        }
        error = EAGAIN;
    }
    errno = error;
    return -1;
}

// Whether the name still gives the file open at fd: a start that locked a file removed or replaced
// since it opened it holds a lock that no later start sees.
bool IsStillNamed(int folder, const std::string& name, int fd)
{
    struct stat locked{};
    struct stat named{};
    return fstat(fd, &locked) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

// The folder of the service's files, opened so that its files are found by name however the folder's
// path changes; a problem names the folder and the cause when it cannot be used.
struct OpenedFolder {
    std::string path;
    FileDescriptor fd;
    std::string problem;
};

// $XDG_RUNTIME_DIR when it is an absolute path; empty otherwise.
std::string RuntimeFolder()
{
    // A relative folder would depend on the working folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    std::string folder = runtime;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

OpenedFolder OpenInstanceFolder()
{
    OpenedFolder opened{InstanceFolder(), FileDescriptor(), std::string()};
    if (opened.path.empty()) {
        opened.problem = Trouble(opened.path, "the user has no runtime folder and no home folder");
        return opened;
    }
    if (!RuntimeFolder().empty()) {
        opened.fd.Reset(open(opened.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!opened.fd.IsOpen())
            opened.problem = Trouble(opened.path, std::strerror(errno));
        return opened;
    }
    // The user's own folder in the cache folder, which only the user may write to: a folder others can
    // write to would let them plant the files.
    std::error_code ignored;
    std::filesystem::create_directories(GetUserCacheFolder(), ignored);
    if (mkdir(opened.path.c_str(), 0700) != 0 && errno != EEXIST) {
        opened.problem = Trouble(opened.path, std::strerror(errno));
        return opened;
    }
    opened.fd.Reset(open(opened.path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folder{};
    if (!opened.fd.IsOpen() || fstat(opened.fd.Get(), &folder) != 0) {
        opened.problem = Trouble(opened.path, std::strerror(errno));
        opened.fd.Close();
    } else if (!S_ISDIR(folder.st_mode) || folder.st_uid != geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH))) {
        opened.problem = Trouble(opened.path, "not a folder only this user can write to");
        opened.fd.Close();
    }
    return opened;
}

// A lock file of the service, whose bytes are locks of their own.
class LockFile {
public:
    enum class Taken { Held, Busy, Failed };

    // Opens (or makes) the file of the name and suffix; Problem says why when it cannot.
    LockFile(std::string_view name, std::string_view suffix, Clock::time_point deadline)
        : m_name(std::string(name) + std::string(suffix)), m_deadline(deadline)
    {
        OpenedFolder folder = OpenInstanceFolder();
        m_folder = std::move(folder.fd);
        m_folderPath = std::move(folder.path);
        m_problem = std::move(folder.problem);
        if (m_folder.IsOpen())
            Open();
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool IsOpen() const { return m_file.IsOpen(); }
    int Get() const { return m_file.Get(); }
    // The open file, the caller's from now on.
    FileDescriptor TakeFile() { return std::move(m_file); }
    const std::string& Problem() const { return m_problem; }

    // Takes the byte (F_RDLCK or F_WRLCK) without waiting, in the file the name gives now: after one
    // removed or replaced since it was opened, the name's file is opened and locked instead, and what
    // the old one held goes. Busy while another open file holds the byte, or the name keeps changing.
    Taken TryLock(off_t byte, short type)
    {
        for (int attempt = 0; attempt < LockFileAttempts; ++attempt) {
            if (!m_file.IsOpen())
                return Taken::Failed;
            if (!LockByte(m_file.Get(), byte, type)) {
                if (IsBusy(errno))
                    return Taken::Busy;
                m_problem = Trouble(m_folderPath, std::strerror(errno));
                return Taken::Failed;
            }
            if (IsStillNamed(m_folder.Get(), m_name, m_file.Get()))
                return Taken::Held;
            Open();
        }
        return Taken::Busy;
    }

private:
    void Open()
    {
        m_file.Reset(OpenLockFile(m_folder.Get(), m_name, m_deadline));
        if (!m_file.IsOpen())
            m_problem = Trouble(m_folderPath, std::strerror(errno));
    }

    std::string m_name;
    Clock::time_point m_deadline;
    FileDescriptor m_folder;
    std::string m_folderPath;
    FileDescriptor m_file;
    std::string m_problem;
};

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
    const SocketAddress address(path);
    if (!address.IsValid())
        return HandOverResult::NoWindow;
    FileDescriptor connection;
    if (const int error = ConnectTo(address, connection, std::chrono::milliseconds(MillisecondsLeft(share)));
        error != 0)
        return error == EAGAIN || error == EINPROGRESS || error == ETIMEDOUT ? HandOverResult::TimedOut
                                                                               : HandOverResult::NoWindow;
    // Should the folder be shared, another user may have made the socket: that is no window of ours,
    // and it gets nothing.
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

std::string InstanceFolder()
{
    if (std::string runtime = RuntimeFolder(); !runtime.empty())
        return runtime;
    const std::string cache = GetUserCacheFolder();
    return cache.empty() ? std::string() : cache + "/" + InstanceFolderName;
}

std::string InstanceFilePath(std::string_view name, std::string_view suffix)
{
    std::string path = InstanceFolder();
    if (path.empty())
        return path;
    if (path.back() != '/')
        path += '/';
    path += name;
    path += suffix;
    return path;
}

InstanceLock::InstanceLock(std::string_view name, const std::function<void()>& whileAlone,
                           std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    LockFile file(name, ".lock", deadline);
    LockFile::Taken taken = file.TryLock(InstanceByte, F_WRLCK);
    if (taken == LockFile::Taken::Held) {
        // Best effort: what ended instances left must not cost this one its lock.
        if (whileAlone) {
            try {
                whileAlone();
            } catch (...) {
            }
        }
        // Shared from now on, as every later instance holds it too; the change is one step, so no later
        // start finds the lock free in between.
        if (!LockByte(file.Get(), InstanceByte, F_RDLCK))
            taken = LockFile::Taken::Failed;
    } else if (taken == LockFile::Taken::Busy) {
        // Held as long as this instance lives, so that a start after the first has ended still finds it
        // running. Waits only while a first instance clears what earlier ones left, and never beyond the
        // timeout: whatever holds the lock alone for so long is no start that goes well.
        m_first = false;
        while ((taken = file.TryLock(InstanceByte, F_RDLCK)) == LockFile::Taken::Busy) {
            if (Clock::now() >= deadline) {
                m_busy = true;
                return;
            }
            PauseUntil(deadline);
        }
    }
    if (taken == LockFile::Taken::Held) {
        m_file = file.TakeFile();
        return;
    }
    // A lock that cannot be had makes no instance a later one: a program that cannot tell never refuses
    // to start.
    m_first = true;
    m_problem = file.Problem();
}

// Held by the one start that goes on as an instance, from when it decides so until its main window
// listens; the kernel drops it with the process, however that ends. A later start that finds it held
// waits for that window instead of running on beside it. Its file also holds the notice of a start
// that gave up.
class InstanceStart::StartingLock {
public:
    // Opens the lock of that name; takes nothing yet.
    StartingLock(std::string_view name, Clock::time_point deadline) : m_file(name, ".starting", deadline) {}

    // Why the lock cannot be had at all; empty when it can.
    const std::string& Problem() const { return m_file.Problem(); }
    // Takes it without waiting; true when this start holds it now, or when it cannot be had at all (a
    // program that cannot tell never waits).
    bool TryTake()
    {
        if (!m_held)
            m_held = m_file.TryLock(StartingByte, F_WRLCK) != LockFile::Taken::Busy;
        return m_held;
    }
    bool IsHeld() const { return m_held; }
    // Gives it up: the main window listens, or the start ends without one.
    void Release()
    {
        if (m_held && m_file.IsOpen())
            (void)LockByte(m_file.Get(), StartingByte, F_UNLCK);
        m_held = false;
    }
    bool IsOpen() const { return m_file.IsOpen(); }
    int Descriptor() const { return m_file.Get(); }
    // Kept until the file is closed in every process that has it open: never given up by hand, as a
    // process forked to show the notice shares it. Taken too when it cannot be had at all.
    bool TakeNotice()
    {
        if (!m_notice)
            m_notice = m_file.TryLock(NoticeByte, F_WRLCK) != LockFile::Taken::Busy;
        return m_notice;
    }

private:
    LockFile m_file;
    bool m_held = false;
    bool m_notice = false;
};

InstanceStart::InstanceStart(std::string_view lockName, std::string_view className, std::string_view commandLine,
                             std::chrono::milliseconds timeout)
    : m_deadline(Clock::now() + timeout), m_starting(std::make_unique<StartingLock>(lockName, m_deadline)),
      m_lock(
          lockName,
          [&] {
              // A window that still listens tells of instances whose lock file was removed: this start
              // hands its command line over as any later one.
              if (RemoveHandOverSockets(className))
                  return;
              // Before any later start gets past the instance lock, so that it finds this one starting.
              (void)m_starting->TryTake();
          },
          std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()))
{
    // Said once, by a start that goes on without knowing whether another instance runs.
    const auto goOnUnsure = [](const std::string& problem) {
        std::fprintf(stderr, "%s: cannot keep to a single instance: %s; going on as an instance\n",
                     program_invocation_short_name, problem.c_str());
    };
    if (const std::string& problem = m_lock.Problem().empty() ? m_starting->Problem() : m_lock.Problem();
        !problem.empty()) {
        goOnUnsure(problem);
        return;
    }
    if (m_lock.IsBusy()) {
        m_result = HandOverResult::StillStarting;
        return;
    }
    if (m_lock.IsFirstInstance() && m_starting->IsHeld())
        return;
    const auto handOver = [&](std::chrono::milliseconds left) {
        return HandOverToRunningInstance(className, commandLine, left);
    };
    const auto timeLeft = [&] { return std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()); };
    for (bool waited = false;; waited = true) {
        // Looked at once, so that a start whose time ran out while it waited for another gives up as it
        // waited, never as if a window had not answered.
        const std::chrono::milliseconds left = timeLeft();
        if (waited && left <= std::chrono::milliseconds::zero()) {
            m_result = HandOverResult::StillStarting;
            return;
        }
        m_result = handOver(left);
        if (m_result != HandOverResult::NoWindow)
            return;
        if (m_starting->TryTake()) {
            // A start that went on before may have made its window listen and let go since the look.
            m_result = handOver(timeLeft());
            if (m_result != HandOverResult::NoWindow)
                m_starting->Release();
            else if (!m_starting->Problem().empty())
                goOnUnsure(m_starting->Problem());
            return;
        }
        // Another start goes on as an instance and has no window yet: its window, or its end, is
        // looked for again after a pause, while time is left.
        PauseUntil(m_deadline);
    }
}

InstanceStart::~InstanceStart() = default;

void InstanceStart::EndStarting()
{
    m_starting->Release();
}

bool InstanceStart::TakeNotice()
{
    return m_starting->TakeNotice();
}

int InstanceStart::ShowNoticeApart(const std::function<void()>& show)
{
    if (!TakeNotice())
        return 0;
    // Nothing buffered is written twice.
    (void)std::fflush(nullptr);
    const pid_t copy = fork();
    if (copy == 0) {
        // Above the standard streams, which are replaced next.
        const int notice = m_starting->IsOpen() ? fcntl(m_starting->Descriptor(), F_DUPFD_CLOEXEC, 3) : -1;
        CloseAllBut(notice);
        (void)setsid();
        const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
            (void)(none >= 0 ? dup2(none, stream) : close(stream));
        if (none > STDERR_FILENO)
            (void)close(none);
        try {
            show();
        } catch (...) {
        }
        // Nothing of the start's own end (its exit handlers, its buffers) runs twice.
        _exit(0);
    }
    if (copy > 0)
        return int(copy);
    show();
    return 0;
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
    const SocketAddress address(state.path);
    if (!address.IsValid())
        return;
    state.listening.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!state.listening.IsOpen())
        return;
    const auto bindSocket = [&] {
        return bind(state.listening.Get(), address.Get(), SocketAddress::Size) == 0;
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
    // Only this user may ask anything of the window, should the folder be shared.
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
        if (const SocketAddress address(path); address.IsValid() && !IsAbandoned(address))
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
        case HandOverResult::StillStarting:
            break;
        }
    }
    return timedOut ? HandOverResult::TimedOut : HandOverResult::NoWindow;
}

bool RemoveHandOverSockets(std::string_view className)
{
    bool left = false;
    for (const std::string& path : SocketsOf(className)) {
        if (const SocketAddress address(path); address.IsValid() && IsAbandoned(address))
            (void)unlink(path.c_str());
        else
            left = true;
    }
    return left;
}

} // namespace VQ::Platform
