// The watch that lets a dialog's loop sleep while its tool runs: it wakes the waiter for news on any
// descriptor, once until the waiter has taken it in, never again for a descriptor at its end, and on a
// tick only when asked to.
#include "platform/dialogs/DescriptorWatch.h"

#include "platform/posix/FileDescriptor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;

// Only a failing test waits this long.
constexpr auto WakeBound = 30s;

struct Pipe {
    Pipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            read.Reset(ends[0]);
            write.Reset(ends[1]);
        }
    }
    FileDescriptor read;
    FileDescriptor write;
};

bool IsReadable(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, 0) == 1;
}

// The waiter: counts the wakes, and notes for each whether news was there when it came.
class Waiter {
public:
    void Wake()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_wakes;
        m_news.push_back(m_hasNews ? m_hasNews() : true);
        m_changed.notify_all();
    }
    // Waits until the wakes number count; false when they did not within the bound.
    bool WaitForWakes(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, WakeBound, [&] { return m_wakes >= count; });
    }
    int Wakes()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_wakes;
    }
    std::vector<bool> News()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_news;
    }
    void SetNews(std::function<bool()> hasNews)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_hasNews = std::move(hasNews);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_wakes = 0;
    std::vector<bool> m_news;
    std::function<bool()> m_hasNews;
};

// Whether a descriptor of this process refers to the pipe of that inode.
bool HoldsPipe(ino_t inode)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat status;
        const int fd = std::atoi(entry->path().filename().c_str());
        if (fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode) && status.st_ino == inode)
            return true;
    }
    return false;
}

// Each wake finds news waiting: data on a pipe, then a pipe's end (its owner closed its copy at
// once), then data on the other pipe. By the wake after the one for the pipe's end the watch has let
// go of its copy of that pipe, so it is not woken for the end again and again.
TEST(DescriptorWatchTest, WakesOnceForEachNewsAndNeverAgainForADescriptorAtItsEnd)
{
    Pipe first;
    Pipe second;
    ASSERT_TRUE(first.read.IsOpen() && second.read.IsOpen());
    struct stat status;
    ASSERT_EQ(0, fstat(first.read.Get(), &status));
    const ino_t firstPipe = status.st_ino;
    Waiter waiter;
    const int firstRead = first.read.Get();
    const int secondRead = second.read.Get();
    std::atomic<bool> firstAtEnd{false};
    // The pipes as the watch's owner sees them: the first one's copy is closed once it has read its end.
    waiter.SetNews([&] {
        const bool news = (!firstAtEnd && IsReadable(firstRead)) || IsReadable(secondRead);
        return news && !(firstAtEnd && HoldsPipe(firstPipe));
    });
    DescriptorWatch watch({first.read.Get(), -1, second.read.Get()}, [&waiter] { waiter.Wake(); });

    ASSERT_EQ(1, ::write(first.write.Get(), "a", 1));
    ASSERT_TRUE(waiter.WaitForWakes(1));
    // Written before the first wake was taken in: it wakes no one until then.
    ASSERT_EQ(1, ::write(first.write.Get(), "b", 1));
    char data[2];
    ASSERT_EQ(2, ::read(first.read.Get(), data, sizeof data));
    watch.Taken();
    // Taken twice: the second finds no wake outstanding and lets none through.
    watch.Taken();

    first.write.Close();
    ASSERT_TRUE(waiter.WaitForWakes(2));
    first.read.Close();
    firstAtEnd = true;
    watch.Taken();

    ASSERT_EQ(1, ::write(second.write.Get(), "c", 1));
    ASSERT_TRUE(waiter.WaitForWakes(3));
    ASSERT_EQ(1, ::read(second.read.Get(), data, 1));
    EXPECT_EQ(std::vector<bool>(3, true), waiter.News()) << "a wake came without news, or for the pipe at its end";
    EXPECT_EQ(3, waiter.Wakes());
}

// Asked for a tick, the watch wakes without news too; it ends, and is destroyed, also while a wake
// is outstanding.
TEST(DescriptorWatchTest, TicksWhenAskedAndEndsWithAWakeOutstanding)
{
    Pipe quiet;
    ASSERT_TRUE(quiet.read.IsOpen());
    Waiter waiter;
    waiter.SetNews([] { return false; });
    {
        DescriptorWatch watch({quiet.read.Get()}, [&waiter] { waiter.Wake(); }, 1);
        ASSERT_TRUE(waiter.WaitForWakes(1));
        watch.Taken();
        ASSERT_TRUE(waiter.WaitForWakes(2));
    }
    EXPECT_EQ(2, waiter.Wakes()) << "the watch woke after its end";
}

} // namespace
} // namespace VQ::Platform
