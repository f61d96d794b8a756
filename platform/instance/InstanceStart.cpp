#include "platform/instance/InstanceStart.h"

#include "platform/instance/HandOverListener.h"
#include "platform/instance/LockFile.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace VQ::Platform {

namespace {

using Clock = std::chrono::steady_clock;

// Closes every descriptor above the standard streams but keep (-1 for none), also where the kernel
// offers no close_range: one left open could hold a lock of the process it was copied from.
void CloseAllBut(int keep)
{
    const auto closeRange = [](unsigned first, unsigned last) {
        if (first > last || close_range(first, last, 0) == 0)
            return;
        rlimit limit{};
        const unsigned end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                 ? unsigned(std::min<rlim_t>(limit.rlim_cur, 1u << 20))
                                 : 1u << 16;
        for (unsigned fd = first; fd <= last && fd < end; ++fd)
            (void)close(int(fd));
    };
    if (keep < 3) {
        closeRange(3, ~0u);
        return;
    }
    closeRange(3, unsigned(keep) - 1);
    closeRange(unsigned(keep) + 1, ~0u);
}

} // namespace

// Held by the one start that goes on as an instance, from when it decides so until its main window
// listens; the kernel drops it with the process, however that ends. A later start that finds it held
// waits for that window instead of running on beside it. Its file also holds the notice of a start
// that gave up.
class InstanceStart::StartingLock {
public:
    // Opens the lock of that name; takes nothing yet.
    StartingLock(std::string_view name, Clock::time_point deadline) : m_file(name, ".starting", deadline) {}

    // Why the lock cannot be had at all; empty when it can.
    const std::string& Problem() const { return m_file.Problem(); }
    // Takes it without waiting; true when this start holds it now, or when it cannot be had at all (a
    // program that cannot tell never waits). False while its file could not be put in place in time, as
    // another start held the folder: that one may be starting.
    bool TryTake()
    {
        if (!m_held) {
            const LockFile::Taken taken = m_file.TryLock(StartingByte, F_WRLCK);
            m_held = taken == LockFile::Taken::Held || taken == LockFile::Taken::Failed;
        }
        return m_held;
    }
    bool IsHeld() const { return m_held; }
    // Gives it up: the main window listens, or the start ends without one.
    void Release()
    {
        if (m_held && m_file.IsOpen())
            (void)LockByte(m_file.Get(), StartingByte, F_UNLCK);
        m_held = false;
    }
    bool IsOpen() const { return m_file.IsOpen(); }
    int Descriptor() const { return m_file.Get(); }
    // Kept until the file is closed in every process that has it open: never given up by hand, as a
    // process forked to show the notice shares it. Taken too when it cannot be had at all, or its file
    // could not be put in place in time: a start that cannot tell shows its notice.
    bool TakeNotice()
    {
        if (!m_notice)
            m_notice = m_file.TryLock(NoticeByte, F_WRLCK) != LockFile::Taken::Contended;
        return m_notice;
    }

private:
    LockFile m_file;
    bool m_held = false;
    bool m_notice = false;
};

InstanceStart::InstanceStart(std::string_view lockName, std::string_view className, std::string_view commandLine,
                             std::chrono::milliseconds timeout)
    : m_deadline(Clock::now() + timeout), m_starting(std::make_unique<StartingLock>(lockName, m_deadline)),
      m_lock(
          lockName,
          [&] {
              // A window that still listens tells of instances whose lock file was removed: this start
              // hands its command line over as any later one.
              if (RemoveHandOverSockets(className))
                  return;
              // Before any later start gets past the instance lock, so that it finds this one starting.
              (void)m_starting->TryTake();
          },
          std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()))
{
    // Without the instance lock the start cannot tell whether another instance runs, and goes on. Without
    // the starting lock alone it can: it still hands its command line to a window that listens, and says
    // why once it goes on.
    if (m_problem = m_lock.Problem(); !m_problem.empty())
        return;
    if (m_lock.GaveUp()) {
        m_result = HandOverResult::StillStarting;
        return;
    }
    if (m_lock.IsFirstInstance() && m_starting->IsHeld()) {
        m_problem = m_starting->Problem();
        return;
    }
    const auto handOver = [&](std::chrono::milliseconds left) {
        return HandOverToRunningInstance(className, commandLine, left);
    };
    const auto timeLeft = [&] { return std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()); };
    for (;;) {
        // Looked at first, so that a start whose time ran out while it waited for another start (for its
        // window, or for the folder while it made or mended a lock file) gives up as still starting,
        // never as if a window had not answered.
        const std::chrono::milliseconds left = timeLeft();
        if (left <= std::chrono::milliseconds::zero()) {
            m_result = HandOverResult::StillStarting;
            return;
        }
        m_result = handOver(left);
        if (m_result != HandOverResult::NoWindow)
            return;
        if (m_starting->TryTake()) {
            // A start that went on before may have made its window listen and let go since the look. One
            // whose time ran out before it could look again gives up as still starting, as at the top of
            // the loop: it waited on no window.
            const std::chrono::milliseconds rest = timeLeft();
            m_result = rest > std::chrono::milliseconds::zero() ? handOver(rest) : HandOverResult::StillStarting;
            if (m_result != HandOverResult::NoWindow)
                m_starting->Release();
            else
                m_problem = m_starting->Problem();
            return;
        }
        // Another start goes on as an instance and has no window yet: its window, or its end, is
        // looked for again after a pause, while time is left.
        PauseUntil(m_deadline);
    }
}

InstanceStart::~InstanceStart() = default;

void InstanceStart::EndStarting()
{
    m_starting->Release();
}

bool InstanceStart::TakeNotice()
{
    return m_starting->TakeNotice();
}

int InstanceStart::ShowNoticeApart(const std::function<void()>& show)
{
    if (!TakeNotice())
        return 0;
    // Nothing buffered is written twice.
    (void)std::fflush(nullptr);
    const pid_t copy = fork();
    if (copy == 0) {
        // Above the standard streams, which are replaced next.
        const int notice = m_starting->IsOpen() ? fcntl(m_starting->Descriptor(), F_DUPFD_CLOEXEC, 3) : -1;
        CloseAllBut(notice);
        (void)setsid();
        // Out of the folder it was started from, which would stay busy (a stick that cannot be taken
        // out) until the box is answered.
        (void)!chdir("/");
        const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
            (void)(none >= 0 ? dup2(none, stream) : close(stream));
        if (none > STDERR_FILENO)
            (void)close(none);
        try {
            show();
        } catch (...) {
        }
        // Nothing of the start's own end (its exit handlers, its buffers) runs twice.
        _exit(0);
    }
    if (copy > 0)
        return int(copy);
    show();
    return 0;
}

} // namespace VQ::Platform
