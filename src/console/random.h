// The console's random generator: a 24-bit linear congruential sequence
// from a fixed seed, never reseeded, so every run draws the same values.
#pragma once

#include <cstdint>

namespace velm {

class RandomGenerator {
 public:
  static constexpr std::uint32_t kStartSeed = 327680;

  // The next value in [0, 1), exact in single precision (24 bits).
  float NextRandom() {
    seed_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed_) * 16598013u + 12820163u) %
                                       16777216u);
    return static_cast<float>(seed_) / 16777216.0f;
  }
  [[nodiscard]] std::uint32_t Seed() const { return seed_; }

 private:
  std::uint32_t seed_ = kStartSeed;
};

}  // namespace velm
