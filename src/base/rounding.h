// Real-to-integer conversion used everywhere in VELM: nearest integer, an
// exact half going to the even neighbour (34.5 -> 34, 5.5 -> 6).
#pragma once

#include <cmath>
#include <cstdint>

namespace velm {

// Relies on the default floating-point rounding mode (round to nearest even),
// which VELM never changes.
[[nodiscard]] inline std::int64_t RoundHalfEven(double v) {
  return static_cast<std::int64_t>(std::nearbyint(v));
}

[[nodiscard]] inline std::int64_t RoundHalfEven(float v) {
  return static_cast<std::int64_t>(std::nearbyintf(v));
}

}  // namespace velm
