// The seconds-and-nanoseconds values the system's clock calls take and give,
// and the program's nanosecond counts, one into the other.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/time_units.h"

namespace velm {

[[nodiscard]] inline std::int64_t NsFromPosixTime(const timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

// `ns` must not be negative: tv_nsec lies in [0, 1 s).
[[nodiscard]] inline timespec PosixTimeFromNs(std::int64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<std::time_t>(ns / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  return ts;
}

}  // namespace velm
