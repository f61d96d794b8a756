// Timing on idle ticks against the application's seconds clock.
#pragma once

namespace VQ {

// The seconds clock sums millisecond steps as doubles, so a time that is due exactly can stay a few
// 1e-17 s short; a countdown counts as run out once less than this remains, or the event would come
// one idle pass late.
inline constexpr double IdleTimeTolerance = 0.0005;

} // namespace VQ
