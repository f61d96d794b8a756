#include "platform/instance/LockFile.h"

#include "platform/instance/InstanceFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace VQ::Platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a start opens a lock file again whose entry keeps changing under it.
constexpr int LockFileAttempts = 8;

// Another open file holds a conflicting lock.
bool IsLockConflict(int error)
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

} // namespace

void PauseUntil(Clock::time_point deadline)
{
    std::this_thread::sleep_for(std::clamp<Clock::duration>(deadline - Clock::now(), Clock::duration::zero(),
                                                            StartingPollInterval));
}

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

LockFile::LockFile(std::string_view name, std::string_view suffix, Clock::time_point deadline)
    : m_name(std::string(name) + std::string(suffix)), m_deadline(deadline)
{
    OpenedFolder folder = OpenInstanceFolder();
    m_folder = std::move(folder.fd);
    m_folderPath = std::move(folder.path);
    m_problem = std::move(folder.problem);
    if (m_folder.IsOpen())
        Open();
}

LockFile::Taken LockFile::TryLock(off_t byte, short type)
{
    for (int attempt = 0; attempt < LockFileAttempts; ++attempt) {
        if (!m_file.IsOpen())
            return Taken::Failed;
        if (!LockByte(m_file.Get(), byte, type)) {
            if (IsLockConflict(errno))
                return Taken::Busy;
            m_problem = m_folderPath + ": " + std::strerror(errno);
            return Taken::Failed;
        }
        if (IsStillNamed(m_folder.Get(), m_name, m_file.Get()))
            return Taken::Held;
        Open();
    }
    return Taken::Busy;
}

void LockFile::Open()
{
    const int fd = OpenLockFile(m_folder.Get(), m_name, m_deadline);
    const int error = errno;
    m_file.Reset(fd);
    if (!m_file.IsOpen())
        m_problem = m_folderPath + ": " + std::strerror(error);
}

} // namespace VQ::Platform
