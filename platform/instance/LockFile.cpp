#include "platform/instance/LockFile.h"

#include "platform/instance/InstanceFolder.h"

#include <algorithm>
#include <atomic>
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

std::atomic<LockFileHook> g_lockFileHook{nullptr};

void AtMoment(LockFileMoment moment)
{
    if (const LockFileHook hook = g_lockFileHook.load())
        hook(moment);
}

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

// A lock file made, or why none was.
struct MadeLockFile {
    int fd = -1;
    // 0 with no file: a lock file stands at the name by now, to be opened as any other.
    int error = 0;
    // The folder's lock was held by another until the deadline.
    bool blocked = false;
};

// Puts a lock file at the name: whatever else stands there (a link, a folder, a file that is no lock
// file) goes first. All of it under a lock of the folder, so that starts that come together never
// interleave it: none removes a file another made since, nor one it is still making its owner's to
// read and write (a umask may leave it otherwise), and only one of them makes the file.
MadeLockFile MakeLockFile(int folder, const std::string& name, Clock::time_point deadline)
{
    const FileDescriptor exclusive(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!exclusive.IsOpen())
        return {-1, errno};
    while (flock(exclusive.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return {-1, errno};
        PauseUntil(deadline);
        AtMoment(LockFileMoment::FolderWaited);
        // Looked at after the pause, which may end at the deadline: the folder is never had after it, so
        // no file is made once the time has run out.
        if (Clock::now() >= deadline)
            return {-1, EWOULDBLOCK, true};
    }
    struct stat now{};
    if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        if (IsLockFile(now))
            return {};
        AtMoment(LockFileMoment::Removing);
        // Only an empty folder goes.
        if (unlinkat(folder, name.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            return {-1, errno};
    } else if (errno != ENOENT) {
        return {-1, errno};
    }
    const int fd = OpenAt(folder, name, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0)
        return {-1, errno == EEXIST ? 0 : errno};
    AtMoment(LockFileMoment::Made);
    struct stat made{};
    // Not this user's (a file system that maps owners) is no lock file whatever its mode.
    int error = EPERM;
    if (fstat(fd, &made) != 0) {
        error = errno;
    } else if (!IsLockFile(made) && made.st_uid == geteuid()) {
        if (fchmod(fd, 0600) == 0)
            made.st_mode = (made.st_mode & ~mode_t(07777)) | 0600;
        else
            error = errno;
    }
    if (IsLockFile(made))
        return {fd};
    (void)unlinkat(folder, name.c_str(), 0);
    close(fd);
    return {-1, error};
}

// This user's regular file of that name in the folder, opened to lock its bytes, made when missing or
// put in place of what stands there. -1 with errno when none can be had; EWOULDBLOCK and blocked when
// the folder's lock was held until the deadline.
int OpenLockFile(int folder, const std::string& name, Clock::time_point deadline, bool& blocked)
{
    blocked = false;
    // The folder's lock was had since the last open: no start was making the file then.
    bool settled = false;
    for (int attempt = 0; attempt < LockFileAttempts; ++attempt) {
        struct stat seen{};
        if (const int fd = OpenAt(folder, name, O_RDWR); fd >= 0) {
            if (fstat(fd, &seen) == 0 && IsLockFile(seen))
                return fd;
            close(fd);
        } else if (const int error = errno; settled && error != ENOENT &&
                                            fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 &&
                                            IsLockFile(seen)) {
            // A lock file that cannot be opened for writing (a read-only folder, no descriptors left):
            // putting another in its place would not help.
            errno = error;
            return -1;
        }
        // Also when the open failed on a lock file: one that another start was still making its owner's
        // when the open came is opened again once the folder's lock was had.
        const MadeLockFile made = MakeLockFile(folder, name, deadline);
        if (made.fd >= 0)
            return made.fd;
        if (made.error != 0) {
            blocked = made.blocked;
            errno = made.error;
            return -1;
        }
        settled = true;
    }
    errno = EAGAIN;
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

void SetLockFileHook(LockFileHook hook)
{
    g_lockFileHook.store(hook);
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
            return m_blocked ? Taken::Blocked : Taken::Failed;
        if (!LockByte(m_file.Get(), byte, type)) {
            if (IsLockConflict(errno))
                return Taken::Contended;
            m_problem = FolderProblem(m_folderPath, std::strerror(errno));
            return Taken::Failed;
        }
        if (IsStillNamed(m_folder.Get(), m_name, m_file.Get()))
            return Taken::Held;
        Open();
    }
    return Taken::Contended;
}

bool LockFile::ChangeLock(off_t byte, short type)
{
    if (LockByte(m_file.Get(), byte, type))
        return true;
    m_problem = FolderProblem(m_folderPath, std::strerror(errno));
    return false;
}

void LockFile::Open()
{
    const int fd = OpenLockFile(m_folder.Get(), m_name, m_deadline, m_blocked);
    const int error = errno;
    m_file.Reset(fd);
    if (!m_file.IsOpen() && !m_blocked)
        m_problem = FolderProblem(m_folderPath, std::strerror(error));
}

} // namespace VQ::Platform
