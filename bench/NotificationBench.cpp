// The notification paths against a plain queue in the same process: post on worker threads and drain on
// one consumer, a post on a worker until its delivery on the loop's thread, and the CPU an open window
// uses while nothing happens. The peer is a std::deque of {id, counted payload} under one std::mutex,
// delivered through a virtual call; both consumers sleep on the same std::condition_variable signal and
// are woken the same way.
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"
#include "vqframework/control/OSWindow.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/notification/NotificationClient.h"

#include "ControlTreeBenchSupport.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using Clock = std::chrono::steady_clock;

// Offscreen unless another driver is named: its wait polls every millisecond, so the idle figure is
// taken on X11 (SDL_VIDEODRIVER=x11 under an X server).
const bool g_offscreenVideo = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;

// Per producer and round: enough that starting the threads is noise, few enough for a quick round.
constexpr int32_t PostsPerProducer = 16384;
// The consumer is woken once per this many posts of all producers together, and drains whatever is
// queued then: a drain's batch does not depend on which side happens to be faster.
constexpr int32_t PostsPerWake = 256;
// How far all producers together may run ahead of the deliveries: the queue stays within the caches.
constexpr int64_t RunAhead = 1024;

const char16_t* BenchId()
{
    static const char16_t* const id = LNotification::InternID(u"NID_BENCH_POST");
    return id;
}

// Counts what it receives, as a registered client of the UI thread would handle it.
class CountingClient : public LNotificationClient {
public:
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        if (notification->GetID() == BenchId())
            ++received;
    }
    int64_t received = 0;
};

// How both consumers sleep and are woken: a producer raises it unless a wake is pending already (one
// pending wake at a time, as the loop's own wake does it); the consumer clears the pending flag after
// it woke, before it drains.
struct WakeSignal {
    std::mutex mutex;
    std::condition_variable condition;
    bool raised = false;
    std::atomic<bool> pending{false};

    void Wake()
    {
        if (pending.load(std::memory_order_relaxed) || pending.exchange(true))
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            raised = true;
        }
        condition.notify_one();
    }
    void Arm() { pending.store(false); }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return raised; });
        raised = false;
    }
};

// The one round both sides run: `producers` threads post PostsPerProducer each and wake the consumer
// once per their share of PostsPerWake posts and after their last; they never run more than RunAhead
// beyond what was delivered (they yield until the consumer catches up). This thread sleeps until
// woken and then drains what is queued, as the UI thread would, until the last notification is
// delivered. `post` posts one, `drain` delivers what is queued and returns the count delivered so far.
// Returns the number of drains.
template <class Post, class Drain>
int64_t RunPostDrainRound(int32_t producers, WakeSignal& wake, const Post& post, const Drain& drain)
{
    const int64_t total = int64_t(producers) * PostsPerProducer;
    const int32_t postsPerWake = std::max(1, PostsPerWake / producers);
    const int64_t start = drain();
    std::atomic<int64_t> delivered{0};
    std::vector<std::thread> threads;
    for (int32_t p = 0; p < producers; ++p) {
        threads.emplace_back([&post, &delivered, &wake, producers, postsPerWake] {
            for (int32_t i = 1; i <= PostsPerProducer; ++i) {
                post();
                if (i % postsPerWake == 0 || i == PostsPerProducer) {
                    wake.Wake();
                    // Each producer keeps to its share of the run-ahead.
                    while (int64_t(i) * producers - delivered.load(std::memory_order_relaxed) > RunAhead)
                        std::this_thread::yield();
                }
            }
        });
    }
    int64_t drains = 0;
    for (int64_t now = 0; now < total; ++drains) {
        wake.Wait();
        wake.Arm();
        now = drain() - start;
        delivered.store(now, std::memory_order_relaxed);
    }
    for (std::thread& thread : threads)
        thread.join();
    return drains;
}

WakeSignal g_drainWake;

// Called by every post, as the loop's wake is; the round's producers wake the consumer themselves.
void WakeNothing() {}

// Ours: producers post {id, null payload} to a centre (LNotificationCenter::Post, which makes or
// reuses a notification, queues it and calls the wake hook, here one that does nothing since the round
// wakes the consumer); the consumer drains with ProcessNotifications, which delivers each to the
// registered client through its virtual Receive and recycles the batch.
void BM_NotificationPostDrain(benchmark::State& state)
{
    const auto producers = int32_t(state.range(0));
    LNotification::SetPoolingEnabled(true);
    const RCPtr<LNotificationCenter> center = LNotificationCenter::Create(u"bench");
    const RCPtr<CountingClient> client(new CountingClient());
    client->Register(center, BenchId(), 0);
    LNotificationQueue::SetWakeHook(&WakeNothing);
    // No payload on either side: a counted one would add the same count traffic to both.
    const RCPtr<LRefCountedObject> payload;
    const auto post = [&center, &payload] { center->Post(BenchId(), payload); };
    const auto drain = [&center, &client] {
        center->ProcessNotifications(false);
        return client->received;
    };
    int64_t drains = 0;
    for (auto _ : state)
        drains += RunPostDrainRound(producers, g_drainWake, post, drain);
    state.SetItemsProcessed(state.iterations() * producers * PostsPerProducer);
    state.counters["per_drain"] = double(state.iterations() * producers * PostsPerProducer) / double(drains);
    LNotificationQueue::SetWakeHook(nullptr);
    client->UnregisterAll();
    center->ReleaseCyclicReferences();
}
BENCHMARK(BM_NotificationPostDrain)->ArgName("producers")->Arg(1)->Arg(4)->UseRealTime();

// What the peer queues: the id and the counted payload a notification carries.
struct PeerNotification {
    const char16_t* id;
    RCPtr<LRefCountedObject> payload;
};

class PeerClient {
public:
    virtual ~PeerClient() = default;
    virtual void Receive(const PeerNotification& notification)
    {
        if (notification.id == BenchId())
            ++received;
    }
    int64_t received = 0;
};

// Producers push under the lock; the consumer takes all that is queued in one swap and delivers each
// outside the lock through the client's virtual Receive. The round wakes the consumer.
struct PeerQueue {
    std::mutex mutex;
    std::deque<PeerNotification> queue;
    WakeSignal wake;

    void Post(const char16_t* id, const RCPtr<LRefCountedObject>& payload)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back({id, payload});
        }
    }
    void Drain(PeerClient& client, std::deque<PeerNotification>& batch)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(queue);
        }
        for (const PeerNotification& notification : batch)
            client.Receive(notification);
        batch.clear();
    }
};

void BM_PeerPostDrain(benchmark::State& state)
{
    const auto producers = int32_t(state.range(0));
    PeerQueue peer;
    PeerClient client;
    std::deque<PeerNotification> batch;
    const RCPtr<LRefCountedObject> payload;
    const auto post = [&peer, &payload] { peer.Post(BenchId(), payload); };
    const auto drain = [&peer, &client, &batch] {
        peer.Drain(client, batch);
        return client.received;
    };
    int64_t drains = 0;
    for (auto _ : state)
        drains += RunPostDrainRound(producers, peer.wake, post, drain);
    state.SetItemsProcessed(state.iterations() * producers * PostsPerProducer);
    state.counters["per_drain"] = double(state.iterations() * producers * PostsPerProducer) / double(drains);
}
BENCHMARK(BM_PeerPostDrain)->ArgName("producers")->Arg(1)->Arg(4)->UseRealTime();

// Records when the notification it waits for arrives, and ends the loop that delivered it.
class LatencyClient : public LNotificationClient {
public:
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        if (notification->GetID() == BenchId())
            delivered = Clock::now();
    }
    Clock::time_point delivered{};
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A small window of the loop under measurement; null where video cannot start.
RCPtr<OSWindow> MakeBenchWindow()
{
    Platform::WindowOptions options;
    options.rect = {0, 0, 320, 200};
    return g_offscreenVideo ? OSWindow::Create(options) : nullptr;
}

// The loop's thread is the one that started video: the benchmark's own. It waits in the loop as the
// program does between events; a worker posts to the application centre once the loop is waiting.
void BM_PostToDeliveryLatency(benchmark::State& state)
{
    Bench::BenchApplication application(nullptr);
    const RCPtr<OSWindow> window = MakeBenchWindow();
    if (!window) {
        state.SkipWithError("no offscreen window");
        return;
    }
    const RCPtr<LNotificationCenter> center = application.GetNotificationCenter();
    const RCPtr<LatencyClient> client(new LatencyClient());
    client->Register(center, BenchId(), 0);
    Platform::LoopClient loop;
    loop.idle = [](int32_t idleCount) { return OSWindow::KickIdle(idleCount); };
    loop.done = [&client] { return client->delivered != Clock::time_point{}; };
    loop.ticking = [] { return LNotificationQueue::NeedsIdleTicks(); };
    std::vector<double> latencies;
    for (auto _ : state) {
        client->delivered = {};
        Clock::time_point posted{};
        std::thread producer([&center, &posted] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            posted = Clock::now();
            center->Post(BenchId(), nullptr);
        });
        Platform::RunEventLoop(loop);
        producer.join();
        const double seconds = std::chrono::duration<double>(client->delivered - posted).count();
        latencies.push_back(seconds * 1e6);
        state.SetIterationTime(seconds);
    }
    state.counters["p50_us"] = Median(latencies);
    client->UnregisterAll();
    window->DestroyWindow();
    Platform::PumpEvents();
}
BENCHMARK(BM_PostToDeliveryLatency)->UseManualTime()->Iterations(100);

void BM_PeerWakeLatency(benchmark::State& state)
{
    PeerQueue peer;
    PeerClient client;
    std::deque<PeerNotification> batch;
    std::vector<double> latencies;
    for (auto _ : state) {
        Clock::time_point posted{};
        std::thread producer([&peer, &posted] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            posted = Clock::now();
            peer.Post(BenchId(), nullptr);
            peer.wake.Wake();
        });
        // Sleeps after a drain that found nothing, as the loop does.
        const int64_t before = client.received;
        for (;;) {
            peer.wake.Arm();
            peer.Drain(client, batch);
            if (client.received != before)
                break;
            peer.wake.Wait();
        }
        const Clock::time_point delivered = Clock::now();
        producer.join();
        const double seconds = std::chrono::duration<double>(delivered - posted).count();
        latencies.push_back(seconds * 1e6);
        state.SetIterationTime(seconds);
    }
    state.counters["p50_us"] = Median(latencies);
}
BENCHMARK(BM_PeerWakeLatency)->UseManualTime()->Iterations(100);

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Ends the modal loop it runs in at the first notification.
class EndingClient : public LNotificationClient {
public:
    explicit EndingClient(OSWindow* window) : m_window(window) {}
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override
    {
        m_window->EndModal(0);
    }

private:
    OSWindow* m_window;
};

// An open window's modal loop with nothing queued and no idle request, for 250 ms a round (or
// VQ_IDLE_ROUND_MS); a worker's notification ends it. The CPU of the whole process over the wall time.
void BM_IdleWindowCpu(benchmark::State& state)
{
    Bench::BenchApplication application(nullptr);
    const RCPtr<LNotificationCenter> center = application.GetNotificationCenter();
    const char* chosen = std::getenv("VQ_IDLE_ROUND_MS");
    const int32_t roundMs = chosen ? std::max(1, std::atoi(chosen)) : 250;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const RCPtr<OSWindow> window = MakeBenchWindow();
        if (!window) {
            state.SkipWithError("no offscreen window");
            return;
        }
        const RCPtr<EndingClient> client(new EndingClient(window.Get()));
        client->Register(center, u"NID_BENCH_END", 0);
        Platform::PumpEvents();
        const double cpuStart = ProcessCpuSeconds();
        const Clock::time_point start = Clock::now();
        std::thread timer([&center, roundMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(roundMs));
            center->Post(u"NID_BENCH_END", nullptr);
        });
        window->RunModalLoop();
        timer.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu += ProcessCpuSeconds() - cpuStart;
        wall += seconds;
        state.SetIterationTime(seconds);
        client->UnregisterAll();
    }
    state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
    Platform::PumpEvents();
}
BENCHMARK(BM_IdleWindowCpu)->UseManualTime()->Iterations(2);

} // namespace
} // namespace VQ

BENCHMARK_MAIN();
