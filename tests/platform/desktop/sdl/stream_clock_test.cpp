// Placing the sound device's blocks on the tone grid's sample line: blocks
// follow one another, never reach the present (so a tone queued before its
// start is rendered whole), and re-anchor when the device drifts by more
// than a block.
#include "platform/desktop/sdl/stream_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/time_units.h"
#include "console/sound/tone_queue.h"

namespace velm {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1024;
constexpr std::int64_t kBlockNs = kBlock * kNsPerSecond / kRate;  // 21.33 ms

// The sample of monotonic time `ns`, rounded down.
std::int64_t SampleAt(std::int64_t ns) {
  const std::int64_t whole = ns / kNsPerSecond;
  std::int64_t part = ns % kNsPerSecond;
  std::int64_t seconds = whole;
  if (part < 0) {
    part += kNsPerSecond;
    --seconds;
  }
  return seconds * kRate + part * kRate / kNsPerSecond;
}

struct Placed {
  std::int64_t at_ns;
  std::int64_t first;
};

std::vector<Placed> PlaceAll(StreamClock& clock, const std::vector<std::int64_t>& times) {
  std::vector<Placed> out;
  for (std::int64_t t : times) out.push_back({t, clock.Place(t, kBlock)});
  return out;
}

// Every block starts within a block of where the clock says it should and
// ends before the sample of the moment it is asked for.
void ExpectNearTheClockAndInThePast(const StreamClock& clock, const std::vector<Placed>& placed) {
  for (const Placed& p : placed) {
    const std::int64_t expected = SampleAt(p.at_ns - clock.lag_ns());
    EXPECT_LE(std::llabs(p.first - expected), kBlock + 1) << "at " << p.at_ns;
    EXPECT_LE(p.first + kBlock, SampleAt(p.at_ns)) << "at " << p.at_ns;
  }
}

TEST(StreamClock, ABlockAskedForNowHasEndedBeforeNowYetStartedLittleBefore) {
  // A device holds up to two blocks; the lag puts each block it asks for
  // wholly in the grid's past (so a tone queued now, which starts at a later
  // boundary, is never cut by a block already rendered), and keeps what is
  // heard close behind the present.
  for (const int block : {256, 512, 1024}) {
    const std::int64_t block_ns = block * kNsPerSecond / kRate;
    StreamClock clock(kRate, block, StreamClock::LagFor(kRate, block));
    const std::int64_t now = 5 * kNsPerSecond;
    const std::int64_t first = clock.Place(now, block);
    const std::int64_t end_ns = (first + block) * kNsPerSecond / kRate;
    const std::int64_t start_ns = first * kNsPerSecond / kRate;
    EXPECT_LE(end_ns + block_ns, now) << block;  // ended, a block before the device plays it
    EXPECT_GE(start_ns, now - 3 * block_ns - 10 * kNsPerMillisecond) << block;
  }
}

TEST(StreamClock, SteadyBlocksFollowEachOtherFromTheFirstAnchor) {
  StreamClock clock(kRate, kBlock, StreamClock::LagFor(kRate, kBlock));
  std::vector<std::int64_t> times;
  const std::int64_t start = 3 * kNsPerSecond;
  for (int k = 0; k < 500; ++k) {
    const std::int64_t jitter = (k % 7 - 3) * kNsPerMillisecond;  // +-3 ms
    times.push_back(start + k * kBlockNs + jitter);
  }
  const std::vector<Placed> placed = PlaceAll(clock, times);
  EXPECT_EQ(placed[0].first, SampleAt(times[0] - clock.lag_ns()));
  for (std::size_t k = 1; k < placed.size(); ++k) {
    ASSERT_EQ(placed[k].first, placed[k - 1].first + kBlock) << k;
  }
  EXPECT_EQ(clock.anchor_count(), 1);
  ExpectNearTheClockAndInThePast(clock, placed);
}

TEST(StreamClock, AStartUpBurstReanchorsOnceItRunsAheadByMoreThanABlock) {
  StreamClock clock(kRate, kBlock, StreamClock::LagFor(kRate, kBlock));
  const std::int64_t t = kNsPerSecond;
  const std::vector<Placed> placed = PlaceAll(clock, {t, t, t, t + kBlockNs, t + 2 * kBlockNs});
  EXPECT_EQ(placed[1].first, placed[0].first + kBlock);  // one block ahead: kept
  EXPECT_EQ(placed[2].first, placed[0].first);           // two ahead: back on the clock
  EXPECT_EQ(placed[3].first, placed[2].first + kBlock);
  EXPECT_EQ(placed[4].first, placed[3].first + kBlock);
  EXPECT_EQ(clock.anchor_count(), 2);
  ExpectNearTheClockAndInThePast(clock, placed);
}

TEST(StreamClock, AStalledDeviceResumesOnTheClock) {
  StreamClock clock(kRate, kBlock, StreamClock::LagFor(kRate, kBlock));
  const std::int64_t t = 2 * kNsPerSecond;
  const std::vector<Placed> placed = PlaceAll(
      clock, {t, t + kBlockNs, t + kBlockNs + 400'000'000, t + 2 * kBlockNs + 400'000'000});
  EXPECT_EQ(placed[2].first, SampleAt(placed[2].at_ns - clock.lag_ns()));
  EXPECT_EQ(placed[3].first, placed[2].first + kBlock);
  EXPECT_EQ(clock.anchor_count(), 2);
  ExpectNearTheClockAndInThePast(clock, placed);
}

TEST(StreamClock, ADeviceClockRunningApartIsPulledBackWithinABlock) {
  for (const double speed : {1.01, 0.99, 1.0005}) {
    SCOPED_TRACE(speed);
    StreamClock clock(kRate, kBlock, StreamClock::LagFor(kRate, kBlock));
    std::vector<std::int64_t> times;
    for (int k = 0; k < 3000; ++k) {
      times.push_back(kNsPerSecond + static_cast<std::int64_t>(k * kBlockNs / speed));
    }
    const std::vector<Placed> placed = PlaceAll(clock, times);
    EXPECT_GT(clock.anchor_count(), 1);
    ExpectNearTheClockAndInThePast(clock, placed);
  }
}

TEST(StreamClock, BlocksBeforeTheGridsZeroLieBeforeSampleZero) {
  StreamClock clock(kRate, kBlock, StreamClock::LagFor(kRate, kBlock));
  const std::int64_t first =
      clock.Place(kNsPerMillisecond, kBlock);  // 1 ms after the platform began
  EXPECT_LT(first, 0);
  // The lag is two blocks (42.67 ms) and 5 ms: the block starts 46.67 ms
  // before zero, 2239.99 samples, so at sample -2240.
  EXPECT_EQ(first, -2240);
}

}  // namespace
}  // namespace velm
