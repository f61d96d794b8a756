// The lock that tells the program's first instance from later ones, held by every instance for its
// life.
#pragma once

#include "platform/instance/HandOver.h"
#include "platform/posix/FileDescriptor.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace VQ::Platform {

// The lock's name: the main window class followed by "Prevent".
inline constexpr const char* InstanceLockName = "RKT4EditorMainWindowClassPrevent";

// Held for the process's life by every instance: the kernel drops it when the process ends, however it
// ends, so no stale lock survives a crash, and the program counts as running while any instance lives.
// Only a regular file of this user counts as the lock: any other entry of its name (a link, another
// user's file) gives way to one, so that nothing planted in the folder holds the program back or
// lets two starts lock different files.
class InstanceLock {
public:
    // Takes the lock of that name (InstanceLockName for the program). When no other process holds it,
    // whileAlone runs before any later start gets past the lock: no other instance lives then, so what
    // earlier ones left behind may be cleared. A later start waits at most the timeout while a first
    // one runs whileAlone.
    explicit InstanceLock(std::string_view name, const std::function<void()>& whileAlone = {},
                          std::chrono::milliseconds timeout = HandOverTimeout);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // No other process held the lock, or the lock file could not be opened or locked at all (a program
    // that cannot tell never refuses to start).
    bool IsFirstInstance() const { return m_first; }
    // Another start held the lock alone, or the folder while it made or mended the lock file, for the
    // whole timeout: this one gave up, holds nothing and is no instance yet.
    bool GaveUp() const { return m_gaveUp; }
    // Why the lock could not be had at all: the folder and the cause; empty when it could.
    const std::string& Problem() const { return m_problem; }

private:
    // Closing it gives the lock up.
    FileDescriptor m_file;
    bool m_first = true;
    bool m_gaveUp = false;
    std::string m_problem;
};

} // namespace VQ::Platform
