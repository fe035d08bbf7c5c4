// The time units the tests speak in, and times of day, in the program's own
// units of nanoseconds.
#pragma once

#include <cstdint>

#include "base/time_units.h"

namespace velm::test {

inline constexpr std::int64_t kMs = kNsPerMillisecond;
inline constexpr std::int64_t kSec = kNsPerSecond;

// Nanoseconds of the day for h:m:s plus `ms` milliseconds.
constexpr std::int64_t At(int h, int m, int s, int ms = 0) {
  return ((h * 60LL + m) * 60LL + s) * kSec + ms * kMs;
}

}  // namespace velm::test
