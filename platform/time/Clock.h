// The system's clocks.
#pragma once

#include <cstdint>

namespace VQ::Platform {

// Milliseconds of a monotonic clock, wrapping at 2^32 like the system tick count.
uint32_t GetMonotonicMs();

// A moment of the calendar in UTC, as the system reports its time.
struct SystemTime {
    int32_t year = 0;
    // 1 to 12.
    int32_t month = 0;
    // 0 Sunday to 6 Saturday.
    int32_t dayOfWeek = 0;
    // 1 to 31.
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t milliseconds = 0;
};

// The system time now, in UTC.
SystemTime GetSystemTimeUtc();

} // namespace VQ::Platform
