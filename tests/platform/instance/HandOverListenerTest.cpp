// The window's half of the hand-over: what it carries out for later starts on the loop's thread, whose
// loop runs on an X server of the test's own, and what it refuses or drops.
#include "tests/platform/instance/InstanceTestSupport.h"

#include "platform/dialogs/ChildProcess.h"
#include "tests/platform/instance/QueuedTaskWatch.h"
#include "tests/support/TestPaths.h"

#include <SDL.h>
#include <gtest/gtest.h>
// After the test framework: X11's macros (Bool, None) would rewrite its names.
#include <SDL_syswm.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;
using namespace test;

TEST_F(HandOverTest, ALaterProcessHandsTheCommandLineToTheWindowOnTheLoopThread)
{
    const std::string commandLine = "/usr/bin/rkt4-editor -DEBUG_CONSOLE \xC3\xA9";
    ChildProcess sender({test::TestPath("HANDOVER_SENDER_PATH"), Window::MainWindowClassName, commandLine});
    // The sender waits for the loop's acknowledgement, so the loop runs until it has exited.
    while (!sender.Poll())
        (void)PumpEventsWaiting(20);
    ASSERT_TRUE(sender.Result().started);
    EXPECT_EQ(int(HandOverResult::HandedOver), sender.Result().exitStatus) << sender.Result().errors;
    ASSERT_EQ(1u, events.received.size());
    EXPECT_EQ(HandOverDataId, events.received[0].dataId);
    EXPECT_EQ(Zeroed(commandLine), events.received[0].bytes) << "the UTF-8 text with its zero";
    EXPECT_TRUE(events.received[0].onLoopThread);
}

TEST_F(HandOverTest, ADisabledWindowWithADialogStillGetsTheRecordAndTheSenderItsAnswer)
{
    RecordingEvents dialogEvents;
    std::unique_ptr<Window> dialog(
        Window::Create({"dialog", "", {40, 40, 60, 40}, true, false, window.get()}, &dialogEvents));
    ASSERT_TRUE(dialog);
    window->SetEnabled(false);
    window->SetModalDialog(dialog.get());
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("editor"));
    ASSERT_EQ(1u, events.received.size()) << "whether to drop it is the window's own choice";
    EXPECT_EQ(Zeroed("editor"), events.received[0].bytes);
    EXPECT_TRUE(dialogEvents.received.empty());
    EXPECT_TRUE(dialog->IsVisible());
}

// Nothing took the line, so the later start must not end as if something had.
TEST_F(HandOverTest, RequestsForAWindowThatIsGoneAreAnsweredAsNoWindowAndDropped)
{
    window.reset();
    EXPECT_EQ(HandOverResult::NoWindow, SendWhileLooping("editor"));
    EXPECT_EQ(HandOverResult::NoWindow, SendWhileLooping("")) << "the activation alone";
    EXPECT_TRUE(events.received.empty());
}

TEST_F(HandOverTest, TheSenderGivesUpWhenTheLoopDoesNotRun)
{
    EXPECT_EQ(HandOverResult::TimedOut, HandOverToRunningInstance(Window::MainWindowClassName, "editor", 300ms));
    // The record was never sent, the activation being unanswered; the activation the loop takes late
    // hands the window no line (that it does not come forward for it either is seen where the window's
    // place can be told, in ARequestWhoseSenderHasGoneWhenTheLoopComesToItIsDropped).
    PumpEvents();
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("again"));
    ASSERT_EQ(1u, events.received.size());
    EXPECT_EQ(Zeroed("again"), events.received[0].bytes);
}

TEST_F(HandOverTest, AListenerStopsWhileARequestWaitsForTheLoop)
{
    EXPECT_EQ(HandOverResult::TimedOut, HandOverToRunningInstance(Window::MainWindowClassName, "editor", 300ms));
    listener.reset();
    EXPECT_FALSE(std::filesystem::exists(ListenerPath()));
    // The request still queued runs after its listener has gone.
    PumpEvents();
    EXPECT_TRUE(events.received.empty());
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, size_t extraBytes = 0)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(word >> shift));
    bytes.resize(bytes.size() + extraBytes, 'x');
    return bytes;
}

TEST_F(HandOverTest, MalformedRequestsCloseTheConnectionUnansweredAndTheNextClientIsServed)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } Cases[] = {
        {"an unknown request", Words({0xDEADBEEF, 1125, 4}, 4)},
        {"a record of no bytes", Words({1125, 1125, 0})},
        {"a record over the limit", Words({1125, 1125, HandOverMaxBytes + 1}, HandOverMaxBytes + 1)},
        {"the largest count", Words({1125, 1125, 0xFFFFFFFF})},
        {"a header cut short", Words({1125, 1125})},
        {"bytes cut short", Words({1125, 1125, 10}, 4)},
        {"half a word", {0x65, 0x04}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        const FileDescriptor client = ConnectRaw(ListenerPath());
        ASSERT_TRUE(client.IsOpen());
        // The listener may close before it has read everything, which ends the sending.
        for (size_t sent = 0; sent < c.bytes.size();) {
            const ssize_t part = send(client.Get(), c.bytes.data() + sent, c.bytes.size() - sent, MSG_NOSIGNAL);
            if (part <= 0)
                break;
            sent += size_t(part);
        }
        // Nothing more comes: a cut-short request ends with the connection.
        (void)shutdown(client.Get(), SHUT_WR);
        timeval limit{10, 0};
        ASSERT_EQ(0, setsockopt(client.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)));
        PumpEvents();
        uint8_t answer = 0;
        const ssize_t got = recv(client.Get(), &answer, 1, 0);
        EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << "answered or left open: " << got;
    }
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("after"));
    ASSERT_EQ(1u, events.received.size()) << "no malformed request reached the window";
    EXPECT_EQ(Zeroed("after"), events.received[0].bytes);
}

// Whether the upper window lies above the lower among the X server's top-level windows (no window
// manager frames them), once the server has carried out what the loop asked of it.
bool IsAbove(const Window& upper, const Window& lower)
{
    SDL_SysWMinfo upperInfo{};
    SDL_SysWMinfo lowerInfo{};
    SDL_VERSION(&upperInfo.version);
    SDL_VERSION(&lowerInfo.version);
    if (!SDL_GetWindowWMInfo(upper.GetNativeWindow(), &upperInfo) ||
        !SDL_GetWindowWMInfo(lower.GetNativeWindow(), &lowerInfo) || upperInfo.subsystem != SDL_SYSWM_X11)
        return false;
    ::Display* display = upperInfo.info.x11.display;
    XSync(display, False);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    int upperAt = -1;
    int lowerAt = -1;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == upperInfo.info.x11.window)
            upperAt = int(i);
        if (children[i] == lowerInfo.info.x11.window)
            lowerAt = int(i);
    }
    if (children)
        XFree(children);
    return lowerAt >= 0 && upperAt > lowerAt;
}

// A start that gave up on a window whose loop did not answer may have gone on elsewhere (to another

// window, or as an instance of its own): when the loop comes to its request, the window neither comes
// forward nor takes the line for it. A sender still there is served.
TEST_F(HandOverTest, ARequestWhoseSenderHasGoneWhenTheLoopComesToItIsDropped)
{
    RecordingEvents coverEvents;
    const std::unique_ptr<Window> cover(Window::Create({"cover", "", {0, 0, 300, 200}, true}, &coverEvents));
    ASSERT_TRUE(cover);
    const std::vector<uint8_t> activation = Words({1});
    std::vector<uint8_t> record = Words({HandOverDataId, HandOverDataId, 7});
    record.insert(record.end(), {'e', 'd', 'i', 't', 'o', 'r', 0});
    const struct {
        const char* name;
        const std::vector<uint8_t>& request;
        bool senderStays;
    } Cases[] = {
        {"come forward, the sender gone", activation, false},
        {"a command line, the sender gone", record, false},
        {"come forward", activation, true},
        {"a command line", record, true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        events.received.clear();
        cover->Raise();
        PumpEvents();
        ASSERT_TRUE(IsAbove(*cover, *window)) << "the cover is not over the window";
        FileDescriptor client = ConnectRaw(ListenerPath());
        {
            test::QueuedTaskWatch queued;
            ASSERT_EQ(ssize_t(c.request.size()), send(client.Get(), c.request.data(), c.request.size(), MSG_NOSIGNAL));
            ASSERT_TRUE(queued.Wait(30s)) << "the request did not reach the loop";
        }
        if (!c.senderStays)
            client.Close();
        PumpEvents();
        const bool isActivation = &c.request == &activation;
        EXPECT_EQ(c.senderStays && isActivation, IsAbove(*window, *cover)) << "whether the window came forward";
        EXPECT_EQ(c.senderStays && !isActivation ? 1u : 0u, events.received.size());
        if (c.senderStays) {
            timeval limit{10, 0};
            ASSERT_EQ(0, setsockopt(client.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)));
            uint8_t answer = 0;
            EXPECT_EQ(1, recv(client.Get(), &answer, 1, 0));
            EXPECT_EQ(1, answer) << "the sender that stayed was not acknowledged";
        }
    }
}

TEST_F(HandOverTest, ASilentClientDoesNotKeepTheNextOneOut)
{
    listener.reset();
    listener = std::make_unique<HandOverListener>(*window, nullptr, 200ms);
    ASSERT_TRUE(listener->IsListening());
    const FileDescriptor silent = ConnectRaw(ListenerPath());
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("next", 10s));
    EXPECT_EQ(1u, events.received.size());
}

// Two starts at once each open a window; whichever ends first, a later start still reaches the other.
TEST_F(HandOverTest, EveryWindowListensAndALaterStartReachesOneWhileAnyLives)
{
    RecordingEvents otherEvents;
    WindowOptions options;
    options.className = Window::MainWindowClassName;
    std::unique_ptr<Window> other(Window::Create(options, &otherEvents));
    ASSERT_TRUE(other);
    // What an earlier process of the same number left where this listener's socket goes.
    const std::string otherPath = SocketPath(getpid(), other->GetId());
    LeaveStaleSocket(otherPath);
    auto second = std::make_unique<HandOverListener>(*other);
    EXPECT_TRUE(second->IsListening());
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("either"));
    EXPECT_EQ(1u, events.received.size() + otherEvents.received.size());

    // The window whose listener came first ends; the other lives on.
    listener.reset();
    EXPECT_FALSE(std::filesystem::exists(ListenerPath())) << "left behind by its listener";
    EXPECT_TRUE(std::filesystem::exists(otherPath)) << "removed by a listener that did not make it";
    otherEvents.received.clear();
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("other"));
    ASSERT_EQ(1u, otherEvents.received.size());
    EXPECT_EQ(Zeroed("other"), otherEvents.received[0].bytes);

    second.reset();
    EXPECT_EQ(HandOverResult::NoWindow, HandOverToRunningInstance(Window::MainWindowClassName, "none", 1s));
}

// A program that is on its way out takes no later start: the start asks the next window, or finds none
// and runs on its own. Once the end is called off the window takes them again.
TEST_F(HandOverTest, AWindowOfAProgramThatIsEndingIsPassedOverUntilTheEndIsCalledOff)
{
    ending = true;
    EXPECT_EQ(HandOverResult::NoWindow, SendWhileLooping("editor", 60s));

    RecordingEvents otherEvents;
    WindowOptions options;
    options.className = Window::MainWindowClassName;
    const std::unique_ptr<Window> other(Window::Create(options, &otherEvents));
    ASSERT_TRUE(other);
    auto otherListener = std::make_unique<HandOverListener>(*other);
    ASSERT_TRUE(otherListener->IsListening());
    // Asked first.
    MakeOldest(ListenerPath());
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("editor", 60s));
    EXPECT_TRUE(events.received.empty()) << "the window of the ending program got the line";
    EXPECT_EQ(1u, otherEvents.received.size());

    otherListener.reset();
    ending = false;
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("again"));
    ASSERT_EQ(1u, events.received.size());
    EXPECT_EQ(Zeroed("again"), events.received[0].bytes);
}

// A request already waiting for the loop when the program is asked to end is not taken: the request
// to come forward, which every start makes first and which alone decides a start without a command line.
// Whether the program ends is asked when the request runs, not when it arrives.
TEST_F(HandOverTest, ARequestWaitingForTheLoopWhenTheProgramIsAskedToEndIsNotTaken)
{
    const struct {
        const char* name;
        std::function<void()> ask;
    } Cases[] = {
        {"the program begins to end on the loop's thread", [&] { ending = true; }},
        {"the system's request to end waits behind it",
         [] {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             EXPECT_EQ(1, SDL_PushEvent(&quit));
         }},
        {"the window's close box was clicked behind it",
         [&] {
             SDL_Event close{};
             close.type = SDL_WINDOWEVENT;
             close.window.event = SDL_WINDOWEVENT_CLOSE;
             close.window.windowID = window->GetId();
             EXPECT_EQ(1, SDL_PushEvent(&close));
         }},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        ending = false;
        test::QueuedTaskWatch queued;
        EXPECT_EQ(HandOverResult::NoWindow, SendWhileLooping("", 60s, [&] {
                      EXPECT_TRUE(queued.Wait(30s)) << "the request did not reach the loop";
                      c.ask();
                  }));
    }
    ending = false;
    EXPECT_EQ(HandOverResult::HandedOver, SendWhileLooping("taken"));
}

} // namespace
} // namespace VQ::Platform
