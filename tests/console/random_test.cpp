// The console's random sequence.
#include "console/random.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(Random, StartsWithTheConsolesSequence) {
  RandomGenerator r;
  EXPECT_FLOAT_EQ(r.NextRandom(), 0.7055475f);
  EXPECT_FLOAT_EQ(r.NextRandom(), 0.5334240f);
  EXPECT_FLOAT_EQ(r.NextRandom(), 0.5795186f);
}

TEST(Random, ValuesAreExactTwentyFourBitFractionsBelowOne) {
  RandomGenerator r;
  for (int i = 0; i < 100000; ++i) {
    const float v = r.NextRandom();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    // Multiplying by 2^24 (16777216) in double is exact, so this equality allows no rounding: each
    // value must be Seed(), read after the draw, divided by 2^24.
    ASSERT_EQ(static_cast<double>(v) * 16777216.0, static_cast<double>(r.Seed()));
  }
}

}  // namespace
}  // namespace velm
