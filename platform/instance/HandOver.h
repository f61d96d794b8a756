// The hand-over from a later start to a running instance's main window: what the start sends, how long
// it waits, and how it ends. The sending half is here; the window's half is HandOverListener.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace VQ::Platform {

// The data id (and message parameter) of a handed-over command line.
inline constexpr uint32_t HandOverDataId = 1125;
// The most bytes a handed-over record may carry; longer ones are refused unread.
inline constexpr uint32_t HandOverMaxBytes = 64 * 1024;
// How long a later start waits for the first instance to take its request.
inline constexpr std::chrono::milliseconds HandOverTimeout{5000};
// How long the window waits for each request to arrive whole, so a stalled client cannot keep the
// next one out.
inline constexpr std::chrono::milliseconds HandOverRequestTimeout{2000};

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

} // namespace VQ::Platform
