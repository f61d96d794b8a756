// Wakes a waiter, from a thread of its own, when descriptors another thread reads turn readable (or
// hang up), so that the waiter sleeps until then instead of looking in on a timer: a dialog loop waits
// so for its tool. After each wake the watch waits until the waiter has taken in what woke it, so that
// data still unread does not wake it again and again; a descriptor that hung up is watched no more.
#pragma once

#include "platform/posix/FileDescriptor.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace VQ::Platform {

class DescriptorWatch {
public:
    // Watches copies of the descriptors, so that their owner may close them meanwhile; negative ones
    // are left out. wake runs on the watch's thread. With tickMs >= 0 it also wakes after tickMs
    // without news; so it does at least every 500 ms when it cannot watch every descriptor (out of them).
    DescriptorWatch(const std::vector<int>& descriptors, std::function<void()> wake, int tickMs = -1);
    // Stops the thread and waits for it.
    ~DescriptorWatch();
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

    // The waiter has read what the descriptors held when the last wake came: the watch goes on. Any
    // thread; nothing when no wake is outstanding.
    void Taken();

private:
    void Run();

    std::vector<FileDescriptor> m_watched;
    std::function<void()> m_wake;
    int m_tickMs;
    // Ends the thread's poll when the watch ends.
    FileDescriptor m_end;
    std::atomic<bool> m_ending{false};
    // Guards m_woke, which is set from a wake until the waiter has taken it in.
    std::mutex m_mutex;
    std::condition_variable m_taken;
    bool m_woke = false;
    std::thread m_thread;
};

} // namespace VQ::Platform
