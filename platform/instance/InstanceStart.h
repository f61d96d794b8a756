// One start of the program as far as its single instance goes: whether it goes on as an instance or
// leaves its command line to the one that runs or is starting, and the notice of a start that gave up.
#pragma once

#include "platform/instance/HandOver.h"
#include "platform/instance/InstanceLock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace VQ::Platform {

// Takes the instance lock and decides at once whether the start goes on as an instance. A start alone
// (no other instance lives or starts) goes on. Any other hands the command line to a listening window;
// when none takes requests (none lives, or each is ending) it goes on only if no other start is going on
// as an instance without its window yet. If one is, it waits within the timeout for that window, or for
// that start to end or die, and looks again: however many starts come at once, one goes on and the
// others hand over to its window. When the time runs out while an instance is still starting, or while
// another holds the folder as it makes or mends a lock file, or before the start could look once more
// for a window once it had the starting lock, the start gives up as StillStarting, as beside a window
// that does not answer: that instance may hang, and one beside it would contend for the controller and
// the settings. Every wait ends within the timeout. Where the instance lock cannot be had at all (no
// folder, a read-only or full one), the start goes on as an instance and Problem says why; where only
// the starting lock cannot, it still hands its command line to a window that listens, and goes on,
// saying why, only when none takes it. Nothing here writes to standard error.
class InstanceStart {
public:
    InstanceStart(std::string_view lockName, std::string_view className, std::string_view commandLine,
                  std::chrono::milliseconds timeout = HandOverTimeout);
    ~InstanceStart();
    InstanceStart(const InstanceStart&) = delete;
    InstanceStart& operator=(const InstanceStart&) = delete;

    // NoWindow: this start goes on as an instance (and holds the starting lock until EndStarting);
    // HandedOver: it ends; TimedOut, NotTaken or StillStarting: it gives up.
    HandOverResult Result() const { return m_result; }
    // Why this start goes on without knowing whether another instance runs or starts: the folder and
    // the cause, as "<folder>: <cause>"; empty when it knows.
    const std::string& Problem() const { return m_problem; }
    // This start's main window listens, or the start ends without one: later starts stop waiting for it.
    void EndStarting();
    // Taken by the one start at a time that shows why it gave up; a process forked from this one
    // afterwards keeps it until that process ends. False when another start's notice is up; true also
    // when the lock cannot be had at all, since a start that cannot tell shows its notice.
    bool TakeNotice();
    // Shows the notice of a start that gave up from a copy of this process, so that the start can end
    // at once: a script that waits for its exit code, or reads its output, is not held up by a box that
    // nobody may ever answer. The copy holds the notice until show returns, then ends; it leaves the
    // caller's session and working folder (the folder it was started from may be a stick the user wants
    // to take out) and keeps none of the start's files but the notice's (not its standard streams, nor
    // its share of the instance lock, so that it counts as no instance once the start has ended).
    // For a process whose other threads, if any, take no lock while it runs: the copy has none of them
    // to let such a lock go (a start has no other thread yet). The copy's process id; 0 when another
    // start's notice is up (nothing is shown) or no copy could be made (show ran here, and the start
    // waited for it).
    int ShowNoticeApart(const std::function<void()>& show);

private:
    // Held by the one start that goes on as an instance until its main window listens.
    class StartingLock;
    // Bounds every wait of the start; set before the locks are taken.
    std::chrono::steady_clock::time_point m_deadline;
    // Made before m_lock, whose whileAlone takes it: the order of these two matters.
    std::unique_ptr<StartingLock> m_starting;
    InstanceLock m_lock;
    HandOverResult m_result = HandOverResult::NoWindow;
    std::string m_problem;
};

} // namespace VQ::Platform
