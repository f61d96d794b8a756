// Tells a test when another thread has queued a task for the loop's thread: a hand-over's request then
// waits for the loop, and the test can act on the loop's thread before the loop takes it.
#pragma once

#include "platform/window/WindowRegistry.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace VQ::test {

class QueuedTaskWatch {
public:
    QueuedTaskWatch() { SDL_AddEventWatch(&Seen, this); }
    ~QueuedTaskWatch() { SDL_DelEventWatch(&Seen, this); }
    QueuedTaskWatch(const QueuedTaskWatch&) = delete;
    QueuedTaskWatch& operator=(const QueuedTaskWatch&) = delete;

    // True once a task queued since the watch began is in the loop's queue; false after the limit.
    bool Wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(m_lock);
        if (!m_changed.wait_until(lock, end, [this] { return m_seen; }))
            return false;
        // The watch runs inside SDL_PushEvent before the task is added, under a lock of SDL's that is let
        // go before the add; nothing signals the add itself (SDL has no hook after it, and the posting
        // thread, the listener's, only waits on a condition of its own afterwards). So the queue is
        // looked at until the task is there, which is a few instructions after the watch.
        lock.unlock();
        const uint32_t task = Platform::TaskEventType();
        // A bound of its own, far above those few instructions, so that a task that never lands does
        // not keep a core busy for the whole limit.
        const auto landed = std::min(end, std::chrono::steady_clock::now() + std::chrono::seconds(10));
        while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, task, task) <= 0) {
            if (std::chrono::steady_clock::now() >= landed)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    // On the posting thread. Only a task: the loop's other events of the program's own (a wake, a
    // paint) come from other threads at any time and say nothing of the request.
    static int Seen(void* self, SDL_Event* event)
    {
        if (event->type == Platform::TaskEventType()) {
            auto* watch = static_cast<QueuedTaskWatch*>(self);
            std::scoped_lock lock(watch->m_lock);
            watch->m_seen = true;
            watch->m_changed.notify_all();
        }
        return 1;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_seen = false;
};

} // namespace VQ::test
