// The time units the tests speak in, and times of day.
#pragma once

#include <cstdint>

namespace velm::test {

inline constexpr std::int64_t kMs = 1'000'000;
inline constexpr std::int64_t kSec = 1'000 * kMs;

// Nanoseconds of the day for h:m:s plus `ms` milliseconds.
constexpr std::int64_t At(int h, int m, int s, int ms = 0) {
  return ((h * 60LL + m) * 60LL + s) * kSec + ms * kMs;
}

}  // namespace velm::test
