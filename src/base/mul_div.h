// a * b / c rounded down or up, for the conversions between nanoseconds,
// tone-grid units and samples, exact for every a whose result fits: a is
// split as q * c + r first, so only r * b, below c * b, is ever formed.
// b and c must be positive and (c - 1) * b must fit in 64 bits, which holds
// for every rate and grid constant the console uses.
#pragma once

#include <cstdint>

namespace velm {

[[nodiscard]] constexpr std::int64_t FloorMulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  std::int64_t q = a / c;
  std::int64_t r = a % c;
  if (r < 0) {
    --q;
    r += c;
  }
  return q * b + r * b / c;
}

[[nodiscard]] constexpr std::int64_t CeilMulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  return -FloorMulDiv(-a, b, c);
}

}  // namespace velm
