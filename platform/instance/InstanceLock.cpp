#include "platform/instance/InstanceLock.h"

#include "platform/instance/LockFile.h"

#include <fcntl.h>

namespace VQ::Platform {

InstanceLock::InstanceLock(std::string_view name, const std::function<void()>& whileAlone,
                           std::chrono::milliseconds timeout)
{
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + timeout;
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
        if (!file.ChangeLock(InstanceByte, F_RDLCK))
            taken = LockFile::Taken::Failed;
    } else if (taken == LockFile::Taken::Contended) {
        // Held as long as this instance lives, so that a start after the first has ended still finds it
        // running. Waits only while a first instance clears what earlier ones left, and never beyond the
        // timeout: whatever holds the lock alone for so long is no start that goes well.
        m_first = false;
        while ((taken = file.TryLock(InstanceByte, F_RDLCK)) == LockFile::Taken::Contended) {
            if (std::chrono::steady_clock::now() >= deadline) {
                m_gaveUp = true;
                return;
            }
            PauseUntil(deadline);
        }
    }
    if (taken == LockFile::Taken::Held) {
        m_file = file.TakeFile();
        return;
    }
    // The folder was held for the whole time, as a start holds it while it makes or mends the file: the
    // start gives up as beside a lock held alone.
    if (taken == LockFile::Taken::Blocked) {
        m_first = false;
        m_gaveUp = true;
        return;
    }
    // A lock that cannot be had, or not kept shared, makes no instance a later one: a program that cannot
    // tell never refuses to start. Problem says why.
    m_first = true;
    m_problem = file.Problem();
}

} // namespace VQ::Platform
