// The service's lock files: regular files of the user's in the instance folder, whose bytes are locks
// of their own. Every start must lock the same file of a name, so a file is made, and whatever else
// stands at its name is removed, only under a lock of the folder.
#pragma once

#include "platform/posix/FileDescriptor.h"

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace VQ::Platform {

// How often a start that waits for another looks again.
inline constexpr std::chrono::milliseconds StartingPollInterval{10};

// Lock bytes. The instance lock has a file of its own, and the starting lock shares one with the notice
// of a start that gave up: a cleaner that removes one file leaves the holders of the other known.
inline constexpr off_t InstanceByte = 0;
inline constexpr off_t StartingByte = 0;
inline constexpr off_t NoticeByte = 1;

// Sleeps for StartingPollInterval, or until the deadline when that comes first.
void PauseUntil(std::chrono::steady_clock::time_point deadline);

// Locks (F_RDLCK, F_WRLCK) or unlocks (F_UNLCK) one byte of the file without waiting. The lock belongs
// to the open file, not to the process: another open of the file conflicts with it even in this
// process, a process forked afterwards shares it until both have closed the file, and closing the file
// (or the process's end) drops it.
bool LockByte(int fd, off_t byte, short type);

// A lock file of the service, opened (made, or put in place of what stood at its name) when it is made.
class LockFile {
public:
    enum class Taken {
        // This open file holds the byte.
        Held,
        // Another open file holds the byte, or the name keeps changing.
        Contended,
        // The file could not be made or put in place before the deadline: another held the folder's lock.
        Blocked,
        // The file cannot be had at all; Problem says why.
        Failed,
    };

    // Opens the file of the name and suffix, waiting for the folder's lock at most until the deadline.
    LockFile(std::string_view name, std::string_view suffix, std::chrono::steady_clock::time_point deadline);
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool IsOpen() const { return m_file.IsOpen(); }
    int Get() const { return m_file.Get(); }
    // The open file, the caller's from now on.
    FileDescriptor TakeFile() { return std::move(m_file); }
    // Why the file cannot be had: the folder and the cause; empty when it can.
    const std::string& Problem() const { return m_problem; }

    // Takes the byte (F_RDLCK or F_WRLCK) without waiting, in the file the name gives now: after one
    // removed or replaced since it was opened, the name's file is opened and locked instead, and what
    // the old one held goes.
    Taken TryLock(off_t byte, short type);
    // Changes the lock this open file holds on the byte in one step, so that no other open file takes
    // it in between; false when it cannot, and Problem says why.
    bool ChangeLock(off_t byte, short type);

private:
    void Open();

    std::string m_name;
    std::chrono::steady_clock::time_point m_deadline;
    FileDescriptor m_folder;
    std::string m_folderPath;
    FileDescriptor m_file;
    bool m_blocked = false;
    std::string m_problem;
};

// Moments of a lock file's making and of a removal at its name, at which a test may wait, to show that
// starts cannot interleave them, or act: a file made, not yet made its owner's to read and write; an
// entry found to be no lock file, not yet removed; a pause for the folder's lock over, the time not yet
// looked at again.
enum class LockFileMoment { Made, Removing, FolderWaited };
using LockFileHook = void (*)(LockFileMoment);
// For tests: called at each such moment, on the thread that reaches it; null (the default) for none.
// Set before the starts begin; a process forked afterwards keeps it.
void SetLockFileHook(LockFileHook hook);

} // namespace VQ::Platform
