/*
 * Reads clock_gettime's monotonic and real-time clocks: the first as a millisecond count cut to 32
 * bits, the second split into UTC calendar fields.
 */
#include "platform/time/Clock.h"

#include <time.h>

namespace VQ::Platform {

uint32_t GetMonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Summed in 64 bits before the cut, so the count wraps rather than overflows.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

SystemTime GetSystemTimeUtc()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    const time_t seconds = now.tv_sec;
    gmtime_r(&seconds, &parts);
    SystemTime result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.dayOfWeek = parts.tm_wday;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    result.milliseconds = static_cast<int32_t>(now.tv_nsec / 1000000);
    return result;
}

} // namespace VQ::Platform
