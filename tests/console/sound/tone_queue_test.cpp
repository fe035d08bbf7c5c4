// The tone timer's grid and queue: when tones start, when a request waits.
#include "console/sound/tone_queue.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(ToneUnits, DurationsSoundForTheirThirtySeconds) {
  struct Case {
    float ticks;
    std::int64_t units;
  };
  for (const Case c : {Case{0.05f, 1},
                       {0.1f, 3},
                       {0.5f, 16},
                       {6.0f, 198},
                       {0.02f, 0},
                       {0.0227f, 0},
                       {0.023f, 1},
                       {1.0f, 33},
                       {65535.0f, 2162655}}) {
    EXPECT_EQ(ToneUnits(c.ticks), c.units) << c.ticks;
  }
}

TEST(Grid, ConversionsAgree) {
  // One unit is 2048 / 1193182 s = 1716.38... us.
  EXPECT_EQ(GridAt(0), 0);
  EXPECT_EQ(GridAt(1716418), 0);
  EXPECT_EQ(GridAt(1716419), 1);
  EXPECT_EQ(NsOfGrid(1), 1716419);
  for (std::int64_t k : {1LL, 7LL, 582LL, 583LL, 1'000'003LL, 50'000'000LL}) {
    EXPECT_EQ(GridAt(NsOfGrid(k)), k);
    EXPECT_EQ(GridAt(NsOfGrid(k) - 1), k - 1);
  }
  // A day of grid units maps to a day of nanoseconds without drift.
  const std::int64_t day_units = GridAt(kNsPerDay);
  EXPECT_EQ(day_units, 86'400LL * 1193182 / 2048);
  // 48 kHz: 82.388 samples a unit, fractions carried.
  EXPECT_EQ(SampleOfGrid(1, 48000), 83);
  EXPECT_EQ(SampleOfGrid(1193182, 48000), 2048LL * 48000);
}

TEST(Grid, ConversionsAreExactOverThe64BitRange) {
  // Times far beyond any run (285 years, and as far before the grid's
  // zero), where a * b alone would not fit in 64 bits: floor and ceiling
  // exact, as worked out with exact fractions.
  EXPECT_EQ(GridAt(9'000'000'000'000'000'000), 5'243'475'585'937);
  EXPECT_EQ(GridAt(-9'000'000'000'000'000'000), -5'243'475'585'938);
  EXPECT_EQ(NsOfGrid(5'000'000'000'000), 8'582'093'930'347'591'567);
  EXPECT_EQ(NsOfGrid(-5'000'000'000'000), -8'582'093'930'347'591'566);
  EXPECT_EQ(SampleOfGrid(1'000'000'000'000'000, 48000), 82'388'101'731'336'880);
}

TEST(ToneQueue, FirstToneStartsOnTheNextBoundaryAndOthersFollowWithoutGap) {
  ToneQueue q;
  EXPECT_TRUE(q.Idle(10));
  const Tone a = q.Append(100, 16, 10);
  EXPECT_EQ(a, (Tone{100, 11, 16}));
  const Tone b = q.Append(200, 3, 10);
  EXPECT_EQ(b.start, a.end());
  EXPECT_FALSE(q.Idle(29));
  EXPECT_TRUE(q.Idle(30));
  // After the queue has run dry the next tone waits for the next boundary.
  EXPECT_EQ(q.Append(300, 1, 40).start, 41);
}

TEST(ToneQueue, ThreeHalfTickTonesTwoReturnAtOnceTheThirdWhenOneThirtySecondIsLeft) {
  ToneQueue q;
  const std::int64_t now = 100;
  ASSERT_FALSE(q.MustWait(now));
  const Tone first = q.Append(440, 16, now);
  ASSERT_FALSE(q.MustWait(now));
  q.Append(440, 16, now);
  ASSERT_TRUE(q.MustWait(now));
  const std::int64_t free = q.FreeAt(now);
  EXPECT_EQ(free, first.end() - 1);  // the first has one thirty-second left
  EXPECT_TRUE(q.MustWait(free - 1));
  EXPECT_FALSE(q.MustWait(free));
  // Asking about the future must not disturb the queue.
  EXPECT_TRUE(q.MustWait(now));
  EXPECT_EQ(q.Append(440, 16, free).start, first.end() + 16);
}

TEST(ToneQueue, OneUnitTonesKeepTwoWaiting) {
  // The alarm's rise: with one-unit tones only the count of waiting tones
  // holds a request back, so a fast caller keeps the speaker busy.
  ToneQueue q;
  std::int64_t now = 0;
  std::int64_t expected_start = 1;
  for (int i = 0; i < 100; ++i) {
    if (q.MustWait(now)) now = q.FreeAt(now);
    const Tone t = q.Append(1000 + i, 1, now);
    EXPECT_EQ(t.start, expected_start);
    expected_start = t.end();
  }
}

TEST(ToneQueue, SilenceDropsEverythingFromTheNextBoundary) {
  ToneQueue q;
  q.Append(100, 16, 0);
  q.Append(100, 16, 0);
  EXPECT_EQ(q.Silence(5), 6);
  EXPECT_TRUE(q.Idle(5));
  EXPECT_FALSE(q.MustWait(5));
}

}  // namespace
}  // namespace velm
