#include "platform/instance/HandOverListener.h"

#include "platform/instance/HandOverSocket.h"
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace VQ::Platform {

namespace {

using Clock = std::chrono::steady_clock;

// UI thread. False when the window has gone.
bool ActivateWindow(uint32_t windowId)
{
    Window* window = Window::FromId(windowId);
    if (!window)
        return false;
    // With the box it has open, which takes the keyboard focus: the window itself takes no input then.
    window->BringForward();
    return true;
}

// UI thread. False when the window has gone.
bool DeliverCopyData(uint32_t windowId, uint32_t dataId, const std::vector<uint8_t>& bytes)
{
    Window* window = Window::FromId(windowId);
    if (!window)
        return false;
    if (IWindowEvents* events = window->GetEventHandler())
        events->OnCopyData(dataId, bytes.data(), bytes.size());
    return true;
}

} // namespace

struct HandOverListener::State {
    enum class Outcome { Done, WindowGone, Failed };
    // Shared with the tasks posted to the loop, which may run after the listener is gone.
    struct Channel {
        // Guards what follows, which the loop's tasks and the destructor change.
        std::mutex lock;
        std::condition_variable changed;
        // The number of the last request the loop has finished with, and what became of it.
        uint64_t handled = 0;
        Outcome outcome = Outcome::Failed;
        bool stopping = false;
        // Dropped when the listener stops, as what it asks may go with the listener.
        std::function<bool()> ending;
    };

    uint32_t windowId = 0;
    std::chrono::milliseconds requestTimeout{};
    std::string path;
    FileDescriptor listening;
    // Readable once the listener stops: ends the thread's waits.
    FileDescriptor stop;
    // The socket file this listener made, so that it never removes another listener's.
    dev_t device = 0;
    ino_t inode = 0;
    std::shared_ptr<Channel> channel = std::make_shared<Channel>();
    uint64_t posted = 0;
    std::thread thread;

    void Listen();
    void Serve(int connection);
    // Runs the work (which says whether it found the window) on the loop for the client of the
    // connection and waits until it ran; Failed when it cannot be posted, the listener stops first or
    // the client has gone by then.
    Outcome RunOnLoop(int connection, std::function<bool()> work);
};

void HandOverListener::State::Listen()
{
    for (;;) {
        pollfd fds[2] = {{listening.Get(), POLLIN, 0}, {stop.Get(), POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents != 0)
            return;
        FileDescriptor connection(accept4(listening.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.IsOpen()) {
            // Out of descriptors: a pause instead of a spin while the client waits in the backlog.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pollfd wait{stop.Get(), POLLIN, 0};
                if (poll(&wait, 1, 100) > 0)
                    return;
            }
            continue;
        }
        if (IsSameUser(connection.Get()))
            Serve(connection.Get());
    }
}

void HandOverListener::State::Serve(int connection)
{
    for (;;) {
        const Clock::time_point deadline = Clock::now() + requestTimeout;
        uint8_t word[4];
        if (!ReadExactly(connection, word, sizeof(word), deadline, stop.Get()))
            return;
        std::function<bool()> work;
        const uint32_t request = GetWord(word);
        if (request == ActivateRequest) {
            work = [id = windowId] { return ActivateWindow(id); };
        } else if (request == HandOverDataId) {
            uint8_t header[8];
            if (!ReadExactly(connection, header, sizeof(header), deadline, stop.Get()))
                return;
            const uint32_t dataId = GetWord(header);
            const uint32_t size = GetWord(header + 4);
            if (size == 0 || size > HandOverMaxBytes)
                return;
            std::vector<uint8_t> bytes(size);
            if (!ReadExactly(connection, bytes.data(), bytes.size(), deadline, stop.Get()))
                return;
            work = [id = windowId, dataId, bytes = std::move(bytes)] { return DeliverCopyData(id, dataId, bytes); };
        } else {
            return;
        }
        const Outcome outcome = RunOnLoop(connection, std::move(work));
        if (outcome == Outcome::Failed)
            return;
        // Nothing took the request when the window has gone: the sender must not think it did.
        const uint8_t answer = outcome == Outcome::Done ? Acknowledgement : WindowGone;
        if (!WriteExactly(connection, &answer, 1, Clock::now() + requestTimeout) || outcome != Outcome::Done)
            return;
    }
}

HandOverListener::State::Outcome HandOverListener::State::RunOnLoop(int connection, std::function<bool()> work)
{
    const uint64_t number = ++posted;
    const bool queued = PostToLoop([channel = channel, number, connection, work = std::move(work)] {
        // A handler that throws had the window all the same.
        Outcome outcome = Outcome::Done;
        // Counted as handled however the work ends, so the sender is never kept waiting for it.
        struct Handled {
            Channel& channel;
            uint64_t number;
            const Outcome& outcome;
            ~Handled()
            {
                {
                    std::scoped_lock lock(channel.lock);
                    if (number >= channel.handled) {
                        channel.handled = number;
                        channel.outcome = outcome;
                    }
                }
                channel.changed.notify_all();
            }
        } handled{*channel, number, outcome};
        std::function<bool()> ending;
        {
            std::scoped_lock lock(channel->lock);
            // A request still queued when its listener stopped had its sender told no window took it.
            if (channel->stopping) {
                outcome = Outcome::WindowGone;
                return;
            }
            // Until it stops, the listener waits for this request with the connection open. A sender
            // that gave up waiting may have gone on elsewhere: the window does not come forward for it.
            if (HasHungUp(connection)) {
                outcome = Outcome::Failed;
                return;
            }
            ending = channel->ending;
        }
        // Asked here, on the loop's thread where the exit is asked for, when the request is carried out:
        // one that waited for the loop while the program began to end is not taken.
        if ((ending && ending()) || !work())
            outcome = Outcome::WindowGone;
    });
    if (!queued)
        return Outcome::Failed;
    std::unique_lock lock(channel->lock);
    channel->changed.wait(lock, [&] { return channel->handled >= number || channel->stopping; });
    // A request that ran is answered even when the window began to stop since: its sender must not
    // hand the same command line to another window.
    if (channel->handled >= number)
        return channel->handled == number ? channel->outcome : Outcome::WindowGone;
    return Outcome::Failed;
}

HandOverListener::HandOverListener(const Window& window, std::function<bool()> ending,
                                   std::chrono::milliseconds requestTimeout)
    : m_state(std::make_unique<State>())
{
    State& state = *m_state;
    state.windowId = window.GetId();
    state.channel->ending = std::move(ending);
    // No request may take no time at all.
    state.requestTimeout = std::max(requestTimeout, std::chrono::milliseconds(1));
    state.path = SocketPath(window.GetClassName(), state.windowId);
    const SocketAddress address(state.path);
    if (!address.IsValid())
        return;
    state.listening.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!state.listening.IsOpen())
        return;
    const auto bindSocket = [&] {
        return bind(state.listening.Get(), address.Get(), SocketAddress::Size) == 0;
    };
    if (!bindSocket()) {
        // A file left by a listener that is gone (an earlier process of the same number) may be replaced;
        // a live listener's may not.
        if (errno != EADDRINUSE || !IsAbandoned(address)) {
            state.listening.Close();
            return;
        }
        (void)unlink(state.path.c_str());
        if (!bindSocket()) {
            state.listening.Close();
            return;
        }
    }
    // Only this user may ask anything of the window, should the folder be shared.
    (void)chmod(state.path.c_str(), 0600);
    struct stat made{};
    state.stop.Reset(eventfd(0, EFD_CLOEXEC));
    if (stat(state.path.c_str(), &made) != 0 || !state.stop.IsOpen() || listen(state.listening.Get(), 8) != 0) {
        (void)unlink(state.path.c_str());
        state.listening.Close();
        return;
    }
    state.device = made.st_dev;
    state.inode = made.st_ino;
    state.thread = std::thread([&state] { state.Listen(); });
}

HandOverListener::~HandOverListener()
{
    State& state = *m_state;
    if (!state.listening.IsOpen())
        return;
    {
        std::scoped_lock lock(state.channel->lock);
        state.channel->stopping = true;
        state.channel->ending = nullptr;
    }
    state.channel->changed.notify_all();
    const uint64_t one = 1;
    (void)!write(state.stop.Get(), &one, sizeof(one));
    state.thread.join();
    state.listening.Close();
    struct stat now{};
    if (stat(state.path.c_str(), &now) == 0 && now.st_dev == state.device && now.st_ino == state.inode)
        (void)unlink(state.path.c_str());
}

bool HandOverListener::IsListening() const
{
    return m_state->listening.IsOpen();
}

bool RemoveHandOverSockets(std::string_view className)
{
    bool left = false;
    for (const std::string& path : SocketsOf(className)) {
        if (const SocketAddress address(path); address.IsValid() && IsAbandoned(address))
            (void)unlink(path.c_str());
        else
            left = true;
    }
    return left;
}

} // namespace VQ::Platform
