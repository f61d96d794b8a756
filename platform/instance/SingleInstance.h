// One running program per user: a lock that tells the first instance from later ones, and the
// channels a later start uses to bring a running instance's main window forward and hand it its
// command line. They live in a folder only the user can write to, named after the main window class.
#pragma once

#include "platform/posix/FileDescriptor.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace VQ::Platform {

class Window;

// The lock's name: the main window class followed by "Prevent".
inline constexpr const char* InstanceLockName = "RKT4EditorMainWindowClassPrevent";
// The data id (and message parameter) of a handed-over command line.
inline constexpr uint32_t HandOverDataId = 1125;
// The most bytes a handed-over record may carry; longer ones are refused unread.
inline constexpr uint32_t HandOverMaxBytes = 64 * 1024;
// How long a later start waits for the first instance to take its request.
inline constexpr std::chrono::milliseconds HandOverTimeout{5000};
// How long the window waits for each request to arrive whole, so a stalled client cannot keep the
// next one out.
inline constexpr std::chrono::milliseconds HandOverRequestTimeout{2000};

// The folder of this service's files in the user's cache folder, when there is no runtime folder.
inline constexpr const char* InstanceFolderName = "rkt4editor";
// The folder of this service's files: $XDG_RUNTIME_DIR when it is an absolute path, else the folder of
// InstanceFolderName in the user's cache folder (made only the user's when it is missing, and used only
// while it is); empty when the user has no home folder.
std::string InstanceFolder();
// The path of a file of this service: <InstanceFolder>/<name><suffix>; empty without a folder.
std::string InstanceFilePath(std::string_view name, std::string_view suffix);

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
    // Another start held the lock alone for the whole timeout: this one holds nothing and is no
    // instance yet.
    bool IsBusy() const { return m_busy; }
    // Why the lock could not be had at all: the folder and the cause; empty when it could.
    const std::string& Problem() const { return m_problem; }

private:
    // Closing it gives the lock up.
    FileDescriptor m_file;
    bool m_first = true;
    bool m_busy = false;
    std::string m_problem;
};

// The receiving half, alive as long as the main window: it listens on a socket of its own, named after
// the window's class, the process and the window, so that every instance with a window can be found
// however their starts and ends interleave. It carries out, on the loop's thread, what later starts
// ask: "activate" brings the window (restored when minimised) and the dialogs it waits on forward and
// gives the last of them the keyboard focus, a command-line record reaches the window's OnCopyData.
// Each request is acknowledged once the loop has handled it; when the window has gone or the program is
// ending, the answer says so and the connection ends. A request whose sender has gone by the time the
// loop takes it (it gave up and may have started elsewhere) is dropped unanswered. Only clients of this
// user are served.
class HandOverListener {
public:
    // Listens for the window; IsListening says whether it could. ending is asked on the loop's thread
    // before each request is carried out: while it answers true (the program is on its way out, or
    // deciding whether to go, or asked to and the loop has yet to hear of it) the window takes none, so
    // that a later start asks the next window or runs on its own. Each request must arrive whole within
    // requestTimeout (at least 1 ms).
    explicit HandOverListener(const Window& window, std::function<bool()> ending = {},
                              std::chrono::milliseconds requestTimeout = HandOverRequestTimeout);
    // Stops listening and removes its socket file, if it is still its own.
    ~HandOverListener();
    HandOverListener(const HandOverListener&) = delete;
    HandOverListener& operator=(const HandOverListener&) = delete;

    bool IsListening() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

enum class HandOverResult {
    // No window of the class listens (no socket, stale ones or another user's), or every one that
    // did has gone, takes no requests or ended the connection unanswered.
    NoWindow,
    // The running window was raised and took the command line.
    HandedOver,
    // No window took it: a running one did not answer in time.
    TimedOut,
    // A window came forward but did not take the command line in time.
    NotTaken,
    // No window took it in time while another start was still opening its window (none listened yet).
    StillStarting,
};

// The sending half: asks a window of the class to come forward and hands it the command line (UTF-8)
// with its terminating zero; the windows are asked oldest first until one takes it. An empty line, or
// one that with its zero is over HandOverMaxBytes, is not sent: the window is only raised. The timeout
// bounds the whole hand-over: each window in turn has the time left divided by the number of windows
// still to ask, and one that does not answer within its share is passed over. A timeout of zero or
// less is TimedOut at once.
HandOverResult HandOverToRunningInstance(std::string_view className, std::string_view commandLine,
                                         std::chrono::milliseconds timeout = HandOverTimeout);

// One start of the program as far as its single instance goes: it takes the instance lock and decides at
// once whether it goes on as an instance or leaves its command line to the one that runs or is starting.
// A start alone (no other instance lives or starts) goes on. Any other hands the command line to a
// listening window; when none takes requests (none lives, or each is ending) it goes on only if no
// other start is going on as an instance without its window yet. If one is, it waits within the
// timeout for that window, or for that start to end or die, and looks again: however many starts come
// at once, one goes on and the others hand over to its window. When the time runs out while an
// instance is still starting, the start gives up as StillStarting, as beside a window that does not
// answer: that instance may hang, and one beside it would contend for the controller and the settings.
// Every wait ends within the timeout. Where the service's files cannot be kept at all (no folder, a
// read-only or full one), the start goes on as an instance and says why in one line on standard error.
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
    // This start's main window listens, or the start ends without one: later starts stop waiting for it.
    void EndStarting();
    // Taken by the one start at a time that shows why it gave up; a process forked from this one
    // afterwards keeps it until that process ends. False when another start's notice is up; true also
    // when the lock cannot be had at all, since a start that cannot tell shows its notice.
    bool TakeNotice();
    // Shows the notice of a start that gave up from a copy of this process, so that the start can end
    // at once: a script that waits for its exit code, or reads its output, is not held up by a box that
    // nobody may ever answer. The copy holds the notice until show returns, then ends; it leaves the
    // caller's session and keeps none of the start's files but the notice's (not its standard streams,
    // nor its share of the instance lock, so that it counts as no instance once the start has ended).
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
};

// Removes this user's hand-over sockets of the class whose listener is gone (a connection to it is
// refused); true when a socket of the class is left, whose window may live. For InstanceLock's
// whileAlone: a lock file removed while instances live (a cleaner of the folder) makes a start think it
// is alone, and the live windows must keep their sockets and take the start's command line.
bool RemoveHandOverSockets(std::string_view className);

} // namespace VQ::Platform
