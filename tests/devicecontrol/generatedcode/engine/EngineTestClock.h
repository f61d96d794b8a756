// The clock the engine's discovery and polling sleep on, held by the test: the discovery's
// quarter-second steps pass at once, every other sleep waits until the test hands out that much time.
#pragma once

#include "devicecontrol/communication/DeviceControlClock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace VQ::Testing {

class EngineTestClock {
public:
    static EngineTestClock& Get()
    {
        static EngineTestClock* const clock = new EngineTestClock();
        return *clock;
    }

    void Install()
    {
        {
            std::lock_guard lock(m_mutex);
            m_free = false;
            m_allowedMs = 0;
        }
        DeviceControlClock::SetSleepFunction(&EngineTestClock::Sleep);
    }

    // Lets every sleeper go, now and later.
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_changed.notify_all();
    }

    void Uninstall()
    {
        Release();
        DeviceControlClock::SetSleepFunction(nullptr);
    }

    void Advance(uint32_t milliseconds)
    {
        {
            std::lock_guard lock(m_mutex);
            m_allowedMs += milliseconds;
        }
        m_changed.notify_all();
    }

    // True once a sleeper waits and all time handed out is used up.
    bool WaitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_waiting > 0 && m_allowedMs == 0; });
    }

private:
    static void Sleep(uint32_t milliseconds)
    {
        if (milliseconds == 250)
            return;
        EngineTestClock& clock = Get();
        std::unique_lock lock(clock.m_mutex);
        ++clock.m_waiting;
        clock.m_changed.notify_all();
        clock.m_changed.wait(lock, [&] { return clock.m_free || clock.m_allowedMs >= milliseconds; });
        if (!clock.m_free)
            clock.m_allowedMs -= milliseconds;
        --clock.m_waiting;
        clock.m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_free = true;
    uint32_t m_allowedMs = 0;
    int m_waiting = 0;
};

} // namespace VQ::Testing
