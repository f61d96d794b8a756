/*
 * Carries out the hand-over's wire. Words are packed little-endian, and reads and writes on
 * sockets loop until every byte has moved, waiting in poll between tries no longer than the
 * deadline allows. SocketAddress reaches a socket file whose path is too long for sun_path through
 * a descriptor of its folder, and ConnectTo, IsAbandoned and the peer checks build on that
 * address. SocketPath names a listener's file <class>.<pid>.<window>.socket, and SocketsOf finds
 * exactly such names again: this user's sockets, ordered by modification time, then path.
 */
#include "platform/instance/HandOverSocket.h"

#include "platform/instance/InstanceFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace VQ::Platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view SocketSuffix = ".socket";

// Waits until fd is ready for the events or the deadline passes; a readable stopFd (>= 0) ends the
// wait too. True when fd is ready.
bool WaitReady(int fd, short events, Clock::time_point deadline, int stopFd = -1)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        // With a stopFd below 0 only fd is polled. A deadline already passed gives a 0 ms timeout,
        // so poll returns 0 at once and the wait ends as false.
        const int ready = poll(fds, stopFd >= 0 ? 2 : 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // A readable stopFd wins over a ready fd, so a stop is never missed behind waiting data.
        if (ready <= 0 || (stopFd >= 0 && fds[1].revents != 0))
            return false;
        return true;
    }
}

bool IsNumber(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

void PutWord(std::vector<uint8_t>& to, uint32_t value)
{
    // Lowest byte first: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        to.push_back(uint8_t(value >> shift));
}

uint32_t GetWord(const uint8_t* from)
{
    // The inverse of PutWord; from must point at four readable bytes.
    return uint32_t(from[0]) | uint32_t(from[1]) << 8 | uint32_t(from[2]) << 16 | uint32_t(from[3]) << 24;
}

int MillisecondsLeft(Clock::time_point deadline)
{
    // Rounding up keeps a deadline 0.4 ms away at 1 ms rather than 0, so a poll on it does not
    // return early and spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Far deadlines are capped to fit an int, and past ones become 0.
    return int(std::clamp<decltype(left)>(left, 0, INT32_MAX));
}

SocketAddress::SocketAddress(const std::string& path)
{
    m_address.sun_family = AF_UNIX;
    std::string name = path;
    // sun_path must hold the name and its terminating NUL, hence the >=.
    if (path.size() >= sizeof(m_address.sun_path)) {
        const size_t slash = path.rfind('/');
        // A path with no folder part, or one directly under /, cannot be shortened this way and
        // the address stays invalid.
        if (slash == std::string::npos || slash == 0)
            return;
        m_folder.Reset(open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!m_folder.IsOpen())
            return;
        // For example /proc/self/fd/7/C.1234.5.socket: the kernel finds the folder through the
        // descriptor that m_folder holds.
        name = "/proc/self/fd/" + std::to_string(m_folder.Get()) + path.substr(slash);
    }
    // The short form is still too long when the file's own name is.
    if (name.size() >= sizeof(m_address.sun_path))
        return;
    std::memcpy(m_address.sun_path, name.c_str(), name.size() + 1);
    m_valid = true;
}

int ConnectTo(const SocketAddress& address, FileDescriptor& fd, std::chrono::milliseconds timeout)
{
    fd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen())
        return errno;
    // Bounds the wait of a connect to a listener whose backlog is full; a zero limit would be none.
    const auto ms = std::max<std::chrono::milliseconds::rep>(timeout.count(), 1);
    timeval limit{time_t(ms / 1000), suseconds_t(ms % 1000 * 1000)};
    (void)setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    // An interrupted connect is tried again. On any other error fd is closed before the errno is
    // returned, so a failed call leaves the caller holding no socket.
    while (connect(fd.Get(), address.Get(), SocketAddress::Size) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            fd.Close();
            return error;
        }
    }
    return 0;
}

// A live listener takes the connection at once, or keeps it waiting while its backlog is full, so the
// probe need not wait long.
bool IsAbandoned(const SocketAddress& address)
{
    FileDescriptor probe;
    // Only a refusal counts as abandoned: a time-out or any other error keeps the file as possibly
    // live.
    return ConnectTo(address, probe, std::chrono::milliseconds(1)) == ECONNREFUSED;
}

bool ReadExactly(int fd, void* buffer, size_t size, Clock::time_point deadline, int stopFd)
{
    auto* to = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        // MSG_DONTWAIT keeps recv from blocking even on a blocking socket, so only WaitReady
        // waits, and only until the deadline.
        const ssize_t got = recv(fd, to, size, MSG_DONTWAIT);
        if (got > 0) {
            to += got;
            size -= size_t(got);
            continue;
        }
        // 0 is the peer's orderly end before every byte came.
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
        // A send of nothing is taken as failure, so the loop cannot spin on it.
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
    // SO_PEERCRED gives the peer's credentials from when it connected or listened; its uid is
    // compared with this process's effective uid.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

bool HasHungUp(int fd)
{
    pollfd peer{fd, 0, 0};
    // POLLHUP and POLLERR are reported even with no events asked for, and the 0 timeout makes this
    // a look, never a wait.
    return poll(&peer, 1, 0) == 1 && (peer.revents & (POLLHUP | POLLERR)) != 0;
}

std::string SocketPath(std::string_view className, uint32_t windowId)
{
    // Empty when there is no instance folder, since InstanceFilePath then drops the suffix as
    // well.
    return InstanceFilePath(className, "." + std::to_string(getpid()) + "." + std::to_string(windowId) +
                                           std::string(SocketSuffix));
}

std::vector<std::string> SocketsOf(std::string_view className)
{
    // Every listener's name begins as this one does: the folder, then the class's start.
    const std::string start = InstanceFilePath(className, ".");
    // For /run/user/1000/C. this gives the folder /run/user/1000/ and the prefix C.; with no
    // folder, start is empty, opendir("") fails and the list is empty.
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
        // The name must fit the prefix and the suffix without overlap. The middle must then be two
        // runs of digits joined by one dot (for example 1234.5), as SocketPath writes them.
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
    // Path breaks ties of equal times, so each call gives the same order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.made.tv_sec, a.made.tv_nsec, a.path) < std::tie(b.made.tv_sec, b.made.tv_nsec, b.path);
    });
    std::vector<std::string> paths;
    for (Found& file : found)
        paths.push_back(std::move(file.path));
    return paths;
}

} // namespace VQ::Platform
