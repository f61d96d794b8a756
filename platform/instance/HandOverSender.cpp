#include "platform/instance/HandOver.h"

#include "platform/instance/HandOverSocket.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace VQ::Platform {

namespace {

using Clock = std::chrono::steady_clock;

// Hands the requests to the listener at the path, each once the one before is answered: a window passed
// over for not answering never holds the command line that another window then takes. The first
// request (come forward) has until `share`; the rest have until `deadline`: once the window came
// forward it may hold the command line, so it is never passed over for another (NotTaken).
HandOverResult HandOverTo(const std::string& path, const std::vector<std::vector<uint8_t>>& requests,
                          Clock::time_point share, Clock::time_point deadline)
{
    const SocketAddress address(path);
    if (!address.IsValid())
        return HandOverResult::NoWindow;
    FileDescriptor connection;
    if (const int error = ConnectTo(address, connection, std::chrono::milliseconds(MillisecondsLeft(share)));
        error != 0)
        return error == EAGAIN || error == EINPROGRESS || error == ETIMEDOUT ? HandOverResult::TimedOut
                                                                               : HandOverResult::NoWindow;
    // Should the folder be shared, another user may have made the socket: that is no window of ours,
    // and it gets nothing.
    if (!IsSameUser(connection.Get()))
        return HandOverResult::NoWindow;
    // Only the deadline is a time-out: a listener that ends the connection unanswered is stopping with
    // its window.
    bool cameForward = false;
    for (const std::vector<uint8_t>& request : requests) {
        const Clock::time_point until = cameForward ? deadline : share;
        const auto failed = [&] {
            if (Clock::now() < until)
                return HandOverResult::NoWindow;
            return cameForward ? HandOverResult::NotTaken : HandOverResult::TimedOut;
        };
        if (!WriteExactly(connection.Get(), request.data(), request.size(), until))
            return failed();
        uint8_t answer = 0;
        if (!ReadExactly(connection.Get(), &answer, 1, until))
            return failed();
        if (answer == WindowGone)
            return HandOverResult::NoWindow;
        if (answer != Acknowledgement)
            return cameForward ? HandOverResult::NotTaken : HandOverResult::TimedOut;
        cameForward = true;
    }
    return HandOverResult::HandedOver;
}


} // namespace

HandOverResult HandOverToRunningInstance(std::string_view className, std::string_view commandLine,
                                         std::chrono::milliseconds timeout)
{
    // No time to wait is no time at all, not a wait without end.
    if (timeout <= std::chrono::milliseconds::zero())
        return HandOverResult::TimedOut;
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<std::vector<uint8_t>> requests(1);
    PutWord(requests[0], ActivateRequest);
    // The window refuses a record over the limit unread, so such a line only brings it forward.
    const size_t size = commandLine.size() + 1;
    if (!commandLine.empty() && size <= HandOverMaxBytes) {
        std::vector<uint8_t>& record = requests.emplace_back();
        PutWord(record, HandOverDataId);
        PutWord(record, HandOverDataId);
        PutWord(record, uint32_t(size));
        record.insert(record.end(), commandLine.begin(), commandLine.end());
        record.push_back(0);
    }
    // Files whose listener is gone take no share of the time.
    std::vector<std::string> windows;
    for (std::string& path : SocketsOf(className))
        if (const SocketAddress address(path); address.IsValid() && !IsAbandoned(address))
            windows.push_back(std::move(path));
    bool timedOut = false;
    for (size_t i = 0; i < windows.size(); ++i) {
        // Each window has the time left shared among it and those after it, so that one that hangs
        // leaves the others their turn.
        const Clock::time_point now = Clock::now();
        const Clock::time_point share = now + std::max(deadline - now, Clock::duration::zero()) /
                                                  Clock::duration::rep(windows.size() - i);
        switch (const HandOverResult result = HandOverTo(windows[i], requests, share, deadline)) {
        case HandOverResult::HandedOver:
        // A window that came forward may hold the line already, its answer late; had the line not
        // reached its loop yet, the loop drops it now that the sender has gone. Either way no other
        // window is asked for it, so that no line is taken twice.
        case HandOverResult::NotTaken:
            return result;
        case HandOverResult::TimedOut:
            timedOut = true;
            break;
        case HandOverResult::NoWindow:
        case HandOverResult::StillStarting:
            break;
        }
    }
    return timedOut ? HandOverResult::TimedOut : HandOverResult::NoWindow;
}

} // namespace VQ::Platform
