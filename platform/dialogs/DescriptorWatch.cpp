#include "platform/dialogs/DescriptorWatch.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace VQ::Platform {

namespace {

// How often the waiter is woken when the watch cannot do without a timer: much sooner would wake a
// sleeping program many times a second for as long as it waits, much later would show.
constexpr int FallbackTickMs = 500;

} // namespace

DescriptorWatch::DescriptorWatch(const std::vector<int>& descriptors, std::function<void()> wake, int tickMs)
    : m_wake(std::move(wake)), m_tickMs(tickMs), m_end(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    bool complete = m_end.IsOpen();
    for (const int descriptor : descriptors) {
        if (descriptor < 0)
            continue;
        FileDescriptor copy(fcntl(descriptor, F_DUPFD_CLOEXEC, 3));
        complete = complete && copy.IsOpen();
        if (copy.IsOpen())
            m_watched.push_back(std::move(copy));
    }
    // What cannot be watched is looked at on a timer, or the waiter would sleep through its news.
    if (!complete && (m_tickMs < 0 || m_tickMs > FallbackTickMs))
        m_tickMs = FallbackTickMs;
    m_thread = std::thread([this] { Run(); });
}

DescriptorWatch::~DescriptorWatch()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_taken.notify_one();
    const uint64_t one = 1;
    if (m_end.IsOpen())
        (void)!write(m_end.Get(), &one, sizeof one);
    m_thread.join();
}

void DescriptorWatch::Taken()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_woke)
            return;
        m_woke = false;
    }
    m_taken.notify_one();
}

void DescriptorWatch::Run()
{
    std::vector<pollfd> ready;
    for (;;) {
        ready.clear();
        for (const FileDescriptor& watched : m_watched)
            ready.push_back(pollfd{watched.Get(), POLLIN, 0});
        if (m_end.IsOpen())
            ready.push_back(pollfd{m_end.Get(), POLLIN, 0});
        const int count = poll(ready.data(), nfds_t(ready.size()), m_tickMs);
        if (m_ending)
            return;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // poll itself failed (no memory): the waiter is woken as on a tick.
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_taken.wait_for(lock, std::chrono::milliseconds(FallbackTickMs), [this] { return m_ending.load(); }))
                return;
        }
        ready.resize(m_watched.size());
        const bool news = count <= 0 || std::any_of(ready.begin(), ready.end(),
                                                    [](const pollfd& watched) { return watched.revents != 0; });
        if (!news)
            continue;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_woke = true;
        }
        m_wake();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_taken.wait(lock, [this] { return !m_woke || m_ending; });
            if (m_ending)
                return;
        }
        // At their end (or broken) they stay ready, with nothing more to read.
        for (size_t i = ready.size(); i-- > 0;)
            if (ready[i].revents & (POLLHUP | POLLERR | POLLNVAL))
                m_watched.erase(m_watched.begin() + std::ptrdiff_t(i));
    }
}

} // namespace VQ::Platform
