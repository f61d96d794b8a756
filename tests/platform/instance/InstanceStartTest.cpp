// A start of the program: whether it goes on as an instance or hands its command line to the window of
// the one that runs or is starting, alone and among starts that come at once.
#include "tests/platform/instance/InstanceTestSupport.h"

#include "platform/instance/LockFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VQ::Platform {
namespace {

using namespace std::chrono_literals;
using namespace test;

// The window of a running instance: it takes every request at the path (to come forward, or a
// command line) and acknowledges it.
class AnsweringWindow {
public:
    explicit AnsweringWindow(const std::string& path)
        : m_server(ListenAt(path, 16)), m_thread([this] {
              for (;;) {
                  const FileDescriptor client(accept(m_server.Get(), nullptr, nullptr));
                  if (!client.IsOpen())
                      return;
                  // A start first sees whether it listens, without a request.
                  uint32_t word = 0;
                  while (recv(client.Get(), &word, sizeof(word), MSG_WAITALL) == 4) {
                      // A command line: its data id and size, then the line.
                      uint32_t header[2] = {};
                      if (word == HandOverDataId &&
                          (recv(client.Get(), header, sizeof(header), MSG_WAITALL) != sizeof(header) ||
                           recv(client.Get(), std::vector<char>(header[1]).data(), header[1], MSG_WAITALL) !=
                               ssize_t(header[1])))
                          break;
                      // Counted before the answer, so that the start that has it finds the request counted.
                      ++acknowledged;
                      const uint8_t acknowledgement = 1;
                      if (send(client.Get(), &acknowledgement, 1, MSG_NOSIGNAL) != 1)
                          break;
                  }
              }
          })
    {
    }
    ~AnsweringWindow()
    {
        // Wakes the accept.
        (void)shutdown(m_server.Get(), SHUT_RDWR);
        m_thread.join();
    }
    AnsweringWindow(const AnsweringWindow&) = delete;
    AnsweringWindow& operator=(const AnsweringWindow&) = delete;

    // The requests it took.
    std::atomic<int> acknowledged{0};

private:
    FileDescriptor m_server;
    std::thread m_thread;
};

// A start goes on only when no other instance is starting or listening; one still starting when the
// time runs out makes it give up, as a window that does not answer would. However the other holds its
// locks, the start never waits beyond its time.
TEST_F(InstanceStartTest, AStartGoesOnUnlessAnotherInstanceIsStillStarting)
{
    const std::string lockFile = folder.Path() + "/RKT4EditorMainWindowClassPrevent.lock";
    const struct {
        const char* name;
        std::function<std::shared_ptr<void>()> beside;
        HandOverResult expected;
    } Cases[] = {
        {"alone", [] { return nullptr; }, HandOverResult::NoWindow},
        {"beside an instance without a window that is not starting: it is ending",
         [] { return std::make_shared<InstanceLock>(InstanceLockName); }, HandOverResult::NoWindow},
        {"beside an instance that ended its start without a window",
         [] {
             std::shared_ptr<InstanceStart> other = StartInstance("other");
             other->EndStarting();
             return other;
         },
         HandOverResult::NoWindow},
        {"beside an instance still starting", [] { return std::shared_ptr<InstanceStart>(StartInstance("other")); },
         HandOverResult::StillStarting},
        {"beside an instance still starting whose lock file a cleaner removed",
         [&] {
             std::shared_ptr<InstanceStart> other = StartInstance("other");
             EXPECT_EQ(0, unlink(lockFile.c_str()));
             return other;
         },
         HandOverResult::StillStarting},
        {"beside a start that holds the instance lock alone for longer than the time",
         [&] {
             (void)InstanceLock(InstanceLockName);
             return std::make_shared<FileDescriptor>(LockedByte(lockFile, 0));
         },
         HandOverResult::StillStarting},
        {"beside a window that listens, whose lock file a cleaner removed",
         [&] {
             struct Running {
                 explicit Running(const std::string& path) : start(StartInstance("other")), window(path) {}
                 std::unique_ptr<InstanceStart> start;
                 AnsweringWindow window;
             };
             auto running = std::make_shared<Running>(SocketPath(1, 9));
             running->start->EndStarting();
             EXPECT_EQ(0, unlink(lockFile.c_str()));
             return running;
         },
         HandOverResult::HandedOver},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<void> other = c.beside();
        // A start that is to give up waits for the instance that starts as long as it may.
        const std::unique_ptr<InstanceStart> start =
            StartInstance("editor", c.expected == HandOverResult::StillStarting ? 300ms : 60s);
        EXPECT_EQ(c.expected, start->Result());
    }
}

// The window of an instance that is ending: it takes each connection and ends it unanswered. Once the
// given number of requests came, the action runs on the loop's thread, or with onLoop false here, before
// that request's connection ends.
class ClosingWindow {
public:
    ClosingWindow(const std::string& path, int requests, std::function<void()> action, bool onLoop = true)
        : m_server(ListenAt(path, 16)), m_thread([this, requests, onLoop, action = std::move(action)] {
              for (int got = 0;;) {
                  const FileDescriptor client(accept(m_server.Get(), nullptr, nullptr));
                  if (!client.IsOpen() || m_stopping)
                      return;
                  // A start first sees whether it listens, without a request.
                  uint8_t word[4];
                  if (recv(client.Get(), word, sizeof(word), MSG_WAITALL) != 4 || ++got != requests)
                      continue;
                  if (onLoop)
                      (void)PostToLoop(action);
                  else
                      action();
              }
          })
    {
    }
    ~ClosingWindow()
    {
        m_stopping = true;
        // Wakes the accept.
        (void)shutdown(m_server.Get(), SHUT_RDWR);
        m_thread.join();
    }
    ClosingWindow(const ClosingWindow&) = delete;
    ClosingWindow& operator=(const ClosingWindow&) = delete;

private:
    FileDescriptor m_server;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// A start that finds no window and then takes the starting lock looks again: the start that held it may
// have made its window listen and let go in between. Here the only window the later start finds at first
// is one that, on its request, has another window listen, ends the first start and then ends the
// connection unanswered.
TEST_F(InstanceStartTest, AStartThatTakesTheStartingLockLooksAgainForAWindow)
{
    const std::unique_ptr<InstanceStart> first = StartInstance("first");
    ASSERT_EQ(HandOverResult::NoWindow, first->Result());
    // The first start's window, made beforehand under a name no start looks for.
    const std::string hidden = folder.Path() + "/hidden.socket";
    const AnsweringWindow window(hidden);
    {
        const ClosingWindow closing(
            SocketPath(1, 1), 1,
            [&] {
                EXPECT_EQ(0, rename(hidden.c_str(), SocketPath(1, 2).c_str()));
                first->EndStarting();
            },
            false);
        EXPECT_EQ(HandOverResult::HandedOver, StartInstance("")->Result());
    }
    EXPECT_EQ(1, window.acknowledged.load()) << "requests the first start's window took";
}

// How long the start in AStartWhoseTimeRanOutBeforeItLookedAgainGivesUpAsStillStarting may take: far
// above what its first look at the windows takes.
constexpr std::chrono::milliseconds LookAgainTimeout = 1s;

// Makes the start's time run out while it makes its starting lock's file.
void OutlastTheStart(LockFileMoment moment)
{
    if (moment == LockFileMoment::Made)
        std::this_thread::sleep_for(LookAgainTimeout);
}

// A start that took the starting lock when its time had run out cannot look again for a window: it gives
// up as still starting and lets the lock go, never as if a window had not answered. Here its lock's
// file was removed (as a cleaner of the folder does) while the start first looked, so that it makes the
// file anew as it takes the lock, and the making outlasts the start's time.
TEST_F(InstanceStartTest, AStartWhoseTimeRanOutBeforeItLookedAgainGivesUpAsStillStarting)
{
    const std::string starting = InstanceFilePath(InstanceLockName, ".starting");
    ASSERT_TRUE(FileDescriptor(open(starting.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)).IsOpen());
    // An instance that is ending: it has no window and is not starting.
    const InstanceLock running(InstanceLockName);
    const ClosingWindow closing(SocketPath(1, 1), 1, [&] { EXPECT_EQ(0, unlink(starting.c_str())); }, false);
    SetLockFileHook(&OutlastTheStart);
    struct Unhook {
        ~Unhook() { SetLockFileHook(nullptr); }
    } unhook;
    const std::unique_ptr<InstanceStart> start = StartInstance("later", LookAgainTimeout);
    EXPECT_EQ(HandOverResult::StillStarting, start->Result());
    EXPECT_EQ("", start->Problem());
    EXPECT_TRUE(LockedByte(starting, StartingByte).IsOpen()) << "the start kept the starting lock";
}

// A start that cannot have the starting lock (its file's name is taken by a folder that is not empty, as
// by a full folder) but holds the instance lock still knows whether an instance runs: it hands its
// command line to a window that listens, and goes on, saying why, only when none does.
TEST_F(InstanceStartTest, AStartWithoutTheStartingLockStillHandsOverToAWindow)
{
    const std::string starting = InstanceFilePath(InstanceLockName, ".starting");
    ASSERT_EQ(0, mkdir(starting.c_str(), 0700));
    std::ofstream(starting + "/kept") << "x";
    const std::string problem = folder.Path() + ": " + std::strerror(ENOTEMPTY);
    const struct {
        const char* name;
        bool instance;
        bool window;
        HandOverResult expected;
        std::string problem;
    } Cases[] = {
        {"alone", false, false, HandOverResult::NoWindow, problem},
        {"beside an instance without a window", true, false, HandOverResult::NoWindow, problem},
        {"beside an instance whose window listens", true, true, HandOverResult::HandedOver, ""},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        std::optional<InstanceLock> running;
        if (c.instance)
            running.emplace(InstanceLockName);
        std::optional<AnsweringWindow> window;
        if (c.window)
            window.emplace(SocketPath(1, 9));
        const std::unique_ptr<InstanceStart> start = StartInstance("editor");
        EXPECT_EQ(c.expected, start->Result());
        EXPECT_EQ(c.problem, start->Problem());
    }
}

// Starts at once, each on a thread of its own, as processes would be. The one that goes on opens its
// window on the loop's thread, as the program does, and ends its start once the window listens.
class StartsAtOnceTest : public RuntimeFolderTest {
protected:
    void SetUp() override { VQ_USE_TEST_DISPLAY(true); }
    void TearDown() override
    {
        if (test::GetTestDisplay())
            EndRound();
    }

    struct OpenedWindow {
        std::unique_ptr<RecordingEvents> events = std::make_unique<RecordingEvents>();
        std::unique_ptr<Window> window;
        std::unique_ptr<HandOverListener> listener;
    };

    // The starts, the command line "start <i>" each, while this thread runs the loop; their results.
    std::vector<HandOverResult> StartAtOnce(int count)
    {
        std::vector<HandOverResult> results(size_t(count), HandOverResult::TimedOut);
        int finished = 0;
        std::mutex lock;
        std::condition_variable released;
        bool go = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                {
                    std::unique_lock wait(lock);
                    released.wait(wait, [&] { return go; });
                }
                std::shared_ptr<InstanceStart> start = StartInstance("start " + std::to_string(i));
                const HandOverResult result = start->Result();
                if (result == HandOverResult::NoWindow) {
                    std::promise<void> opened;
                    if (PostToLoop([&] {
                            OpenWindow();
                            opened.set_value();
                        }))
                        opened.get_future().wait();
                    start->EndStarting();
                }
                // The instance lives on until the round ends.
                (void)PostToLoop([&, i, result, start] {
                    results[size_t(i)] = result;
                    starts.push_back(start);
                    ++finished;
                });
            });
        {
            std::scoped_lock set(lock);
            go = true;
        }
        released.notify_all();
        while (finished < count)
            (void)PumpEventsWaiting(1000);
        for (std::thread& thread : threads)
            thread.join();
        return results;
    }

    // Loop thread.
    void OpenWindow()
    {
        OpenedWindow& opened = windows.emplace_back();
        WindowOptions options;
        options.className = Window::MainWindowClassName;
        opened.window.reset(Window::Create(options, opened.events.get()));
        if (opened.window)
            opened.listener = std::make_unique<HandOverListener>(*opened.window);
    }

    // The command lines the window was handed, without their zeros.
    static std::multiset<std::string> LinesOf(const OpenedWindow& opened)
    {
        std::multiset<std::string> lines;
        for (const CopyData& data : opened.events->received)
            lines.emplace(data.bytes.begin(), data.bytes.empty() ? data.bytes.end() : data.bytes.end() - 1);
        return lines;
    }

    // One start went on and opened the only window; every other handed it its command line.
    void ExpectOneWentOnAndTheOthersHandedOver(const std::vector<HandOverResult>& results)
    {
        std::multiset<std::string> handedOver;
        int wentOn = 0;
        for (size_t i = 0; i < results.size(); ++i) {
            if (results[i] == HandOverResult::NoWindow)
                ++wentOn;
            else if (results[i] == HandOverResult::HandedOver)
                handedOver.insert("start " + std::to_string(i));
            else
                ADD_FAILURE() << "start " << i << " ended with " << int(results[i]);
        }
        EXPECT_EQ(1, wentOn) << "starts that went on as instances";
        ASSERT_EQ(1u, windows.size()) << "windows opened";
        EXPECT_EQ(handedOver, LinesOf(windows[0]));
    }

    // Loop thread.
    void EndRound()
    {
        windows.clear();
        starts.clear();
        PumpEvents();
    }

    std::vector<OpenedWindow> windows;
    std::vector<std::shared_ptr<InstanceStart>> starts;
};

TEST_F(StartsAtOnceTest, OneGoesOnAndEveryOtherHandsItsCommandLineToItsWindow)
{
    for (const int count : {2, 3, 8}) {
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(std::to_string(count) + " starts, round " + std::to_string(round));
            ExpectOneWentOnAndTheOthersHandedOver(StartAtOnce(count));
            EndRound();
        }
    }
}

// Whatever stands where a lock file belongs (a link, another user's file, a folder), left there or
// planted, the starts put a file of their own in its place and lock the same one: one goes on.
TEST_F(StartsAtOnceTest, WhateverStandsWhereALockFileBelongsOneGoesOn)
{
    const bool root = geteuid() == 0;
    // What a link points to, which no start may take for its lock.
    const std::string target = folder.Path() + "/target";
    ASSERT_TRUE(FileDescriptor(open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)).IsOpen());
    const auto linkToTarget = [&](const std::string& path) { return symlink(target.c_str(), path.c_str()) == 0; };
    const auto ofAnotherUser = [](const std::string& path) {
        const FileDescriptor made(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        return made.IsOpen() && fchown(made.Get(), 65534, 65534) == 0;
    };
    const struct {
        const char* name;
        const char* suffix;
        std::function<bool(const std::string&)> plant;
        // Without a runtime folder, in the folder of the user's own.
        bool fallback;
        bool needsRoot;
    } Cases[] = {
        {"a link to a file", ".starting", linkToTarget, false, false},
        {"a link to a file", ".lock", linkToTarget, false, false},
        {"a link to nothing", ".starting",
         [&](const std::string& path) { return symlink((folder.Path() + "/nothing").c_str(), path.c_str()) == 0; },
         false, false},
        {"a folder", ".starting", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }, false, false},
        {"a file of this user's that it may not write", ".starting",
         [](const std::string& path) { return FileDescriptor(open(path.c_str(), O_CREAT | O_CLOEXEC, 0400)).IsOpen(); },
         false, false},
        {"another user's file", ".starting", ofAnotherUser, false, true},
        {"another user's file", ".lock", ofAnotherUser, false, true},
        {"another user's file", ".starting", ofAnotherUser, true, true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(std::string(c.name) + " as " + c.suffix + (c.fallback ? " without a runtime folder" : ""));
        if (c.needsRoot && !root) {
            std::printf("skipped without root: %s\n", c.name);
            continue;
        }
        std::optional<test::ScopedEnvironmentVariable> runtime;
        std::optional<test::ScopedEnvironmentVariable> cache;
        if (c.fallback) {
            runtime.emplace("XDG_RUNTIME_DIR", nullptr);
            cache.emplace("XDG_CACHE_HOME", folder.Path() + "/cache");
            std::filesystem::create_directories(InstanceFolder());
            ASSERT_EQ(0, chmod(InstanceFolder().c_str(), 0700));
        }
        const std::string path = InstanceFilePath(InstanceLockName, c.suffix);
        std::filesystem::remove(path);
        ASSERT_TRUE(c.plant(path));
        ExpectOneWentOnAndTheOthersHandedOver(StartAtOnce(8));
        EndRound();
        struct stat now{};
        ASSERT_EQ(0, lstat(path.c_str(), &now));
        EXPECT_TRUE(S_ISREG(now.st_mode) && now.st_uid == geteuid()) << "what stands there now";
    }
}

// However long the folder's path, the windows listen and the starts reach them.
TEST_F(StartsAtOnceTest, InAFolderWithALongPathOneGoesOnAndTheOthersHandOver)
{
    const std::string deep = folder.Path() + "/" + std::string(100, 'x');
    ASSERT_EQ(0, mkdir(deep.c_str(), 0700));
    test::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", deep);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectOneWentOnAndTheOthersHandedOver(StartAtOnce(3));
        EndRound();
    }
}

// A start that went on and then ended before its window listened, whether it died or gave its start up,
// leaves its place to one of the starts that waited for it, and the others hand over to that one's
// window. A window of an instance that is ending, which every start asks first and which takes none,
// tells when the starts have waited: a start asks it again only after it found another starting.
TEST_F(StartsAtOnceTest, WhenTheStartThatWentOnEndsWithoutAWindowOneThatWaitedGoesOnInstead)
{
    const struct {
        const char* name;
        bool dies;
    } Cases[] = {{"it dies", true}, {"it gives its start up", false}};
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<InstanceStart> first = StartInstance("first");
        ASSERT_EQ(HandOverResult::NoWindow, first->Result());
        const int waiting = 2;
        // One request more than the starts make at first: one of them has asked again.
        const ClosingWindow closing(SocketPath(1, 1), waiting + 1, [&] {
            if (c.dies)
                first.reset();
            else
                first->EndStarting();
        });
        ExpectOneWentOnAndTheOthersHandedOver(StartAtOnce(waiting));
        EndRound();
    }
}

} // namespace
} // namespace VQ::Platform
