// The units of time. Every instant and span in the program is a count of
// nanoseconds in a std::int64_t (a monotonic reading, a time of day since
// local midnight, a wait); these constants name how many make each larger
// unit, so that no other file spells out a power of ten. An int64_t of
// nanoseconds spans about 292 years either way.
#pragma once

#include <cstdint>

namespace velm {

inline constexpr std::int64_t kNsPerMicrosecond = 1'000;
inline constexpr std::int64_t kNsPerMillisecond = 1'000 * kNsPerMicrosecond;
// The clock's readings carry hundredths of a second.
inline constexpr std::int64_t kNsPerCentisecond = 10 * kNsPerMillisecond;
inline constexpr std::int64_t kNsPerSecond = 100 * kNsPerCentisecond;
inline constexpr std::int64_t kSecondsPerDay = 86'400;
inline constexpr std::int64_t kNsPerDay = kSecondsPerDay * kNsPerSecond;

}  // namespace velm
